/*
 * Lists the readable ports of other ALSA sequencer clients and opens one by subscribing a port of
 * this program to it through a real-time queue, so each event carries its time since the queue
 * started. A worker thread polls the sequencer, decodes each event to at most three bytes and
 * packs them for the handler. A test port instead registers its handler in a process-wide list
 * that Inject walks under the list's mutex, so a test handler is not called once its port's
 * destructor has returned.
 */
#include "KWMidiInput.h"

#include <alsa/asoundlib.h>
#include <poll.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <mutex>
#include <thread>

#include "KWAlsaAudio.h"

namespace {

// Without the sequencer device node, listing and opening skip ALSA entirely instead of failing.
bool SequencerExists() { return access("/dev/snd/seq", F_OK) == 0; }

// ---- the test input -------------------------------------------------------------------------

struct TestInputs {
    std::mutex mutex;  // guards the list; held while a message is delivered
    std::vector<KWMidiInputHandler*> open;
    std::atomic<bool> enabled{false};
};

TestInputs& TheTestInputs()
{
    static TestInputs inputs;
    return inputs;
}

class TestPort final : public KWMidiInputPort {
public:
    explicit TestPort(KWMidiInputHandler& handler_) : handler(handler_)
    {
        TestInputs& t = TheTestInputs();
        // The lock is taken before the open notice, so Inject cannot reach this handler before
        // MidiInputOpened.
        std::lock_guard guard(t.mutex);
        handler.MidiInputOpened();
        t.open.push_back(&handler);
    }
    ~TestPort() override
    {
        TestInputs& t = TheTestInputs();
        std::lock_guard guard(t.mutex);
        // The constructor pushed this handler, so find locates an entry; erasing it under the lock
        // stops further Inject calls to it.
        t.open.erase(std::find(t.open.begin(), t.open.end(), &handler));
    }

private:
    KWMidiInputHandler& handler;
};

// ---- the ALSA sequencer ---------------------------------------------------------------------

class SequencerPort final : public KWMidiInputPort {
public:
    SequencerPort(KWMidiInputHandler& handler_) : handler(handler_) {}
    ~SequencerPort() override
    {
        // Run checks stop at least every 50 ms poll timeout, so the join ends before the decoder
        // and sequencer the thread uses are freed.
        stop = true;
        if (thread.joinable()) thread.join();
        if (decoder != nullptr) snd_midi_event_free(decoder);
        if (seq != nullptr) {
            // A negative queue means Open never allocated one, so there is nothing to stop or
            // free.
            if (queue >= 0) {
                snd_seq_stop_queue(seq, queue, nullptr);
                snd_seq_drain_output(seq);
                snd_seq_free_queue(seq, queue);
            }
            snd_seq_close(seq);
        }
    }

    bool Open(const KWMidiInputDeviceInfo& device)
    {
        // Resetting seq to null keeps the destructor from closing a handle that was never opened.
        if (snd_seq_open(&seq, "default", SND_SEQ_OPEN_DUPLEX, SND_SEQ_NONBLOCK) < 0) {
            seq = nullptr;
            return false;
        }
        snd_seq_set_client_name(seq, "Tessivox");
        port = snd_seq_create_simple_port(seq, "MIDI In", SND_SEQ_PORT_CAP_WRITE | SND_SEQ_PORT_CAP_SUBS_WRITE,
                                          SND_SEQ_PORT_TYPE_MIDI_GENERIC | SND_SEQ_PORT_TYPE_APPLICATION);
        queue = snd_seq_alloc_queue(seq);
        // A false return leaves whatever was acquired so far to the destructor, which runs when
        // the caller drops the port.
        if (port < 0 || queue < 0 || snd_midi_event_new(256, &decoder) < 0) return false;
        snd_midi_event_no_status(decoder, 1);

        snd_seq_port_subscribe_t* sub;
        snd_seq_port_subscribe_alloca(&sub);
        snd_seq_addr_t sender{static_cast<unsigned char>(device.client), static_cast<unsigned char>(device.port)};
        snd_seq_addr_t dest{static_cast<unsigned char>(snd_seq_client_id(seq)), static_cast<unsigned char>(port)};
        snd_seq_port_subscribe_set_sender(sub, &sender);
        snd_seq_port_subscribe_set_dest(sub, &dest);
        snd_seq_port_subscribe_set_queue(sub, queue);
        // Time update with real time has the sequencer stamp each delivered event with the queue's
        // real-time clock, which Deliver turns into milliseconds.
        snd_seq_port_subscribe_set_time_update(sub, 1);
        snd_seq_port_subscribe_set_time_real(sub, 1);
        if (snd_seq_subscribe_port(seq, sub) < 0) return false;

        if (snd_seq_start_queue(seq, queue, nullptr) < 0) return false;
        snd_seq_drain_output(seq);
        // Sent after the queue starts and before the thread exists, so the handler gets its open
        // notice before any data.
        handler.MidiInputOpened();  // the queue's time 0
        thread = std::thread([this] { Run(); });
        return true;
    }

private:
    void Run() noexcept
    {
        const int count = snd_seq_poll_descriptors_count(seq, POLLIN);
        std::vector<pollfd> fds(static_cast<size_t>(std::max(count, 1)));
        snd_seq_poll_descriptors(seq, fds.data(), static_cast<unsigned>(fds.size()), POLLIN);
        while (!stop.load()) {
            // A timeout or poll error just loops back to check stop.
            if (poll(fds.data(), fds.size(), 50) <= 0) continue;
            snd_seq_event_t* event = nullptr;
            while (snd_seq_event_input(seq, &event) >= 0 && event != nullptr) Deliver(*event);
        }
    }

    void Deliver(const snd_seq_event_t& event) noexcept
    {
        unsigned char bytes[3] = {0, 0, 0};
        const long n = snd_midi_event_decode(decoder, bytes, sizeof bytes, &event);
        if (n <= 0 || n > 3) return;  // system exclusive and other long messages are not taken
        // Seconds and nanoseconds become milliseconds: 2 s and 345,000,000 ns give 2000 + 345 =
        // 2345. The 32-bit value wraps after about 49.7 days.
        const uint32_t stamp = static_cast<uint32_t>(event.time.time.tv_sec) * 1000u + event.time.time.tv_nsec / 1000000u;
        // Packed low byte first: bytes 0x90, 0x3C, 0x64 give 0x643C90; a two-byte message leaves
        // the top byte 0.
        handler.MidiInputData(bytes[0] | static_cast<uint32_t>(bytes[1]) << 8 | static_cast<uint32_t>(bytes[2]) << 16,
                              stamp);
    }

    KWMidiInputHandler& handler;
    snd_seq_t* seq = nullptr;
    snd_midi_event_t* decoder = nullptr;
    int port = -1;
    int queue = -1;
    std::atomic<bool> stop{false};
    std::thread thread;
};

}  // namespace

std::vector<KWMidiInputDeviceInfo> KWListMidiInputDevices()
{
    std::vector<KWMidiInputDeviceInfo> devices;
    if (SequencerExists()) {
        KWAlsaAudio::SilenceLibraryMessages();
        snd_seq_t* seq = nullptr;
        if (snd_seq_open(&seq, "default", SND_SEQ_OPEN_DUPLEX, SND_SEQ_NONBLOCK) >= 0) {
            const int self = snd_seq_client_id(seq);
            snd_seq_client_info_t* client;
            snd_seq_port_info_t* port;
            snd_seq_client_info_alloca(&client);
            snd_seq_port_info_alloca(&port);
            snd_seq_client_info_set_client(client, -1);
            while (snd_seq_query_next_client(seq, client) >= 0) {
                const int id = snd_seq_client_info_get_client(client);
                // Skips this listing client's own connection and the system client.
                if (id == self || id == SND_SEQ_CLIENT_SYSTEM) continue;
                snd_seq_port_info_set_client(port, id);
                snd_seq_port_info_set_port(port, -1);
                while (snd_seq_query_next_port(seq, port) >= 0) {
                    const unsigned caps = snd_seq_port_info_get_capability(port);
                    const unsigned readable = SND_SEQ_PORT_CAP_READ | SND_SEQ_PORT_CAP_SUBS_READ;
                    // Listed only when both read and read-subscription are allowed and the port is
                    // not marked no-export.
                    if ((caps & readable) != readable || (caps & SND_SEQ_PORT_CAP_NO_EXPORT) != 0) continue;
                    KWMidiInputDeviceInfo info;
                    info.name = std::string(snd_seq_client_info_get_name(client)) + ": " + snd_seq_port_info_get_name(port);
                    info.client = id;
                    info.port = snd_seq_port_info_get_port(port);
                    devices.push_back(std::move(info));
                }
            }
            snd_seq_close(seq);
        }
    }
    // The test entry has no client or port and comes after every sequencer port.
    if (TheTestInputs().enabled) {
        KWMidiInputDeviceInfo info;
        info.name = KWMidiTestInput::DeviceName;
        info.isTest = true;
        devices.push_back(std::move(info));
    }
    return devices;
}

std::unique_ptr<KWMidiInputPort> KWMidiInputPort::Open(const KWMidiInputDeviceInfo& device, KWMidiInputHandler& handler)
{
    // Test devices open before the sequencer check, so they work where ALSA has no sequencer.
    if (device.isTest) return std::make_unique<TestPort>(handler);
    if (!SequencerExists() || device.client < 0) return nullptr;
    KWAlsaAudio::SilenceLibraryMessages();
    auto port = std::make_unique<SequencerPort>(handler);
    // On failure the partly opened port is destroyed here, releasing what it acquired.
    if (!port->Open(device)) return nullptr;
    return port;
}

void KWMidiTestInput::Enable(bool enabled) { TheTestInputs().enabled = enabled; }

bool KWMidiTestInput::Inject(uint32_t message, uint32_t stamp)
{
    TestInputs& t = TheTestInputs();
    std::lock_guard guard(t.mutex);
    for (KWMidiInputHandler* handler : t.open) handler->MidiInputData(message, stamp);
    // The message goes to every open test handler in opening order; the result only says whether
    // there was any.
    return !t.open.empty();
}
