#pragma once

#include <array>
#include <atomic>
#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "DQMutex.h"
#include "KWAudioDevice.h"
#include "KWSemaphoreSet.h"
#include "KWWaveBufferQueue.h"
#include "KWWaveErrors.h"

// Moves 16-bit 44100 Hz PCM between up to eight input devices, up to eight output devices and one
// process closure. Each of eight input and eight output slots names a device (an index into the
// device lists; 0 = "(None)") and the channel count it is opened with. When open, an output
// thread calls the closure once per output buffer with the current buffers of all slots and the
// time at which the buffer will start to sound; an input thread hands recorded buffers back to
// the input devices. Both threads ask for time-critical (SCHED_FIFO) scheduling.
//
// Buffer sizes are bytes of a stereo buffer: a size S holds S / 4 frames whatever the channel
// count; a device with C channels gets buffers of S / 4 frames of C samples.
//
// Threads: the owner (the user-interface thread) constructs, sets properties, opens, closes, locks
// and unlocks. The closure runs on the output thread with the stream lock held. Device failures
// raise EWaveInError and EWaveOutError on the thread that opens or closes.
class KWWaveStream {
public:
    static constexpr int SlotCount = 8;
    static constexpr int MaxBufferCount = 16;
    static constexpr int MinBufferSize = 128;
    static constexpr int MaxBufferSize = 1 << 20;  // bytes: almost six seconds
    static constexpr int MaxChannels = 32;

    // (sender, input buffers[8], output buffers[8], frames, play time in KWMilliseconds, 0 during
    // preroll). Must fill every non-null output buffer with frames x channels samples; may read as
    // many of every non-null input buffer.
    using ProcessClosure = std::function<void(KWWaveStream& sender, int16_t* const* inputs, int16_t* const* outputs,
                                              int frames, uint32_t playTime)>;

    KWWaveStream();
    KWWaveStream(const KWWaveStream&) = delete;
    KWWaveStream& operator=(const KWWaveStream&) = delete;
    ~KWWaveStream();

    // ---- properties (UI thread). A setter that changes nothing does nothing; any other change
    // while open closes the stream, applies the change and opens it again.
    int GetInputBufferCount() const noexcept { return inputBufferCount; }
    int GetInputBufferSize() const noexcept { return inputBufferSize; }
    int GetOutputBufferCount() const noexcept { return outputBufferCount; }
    int GetOutputBufferSize() const noexcept { return outputBufferSize; }
    void SetInputBufferCount(int count) { SetInputBuffers(count, inputBufferSize); }
    void SetInputBufferSize(int size) { SetInputBuffers(inputBufferCount, size); }
    void SetOutputBufferCount(int count) { SetOutputBuffers(count, outputBufferSize); }
    void SetOutputBufferSize(int size) { SetOutputBuffers(outputBufferCount, size); }
    // Count clamped to 1..16; size truncated to a multiple of 4 within 128..MaxBufferSize.
    void SetInputBuffers(int count, int size);
    void SetOutputBuffers(int count, int size);

    // Device list indices per slot; a value outside the list is stored as 0 (no device). Slots
    // outside 0..7 read as 0 and are not written.
    int GetInputDevices(int slot) const noexcept { return ValidSlot(slot) ? inputs[slot].device : 0; }
    int GetOutputDevices(int slot) const noexcept { return ValidSlot(slot) ? outputs[slot].device : 0; }
    void SetInputDevices(int slot, int index);
    void SetOutputDevices(int slot, int index);
    // Channels per slot, clamped to 1..MaxChannels.
    int GetInputDeviceChannels(int slot) const noexcept { return ValidSlot(slot) ? inputs[slot].channels : 0; }
    int GetOutputDeviceChannels(int slot) const noexcept { return ValidSlot(slot) ? outputs[slot].channels : 0; }
    void SetInputDeviceChannels(int slot, int channels);
    void SetOutputDeviceChannels(int slot, int channels);
    // Bit i: slot i is opened when it has a device.
    int GetInputDeviceMask() const noexcept { return inputMask; }
    int GetOutputDeviceMask() const noexcept { return outputMask; }
    void SetInputDeviceMask(int mask);
    void SetOutputDeviceMask(int mask);

    // At open, fill every output buffer through the closure before the devices start.
    bool GetPrerollUpdates() const noexcept { return prerollUpdates; }
    void SetPrerollUpdates(bool on) { prerollUpdates = on; }
    // Fade the first buffer in and the last one out.
    bool GetRampEnds() const noexcept { return rampEnds; }
    void SetRampEnds(bool on) { rampEnds = on; }
    // Keep the output thread time-critical while it is overloaded.
    bool GetOverdrive() const noexcept { return overdrive.load(); }
    void SetOverdrive(bool on) { overdrive = on; }

    // The closure; set while the stream is closed, or under Lock.
    void SetOnProcess(ProcessClosure closure);

    // ---- devices. Index 0 is "(None)".
    const std::vector<std::string>& GetInputDeviceNames() const noexcept { return inputNames; }
    const std::vector<std::string>& GetOutputDeviceNames() const noexcept { return outputNames; }
    // The channel count the device at that list index reports; 0 outside the list.
    int GetInputDeviceChannelCount(int index) const noexcept;
    int GetOutputDeviceChannelCount(int index) const noexcept;

    // ---- running (UI thread)
    // Opens the devices and starts the threads; nothing when open. Raises on a device failure.
    bool Open();
    // Stops the threads (fading out when RampEnds is set and the owner does not hold the lock)
    // and closes every device. Every wait is bounded: a stalled device delays it by about a
    // second at most. Must not be called from the closure.
    void Close();
    bool IsActive() const noexcept { return active.load(); }

    // The stream lock for the owner: Lock does nothing while the owner holds it, and one Unlock
    // releases it (they do not nest). UI thread.
    void Lock();
    void Unlock();

    // Whether an underrun or an overloaded buffer happened since the last call; clears the count.
    // Any thread.
    bool TestAndClearOverload() noexcept { return overloadCount.exchange(0) != 0; }
    // Whether an output buffer was not ready in time since the last call: an output device ran out
    // of sound (the whole ring came back, or the device reported it), which is what a listener
    // hears as a dropout; an overloaded buffer that was still in time does not count. Any thread.
    bool TestAndClearUnderrun() noexcept { return underrunFlag.exchange(0) != 0; }
    // Diagnostics since the stream was made, any thread: output buffers that were not ready in
    // time (as TestAndClearUnderrun counts them), and the output devices' own run-outs.
    uint64_t GetUnderrunCount() const noexcept { return underrunTotal.load(); }
    uint64_t GetDeviceXrunCount() const noexcept { return deviceXrunTotal.load(); }
    // Mean processing time of the last five output buffers over one buffer's duration, both on the
    // audio clock (KWAudioClock). Any thread.
    double GetCpuLoad() const noexcept;
    // Milliseconds of one buffer, rounded up: truncate(frames / 44100 x 1000 + 1).
    int GetInputBufferTime() const noexcept { return inputBufferTime; }
    int GetOutputBufferTime() const noexcept { return outputBufferTime; }

    // An error the input thread met when it handed a buffer back (the input thread then ends; the
    // output goes on). Returns it once. UI thread.
    std::optional<EWaveInError> TakeInputThreadError();

    // For tests that play the null devices by hand (KWNullAudio::Advance): waits until the output
    // and input threads have handled every buffer the devices handed back and wait for the next,
    // or have stopped running; false when they did not get there within `limit`. Not on the
    // stream's threads.
    bool WaitUntilThreadsIdle(std::chrono::milliseconds limit = std::chrono::seconds(10));

    // Diagnostics: the output thread's recorded priority (15 time-critical, 0 normal) and the
    // processing time of the latest buffer in nanoseconds. Any thread.
    int GetOutputThreadPriority() const noexcept { return outputPriority.load(); }
    int64_t GetLastProcessingNanoseconds() const noexcept { return lastProcessingNs.load(); }
    // The buffer being computed: when the output thread woke for it (KWAudioClock ns) and how long
    // it then waited for the stream lock. Output thread (the closure).
    int64_t GetBufferWakeTime() const noexcept { return bufferWokeAt; }
    int64_t GetBufferLockWait() const noexcept { return bufferLockWait; }

private:
    struct SlotSettings {
        int device = 0;    // list index, 0 = none
        int channels = 2;  // channels the device is opened with
    };
    // Where a device's done callback reports.
    struct CallbackTarget {
        KWSemaphoreSet* semaphores = nullptr;
        int index = 0;
        std::atomic<uint32_t>* doneTime = nullptr;  // null for inputs
    };

    static bool ValidSlot(int slot) noexcept { return slot >= 0 && slot < SlotCount; }
    static void ClampBuffers(int& count, int& size) noexcept;
    static int BufferTime(int size) noexcept;
    static void OutputDone(void* context) noexcept;
    static void InputDone(void* context) noexcept;

    // Closes an open stream around `change` and reopens it.
    template <class Change>
    void Reconfigure(Change&& change);
    void CloseHandles() noexcept;
    void Preroll();
    void OutputThreadMain() noexcept;
    void InputThreadMain() noexcept;
    void Drain() noexcept;
    // Ends the threads without a fade (after a failed open).
    void StopThreads() noexcept;
    // Clears running (the threads end); any thread.
    void StopRunning() noexcept;
    void Process(uint32_t playTime) noexcept;
    void StoreLoad(int64_t nanoseconds) noexcept;
    // Counts an output buffer that was not ready in time. Output thread.
    void CountUnderrun() noexcept;
    // Takes the output devices' new run-outs. Output thread.
    uint64_t TakeDeviceXruns() noexcept;

    // Settings.
    int inputBufferCount = 0, inputBufferSize = 0;
    int outputBufferCount = 0, outputBufferSize = 0;
    std::array<SlotSettings, SlotCount> inputs{};
    std::array<SlotSettings, SlotCount> outputs{};
    int inputMask = -1, outputMask = -1;
    bool prerollUpdates = false;
    bool rampEnds = true;
    std::atomic<bool> overdrive{true};
    ProcessClosure onProcess;

    // Device lists, entry 0 = "(None)".
    std::vector<KWAudioDeviceInfo> inputList, outputList;
    std::vector<std::string> inputNames, outputNames;

    // Run-time state.
    std::atomic<bool> active{false};
    std::atomic<bool> locked{false};                 // the owner holds the lock through Lock
    std::array<std::unique_ptr<KWAudioDevice>, SlotCount> inputDevices, outputDevices;
    std::array<KWWaveBufferQueue, SlotCount> inputQueues, outputQueues;
    KWSemaphoreSet inputSemaphores, outputSemaphores;
    std::array<std::atomic<uint32_t>, SlotCount> doneTimes{};  // KWMilliseconds of each open output's latest done
    std::array<CallbackTarget, SlotCount> inputTargets{}, outputTargets{};
    std::array<int, SlotCount> openInputSlots{}, openOutputSlots{};  // slots in open order
    // Devices opened by the latest Open, in slot order; read by tests waiting for the threads too.
    std::atomic<int> openInputCount{0}, openOutputCount{0};
    int currentOutput = 0;     // ring index of the output buffer computed next
    int inputFill = 0;         // ring index of the input buffer handed back next
    int inputRead = 0;         // ring index of the input buffer the closure reads
    int inputBytesLeft = 0;    // bytes of it not yet passed, in output-buffer sizes
    std::array<int16_t*, SlotCount> inputPointers{};
    std::array<int16_t*, SlotCount> outputPointers{};
    std::atomic<bool> running{false}, stopping{false}, fadeInPending{false};
    std::array<std::atomic<int32_t>, 5> loadHistory{};  // units of 100 microseconds
    int loadIndex = 0;                                  // output thread
    std::atomic<int> overloadCount{0};
    std::atomic<int> underrunFlag{0};               // late buffers since the owner last asked
    std::atomic<uint64_t> underrunTotal{0};
    std::atomic<uint64_t> deviceXrunTotal{0};
    std::array<uint64_t, SlotCount> xrunsSeen{};    // per output slot: its device's count taken; output thread
    bool startingUp = false;                        // no buffer computed since Open; output thread after Open
    int ringRunOutOwed = 0;                         // buffers in which a device may still report the ring's run-out
    std::atomic<int> outputPriority{15};
    std::atomic<int64_t> lastProcessingNs{0};
    int64_t bufferWokeAt = 0, bufferLockWait = 0;  // output thread
    int inputBufferTime = 0, outputBufferTime = 0;
    std::thread outputThread, inputThread;
    std::atomic<bool> outputThreadEnded{true};
    std::atomic<bool> inputThreadEnded{true};
    std::mutex inputErrorMutex;
    std::optional<EWaveInError> inputError;
    DQMutex streamMutex;  // the stream lock (recursive, priority-inheriting)
};
