#include <gtest/gtest.h>

#include <atomic>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>
#include <new>
#include <thread>

#include "AllocationCount.h"
#include "DQDynSigContext.h"
#include "DQSignal.h"
#include "DQSignalProcessor.h"

namespace {

// Keeps the compiler from removing an allocation whose block is never used.
void Keep(void* p) { asm volatile("" : : "r"(p) : "memory"); }

struct alignas(64) CacheLine {
    float samples[16];
};

// Every form of operator new counts once, the aligned forms (which the library's defaults serve
// without passing through the plain form) and the nothrow and array forms included.
TEST(AllocationCount, CountsEveryFormOfOperatorNew)
{
    struct Form {
        const char* name;
        std::function<void()> allocate;
    };
    const Form forms[] = {
        {"new", [] { Keep(std::make_unique<int>(1).get()); }},
        {"new[]", [] { Keep(std::make_unique<int[]>(4).get()); }},
        {"nothrow new", [] { Keep(std::unique_ptr<int>(new (std::nothrow) int(1)).get()); }},
        {"nothrow new[]", [] { Keep(std::unique_ptr<int[]>(new (std::nothrow) int[4]).get()); }},
        {"aligned new", [] { Keep(std::make_unique<CacheLine>().get()); }},
        {"aligned new[]", [] { Keep(std::make_unique<CacheLine[]>(3).get()); }},
        {"aligned nothrow new", [] { Keep(std::unique_ptr<CacheLine>(new (std::nothrow) CacheLine).get()); }},
        {"aligned nothrow new[]", [] { Keep(std::unique_ptr<CacheLine[]>(new (std::nothrow) CacheLine[3]).get()); }},
        {"operator new(size, alignment)",
         [] {
             void* p = ::operator new(100, std::align_val_t{128});
             Keep(p);
             EXPECT_EQ(reinterpret_cast<std::uintptr_t>(p) % 128, 0u);
             ::operator delete(p, std::align_val_t{128});
         }},
        {"operator new[](size, alignment, nothrow)",
         [] {
             void* p = ::operator new[](100, std::align_val_t{32}, std::nothrow);
             Keep(p);
             ::operator delete[](p, std::align_val_t{32}, std::nothrow);
         }},
        {"DQSignal", [] { Keep(DQSignal(1.0f).Samples()); }},
    };
    for (const Form& form : forms) {
        const long all = AllocationCount();
        const ThreadAllocations mine;
        form.allocate();
        EXPECT_EQ(mine.Count(), 1) << form.name;
        EXPECT_GE(AllocationCount() - all, 1) << form.name;
    }
}

TEST(AllocationCount, ThreadCountLeavesOtherThreadsOut)
{
    std::atomic<int> step{0};  // 1: allocate now; 2: done
    std::thread other([&step] {
        while (step.load() != 1) std::this_thread::yield();
        auto p = std::make_unique<CacheLine>();
        Keep(p.get());
        step = 2;
    });
    const long all = AllocationCount();
    const ThreadAllocations mine;
    step = 1;
    while (step.load() != 2) std::this_thread::yield();
    EXPECT_EQ(mine.Count(), 0);
    EXPECT_GE(AllocationCount() - all, 1);
    other.join();
}

// A processor that makes a work signal in Process, as a careless one might: the count around a
// block of the graph sees it.
TEST(AllocationCount, CatchesASignalMadeInProcess)
{
    struct Careless : DQSignalProcessor {
        explicit Careless(DQDynSigContext* c) : DQSignalProcessor(c, 0, 0) {}
        void Process() noexcept override
        {
            DQSignal work(0.5f);
            sum += work[0];
        }
        float sum = 0.0f;
    };
    DQDynSigContext graph;
    auto* p = new Careless(&graph);
    const ThreadAllocations block;
    graph.Process();
    EXPECT_EQ(block.Count(), 1);
    EXPECT_EQ(p->sum, 0.5f);
}

}  // namespace
