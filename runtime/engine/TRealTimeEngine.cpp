/*
 * Runs the patch against the wave stream. Start builds the channel-to-slot tables, resets the
 * meters, timing and sync state, installs ProcessBuffer as the stream's closure, and opens the
 * stream when any output channel has a device. On the output thread, ProcessBuffer takes the graph
 * lock and lets ChaseSync steer the document's clock. For each block it then dispatches controller
 * messages, fills the pool's input signals, runs the document, converts its outputs and records a
 * meter snapshot. Whatever the blocks leave unwritten is silenced, and a preview is then mixed on
 * top; when the preview owns the stream, ProcessPreviewBuffer plays only the file.
 */
#include "TRealTimeEngine.h"

#include <algorithm>
#include <cmath>
#include <mutex>

#include "DQDynSigContext.h"
#include "KWAudioClock.h"
#include "KWMillisecondClock.h"
#include "PXDocument.h"
#include "PXEngineSignals.h"
#include "PXIOContraptionPool.h"
#include "PXMidiControlServer.h"
#include "PXSoundIn.h"

namespace {

// Worked example: at 120 bpm, 1000 ms is 1000 × 0.0004 × 120 = 48 ticks, which is two beats of 24.
constexpr double kTicksPerMillisecondPerBpm = 0.0004;  // 24 ticks per beat, 60000 ms per minute
constexpr int kBlock = static_cast<int>(DQBlockSize);

// Wrapping millisecond stamp of a play time held as a double.
uint32_t StampOf(double milliseconds) noexcept
{
    // Going through int64_t keeps negative times convertible, and the cast to uint32_t then wraps
    // modulo 2^32. So -1.5 becomes -1 and then 4294967295, matching a millisecond clock that
    // wraps.
    return static_cast<uint32_t>(static_cast<int64_t>(std::trunc(milliseconds)));
}

void Post(PXEngineNotifyTarget* target, uint32_t message) noexcept
{
    if (target) target->PostEngineMessage(message);
}

}  // namespace

TRealTimeEngine::TRealTimeEngine()
{
    // Index 0 means none, so channel 0 gets the first listed device only when the list holds an
    // entry past index 0; every other channel starts at none.
    if (WaveStream.GetInputDeviceNames().size() > 1) InDevice[0] = 1;
    if (WaveStream.GetOutputDeviceNames().size() > 1) OutDevice[0] = 1;
    WaveStream.SetInputBuffers(kDefaultBufferCount, kDefaultBufferBytes);
    WaveStream.SetOutputBuffers(kDefaultBufferCount, kDefaultBufferBytes);
    WaveStream.SetOverdrive(true);
}

TRealTimeEngine::~TRealTimeEngine() { WaveStream.Close(); }

// ---- settings --------------------------------------------------------------------------------

void TRealTimeEngine::RealTimeEngineCreate() { settings.Read(); }

void TRealTimeEngine::RealTimeEngineDestroy()
{
    WaveStream.Close();
    settings.Write();
}

void TRealTimeEngine::SetSyncOffset(double milliseconds) noexcept
{
    if (std::isfinite(milliseconds)) syncOffset.store(milliseconds);
}

// ---- start and stop --------------------------------------------------------------------------

uint8_t TRealTimeEngine::UsedInputs() const noexcept
{
    const PXIOContraptionPool* pool = PXIOContraptionPool::Existing();
    return pool ? pool->GetUsedInputChannels() : 0;
}

uint8_t TRealTimeEngine::UsedOutputs() const noexcept
{
    const PXIOContraptionPool* pool = PXIOContraptionPool::Existing();
    return pool ? pool->GetUsedOutputChannels() : 0;
}

std::array<int, TRealTimeEngine::kChannels> TRealTimeEngine::ValidInDevices() const noexcept
{
    const int length = static_cast<int>(WaveStream.GetInputDeviceNames().size());
    std::array<int, kChannels> devices{};
    // An index outside 1..length-1 becomes 0. With three listed entries, 2 stays 2, while 5 or -1
    // become 0.
    for (int c = 0; c < kChannels; ++c) devices[c] = InDevice[c] > 0 && InDevice[c] < length ? InDevice[c] : 0;
    return devices;
}

std::array<int, TRealTimeEngine::kChannels> TRealTimeEngine::ValidOutDevices() const noexcept
{
    const int length = static_cast<int>(WaveStream.GetOutputDeviceNames().size());
    std::array<int, kChannels> devices{};
    for (int c = 0; c < kChannels; ++c) devices[c] = OutDevice[c] > 0 && OutDevice[c] < length ? OutDevice[c] : 0;
    return devices;
}

bool TRealTimeEngine::IsSoundOutInUse() const noexcept
{
    const PXIOContraptionPool* pool = PXIOContraptionPool::Existing();
    return pool && pool->IsOutputInUse(0);
}

TRealTimeEngine::Silence TRealTimeEngine::WhySilent(int& channel) const noexcept
{
    channel = -1;
    if (!running || WaveStream.IsActive()) return Silence::None;
    const uint8_t used = UsedOutputs();
    if (used == 0) return Silence::NoOutputInPatch;
    const std::array<int, kChannels> devices = ValidOutDevices();
    int firstUsed = -1;
    // A single used output channel that has a device means the silence has another cause, so the
    // result is None; otherwise the first used channel is reported. Example: used 0b100 with no
    // device for channel 2 gives NoOutputDevice and channel 2.
    for (int c = 0; c < kChannels; ++c) {
        if (!(used & (1u << c))) continue;
        if (devices[static_cast<size_t>(c)] != 0) return Silence::None;
        if (firstUsed < 0) firstUsed = c;
    }
    channel = firstUsed;
    return Silence::NoOutputDevice;
}

bool TRealTimeEngine::Start()
{
    // The tables below are read by the output thread: never rebuild them under a running stream
    // (a second Start, or a preview that opened the stream itself).
    WaveStream.Close();
    // The Close above also closed a stream the preview had opened for itself, so a preview still
    // loaded is mixed into the engine's output from here on.
    preview.Disown();

    meters.Reset(PXDocument::Instance());
    // The stream counts over its whole life, so these values become the baselines that
    // GetLateBuffers and GetDeviceRunOuts subtract.
    lateBuffersAtStart = WaveStream.GetUnderrunCount();
    runOutsAtStart = WaveStream.GetDeviceXrunCount();
    timing.Reset(KWAudioClock::FrameTime(static_cast<uint64_t>(WaveStream.GetOutputBufferSize() / 4), KWAudioSampleRate));
    overloadLatch = false;
    chasing = false;
    // Build reports whether any output channel has a device. Without one the stream stays closed
    // while running is still set, which is the case WhySilent explains.
    const bool anyOutput = channels.Build(WaveStream, ValidInDevices(), ValidOutDevices(), UsedInputs(), UsedOutputs());
    WaveStream.SetRampEnds(true);
    WaveStream.SetPrerollUpdates(false);
    WaveStream.SetOnProcess([this](KWWaveStream& sender, int16_t* const* inputs, int16_t* const* outputs, int frames,
                                   uint32_t playTime) { ProcessBuffer(sender, inputs, outputs, frames, playTime); });
    TheMidiControlServer.ResetQueue();
    if (anyOutput) WaveStream.Open();
    running = true;
    return true;
}

bool TRealTimeEngine::Stop()
{
    WaveStream.Close();
    running = false;
    return true;
}

void TRealTimeEngine::RestartIfDevicesChanged()
{
    if (!running) return;
    // Compares the pool's current used-channel masks with those Build was given. Edits that keep
    // both masks leave audio running untouched.
    if (UsedInputs() == channels.UsedInputs() && UsedOutputs() == channels.UsedOutputs()) return;
    Stop();
    Start();
}

// ---- MIDI inputs -----------------------------------------------------------------------------

bool TRealTimeEngine::CanEnableMidiControllers() const noexcept { return midi.CanEnableControllers(); }
bool TRealTimeEngine::CanChaseSync() const noexcept { return midi.CanChaseSync(); }

bool TRealTimeEngine::OpenMidiControllers()
{
    midi.OpenControllers();
    return true;
}

bool TRealTimeEngine::CloseMidiControllers()
{
    midi.CloseControllers();
    return true;
}

bool TRealTimeEngine::OpenSyncInput()
{
    midi.OpenSync();
    return true;
}

bool TRealTimeEngine::CloseSyncInput()
{
    midi.CloseSync();
    return true;
}

void TRealTimeEngine::SetMidiDevices(int controllersDevice, int syncDevice) { midi.SetDevices(controllersDevice, syncDevice); }

// ---- preview ---------------------------------------------------------------------------------

void TRealTimeEngine::StartSoundfilePreview(PXEngineNotifyTarget* notify, const char* fileName,
                                            const WaveFileStats* stats)
{
    preview.Start(notify, fileName, stats, running && WaveStream.IsActive(), ValidOutDevices(),
                  [this](KWWaveStream& sender, int16_t* const* inputs, int16_t* const* outputs, int frames,
                         uint32_t playTime) { ProcessPreviewBuffer(sender, inputs, outputs, frames, playTime); });
}

void TRealTimeEngine::StopSoundfilePreview() { preview.Stop(); }

// ---- meters ----------------------------------------------------------------------------------

MeterSnapshot TRealTimeEngine::GetMeterSnapshot() { return meters.Newest(KWMilliseconds()); }

// ---- audio thread ----------------------------------------------------------------------------

void TRealTimeEngine::ConvertInput(const int16_t* source, int pairOffset, int channels, DQSignal& left,
                                   DQSignal& right, float& leftPeak, float& rightPeak) noexcept
{
    PXConvertInput(source, pairOffset, channels, left, right, leftPeak, rightPeak);
}

void TRealTimeEngine::ConvertOutput(int16_t* destination, int pairOffset, int channels, const DQSignal& left,
                                    const DQSignal& right, float& leftPeak, float& rightPeak) noexcept
{
    PXConvertOutput(destination, pairOffset, channels, left, right, leftPeak, rightPeak);
}

void TRealTimeEngine::ChaseSync(int blocks, uint32_t playTime) noexcept
{
    PXDocument* doc = PXDocument::Instance();
    KWMidiIn* source = midi.SyncSource();
    // Cleared first, so that after any early return ProcessBuffer applies no period left from an
    // earlier buffer.
    syncPeriodCount = 0;
    if (!doc || !source || !source->IsOpen()) {
        chasing = false;
        return;
    }
    double tempo;
    int32_t p0;
    uint32_t s0;
    if (!source->GetClockState(tempo, p0, s0)) {
        // Losing the clock stops the document's clock and posts kSyncStopped. Because chasing is
        // cleared, later buffers without a clock return quietly instead of posting again.
        if (chasing) {
            chasing = false;
            doc->StopClock();
            Post(mainWindow.load(), PXEngineNotifyTarget::kSyncStopped);
        }
        return;
    }
    // Milliseconds from the clock's stamp to this buffer's play time, less the sync offset; the
    // stamps wrap with the millisecond clock, so only their difference counts.
    const double t = static_cast<double>(static_cast<int32_t>(playTime - s0)) - syncOffset.load();
    // Example of t: playTime 5 and s0 4294967291 subtract to 10 as uint32_t, read as int32_t 10; a
    // stamp just ahead of playTime gives a small negative t instead of a huge one. On the first
    // buffer with a clock, the position jumps to p0 plus t converted to ticks at the received
    // tempo.
    if (!chasing) {
        chasing = true;
        doc->SetClockPosition(t * kTicksPerMillisecondPerBpm * tempo + p0);
        doc->StartClock();
        Post(mainWindow.load(), PXEngineNotifyTarget::kSyncStarted);
    }
    // Capped so Plan never writes past syncPeriods, which holds kMaxBlocks entries; ProcessBuffer
    // reuses the last planned period for any later blocks.
    const int planned = std::min(blocks, PXSyncChase::kMaxBlocks);
    double current = doc->GetClockPosition();
    double period = doc->GetClockPeriod();
    const double positionBefore = current, periodBefore = period;
    syncPeriodCount = PXSyncChase::Plan(planned * kBlock, t, tempo, p0, 0.0, current, period, syncPeriods);
    // The document's clock is written only when Plan moved its position or period, so a buffer
    // that needs no correction writes nothing.
    if (current != positionBefore || period != periodBefore) {  // the clock jumps
        doc->SetClockPosition(current);
        doc->SetClockPeriod(period);
    }
}

void TRealTimeEngine::ConvertInputs(PXIOContraptionPool& pool, int16_t* const* inputs, int block) noexcept
{
    // SoundIn converts its own device block and reports its peaks. When the channel has no device
    // block, it is called with a null source and zero offset and channel count.
    if (pool.IsInputInUse(0)) {
        if (PXSoundIn* soundIn = pool.GetSoundIn()) {
            float l = 0.0f, r = 0.0f;
            if (const int16_t* source = channels.InputBlock(0, inputs, block))
                soundIn->ProcessInput(source, channels.InputPairOffset(0), channels.InputSlotChannels(0), l, r);
            else
                soundIn->ProcessInput(nullptr, 0, 0, l, r);
            meters.UpdateInput(0, l, r);
        }
    }
    for (int c = 1; c < kChannels; ++c) {
        DQSignal *left = nullptr, *right = nullptr;
        // A channel whose AuxIn is unused, or not yet ordered in the graph, has no buffers and is
        // skipped without touching its meter.
        if (!pool.GetInputBuffers(c, left, right)) continue;
        if (const int16_t* source = channels.InputBlock(c, inputs, block)) {
            float l, r;
            ConvertInput(source, channels.InputPairOffset(c), channels.InputSlotChannels(c), *left, *right, l, r);
            meters.UpdateInput(c, l, r);
        } else {
            // Without a device block the patch reads silence rather than the previous block's
            // signal, and the meter decays.
            left->Fill(0.0f);
            right->Fill(0.0f);
            meters.DecayInput(c);
        }
    }
}

void TRealTimeEngine::ConvertOutputs(PXIOContraptionPool& pool, int16_t* const* outputs, int block) noexcept
{
    // p walks positions in PXEngineChannels' mixed order, not channel numbers. Each range of
    // positions [p, end) feeds one device pair, and the walk ends at the first channel without an
    // output slot.
    for (int p = 0; p < kChannels;) {
        const int c = channels.MixedChannel(p);
        if (!channels.HasOutputSlot(c)) break;
        const DQSignal *left = nullptr, *right = nullptr;
        int16_t* destination = channels.OutputBlock(c, outputs, block);
        // Only this position is passed over; GroupEnd is asked afresh at the next one.
        if (!pool.GetOutputBuffers(c, left, right) || !destination) {
            ++p;
            continue;
        }
        const int end = channels.GroupEnd(p);
        // Example: channels 1 and 3 share a device pair and sit at positions 0 and 1, so
        // GroupEnd(0) is 2. Channel 3's signals are added to a copy of channel 1's, the sum is
        // converted once, and channel 3's meter copies the group's reading.
        if (end > p + 1) {
            // Channels that feed one device pair are summed and converted once.
            workLeft.Copy(*left);
            workRight.Copy(*right);
            for (int q = p + 1; q < end; ++q) {
                const DQSignal *ql = nullptr, *qr = nullptr;
                if (pool.GetOutputBuffers(channels.MixedChannel(q), ql, qr)) {
                    workLeft.Add(*ql);
                    workRight.Add(*qr);
                }
            }
            left = &workLeft;
            right = &workRight;
        }
        float l, r;
        ConvertOutput(destination, channels.OutputPairOffset(c), channels.OutputSlotChannels(c), *left, *right, l, r);
        meters.UpdateOutput(c, l, r);
        for (int q = p + 1; q < end; ++q) meters.CopyOutput(c, channels.MixedChannel(q));
        p = end;
    }
}

void TRealTimeEngine::ProcessBuffer(KWWaveStream& sender, int16_t* const* inputs, int16_t* const* outputs, int frames,
                                    uint32_t playTime) noexcept
{
    // Only whole blocks are processed: 1000 frames with 256-frame blocks give 3 blocks, 768
    // processed frames, and 232 frames that SilenceUnfed silences. Zero or negative frames give no
    // block.
    const int blocks = frames > 0 ? frames / kBlock : 0;
    double blockTime = static_cast<double>(playTime);
    // Controller messages reach block k one output buffer after they arrived: the dispatch clock
    // of block k is the present time less one buffer time plus k + 1 block times.
    const double dispatchBase = static_cast<double>(KWMilliseconds()) - sender.GetOutputBufferTime();
    // The status bar's overload: an output buffer that was not ready in time (not a high load
    // that still kept up).
    if (!overloadLatch.load() && sender.TestAndClearUnderrun()) overloadLatch = true;

    PXDocument* doc = PXDocument::Instance();
    PXIOContraptionPool* pool = PXIOContraptionPool::Existing();
    int processed = 0;  // frames computed from the top of every output buffer
    // The stream's wake time and lock wait are recorded before the graph lock is requested;
    // GraphLockTaken then adds the wait for that lock.
    timing.BufferStarting(sender.GetBufferWakeTime(), sender.GetBufferLockWait());
    // Without a document or pool, processed stays 0 and the whole buffer is silenced below.
    if (doc && pool) {
        const int64_t askedForGraph = KWAudioClock::Now();
        // Held across every block of the buffer, so the patch cannot change between blocks;
        // ChaseSync relies on it too.
        std::lock_guard graph(doc->GetContext()->GetLock());
        timing.GraphLockTaken(KWAudioClock::Now() - askedForGraph);
        ChaseSync(blocks, playTime);
        for (int k = 0; k < blocks; ++k) {
            // Blocks beyond the plan keep its last period: with two planned entries, blocks 2 and
            // 3 both use syncPeriods[1].
            if (chasing && syncPeriodCount > 0) doc->SetClockPeriod(syncPeriods[std::min(k, syncPeriodCount - 1)]);
            // Example: at 10000 ms with a 23.2 ms output buffer time, block 0 dispatches up to
            // 10000 - 23.2 + 5.8 = 9982.6, stamp 9982, and block 1 up to stamp 9988.
            TheMidiControlServer.Dispatch(StampOf(dispatchBase + (k + 1) * kBlockMilliseconds));
            // Inputs are filled before the document runs the block, and outputs are read after it,
            // so each block hears this buffer's input and sounds in the same buffer.
            ConvertInputs(*pool, inputs, k);
            doc->ProcessBlock(timing.PipeObserver());
            ConvertOutputs(*pool, outputs, k);
            meters.SnapshotBlock(*doc, blockTime, chasing);
            blockTime += kBlockMilliseconds;
        }
        processed = blocks * kBlock;
    }
    // Frames after the last whole block (the whole buffer without a document) and the device
    // pairs no channel feeds play silence; a sound-file preview is added on top.
    channels.SilenceUnfed(outputs, frames, processed);
    // Mixed after the silencing, so where nothing else plays the preview is added to zeros.
    preview.MixInto(outputs, channels.OutputChannelsPerSlot(), frames);
    timing.BufferDone();
}

void TRealTimeEngine::ProcessPreviewBuffer(KWWaveStream&, int16_t* const*, int16_t* const* outputs, int frames,
                                           uint32_t) noexcept
{
    // Used when the preview opened the stream itself: inputs and play time are ignored, and only
    // the file reaches the outputs.
    preview.PlayInto(outputs, frames);
}
