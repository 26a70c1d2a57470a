/*
 * Turns MIDI channel messages into keyed 14-bit values, buffers them in a single-producer,
 * single-consumer ring and hands each due value to the clients registered under its key.
 * OnMidiMessage fills the ring through Queue and then answers an armed learn; Dispatch drains the
 * ring under the server's lock; Register and Unregister edit the client map under that same lock.
 * The learn is a one-shot pointer that AnswerLearn takes out with an exchange under the learn
 * lock.
 */
#include "PXMidiControlServer.h"

#include "PXMidiControlClient.h"
#include "PXMidiLearnReceiver.h"

PXMidiControlServer TheMidiControlServer;

PXMidiControlServer::PXMidiControlServer(Clock clock)
    : queue(std::make_unique<PXMidiControlEvent[]>(QueueCapacity)), clock(clock)
{
}

PXMidiControlServer::~PXMidiControlServer() = default;

void PXMidiControlServer::OnMidiMessage(uint8_t status, uint8_t data1, uint8_t data2) noexcept
{
    // Data bytes carry 7 bits; a byte with the top bit set is not one, and would index past the
    // controller table or spill into the next key.
    if (status < 0xB0 || status >= 0xF0 || data1 > 0x7F) return;
    const uint32_t channel = status & 0x0F;
    uint32_t learnKey;
    // Example: controller 7 with value 100 on channel 2 (status 0xB2) queues key 0xB207 with value
    // 12800, and key 0xF207 with 100 << 7 joined to the stored value of controller 39.
    if (status < 0xC0) {  // control change
        if (data1 >= 98 || data2 > 0x7F) return;  // parameter numbers and channel mode messages
        const uint32_t key7 = PXMidiKey(PXMidiStatusControl7, channel, data1);
        Queue(key7, static_cast<uint32_t>(data2) << 7);
        // Controllers 64..97 have no 14-bit pair and learn their 7-bit key; controllers 0..63
        // learn their pair's key.
        if (data1 >= 64) {
            learnKey = key7;
        } else {
            lastValues[channel][data1] = data2;
            // Controllers n and n + 32 share pair n, so a message for either half requeues the
            // pair from both stored halves.
            const uint32_t pair = data1 < 32 ? data1 : data1 - 32;
            learnKey = PXMidiKey(PXMidiStatusControl14, channel, pair);
            Queue(learnKey, static_cast<uint32_t>(lastValues[channel][pair]) << 7 | lastValues[channel][pair + 32]);
        }
    } else if (status < 0xE0) {  // program change, channel pressure
        // The status byte already holds the channel, and the number is 0; only data1 counts,
        // shifted up to 14 bits.
        learnKey = static_cast<uint32_t>(status) << 8;
        Queue(learnKey, static_cast<uint32_t>(data1) << 7);
    } else {  // pitch bend
        if (data2 > 0x7F) return;
        learnKey = static_cast<uint32_t>(status) << 8;
        Queue(learnKey, static_cast<uint32_t>(data2) << 7 | data1);
    }
    // Runs even when Queue dropped the entry because the queue was full.
    AnswerLearn(learnKey);
}

void PXMidiControlServer::Queue(uint32_t key, uint32_t value) noexcept
{
    const uint32_t write = writeIndex.load(std::memory_order_relaxed);
    const uint32_t next = Next(write);
    // One slot stays empty so that read == write means empty, never full: the 2000 slots hold at
    // most 1999 entries.
    if (next == readIndex.load(std::memory_order_acquire)) return;  // full: never overwrite unread entries
    queue[write] = {clock(), static_cast<uint16_t>(key), static_cast<uint16_t>(value)};
    writeIndex.store(next, std::memory_order_release);  // publishes the complete entry
}

void PXMidiControlServer::AnswerLearn(uint32_t key) noexcept
{
    if (learnReceiver.load(std::memory_order_acquire) == nullptr) return;  // the common case: no lock
    std::lock_guard guard(learnMutex);
    // The exchange takes the receiver out before the call, so a learn is answered only once, even
    // when messages arrive back to back.
    PXMidiLearnReceiver* receiver = learnReceiver.exchange(nullptr, std::memory_order_acq_rel);
    if (receiver == nullptr) return;
    try {
        receiver->Learnt(key);
    } catch (...) {
        // The receiver could not take the key (out of memory); the learn is lost, the MIDI
        // thread goes on.
    }
}

void PXMidiControlServer::Dispatch(uint32_t now) noexcept
{
    uint32_t read = readIndex.load(std::memory_order_relaxed);
    // Checks first without the lock, so a block with nothing due costs only two atomic loads.
    if (read == writeIndex.load(std::memory_order_acquire) || !KWMillisecondsReached(queue[read].time, now)) return;

    std::lock_guard guard(mutex);
    while (read != writeIndex.load(std::memory_order_acquire)) {
        const PXMidiControlEvent& entry = queue[read];
        if (!KWMillisecondsReached(entry.time, now)) break;
        const auto [first, last] = clients.equal_range(entry.key);
        for (auto it = first; it != last; ++it) {
            if (it->second->IsEnabled()) it->second->OnValue(entry.value);
        }
        read = Next(read);
        // Stored after each entry, so the producer can reuse that slot while later entries are
        // still being delivered.
        readIndex.store(read, std::memory_order_release);  // frees the slot for the producer
    }
}

void PXMidiControlServer::ResetQueue() noexcept
{
    readIndex.store(writeIndex.load(std::memory_order_acquire), std::memory_order_release);
}

uint32_t PXMidiControlServer::PendingCount() const noexcept
{
    const uint32_t read = readIndex.load(std::memory_order_acquire);
    const uint32_t write = writeIndex.load(std::memory_order_acquire);
    // Example: read 1990 and write 5 give 5 + 2000 - 1990 = 15 entries.
    return write >= read ? write - read : write + QueueCapacity - read;
}

void PXMidiControlServer::Register(PXMidiControlClient* client, int32_t key)
{
    std::lock_guard guard(mutex);
    clients.emplace(key, client);  // placed after the clients already under this key
}

void PXMidiControlServer::Unregister(PXMidiControlClient* client, int32_t key)
{
    std::lock_guard guard(mutex);
    const auto [first, last] = clients.equal_range(key);
    for (auto it = first; it != last; ++it) {
        if (it->second == client) {
            clients.erase(it);
            return;
        }
    }
}

void PXMidiControlServer::SetQuickMapWindow(PXMidiLearnReceiver* receiver)
{
    std::lock_guard guard(learnMutex);
    learnReceiver.store(receiver, std::memory_order_release);
}

void PXMidiControlServer::ClearQuickMapWindow()
{
    std::lock_guard guard(learnMutex);
    learnReceiver.store(nullptr, std::memory_order_release);
}

void PXMidiControlServer::ClearQuickMapWindow(PXMidiLearnReceiver* receiver)
{
    std::lock_guard guard(learnMutex);
    PXMidiLearnReceiver* expected = receiver;
    // Clears the learn only while the pointer is still `receiver`, so another window's learn stays
    // armed. Taking the learn lock first waits out any call in progress.
    learnReceiver.compare_exchange_strong(expected, nullptr, std::memory_order_acq_rel);
}
