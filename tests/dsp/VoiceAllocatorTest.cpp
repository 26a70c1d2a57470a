#include <gtest/gtest.h>

#include <algorithm>
#include <set>
#include <vector>

#include "DQVoiceAllocator.h"

namespace {

struct Voice {
    int id = 0;
};

struct Pool {
    explicit Pool(int n) : voices(static_cast<size_t>(n > 0 ? n : 0)), allocator(voices.data(), n)
    {
        for (size_t i = 0; i < voices.size(); ++i) voices[i].id = static_cast<int>(i);
    }
    int Allocate() { return Id(allocator.Allocate()); }
    static int Id(const Voice* v) { return v ? v->id : -1; }
    // The ids of one pass over the active list.
    std::vector<int> Active()
    {
        std::vector<int> ids;
        for (Voice* v = allocator.First(); v; v = allocator.Next()) ids.push_back(v->id);
        return ids;
    }

    std::vector<Voice> voices;
    DQVoiceAllocator<Voice> allocator;
};

TEST(DQVoiceAllocator, HandsOutTheLastVoiceFirstAndRefusesWhenExhausted)
{
    Pool pool(4);
    EXPECT_EQ(pool.allocator.Capacity(), 4);
    std::vector<int> got;
    for (int k = 0; k < 7; ++k) got.push_back(pool.Allocate());
    EXPECT_EQ(got, (std::vector<int>{3, 2, 1, 0, -1, -1, -1}));
    EXPECT_EQ(pool.allocator.ActiveCount(), 4);
    EXPECT_EQ(pool.Active(), (std::vector<int>{3, 2, 1, 0}));

    // A voice given back is the next one handed out.
    pool.allocator.First();
    pool.allocator.Next();  // voice 2
    pool.allocator.ReleaseCurrent();
    EXPECT_EQ(pool.allocator.ActiveCount(), 3);
    EXPECT_EQ(pool.Allocate(), 2);
    EXPECT_EQ(pool.Allocate(), -1);
}

TEST(DQVoiceAllocator, ReleasingDuringAPassVisitsEveryVoiceOnce)
{
    // Release patterns over a full pool of six: which voices (by id) finish in this pass.
    const std::vector<std::set<int>> patterns = {
        {}, {5}, {0}, {5, 4}, {5, 3, 1}, {0, 1, 2}, {0, 1, 2, 3, 4, 5}, {2, 3},
    };
    for (const std::set<int>& finished : patterns) {
        Pool pool(6);
        for (int k = 0; k < 6; ++k) pool.Allocate();
        std::vector<int> visited;
        for (Voice* v = pool.allocator.First(); v; v = pool.allocator.Next()) {
            visited.push_back(v->id);
            if (finished.count(v->id)) pool.allocator.ReleaseCurrent();
        }
        std::sort(visited.begin(), visited.end());
        EXPECT_EQ(visited, (std::vector<int>{0, 1, 2, 3, 4, 5}));

        std::vector<int> left = pool.Active();
        std::sort(left.begin(), left.end());
        std::vector<int> expected;
        for (int id = 0; id < 6; ++id)
            if (!finished.count(id)) expected.push_back(id);
        EXPECT_EQ(left, expected);
        EXPECT_EQ(pool.allocator.ActiveCount(), static_cast<int>(expected.size()));

        // Exactly the released voices can be handed out again, nothing more.
        std::set<int> again;
        for (int id; (id = pool.Allocate()) >= 0;) again.insert(id);
        EXPECT_EQ(again, finished);
    }
}

TEST(DQVoiceAllocator, ReleaseCurrentAfterAllocateGivesTheNewVoiceBack)
{
    Pool pool(3);
    pool.Allocate();                   // 2 sounds
    EXPECT_EQ(pool.Allocate(), 1);     // a new grain that finishes in its first block
    pool.allocator.ReleaseCurrent();
    EXPECT_EQ(pool.Active(), (std::vector<int>{2}));
    EXPECT_EQ(pool.Allocate(), 1);
}

TEST(DQVoiceAllocator, ReleaseCurrentWithoutAVoiceUnderTheCursorDoesNothing)
{
    Pool pool(3);
    pool.allocator.ReleaseCurrent();  // nothing allocated yet
    EXPECT_EQ(pool.allocator.ActiveCount(), 0);

    for (int k = 0; k < 3; ++k) pool.Allocate();
    pool.allocator.First();
    pool.allocator.ReleaseCurrent();
    pool.allocator.ReleaseCurrent();  // the same voice twice: the second call must not take another
    EXPECT_EQ(pool.allocator.ActiveCount(), 2);

    while (pool.allocator.Next()) {
    }
    pool.allocator.ReleaseCurrent();  // after the end of the pass
    EXPECT_EQ(pool.allocator.ActiveCount(), 2);
    EXPECT_EQ(pool.allocator.Next(), nullptr);
    EXPECT_EQ(pool.Allocate(), 2);
    EXPECT_EQ(pool.Allocate(), -1);
}

TEST(DQVoiceAllocator, ReleaseAllReturnsEveryVoice)
{
    Pool pool(5);
    pool.Allocate();  // 4
    pool.Allocate();  // 3
    pool.allocator.First();
    pool.allocator.ReleaseAll();
    EXPECT_EQ(pool.allocator.ActiveCount(), 0);
    EXPECT_EQ(pool.allocator.First(), nullptr);
    pool.allocator.ReleaseCurrent();
    // The list is emptied from its end, so its first voice ends on top of the free stack.
    std::vector<int> got;
    for (int k = 0; k < 6; ++k) got.push_back(pool.Allocate());
    EXPECT_EQ(got, (std::vector<int>{4, 3, 2, 1, 0, -1}));
}

TEST(DQVoiceAllocator, AnEmptyPoolNeverHandsOutAVoice)
{
    for (int capacity : {0, -3}) {
        Pool pool(capacity);
        EXPECT_EQ(pool.allocator.Capacity(), 0);
        EXPECT_EQ(pool.allocator.Allocate(), nullptr);
        EXPECT_EQ(pool.allocator.First(), nullptr);
        pool.allocator.ReleaseCurrent();
        pool.allocator.ReleaseAll();
        EXPECT_EQ(pool.allocator.ActiveCount(), 0);
    }
}

}  // namespace
