/*
 * Drives a full-duplex audio stream over several device slots. Open opens each slot whose device
 * index is not 0 and whose mask bit is set, queues every buffer of its KWWaveBufferQueue, and
 * starts an output thread, plus an input thread when inputs are open. Device callbacks release one
 * count per finished buffer on a KWSemaphoreSet indexed by open order. The output thread waits for
 * a buffer from every output, runs the process closure under streamMutex on the newest recorded
 * input, requeues, and counts underruns and load. The input thread requeues recorded buffers and
 * advances inputFill. Setters close, change and reopen an active stream.
 */
#include "KWWaveStream.h"

#include <algorithm>
#include <chrono>
#include <cstring>
#include <utility>

#include "DQFlushToZeroGuard.h"
#include "KWAudioClock.h"
#include "KWMillisecondClock.h"
#include "KWThreadPriority.h"

namespace {

using Clock = std::chrono::steady_clock;
// Labels for outputPriority, which remembers the last priority set, so the priority functions are
// called only on a change.
constexpr int TimeCritical = 15;
constexpr int Normal = 0;
// The done stamp of an open-order index whose device has returned no buffer since Open.
constexpr uint32_t NoDoneTime = 0x7FFFFFFF;

// Bit `slot` of the mask: a mask of 5 selects slots 0 and 2.
bool InMask(int mask, int slot) noexcept { return ((static_cast<unsigned>(mask) >> slot) & 1u) != 0; }

// The earlier of two stamps of the wrapping millisecond clock.
uint32_t Earlier(uint32_t a, uint32_t b) noexcept { return static_cast<int32_t>(a - b) <= 0 ? a : b; }

// Puts a "(None)" entry with no channels first, so device index 0 means an unused slot and real
// devices count from 1.
std::vector<KWAudioDeviceInfo> WithNone(std::vector<KWAudioDeviceInfo> devices)
{
    KWAudioDeviceInfo none;
    none.name = "(None)";
    none.channels = 0;
    devices.insert(devices.begin(), none);
    return devices;
}

// Names in list order, so a name's position is its device index.
std::vector<std::string> NamesOf(const std::vector<KWAudioDeviceInfo>& devices)
{
    std::vector<std::string> names;
    for (const KWAudioDeviceInfo& d : devices) names.push_back(d.name);
    return names;
}

}  // namespace

KWWaveStream::KWWaveStream()
    : inputList(WithNone(KWListAudioDevices(KWAudioDirection::Input))),
      outputList(WithNone(KWListAudioDevices(KWAudioDirection::Output))),
      inputNames(NamesOf(inputList)),
      outputNames(NamesOf(outputList))
{
    // Targets are indexed by open order k, not by slot: the k-th device opened releases semaphore
    // k, and WaitAll(n) waits on semaphores 0 to n-1. Only output targets carry a done stamp.
    for (int k = 0; k < SlotCount; ++k) {
        doneTimes[k] = NoDoneTime;
        outputTargets[k] = {&outputSemaphores, k, &doneTimes[k]};
        inputTargets[k] = {&inputSemaphores, k, nullptr};
    }
    // The stream is not active yet, so Reconfigure only stores the sizes and their buffer times.
    SetInputBuffers(4, 16384);
    SetOutputBuffers(4, 16384);
}

KWWaveStream::~KWWaveStream()
{
    try {
        Close();
    } catch (...) {
        // A device that fails to close at exit has nothing left to tell anyone.
    }
    // Closes any handle still held, as when Close threw before reaching its own close loop.
    CloseHandles();
}

// ---- properties ------------------------------------------------------------------------------

void KWWaveStream::ClampBuffers(int& count, int& size) noexcept
{
    // The size is cut down to whole four-byte stereo frames before clamping: 16386 becomes 16384.
    count = std::clamp(count, 1, MaxBufferCount);
    size = std::clamp(size - size % 4, MinBufferSize, MaxBufferSize);
}

int KWWaveStream::BufferTime(int size) noexcept
{
    // Milliseconds of one buffer plus one, truncated: a buffer of 92.9 ms gives 93, and one of
    // exactly 93 ms gives 94. The result is never 0, so the thread time-outs of two buffer times
    // stay positive.
    return static_cast<int>((size / 4) / static_cast<double>(KWAudioSampleRate) * 1000.0 + 1.0);
}

template <class Change>
void KWWaveStream::Reconfigure(Change&& change)
{
    // An active stream is closed, changed and reopened. If Close throws, nothing is changed. If
    // Open throws, the change stays and the stream is left closed.
    const bool wasActive = active.load();
    if (wasActive) Close();
    change();
    if (wasActive) Open();
}

void KWWaveStream::SetInputBuffers(int count, int size)
{
    ClampBuffers(count, size);
    // Unchanged values skip the reopen.
    if (count == inputBufferCount && size == inputBufferSize) return;
    Reconfigure([&] {
        inputBufferCount = count;
        inputBufferSize = size;
        inputBufferTime = BufferTime(size);
    });
}

void KWWaveStream::SetOutputBuffers(int count, int size)
{
    ClampBuffers(count, size);
    if (count == outputBufferCount && size == outputBufferSize) return;
    Reconfigure([&] {
        outputBufferCount = count;
        outputBufferSize = size;
        outputBufferTime = BufferTime(size);
    });
}

void KWWaveStream::SetInputDevices(int slot, int index)
{
    if (!ValidSlot(slot)) return;
    // An index out of range falls back to 0, the "(None)" entry, which leaves the slot closed.
    if (index < 0 || index >= static_cast<int>(inputList.size())) index = 0;
    if (inputs[slot].device == index) return;
    Reconfigure([&] { inputs[slot].device = index; });
}

void KWWaveStream::SetOutputDevices(int slot, int index)
{
    if (!ValidSlot(slot)) return;
    if (index < 0 || index >= static_cast<int>(outputList.size())) index = 0;
    if (outputs[slot].device == index) return;
    Reconfigure([&] { outputs[slot].device = index; });
}

void KWWaveStream::SetInputDeviceChannels(int slot, int channels)
{
    if (!ValidSlot(slot)) return;
    // Limits the channel count to the range 1 to MaxChannels.
    channels = std::clamp(channels, 1, MaxChannels);
    if (inputs[slot].channels == channels) return;
    Reconfigure([&] { inputs[slot].channels = channels; });
}

void KWWaveStream::SetOutputDeviceChannels(int slot, int channels)
{
    if (!ValidSlot(slot)) return;
    channels = std::clamp(channels, 1, MaxChannels);
    if (outputs[slot].channels == channels) return;
    Reconfigure([&] { outputs[slot].channels = channels; });
}

void KWWaveStream::SetInputDeviceMask(int mask)
{
    // Bit n of the mask enables slot n; a slot also needs a device other than 0 to open.
    if (inputMask == mask) return;
    Reconfigure([&] { inputMask = mask; });
}

void KWWaveStream::SetOutputDeviceMask(int mask)
{
    if (outputMask == mask) return;
    Reconfigure([&] { outputMask = mask; });
}

void KWWaveStream::SetOnProcess(ProcessClosure closure)
{
    // Taken under streamMutex, so the closure is never swapped while Preroll or the output thread
    // is calling it.
    std::lock_guard guard(streamMutex);
    onProcess = std::move(closure);
}

int KWWaveStream::GetInputDeviceChannelCount(int index) const noexcept
{
    // Gives 0 for an index out of range and for index 0, the "(None)" entry.
    return index >= 0 && index < static_cast<int>(inputList.size()) ? inputList[static_cast<size_t>(index)].channels : 0;
}

int KWWaveStream::GetOutputDeviceChannelCount(int index) const noexcept
{
    return index >= 0 && index < static_cast<int>(outputList.size()) ? outputList[static_cast<size_t>(index)].channels : 0;
}

double KWWaveStream::GetCpuLoad() const noexcept
{
    int64_t sum = 0;
    for (const auto& entry : loadHistory) sum += entry.load();
    // Entries are in units of 100 us (see StoreLoad), and the divisor is one output buffer in the
    // same unit. With a 92.9 ms buffer (929 units) and entries summing to 1000, the load is 0.2 x
    // 1000 / 929, about 0.22. Above 1.0 the output thread backs off.
    return (sum * 0.2) / ((outputBufferSize / 4) / static_cast<double>(KWAudioSampleRate) * 10000.0);
}

std::optional<EWaveInError> KWWaveStream::TakeInputThreadError()
{
    std::lock_guard guard(inputErrorMutex);
    // Taking the error clears it, so each input-thread error is returned once.
    std::optional<EWaveInError> error = std::move(inputError);
    inputError.reset();
    return error;
}

// ---- lock ------------------------------------------------------------------------------------

void KWWaveStream::Lock()
{
    // A second Lock returns at once instead of locking streamMutex again. While the lock is held,
    // both stream threads block before their next buffer.
    if (locked.load()) return;
    streamMutex.lock();
    locked = true;
}

void KWWaveStream::Unlock()
{
    // Unlocks only what Lock took.
    if (!locked.load()) return;
    locked = false;
    streamMutex.unlock();
}

// ---- device callbacks (device threads) -------------------------------------------------------

void KWWaveStream::OutputDone(void* context) noexcept
{
    auto* target = static_cast<CallbackTarget*>(context);
    // The stamp is stored before the count is released, so the output thread woken by that count
    // reads a stamp at least this new.
    target->doneTime->store(KWMilliseconds());
    target->semaphores->Release(target->index);
}

void KWWaveStream::InputDone(void* context) noexcept
{
    auto* target = static_cast<CallbackTarget*>(context);
    // Inputs need no stamp; the count alone lets the input thread requeue.
    target->semaphores->Release(target->index);
}

// ---- open and close --------------------------------------------------------------------------

void KWWaveStream::CloseHandles() noexcept
{
    // Close results are ignored here, unlike in Close.
    for (int slot = 0; slot < SlotCount; ++slot) {
        if (inputDevices[slot]) inputDevices[slot]->Close();
        if (outputDevices[slot]) outputDevices[slot]->Close();
        inputDevices[slot].reset();
        outputDevices[slot].reset();
    }
}

bool KWWaveStream::Open()
{
    // Open on an active stream does nothing.
    if (active) return true;
    // Each output pass uses outputBufferSize bytes of the current recorded buffer, so input
    // buffers are grown to at least that size.
    if (outputBufferSize > inputBufferSize) SetInputBuffers(inputBufferCount, outputBufferSize);
    // Handles left by an earlier failed Open are closed first.
    CloseHandles();

    openInputCount = 0;
    openOutputCount = 0;
    for (int slot = 0; slot < SlotCount; ++slot) {
        if (inputs[slot].device != 0 && InMask(inputMask, slot)) {
            inputQueues[slot].Setup(inputBufferCount, inputBufferSize, inputs[slot].channels);
            // k is the open-order index; it picks the callback target and with it the semaphore.
            const int k = openInputCount;
            const int r = KWOpenAudioDevice(inputList[static_cast<size_t>(inputs[slot].device)], KWAudioDirection::Input,
                                            inputs[slot].channels, InputDone, &inputTargets[k], inputDevices[slot]);
            // A throw leaves the devices already opened in their handles; the next Open or Close
            // closes them.
            if (r != 0) throw EWaveInError(static_cast<uint32_t>(r), KWAudioErrorText(r));
            openInputSlots[k] = slot;
            ++openInputCount;
        }
        if (outputs[slot].device != 0 && InMask(outputMask, slot)) {
            outputQueues[slot].Setup(outputBufferCount, outputBufferSize, outputs[slot].channels);
            const int k = openOutputCount;
            // The counts and stamp of index k start fresh, since an earlier device at that index
            // may have left them set.
            outputSemaphores.Clear(k);
            doneTimes[k] = NoDoneTime;
            const int r = KWOpenAudioDevice(outputList[static_cast<size_t>(outputs[slot].device)], KWAudioDirection::Output,
                                            outputs[slot].channels, OutputDone, &outputTargets[k], outputDevices[slot]);
            if (r != 0) throw EWaveOutError(static_cast<uint32_t>(r), KWAudioErrorText(r));
            openOutputSlots[k] = slot;
            ++openOutputCount;
        }
    }

    auto outputCall = [](int r) {
        if (r != 0) throw EWaveOutError(static_cast<uint32_t>(r), KWAudioErrorText(r));
    };
    auto inputCall = [](int r) {
        if (r != 0) throw EWaveInError(static_cast<uint32_t>(r), KWAudioErrorText(r));
    };

    // Outputs are paused while their buffers are queued, and are started only at the end, after
    // the output thread runs.
    for (int k = 0; k < openOutputCount; ++k) outputCall(outputDevices[openOutputSlots[k]]->Pause());
    // Buffers start silent (allocation zeroes them).
    for (int k = 0; k < openInputCount; ++k) inputQueues[openInputSlots[k]].GetData(0);
    for (int k = 0; k < openOutputCount; ++k) outputQueues[openOutputSlots[k]].GetData(0);

    // Preroll fills every output buffer with the closure before any buffer is queued.
    if (prerollUpdates) Preroll();

    for (int k = 0; k < openInputCount; ++k) {
        const int slot = openInputSlots[k];
        // Every input buffer is queued before the inputs start.
        for (int b = 0; b < inputBufferCount; ++b) inputCall(inputDevices[slot]->Queue(inputQueues[slot].GetHeader(b)));
    }
    // Slots without an open input keep null pointers for the closure; the first output pass sets
    // the open ones.
    inputPointers.fill(nullptr);

    // Set before the threads start, since each thread ends as soon as running is false.
    active = true;
    running = true;
    try {
        if (openInputCount > 0) {
            inputFill = 0;
            inputRead = 0;
            // With 0 bytes left, the first output pass picks a recorded buffer.
            inputBytesLeft = 0;
            // Counts left from an earlier run would wake the input thread before any buffer came
            // back.
            inputSemaphores.ClearAll();
            for (int k = 0; k < openInputCount; ++k) inputCall(inputDevices[openInputSlots[k]]->Start());
            inputThreadEnded = false;
            inputThread = std::thread([this] { InputThreadMain(); });
        }

        currentOutput = 0;
        overloadCount = 0;
        xrunsSeen.fill(0);
        ringRunOutOwed = 0;
        startingUp = true;
        // The first computed buffer fades in, unless Preroll already faded buffer 0.
        fadeInPending = rampEnds && !prerollUpdates;
        stopping = false;
        outputSemaphores.ClearAll();
        for (int k = 0; k < openOutputCount; ++k) {
            const int slot = openOutputSlots[k];
            for (int b = 0; b < outputBufferCount; ++b) outputCall(outputDevices[slot]->Queue(outputQueues[slot].GetHeader(b)));
        }
        outputThreadEnded = false;
        // The thread starts before the outputs do, so it is already waiting when the first buffer
        // comes back.
        outputThread = std::thread([this] { OutputThreadMain(); });
        for (int k = 0; k < openOutputCount; ++k) outputCall(outputDevices[openOutputSlots[k]]->Start());
    } catch (...) {
        // The threads are stopped and the stream is marked inactive; opened handles stay until the
        // next Open or Close.
        StopThreads();
        active = false;
        throw;
    }
    return true;
}

// Computes every output buffer in order with a play time of 0. Each call sees recorded buffer 0,
// which is still silent because no input has started.
void KWWaveStream::Preroll()
{
    std::lock_guard guard(streamMutex);
    if (!onProcess) return;
    std::array<int16_t*, SlotCount> in{};
    std::array<int16_t*, SlotCount> out{};
    for (int k = 0; k < openInputCount; ++k) in[openInputSlots[k]] = inputQueues[openInputSlots[k]].GetData(0);
    for (int b = 0; b < outputBufferCount; ++b) {
        for (int k = 0; k < openOutputCount; ++k) out[openOutputSlots[k]] = outputQueues[openOutputSlots[k]].GetData(b);
        DQFlushToZeroGuard flushToZero;
        onProcess(*this, in.data(), out.data(), outputBufferSize / 4, 0);
    }
    if (rampEnds)
        for (int k = 0; k < openOutputCount; ++k) outputQueues[openOutputSlots[k]].FadeIn(0);
}

// The input thread may be waiting on counts that never come: one count per input lets its WaitAll
// return and see running false. The output thread wakes within its time-out of two buffer times.
void KWWaveStream::StopThreads() noexcept
{
    StopRunning();
    inputSemaphores.ReleaseAll(openInputCount, 1);
    if (outputThread.joinable()) outputThread.join();
    if (inputThread.joinable()) inputThread.join();
    outputThreadEnded = true;
}

void KWWaveStream::Close()
{
    // Inactive: closes any handles a failed Open left, and does nothing else.
    if (!active) {
        CloseHandles();
        return;
    }
    if (outputThread.joinable() && std::this_thread::get_id() == outputThread.get_id()) {
        StopRunning();  // the closure asked: the thread ends after this buffer; Close again later
        return;
    }

    // The caller holds streamMutex through Lock, so the output thread cannot compute a faded
    // buffer. The stream stops instead, and the mutex is given back so the threads can finish.
    if (locked) {
        StopRunning();
        Unlock();
    } else if (rampEnds && openOutputCount > 0) {
        // The output thread computes one more buffer, faded out, and then ends by itself.
        stopping = true;
    } else {
        StopRunning();
    }

    // The fade-out needs one more buffer back from the devices; a stalled device never gives it,
    // so the wait is bounded and then the stream stops without it.
    const Clock::time_point limit =
        Clock::now() + std::chrono::milliseconds((outputBufferCount + 2) * outputBufferTime + 1000);
    while (!outputThreadEnded && Clock::now() < limit) std::this_thread::sleep_for(std::chrono::milliseconds(2));
    // Stops a fade-out that did not come back in time.
    StopRunning();
    if (outputThread.joinable()) outputThread.join();  // ends within two buffer times and a bounded drain

    int inputFailure = 0;
    if (openInputCount > 0) {
        {
            // Inputs are reset under streamMutex, so the input thread is not queueing a buffer at
            // the same moment; once it gets the mutex, it sees running false.
            std::lock_guard guard(streamMutex);
            for (int k = 0; k < openInputCount; ++k) {
                const int r = inputDevices[openInputSlots[k]]->Reset();
                if (r != 0 && inputFailure == 0) inputFailure = r;
            }
        }
        // Wakes the input thread if it is waiting on counts the reset devices no longer give.
        inputSemaphores.ReleaseAll(openInputCount, 1);
        if (inputThread.joinable()) inputThread.join();
    }

    int outputFailure = 0;
    // Every handle is closed even after a failure; only the first failure of each direction is
    // kept.
    for (int slot = 0; slot < SlotCount; ++slot) {
        if (inputDevices[slot]) {
            const int r = inputDevices[slot]->Close();
            if (r != 0 && inputFailure == 0) inputFailure = r;
            inputDevices[slot].reset();
        }
        if (outputDevices[slot]) {
            const int r = outputDevices[slot]->Close();
            if (r != 0 && outputFailure == 0) outputFailure = r;
            outputDevices[slot].reset();
        }
    }
    // Marked inactive before throwing, so a later Open starts over. When both directions failed,
    // only the input error is thrown.
    active = false;
    if (inputFailure != 0) throw EWaveInError(static_cast<uint32_t>(inputFailure), KWAudioErrorText(inputFailure));
    if (outputFailure != 0) throw EWaveOutError(static_cast<uint32_t>(outputFailure), KWAudioErrorText(outputFailure));
}

// ---- output thread ---------------------------------------------------------------------------

void KWWaveStream::OutputThreadMain() noexcept
{
    KWSetTimeCriticalPriority();
    outputPriority = TimeCritical;
    // Read once: every setter closes the stream before changing these values, so they hold for the
    // thread's whole life.
    const int count = outputBufferCount;
    const int frames = outputBufferSize / 4;
    const auto timeout = std::chrono::milliseconds(2 * outputBufferTime);

    for (;;) {
        // A time-out only re-checks running, so a stopped stream ends within two buffer times.
        if (!outputSemaphores.WaitAll(openOutputCount, timeout)) {
            if (!running) break;
            continue;
        }
        if (!running) break;

        bufferWokeAt = KWAudioClock::Now();
        std::unique_lock lock(streamMutex);
        // Time spent waiting for streamMutex, for example while a caller holds Lock.
        bufferLockWait = KWAudioClock::Now() - bufferWokeAt;
        int extra = 0;
        while (outputSemaphores.TryAll(openOutputCount)) ++extra;
        bool ringCameBack = false;
        // The first time, the whole ring back is the devices filling rings of their own that are
        // deeper than ours (ALSA's holds four periods): nothing ran out, and every buffer is
        // computed afresh. Had a device really run dry by then, it reports that itself.
        const bool firstBuffer = std::exchange(startingUp, false);

        if (!stopping) {
            // The awaited buffer plus count - 1 more means the whole ring came back.
            if (extra == count - 1 && !firstBuffer) {
                ringCameBack = true;
                // Every buffer of the ring came back: the devices ran dry. Fill the ring with
                // copies of the buffer computed last and compute the next one normally.
                ++overloadCount;
                CountUnderrun();
                // The source is the buffer computed last. With count 4 and currentOutput 1,
                // buffers 1, 2 and 3 get copies of buffer 0, currentOutput wraps to 0, and buffer
                // 0 is computed next.
                const int source = currentOutput == 0 ? count - 1 : currentOutput - 1;
                for (int e = 0; e < extra; ++e) {
                    for (int k = 0; k < openOutputCount; ++k) {
                        const int slot = openOutputSlots[k];
                        KWWaveBufferQueue& q = outputQueues[slot];
                        std::memcpy(q.GetData(currentOutput), q.GetData(source), q.GetSampleCount() * sizeof(int16_t));
                        if (q.GetHeader(currentOutput).done) outputDevices[slot]->Queue(q.GetHeader(currentOutput));
                    }
                    currentOutput = (currentOutput + 1) % count;
                }
                extra = 0;
            } else if (extra > 0) {
                outputSemaphores.ReleaseAll(openOutputCount, extra);  // one more iteration each, at once
            }
        }

        uint32_t done = doneTimes[0].load();
        for (int k = 1; k < openOutputCount; ++k) done = Earlier(done, doneTimes[k].load());
        // Counts the buffers still queued ahead of this one. With count 4, no extra and 93 ms
        // buffers, the play time is the earliest done stamp of the outputs plus 279 ms.
        const uint32_t playTime = done + static_cast<uint32_t>((count - extra - 1) * outputBufferTime);

        if (openInputCount > 0 && inputBytesLeft < outputBufferSize) {
            // The newest recorded buffer; a remainder smaller than one output buffer is skipped, so
            // the pointers never run past its end.
            inputRead = inputFill == 0 ? inputBufferCount - 1 : inputFill - 1;
            for (int k = 0; k < openInputCount; ++k)
                inputPointers[openInputSlots[k]] = inputQueues[openInputSlots[k]].GetData(inputRead);
            // With 16384-byte input buffers and 4096-byte output buffers, one recorded buffer
            // serves four output passes before the next one is picked.
            inputBytesLeft = inputBufferSize;
        }

        // Measured after the lock is taken, so the load counts only processing.
        const int64_t start = KWAudioClock::Now();
        Process(playTime);
        for (int k = 0; k < openOutputCount; ++k) {
            const int slot = openOutputSlots[k];
            KWAudioBuffer& header = outputQueues[slot].GetHeader(currentOutput);
            if (header.done) outputDevices[slot]->Queue(header);  // results ignored, as on any device thread
        }
        // A device that ran out of sound: a buffer was late, whether or not the whole ring had come
        // back (a device may hold more than the ring shows). The run-out that a return of the whole
        // ring announced, reported by the device in this or the next buffer, is the same one.
        uint64_t xruns = TakeDeviceXruns();
        // A full-ring return owes one device run-out over this pass and the next. The first
        // run-out the devices report in that time is taken off, so one event is counted once.
        if (ringCameBack) ringRunOutOwed = 2;
        if (xruns > 0 && ringRunOutOwed > 0) {
            --xruns;
            ringRunOutOwed = 0;
        }
        if (ringRunOutOwed > 0) --ringRunOutOwed;
        if (xruns > 0) {
            ++overloadCount;
            CountUnderrun();
        }
        // Counted only while recording: without an input the count would fall without end and
        // overflow after some hours of output.
        if (openInputCount > 0) inputBytesLeft -= outputBufferSize;
        currentOutput = (currentOutput + 1) % count;
        StoreLoad(KWAudioClock::Now() - start);

        if (stopping) {
            StopRunning();
            break;
        }
        // Processing took longer than the buffer plays: the lock is released and the thread sleeps
        // 25 thousandths of the buffer's length at 44100 Hz, so 4096 frames sleep 2 ms. Unless
        // overdrive is set, the thread also drops to normal priority.
        if (GetCpuLoad() > 1.0) {
            ++overloadCount;
            lock.unlock();
            if (!overdrive && outputPriority != Normal) {
                KWSetNormalPriority();
                outputPriority = Normal;
            }
            std::this_thread::sleep_for(std::chrono::milliseconds(static_cast<int>(frames / 44100.0 * 25.0)));
        } else {
            lock.unlock();
            // Time-critical again once the load is back within a buffer.
            if (outputPriority != TimeCritical) {
                KWSetTimeCriticalPriority();
                outputPriority = TimeCritical;
            }
        }
    }
    // Set only after Drain, so the wait in Close also covers the devices playing out the queued
    // buffers.
    Drain();
    outputThreadEnded = true;
}

void KWWaveStream::Process(uint32_t playTime) noexcept
{
    const int frames = outputBufferSize / 4;
    // Without a closure, every output buffer plays silence.
    if (!onProcess) {
        for (int k = 0; k < openOutputCount; ++k) {
            KWWaveBufferQueue& q = outputQueues[openOutputSlots[k]];
            std::memset(q.GetData(currentOutput), 0, q.GetSampleCount() * sizeof(int16_t));
        }
        return;
    }
    // Slots without an open output get null pointers.
    outputPointers.fill(nullptr);
    for (int k = 0; k < openOutputCount; ++k)
        outputPointers[openOutputSlots[k]] = outputQueues[openOutputSlots[k]].GetData(currentOutput);
    try {
        DQFlushToZeroGuard flushToZero;
        onProcess(*this, inputPointers.data(), outputPointers.data(), frames, playTime);
    } catch (...) {
        // The closure must not throw; should it, the buffer plays silence and the stream goes on.
        for (int k = 0; k < openOutputCount; ++k) {
            KWWaveBufferQueue& q = outputQueues[openOutputSlots[k]];
            std::memset(q.GetData(currentOutput), 0, q.GetSampleCount() * sizeof(int16_t));
        }
    }
    for (int k = 0; k < openInputCount; ++k) {
        const int slot = openInputSlots[k];
        // Each pass moves an input pointer on by one output buffer of frames in that slot's
        // channel count, so successive passes read successive parts of the recorded buffer.
        if (inputPointers[slot] != nullptr) inputPointers[slot] += static_cast<size_t>(frames) * inputQueues[slot].GetChannels();
    }
    for (int k = 0; k < openOutputCount; ++k) {
        KWWaveBufferQueue& q = outputQueues[openOutputSlots[k]];
        // While stopping, this is the last buffer and it fades out; otherwise only the first
        // computed buffer fades in.
        if (stopping) {
            q.FadeOut(currentOutput);
        } else if (fadeInPending) {
            q.FadeIn(currentOutput);
        }
    }
    if (!stopping) fadeInPending = false;
}

void KWWaveStream::StoreLoad(int64_t nanoseconds) noexcept
{
    // Stored in units of 100 us and capped: 20 ms, which is 20,000,000 ns, is stored as 200.
    loadHistory[static_cast<size_t>(loadIndex)] = static_cast<int32_t>(std::min<int64_t>(nanoseconds / 100000, INT32_MAX));
    // The history is a ring, so the oldest entry is overwritten.
    loadIndex = (loadIndex + 1) % static_cast<int>(loadHistory.size());
    lastProcessingNs = nanoseconds;
}

void KWWaveStream::Drain() noexcept
{
    // Until the devices have played every queued buffer; bounded, so that a stalled device does
    // not hold the stream.
    const Clock::time_point limit =
        Clock::now() + std::chrono::milliseconds((outputBufferCount + 2) * outputBufferTime + 500);
    // Polls every buffer time, kept between 1 and 20 ms.
    const auto nap = std::chrono::milliseconds(std::clamp(outputBufferTime, 1, 20));
    for (;;) {
        bool allDone = true;
        for (int k = 0; k < openOutputCount && allDone; ++k) {
            KWWaveBufferQueue& q = outputQueues[openOutputSlots[k]];
            for (int b = 0; b < q.GetCount(); ++b)
                if (!q.GetHeader(b).done) {
                    allDone = false;
                    break;
                }
        }
        if (allDone || Clock::now() >= limit) return;
        std::this_thread::sleep_for(nap);
    }
}

void KWWaveStream::CountUnderrun() noexcept
{
    // The flag is set for a reader to see; the total only grows.
    underrunFlag = 1;
    underrunTotal.fetch_add(1);
}

uint64_t KWWaveStream::TakeDeviceXruns() noexcept
{
    uint64_t fresh = 0;
    for (int k = 0; k < openOutputCount; ++k) {
        const int slot = openOutputSlots[k];
        const uint64_t n = outputDevices[slot]->XrunCount();
        // Device counters are cumulative, so only the change since the last call is taken;
        // unsigned subtraction keeps the difference right across a wrap.
        fresh += n - xrunsSeen[slot];
        xrunsSeen[slot] = n;
    }
    deviceXrunTotal.fetch_add(fresh);
    return fresh;
}

void KWWaveStream::StopRunning() noexcept
{
    running = false;
    // A test waiting for the threads to be idle looks again.
    outputSemaphores.Poke();
    inputSemaphores.Poke();
}

bool KWWaveStream::WaitUntilThreadsIdle(std::chrono::milliseconds limit)
{
    const Clock::time_point end = Clock::now() + limit;
    // Both waits share one limit: the input wait gets what the output wait left, never less than
    // 0.
    if (!outputSemaphores.WaitUntilIdle(openOutputCount, limit, [this] { return !running.load(); })) return false;
    if (openInputCount == 0) return true;
    const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(end - Clock::now());
    return inputSemaphores.WaitUntilIdle(openInputCount, std::max(left, std::chrono::milliseconds(0)),
                                         [this] { return !running.load() || inputThreadEnded.load(); });
}

// ---- input thread ----------------------------------------------------------------------------

void KWWaveStream::InputThreadMain() noexcept
{
    // Marks the thread ended and pokes any waiters on every return, the error return included.
    struct Ended {
        KWWaveStream& stream;
        ~Ended()
        {
            stream.inputThreadEnded = true;
            stream.inputSemaphores.Poke();
        }
    } ended{*this};
    KWSetTimeCriticalPriority();
    // The same two-buffer time-out as the output thread, so a change of running to false is
    // noticed.
    const auto timeout = std::chrono::milliseconds(2 * inputBufferTime);
    for (;;) {
        const bool got = inputSemaphores.WaitAll(openInputCount, timeout);
        if (!running) return;
        if (!got) continue;
        std::lock_guard guard(streamMutex);
        // Close resets the inputs under streamMutex after clearing running; checking again here
        // keeps this thread from queueing buffers on a reset device.
        if (!running) return;
        for (int k = 0; k < openInputCount; ++k) {
            const int slot = openInputSlots[k];
            KWAudioBuffer& header = inputQueues[slot].GetHeader(inputFill);
            // Only a header the device has marked done is queued again; the others count as
            // success.
            const int r = header.done ? inputDevices[slot]->Queue(header) : 0;
            if (r != 0) {
                // Nothing on this thread can show it: keep it for the owner and stop recording;
                // the output goes on reading the last recorded buffer.
                try {
                    std::lock_guard errorGuard(inputErrorMutex);
                    if (!inputError) inputError.emplace(static_cast<uint32_t>(r), KWAudioErrorText(r));
                } catch (...) {
                }
                return;
            }
        }
        // The output thread takes the buffer before inputFill as the newest recorded one.
        inputFill = (inputFill + 1) % inputBufferCount;
    }
}
