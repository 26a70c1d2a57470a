#include "KWMidiIn.h"

#include "KWMillisecondClock.h"

KWMidiIn::KWMidiIn() : devices(KWListMidiInputDevices())
{
    for (const KWMidiInputDeviceInfo& d : devices) deviceNames.push_back(d.name);
    if (devices.empty()) deviceIndex = -1;
}

KWMidiIn::~KWMidiIn() { Close(); }

bool KWMidiIn::Open()
{
    if (open || deviceIndex < 0 || deviceIndex >= static_cast<int>(devices.size())) return true;
    running = false;
    clockCount = 0;
    intervalIndex = 0;
    publications.fetch_add(1);  // a reader still copying from before the close takes it again
    records[0].position = -1;
    records[0].time = 0;
    records[0].tempo = DefaultTempo;
    published = 0;
    openTime = KWMilliseconds();
    port = KWMidiInputPort::Open(devices[static_cast<size_t>(deviceIndex)], *this);
    open = true;
    return true;
}

void KWMidiIn::Close()
{
    if (!open) return;
    open = false;
    port.reset();
    running = false;
}

void KWMidiIn::Toggle()
{
    if (open)
        Close();
    else
        Open();
}

void KWMidiIn::SetOnChannelMessage(ChannelMessageClosure closure)
{
    std::lock_guard guard(closureMutex);
    onChannelMessage = std::move(closure);
}

bool KWMidiIn::GetClockState(double& tempo, int32_t& position, uint32_t& time) const noexcept
{
    if (!open || !running) return false;
    const ClockValues v = Published();
    tempo = v.tempo;
    position = v.position;
    time = v.time;
    return true;
}

KWMidiIn::ClockValues KWMidiIn::Published() const noexcept
{
    // Every publication is counted before its record is written, and all these operations are
    // sequentially consistent: a copy that saw any value of a write in progress also sees the
    // count move, and is taken again.
    for (;;) {
        const uint32_t before = publications.load();
        const ClockRecord& r = records[published.load()];
        const ClockValues v{r.position.load(), r.time.load(), r.tempo.load()};
        if (publications.load() == before) return v;
    }
}

void KWMidiIn::Publish(const ClockValues& values) noexcept
{
    const uint32_t next = published.load() ^ 1u;
    publications.fetch_add(1);
    ClockRecord& r = records[next];
    r.position.store(values.position);
    r.time.store(values.time);
    r.tempo.store(values.tempo);
    published.exchange(next);
}

void KWMidiIn::MidiInputOpened() noexcept { openTime = KWMilliseconds(); }

void KWMidiIn::MidiInputData(uint32_t message, uint32_t stamp) noexcept
{
    const auto status = static_cast<uint8_t>(message & 0xFF);
    const auto data1 = static_cast<uint8_t>((message >> 8) & 0xFF);
    const auto data2 = static_cast<uint8_t>((message >> 16) & 0xFF);
    const uint32_t when = openTime.load() + stamp;

    if (status < 0xF0) {
        std::lock_guard guard(closureMutex);
        if (onChannelMessage) onChannelMessage(status, data1, data2);
        return;
    }
    const ClockValues current = Published();
    switch (status) {
    case 0xF8:
        TimingClock(stamp);
        break;
    case 0xFA:  // start: the next clock is position 0
        clockCount = 0;
        intervalIndex = 0;
        Publish({-1, when, current.tempo});
        running = true;
        break;
    case 0xFB:  // continue
        clockCount = 0;
        Publish({current.position, when, current.tempo});
        running = true;
        break;
    case 0xFC:  // stop
        running = false;
        clockCount = 0;
        intervalIndex = 0;
        break;
    case 0xF2:  // song position pointer, in sixteenths
        Publish({(data2 * 128 + data1) * 6, when, current.tempo});
        break;
    default:
        break;
    }
}

void KWMidiIn::TimingClock(uint32_t stamp) noexcept
{
    if (clockCount != 0) {
        // A stamp earlier than the previous one (a reordered message) counts as no time at all.
        const uint32_t gap = stamp - lastClockStamp;
        intervals[static_cast<size_t>(intervalIndex)] = static_cast<int32_t>(gap) < 0 ? 0 : gap;
        intervalIndex = (intervalIndex + 1) % IntervalCount;
    }
    ++clockCount;
    lastClockStamp = stamp;

    const ClockValues current = Published();
    ClockValues next{current.position + 1, openTime.load() + stamp, current.tempo};
    if (clockCount > 12) {
        const int m = clockCount - 1 < IntervalCount ? clockCount - 1 : IntervalCount;
        double sum = 0.0;
        for (int i = 0; i < m; ++i) sum += intervals[static_cast<size_t>(i)];
        if (m < IntervalCount) sum += (IntervalCount - m) * 1000.0 / (DefaultTempo * 24.0 / 60.0);
        // Clocks that all came at the same millisecond measure no tempo: keep the last one.
        if (sum > 0.0) next.tempo = 2500.0 / (sum / IntervalCount);
    }
    Publish(next);
}
