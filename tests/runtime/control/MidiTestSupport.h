#pragma once

#include <atomic>
#include <cstdint>
#include <vector>

#include "PXMidiControlClient.h"

// A settable millisecond clock for servers under test.
inline std::atomic<uint32_t> testMilliseconds{0};
inline uint32_t TestClock() noexcept { return testMilliseconds.load(); }

struct Delivery {
    uint32_t tag;  // which recorder received it
    uint16_t value;
    bool operator==(const Delivery&) const = default;
};

// A client that logs every value it receives with its tag.
class Recorder final : public PXMidiControlClient {
public:
    Recorder(PXMidiControlServer& server, std::vector<Delivery>& log, uint32_t tag)
        : PXMidiControlClient(server), log(log), tag(tag)
    {
    }
    void OnValue(uint16_t value) noexcept override { log.push_back({tag, value}); }

private:
    std::vector<Delivery>& log;
    uint32_t tag;
};
