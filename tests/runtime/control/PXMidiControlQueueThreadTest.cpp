#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <thread>
#include <vector>

#include "MidiTestSupport.h"
#include "PXMidiControlServer.h"

namespace {

// One MIDI thread produces, one audio thread dispatches; the producer never lets the queue fill.
// Every message must arrive exactly once, in order, with its value.
TEST(PXMidiControlServerThreads, NothingLostOrDuplicatedWhileTheQueueIsNotFull)
{
    PXMidiControlServer server(TestClock);
    constexpr uint32_t channels = 4;
    constexpr uint32_t messages = 60000;

    // One pitch-bend client per channel; message i goes to channel i % 4 with value i / 4 % 16384.
    std::vector<Delivery> log;
    log.reserve(messages);
    std::vector<std::unique_ptr<Recorder>> clients;
    for (uint32_t ch = 0; ch < channels; ++ch) {
        clients.push_back(std::make_unique<Recorder>(server, log, ch));
        clients.back()->SetBinding(PXMidiStatusPitchBend, ch, 0);
    }

    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(60);
    std::atomic<bool> timedOut{false};
    std::thread producer([&] {
        for (uint32_t i = 0; i < messages && !timedOut.load(); ++i) {
            while (server.PendingCount() >= PXMidiControlServer::QueueCapacity - 2 && !timedOut.load()) {
                std::this_thread::yield();
            }
            const uint32_t value = i / channels % 16384;
            server.OnMidiMessage(static_cast<uint8_t>(0xE0 | i % channels), value & 0x7F, value >> 7);
        }
    });
    while (log.size() < messages) {
        server.Dispatch(TestClock());
        if (std::chrono::steady_clock::now() > deadline) {
            timedOut.store(true);
            break;
        }
    }
    producer.join();
    ASSERT_FALSE(timedOut.load()) << "only " << log.size() << " of " << messages << " arrived";

    server.Dispatch(TestClock());
    ASSERT_EQ(log.size(), messages) << "nothing duplicated";
    for (uint32_t i = 0; i < messages; ++i) {
        ASSERT_EQ(log[i], (Delivery{i % channels, static_cast<uint16_t>(i / channels % 16384)})) << "message " << i;
    }
}

}  // namespace
