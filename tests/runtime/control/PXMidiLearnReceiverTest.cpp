/*
 * Tests PXMidiLearnReceiver against the server. An armed receiver gets the key of the next
 * routable message once and then stops answering. Of two receivers, the later arming wins. Disarm
 * or ClearQuickMapWindow stops the answer, and Disarm from a receiver that is not armed does
 * nothing. Destroying a receiver removes its arming, even when a new receiver takes the same
 * address and even while another thread sends messages.
 */
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <memory>
#include <new>
#include <thread>
#include <vector>

#include "MidiTestSupport.h"
#include "PXMidiControlServer.h"
#include "PXMidiLearnReceiver.h"

namespace {

TEST(PXMidiLearnReceiver, OneArmingAnswersExactlyOneMessage)
{
    PXMidiControlServer server(TestClock);
    std::vector<uint32_t> learnt;
    PXMidiLearnReceiver receiver([&](uint32_t key) { learnt.push_back(key); }, server);

    server.OnMidiMessage(0xC0, 1, 0);
    EXPECT_TRUE(learnt.empty()) << "not armed";
    receiver.Arm();
    // Controller 99 produces no key, so it does not use up the arming. Controller 80 on channel 1
    // then answers with 0xB150, and the program change after it finds the learn disarmed.
    server.OnMidiMessage(0xB0, 99, 1);  // ignored: the learn stays armed
    server.OnMidiMessage(0xB1, 80, 1);
    server.OnMidiMessage(0xC0, 2, 0);
    EXPECT_EQ(learnt, std::vector<uint32_t>{0xB150});
    receiver.Arm();
    server.OnMidiMessage(0xE3, 0, 0);
    EXPECT_EQ(learnt, (std::vector<uint32_t>{0xB150, 0xE300}));
}

TEST(PXMidiLearnReceiver, DisarmingStopsTheAnswer)
{
    PXMidiControlServer server(TestClock);
    int calls = 0;
    PXMidiLearnReceiver mine([&](uint32_t) { ++calls; }, server);
    PXMidiLearnReceiver other([&](uint32_t) { calls += 100; }, server);

    mine.Arm();
    other.Disarm();  // not the armed one: changes nothing
    server.OnMidiMessage(0xC0, 1, 0);
    EXPECT_EQ(calls, 1);

    mine.Arm();
    mine.Disarm();
    server.OnMidiMessage(0xC0, 1, 0);
    other.Arm();
    server.ClearQuickMapWindow();  // clears whoever armed it
    server.OnMidiMessage(0xC0, 1, 0);
    EXPECT_EQ(calls, 1);

    mine.Arm();
    // Only the latest arming is kept, so "other" alone answers and adds 100.
    other.Arm();  // the later arming wins
    server.OnMidiMessage(0xC0, 1, 0);
    EXPECT_EQ(calls, 101);
}

TEST(PXMidiLearnReceiver, ReceiverDestroyedBeforeTheMessageIsNeverCalled)
{
    PXMidiControlServer server(TestClock);
    auto calls = std::make_shared<int>(0);
    {
        PXMidiLearnReceiver receiver([calls](uint32_t) { ++*calls; }, server);
        receiver.Arm();
    }
    server.OnMidiMessage(0xC0, 1, 0);
    EXPECT_EQ(*calls, 0);

    // A later receiver at the same address is not armed by the dead one's arming.
    alignas(PXMidiLearnReceiver) unsigned char storage[sizeof(PXMidiLearnReceiver)];
    // Building the second receiver in the same storage checks that the server tracks the arming by
    // receiver, not by memory address.
    auto* first = new (storage) PXMidiLearnReceiver([calls](uint32_t) { ++*calls; }, server);
    first->Arm();
    first->~PXMidiLearnReceiver();
    auto* second = new (storage) PXMidiLearnReceiver([calls](uint32_t) { ++*calls; }, server);
    server.OnMidiMessage(0xC0, 1, 0);
    EXPECT_EQ(*calls, 0);
    // Objects built with placement new need an explicit destructor call.
    second->~PXMidiLearnReceiver();
}

// The user-interface thread arms and destroys receivers while the MIDI thread sends: no receiver
// is ever called once its destructor has returned.
TEST(PXMidiLearnReceiver, ReceiverDestroyedWhileMessagesArriveIsNeverCalledAfterwards)
{
    PXMidiControlServer server(TestClock);
    struct Probe {
        std::atomic<bool> destroyed{false};
        std::atomic<int> calls{0};
        std::atomic<int> lateCalls{0};
    };
    std::atomic<bool> stop{false};
    std::thread midi([&] {
        uint32_t n = 0;
        while (!stop.load()) server.OnMidiMessage(0xC0, n++ & 0x7F, 0);  // a full queue still answers
    });
    std::vector<std::shared_ptr<Probe>> probes;
    for (int i = 0; i < 2000; ++i) {
        auto probe = std::make_shared<Probe>();
        probes.push_back(probe);
        auto receiver = std::make_unique<PXMidiLearnReceiver>(
            [probe](uint32_t) {
                probe->calls.fetch_add(1);
                // The destroyed flag is set only after reset() returns, so any call that sees it
                // came after the destructor finished.
                if (probe->destroyed.load()) probe->lateCalls.fetch_add(1);
                std::this_thread::yield();
            },
            server);
        receiver->Arm();
        // An occasional yield lets the MIDI thread reach an armed receiver, so some probes are
        // actually answered.
        if (i % 3 == 0) std::this_thread::yield();
        receiver.reset();
        probe->destroyed.store(true);
    }
    stop.store(true);
    midi.join();
    int answered = 0;
    for (const auto& probe : probes) {
        EXPECT_EQ(probe->lateCalls.load(), 0);
        // One arming allows at most one answer.
        EXPECT_LE(probe->calls.load(), 1);
        answered += probe->calls.load();
    }
    // How many receivers are answered depends on thread timing, so the count is only recorded, not
    // checked.
    RecordProperty("answered", answered);
}

}  // namespace
