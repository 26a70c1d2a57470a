#pragma once

#include <array>
#include <atomic>
#include <cstdint>
#include <map>
#include <memory>
#include <mutex>
#include <string_view>

#include "DQMutex.h"
#include "KWMillisecondClock.h"

class PXMidiControlClient;
class PXMidiLearnReceiver;

// Binding kinds: the status part of a key. 0xF0 is no MIDI channel status here: it marks the
// 14-bit pair of controllers n (most significant 7 bits) and n + 32 (least significant 7 bits).
inline constexpr uint8_t PXMidiStatusNone = 0x00;
inline constexpr uint8_t PXMidiStatusControl7 = 0xB0;
inline constexpr uint8_t PXMidiStatusControl14 = 0xF0;
inline constexpr uint8_t PXMidiStatusProgram = 0xC0;
inline constexpr uint8_t PXMidiStatusPressure = 0xD0;
inline constexpr uint8_t PXMidiStatusPitchBend = 0xE0;

// The binding kinds in the order the mapping windows list them, with the names they show.
struct PXMidiBindingKind {
    uint8_t status;
    std::string_view caption;
};
inline constexpr std::array<PXMidiBindingKind, 6> PXMidiBindingKinds = {{
    {PXMidiStatusNone, "(None)"},
    {PXMidiStatusControl7, "7 bit Control Change"},
    {PXMidiStatusControl14, "14 bit Control Change"},
    {PXMidiStatusProgram, "Program Change"},
    {PXMidiStatusPressure, "Channel Pressure"},
    {PXMidiStatusPitchBend, "Pitch Bend"},
}};

// A routing key: ((status | channel) << 8) | number. Windows that learn a key split it again.
constexpr uint32_t PXMidiKey(uint8_t status, uint32_t channel, uint32_t number) noexcept
{
    return ((static_cast<uint32_t>(status) | channel) << 8) | number;
}
constexpr uint8_t PXMidiKeyStatus(uint32_t key) noexcept { return static_cast<uint8_t>((key >> 8) & 0xF0); }
constexpr uint32_t PXMidiKeyChannel(uint32_t key) noexcept { return (key >> 8) & 0x0F; }
constexpr uint32_t PXMidiKeyNumber(uint32_t key) noexcept { return key & 0xFF; }

// One queued message.
struct PXMidiControlEvent {
    uint32_t time;   // ms, stamp of the engine's millisecond clock when the message arrived
    uint16_t key;    // routing key
    uint16_t value;  // 14-bit value, 0..16383
};

// Routes incoming MIDI channel messages to the clients bound to them.
//
// Three threads meet here. The MIDI input thread (the single producer) calls OnMidiMessage, which
// only stamps, keys and queues; the audio thread (the single consumer) calls Dispatch once per
// block, which delivers every entry that has become due to the clients registered under its key;
// the user-interface thread binds clients (Register, Unregister through PXMidiControlClient) and
// arms the one-shot learn.
//
// Locks: the server's lock guards the client map and everything a client's OnValue touches; the
// audio thread takes it inside the graph lock, the user-interface thread alone or after the graph
// lock. The queue itself is lock-free: the producer alone writes entries and the write index, the
// consumer alone writes the read index.
class PXMidiControlServer {
public:
    using Clock = uint32_t (*)() noexcept;

    static constexpr uint32_t QueueCapacity = 2000;  // entries; one always stays free

    // `clock` stamps queued messages; Dispatch's `now` must come from the same clock.
    explicit PXMidiControlServer(Clock clock = KWMilliseconds);
    PXMidiControlServer(const PXMidiControlServer&) = delete;
    PXMidiControlServer& operator=(const PXMidiControlServer&) = delete;
    ~PXMidiControlServer();

    // MIDI input thread. Queues the keyed values of a channel message and answers a pending learn.
    // Never allocates; takes no lock unless a learn is armed.
    void OnMidiMessage(uint8_t status, uint8_t data1, uint8_t data2) noexcept;

    // Audio thread. Delivers, in arrival order, every queued entry stamped at or before `now` to the
    // enabled clients under its key; entries nobody is bound to are consumed all the same. Returns
    // without locking when nothing is due.
    void Dispatch(uint32_t now) noexcept;

    // Consumer side: drops every pending entry by moving the read index up to the write index. The
    // producer may keep running; no Dispatch may run at the same time (call it before the stream
    // starts or under the stream's lock).
    void ResetQueue() noexcept;

    // Entries waiting in the queue; exact only when neither side is running. Any thread.
    uint32_t PendingCount() const noexcept;

    // Any thread; each takes the server's lock.
    void Register(PXMidiControlClient* client, int32_t key);
    void Unregister(PXMidiControlClient* client, int32_t key);

    // UI thread. Arms the learn: the key of the next message OnMidiMessage accepts (queued, or
    // dropped for a full queue) is passed to `receiver` once, on the MIDI input thread.
    void SetQuickMapWindow(PXMidiLearnReceiver* receiver);
    // UI thread. Disarms the learn, whoever armed it.
    void ClearQuickMapWindow();
    // UI thread. Disarms the learn if `receiver` armed it. When this returns, `receiver` is not
    // being called and will not be called.
    void ClearQuickMapWindow(PXMidiLearnReceiver* receiver);

    // The server's lock (recursive). Held by whoever changes what OnValue reads (a controller's
    // limits, mapping curve or smoothing). BasicLockable, so std::lock_guard works on the server.
    void Lock() { mutex.lock(); }
    void Unlock() { mutex.unlock(); }
    void lock() { mutex.lock(); }
    void unlock() { mutex.unlock(); }

private:
    static constexpr uint32_t Next(uint32_t index) noexcept { return index + 1 == QueueCapacity ? 0 : index + 1; }

    // Producer side: appends one entry unless the queue is full.
    void Queue(uint32_t key, uint32_t value) noexcept;
    void AnswerLearn(uint32_t key) noexcept;

    DQMutex mutex;                                        // guards clients and what OnValue reads (priority-inheriting)
    std::multimap<int32_t, PXMidiControlClient*> clients;  // equal keys keep registration order
    uint8_t lastValues[16][64] = {};                       // last value of controllers 0..63 per channel; producer only
    std::mutex learnMutex;                                 // held while the learn is answered or disarmed
    std::atomic<PXMidiLearnReceiver*> learnReceiver{nullptr};
    std::unique_ptr<PXMidiControlEvent[]> queue;           // ring of QueueCapacity entries
    std::atomic<uint32_t> readIndex{0};                    // written by the consumer only
    std::atomic<uint32_t> writeIndex{0};                   // written by the producer only
    Clock clock;
};

// The one server of the program, built before main and destroyed at exit.
extern PXMidiControlServer TheMidiControlServer;
