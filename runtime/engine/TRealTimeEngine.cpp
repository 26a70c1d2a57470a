#include "TRealTimeEngine.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <mutex>
#include <string>

#include "DQDynSigContext.h"
#include "KWMillisecondClock.h"
#include "PXDocument.h"
#include "PXEngineRouting.h"
#include "PXEngineSignals.h"
#include "PXIOContraptionPool.h"
#include "PXMidiControlServer.h"
#include "PXSoundIn.h"
#include "Registry.h"

namespace {

constexpr const char* kWaveStreamKey = "WaveStream";
constexpr const char* kMidiKey = "MidiAndSync";
constexpr double kTicksPerMillisecondPerBpm = 0.0004;  // 24 ticks per beat, 60000 ms per minute
constexpr int kBlock = static_cast<int>(DQBlockSize);

// The stream lock for the owner, released on every path out of the scope.
class StreamLock {
public:
    explicit StreamLock(KWWaveStream& s) : stream(s) { stream.Lock(); }
    ~StreamLock() { stream.Unlock(); }
    StreamLock(const StreamLock&) = delete;
    StreamLock& operator=(const StreamLock&) = delete;

private:
    KWWaveStream& stream;
};

int BufferCountOrDefault(std::optional<int32_t> stored, int current)
{
    if (!stored) return current;
    return *stored >= 2 && *stored <= 8 ? *stored : TRealTimeEngine::kDefaultBufferCount;
}

// An output buffer of whole blocks, no more than the sync period table covers.
int OutputBufferBytes(int bytes)
{
    bytes = std::clamp(bytes, TRealTimeEngine::kMinOutputBufferBytes, TRealTimeEngine::kMaxOutputBufferBytes);
    return bytes / 1024 * 1024;
}

// Wrapping millisecond stamp of a play time held as a double.
uint32_t StampOf(double milliseconds) noexcept
{
    return static_cast<uint32_t>(static_cast<int64_t>(std::trunc(milliseconds)));
}

}  // namespace

TRealTimeEngine::TRealTimeEngine()
{
    if (WaveStream.GetInputDeviceNames().size() > 1) InDevice[0] = 1;
    if (WaveStream.GetOutputDeviceNames().size() > 1) OutDevice[0] = 1;
    WaveStream.SetInputBuffers(kDefaultBufferCount, kDefaultBufferBytes);
    WaveStream.SetOutputBuffers(kDefaultBufferCount, kDefaultBufferBytes);
    WaveStream.SetOverdrive(true);
    ResetMetersAndRing();
    for (MeterSnapshot& s : ring) s = MeterSnapshot{};
}

TRealTimeEngine::~TRealTimeEngine()
{
    WaveStream.Close();
    {
        StreamLock lock(WaveStream);
        controllersIn.SetOnChannelMessage(nullptr);
        preview.reset();
    }
    controllersIn.Close();
    syncIn.Close();
}

// ---- settings --------------------------------------------------------------------------------

void TRealTimeEngine::RealTimeEngineCreate() { ReadSettings(); }

void TRealTimeEngine::RealTimeEngineDestroy()
{
    WaveStream.Close();
    WriteSettings();
}

void TRealTimeEngine::ReadSettings()
{
    if (auto key = RegistryKey::Open(kWaveStreamKey, false)) {
        const int inputs = static_cast<int>(WaveStream.GetInputDeviceNames().size());
        const int outputs = static_cast<int>(WaveStream.GetOutputDeviceNames().size());
        // A value that is missing keeps the default; one outside the list (negative included)
        // means no device.
        auto device = [&](const std::string& name, int listLength, int& field) {
            if (auto v = key->ReadInteger(name)) field = *v >= 0 && *v < listLength ? *v : 0;
        };
        for (int c = 0; c < kChannels; ++c) {
            device("InDevice" + std::to_string(c), inputs, InDevice[c]);
            device("OutDevice" + std::to_string(c), outputs, OutDevice[c]);
        }
        const int inCount = BufferCountOrDefault(key->ReadInteger("InputBufferCount"), WaveStream.GetInputBufferCount());
        const int inSize = key->ReadInteger("InputBufferSize").value_or(WaveStream.GetInputBufferSize());
        WaveStream.SetInputBuffers(inCount, std::min(inSize, KWWaveStream::MaxBufferSize));
        const int outCount =
            BufferCountOrDefault(key->ReadInteger("OutputBufferCount"), WaveStream.GetOutputBufferCount());
        const int outSize = key->ReadInteger("OutputBufferSize").value_or(WaveStream.GetOutputBufferSize());
        WaveStream.SetOutputBuffers(outCount, OutputBufferBytes(outSize));
        if (auto v = key->ReadInteger("Overdrive")) WaveStream.SetOverdrive(*v != 0);
    }
    if (WaveStream.GetOutputBufferSize() > WaveStream.GetInputBufferSize())
        WaveStream.SetInputBuffers(WaveStream.GetInputBufferCount(), WaveStream.GetOutputBufferSize());

    if (auto key = RegistryKey::Open(kMidiKey, false)) {
        const int length = static_cast<int>(controllersIn.DeviceNames().size());
        auto midiDevice = [&](const char* name, KWMidiIn& in) {
            if (auto v = key->ReadInteger(name))
                if (*v < length) in.SetDeviceIndex(*v < 0 ? -1 : *v);
        };
        midiDevice("ControllersDevice", controllersIn);
        midiDevice("SyncInDevice", syncIn);
        if (auto bytes = key->ReadBinary("SyncOffset"); bytes && bytes->size() == sizeof(double)) {
            double offset;
            std::memcpy(&offset, bytes->data(), sizeof offset);
            SetSyncOffset(offset);
        }
    }
}

void TRealTimeEngine::WriteSettings()
{
    if (auto key = RegistryKey::Open(kWaveStreamKey, true)) {
        for (int c = 0; c < kChannels; ++c) {
            key->WriteInteger("InDevice" + std::to_string(c), InDevice[c]);
            key->WriteInteger("OutDevice" + std::to_string(c), OutDevice[c]);
        }
        key->WriteInteger("InputBufferSize", WaveStream.GetInputBufferSize());
        key->WriteInteger("InputBufferCount", WaveStream.GetInputBufferCount());
        key->WriteInteger("OutputBufferSize", WaveStream.GetOutputBufferSize());
        key->WriteInteger("OutputBufferCount", WaveStream.GetOutputBufferCount());
        key->WriteInteger("Overdrive", WaveStream.GetOverdrive() ? 1 : 0);
    }
    if (auto key = RegistryKey::Open(kMidiKey, true)) {
        key->WriteInteger("ControllersDevice", controllersIn.DeviceIndex());
        key->WriteInteger("SyncInDevice", syncIn.DeviceIndex());
        const double offset = syncOffset.load();
        key->WriteBinary("SyncOffset", &offset, sizeof offset);
    }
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

int TRealTimeEngine::ValidInDevice(int c) const noexcept
{
    const int d = InDevice[c];
    return d > 0 && d < static_cast<int>(WaveStream.GetInputDeviceNames().size()) ? d : 0;
}

int TRealTimeEngine::ValidOutDevice(int c) const noexcept
{
    const int d = OutDevice[c];
    return d > 0 && d < static_cast<int>(WaveStream.GetOutputDeviceNames().size()) ? d : 0;
}

bool TRealTimeEngine::IsSoundOutInUse() const noexcept
{
    const PXIOContraptionPool* pool = PXIOContraptionPool::Existing();
    return pool && pool->IsOutputInUse(0);
}

void TRealTimeEngine::ResetMetersAndRing()
{
    ringRead = ringWrite = 0;
    snapshotCountdown = 0;
    inputMeters.fill({});
    outputMeters.fill({});
    MeterSnapshot& first = ring[0];
    first.inputMeters.fill({});
    first.outputMeters.fill({});
    const PXDocument* doc = PXDocument::Instance();
    first.clockRunning = doc && doc->IsClockRunning();
    first.position = 0;
    first.tempo = doc ? doc->GetTempo() : 100.0;
    first.chasing = false;
    first.time = 0;
}

bool TRealTimeEngine::Start()
{
    // The tables below are read by the output thread: never rebuild them under a running stream
    // (a second Start, or a preview that opened the stream itself).
    WaveStream.Close();
    previewOwnsStream = false;

    ResetMetersAndRing();
    overloadLatch = false;
    chasing = false;
    usedInputs = UsedInputs();
    usedOutputs = UsedOutputs();

    auto pack = [](const PXChannelRouting& r, Packing& p) {
        for (int c = 0; c < kChannels; ++c) {
            p.slot[c] = r.slot[c];
            p.pairOffset[c] = r.pairOffset[c];
            p.channels[c] = r.slotChannels[c];
        }
    };
    std::array<int, kChannels> devices{};
    std::array<bool, kChannels> used{};

    for (int c = 0; c < kChannels; ++c) {
        devices[c] = ValidInDevice(c);
        used[c] = (usedInputs >> c) & 1u;
    }
    const PXChannelRouting in = PXRouteChannels(
        devices, used, [this](int d) { return WaveStream.GetInputDeviceChannelCount(d); });
    pack(in, inputPacking);

    for (int c = 0; c < kChannels; ++c) {
        devices[c] = ValidOutDevice(c);
        used[c] = (usedOutputs >> c) & 1u;
    }
    const PXChannelRouting out = PXRouteChannels(
        devices, used, [this](int d) { return WaveStream.GetOutputDeviceChannelCount(d); });
    pack(out, outputPacking);
    mixOrder = PXOutputMixOrder(out);
    silentPairCount = 0;
    for (const PXSilentPair& s : PXSilentPairs(out))
        if (silentPairCount < kChannels) silentPairs[silentPairCount++] = {s.slot, s.pairOffset};

    for (int k = 0; k < kChannels; ++k) {
        if (in.mask & (1u << k)) {
            WaveStream.SetInputDevices(k, in.slotDevice[k]);
            WaveStream.SetInputDeviceChannels(k, in.slotChannels[k]);
        }
        if (out.mask & (1u << k)) {
            WaveStream.SetOutputDevices(k, out.slotDevice[k]);
            WaveStream.SetOutputDeviceChannels(k, out.slotChannels[k]);
        }
    }
    WaveStream.SetInputDeviceMask(static_cast<int>(in.mask));
    WaveStream.SetOutputDeviceMask(static_cast<int>(out.mask));
    WaveStream.SetRampEnds(true);
    WaveStream.SetPrerollUpdates(false);
    WaveStream.SetOnProcess([this](KWWaveStream& sender, int16_t* const* inputs, int16_t* const* outputs, int frames,
                                   uint32_t playTime) { ProcessBuffer(sender, inputs, outputs, frames, playTime); });
    TheMidiControlServer.ResetQueue();
    if (out.mask != 0) WaveStream.Open();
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
    if (UsedInputs() == usedInputs && UsedOutputs() == usedOutputs) return;
    Stop();
    Start();
}

// ---- MIDI inputs -----------------------------------------------------------------------------

bool TRealTimeEngine::CanEnableMidiControllers() const noexcept
{
    return !controllersIn.DeviceNames().empty() && controllersIn.DeviceIndex() != -1;
}

bool TRealTimeEngine::CanChaseSync() const noexcept
{
    return !syncIn.DeviceNames().empty() && syncIn.DeviceIndex() != -1;
}

KWMidiIn& TRealTimeEngine::SyncSource() noexcept
{
    return controllersIn.DeviceIndex() == syncIn.DeviceIndex() ? controllersIn : syncIn;
}

bool TRealTimeEngine::OpenMidiControllers()
{
    if (controllersOpen) return true;
    {
        StreamLock lock(WaveStream);
        TheMidiControlServer.ResetQueue();
    }
    controllersIn.SetOnChannelMessage(
        [](uint8_t status, uint8_t d1, uint8_t d2) { TheMidiControlServer.OnMidiMessage(status, d1, d2); });
    controllersIn.Open();
    controllersOpen = true;
    return true;
}

bool TRealTimeEngine::CloseMidiControllers()
{
    if (!controllersOpen) return true;
    {
        StreamLock lock(WaveStream);
        controllersIn.SetOnChannelMessage(nullptr);
        TheMidiControlServer.ResetQueue();
    }
    if (!(syncOpen && syncSource.load() == &controllersIn)) controllersIn.Close();
    controllersOpen = false;
    return true;
}

bool TRealTimeEngine::OpenSyncInput()
{
    if (syncOpen) return true;
    KWMidiIn& source = SyncSource();
    source.Open();
    syncSource = &source;
    syncOpen = true;
    return true;
}

bool TRealTimeEngine::CloseSyncInput()
{
    if (!syncOpen) return true;
    syncOpen = false;
    if (syncSource.load() == &controllersIn) {
        if (!controllersOpen) controllersIn.Close();
    } else {
        syncIn.Close();
    }
    return true;
}

void TRealTimeEngine::SetMidiDevices(int controllersDevice, int syncDevice)
{
    bool reopenControllers = false, reopenSync = false;
    if (controllersDevice != controllersIn.DeviceIndex()) {
        reopenControllers = controllersOpen;
        CloseMidiControllers();
        // Sync on the same device listened through the controllers object: move it off first.
        if (syncOpen && syncSource.load() == &controllersIn) {
            reopenSync = true;
            CloseSyncInput();
        }
        controllersIn.SetDeviceIndex(controllersDevice);
    }
    if (syncDevice != syncIn.DeviceIndex()) {
        reopenSync = reopenSync || syncOpen;
        CloseSyncInput();
        syncIn.SetDeviceIndex(syncDevice);
    }
    if (reopenControllers) OpenMidiControllers();
    if (reopenSync) OpenSyncInput();
}

// ---- preview ---------------------------------------------------------------------------------

void TRealTimeEngine::StartSoundfilePreview(PXEngineNotifyTarget* notify, const char* fileName,
                                            const WaveFileStats* stats)
{
    StopSoundfilePreview();
    WaveFileStats own;
    if (!stats) {
        GetWaveInfo(fileName, own);
        stats = &own;
    }
    auto stream = std::make_unique<PreviewStream>(fileName, *stats);

    if (running && WaveStream.IsActive()) {
        StreamLock lock(WaveStream);
        previewNotify = notify;
        previewFinished = false;
        preview = std::move(stream);
        previewOwnsStream = false;
        return;
    }

    // The preview opens the stream on the output devices it needs, in channel order. The engine's
    // channel tables stay as Start built them.
    if (running) WaveStream.Close();
    const int fileChannels = stats->valid ? std::max(1, stats->channels) : 2;
    const int needed = std::min((fileChannels + 1) / 2 * 2, kMaxPreviewChannels);
    int assigned = 0, mask = 0, slot = 0;
    for (int c = 0; c < kChannels && assigned < needed; ++c) {
        const int device = ValidOutDevice(c);
        if (device == 0) continue;
        const int count = std::min(PXEvenChannelCount(WaveStream.GetOutputDeviceChannelCount(device)), needed - assigned);
        WaveStream.SetOutputDevices(slot, device);
        WaveStream.SetOutputDeviceChannels(slot, count);
        outputPacking.channels[slot] = count;
        mask |= 1 << slot;
        assigned += count;
        ++slot;
    }
    previewNotify = notify;
    previewFinished = false;
    preview = std::move(stream);
    previewOwnsStream = true;
    if (mask == 0) return;  // no output device: nothing to play through
    WaveStream.SetOutputDeviceMask(mask);
    WaveStream.SetInputDeviceMask(0);
    WaveStream.SetRampEnds(false);
    WaveStream.SetPrerollUpdates(true);
    WaveStream.SetOnProcess([this](KWWaveStream& sender, int16_t* const* inputs, int16_t* const* outputs, int frames,
                                   uint32_t playTime) { ProcessPreviewBuffer(sender, inputs, outputs, frames, playTime); });
    try {
        WaveStream.Open();
    } catch (...) {
        WaveStream.SetRampEnds(true);
        throw;
    }
    WaveStream.SetRampEnds(true);
}

void TRealTimeEngine::StopSoundfilePreview()
{
    if (previewOwnsStream && WaveStream.IsActive()) WaveStream.Close();
    {
        StreamLock lock(WaveStream);
        preview.reset();
        previewFinished = false;
        previewNotify = nullptr;
    }
    previewOwnsStream = false;
}

// ---- meters ----------------------------------------------------------------------------------

MeterSnapshot TRealTimeEngine::GetMeterSnapshot()
{
    StreamLock lock(WaveStream);
    const uint32_t now = KWMilliseconds();
    while (ringRead != ringWrite) {
        const int next = (ringRead + 1) % kRingSize;
        if (static_cast<int32_t>(static_cast<uint32_t>(ring[next].time) - now) > 0) break;
        ringRead = next;
    }
    return ring[ringRead];
}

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

void TRealTimeEngine::Post(std::atomic<PXEngineNotifyTarget*>& target, uint32_t message, bool once) noexcept
{
    PXEngineNotifyTarget* t = once ? target.exchange(nullptr) : target.load();
    if (t) t->PostEngineMessage(message);
}

void TRealTimeEngine::ChaseSync(int blocks, uint32_t playTime) noexcept
{
    PXDocument* doc = PXDocument::Instance();
    KWMidiIn* source = syncSource.load();
    syncPeriodCount = 0;
    if (!doc || !syncOpen.load() || !source || !source->IsOpen()) {
        chasing = false;
        return;
    }
    double tempo;
    int32_t p0;
    uint32_t s0;
    if (!source->GetClockState(tempo, p0, s0)) {
        if (chasing) {
            chasing = false;
            doc->StopClock();
            Post(mainWindow, PXEngineNotifyTarget::kSyncStopped, false);
        }
        return;
    }
    // Milliseconds from the clock's stamp to this buffer's play time, less the sync offset; the
    // stamps wrap with the millisecond clock, so only their difference counts.
    const double t = static_cast<double>(static_cast<int32_t>(playTime - s0)) - syncOffset.load();
    if (!chasing) {
        chasing = true;
        doc->SetClockPosition(t * kTicksPerMillisecondPerBpm * tempo + p0);
        doc->StartClock();
        Post(mainWindow, PXEngineNotifyTarget::kSyncStarted, false);
    }
    const int planned = std::min(blocks, PXSyncChase::kMaxBlocks);
    double current = doc->GetClockPosition();
    double period = doc->GetClockPeriod();
    const double positionBefore = current, periodBefore = period;
    syncPeriodCount = PXSyncChase::Plan(planned * kBlock, t, tempo, p0, 0.0, current, period, syncPeriods);
    if (current != positionBefore || period != periodBefore) {  // the clock jumps
        doc->SetClockPosition(current);
        doc->SetClockPeriod(period);
    }
}

void TRealTimeEngine::SnapshotBlock(const PXDocument& doc, double blockTime) noexcept
{
    if (snapshotCountdown == 0) {
        ringWrite = (ringWrite + 1) % kRingSize;
        MeterSnapshot& s = ring[ringWrite];
        s.inputMeters = inputMeters;
        s.outputMeters = outputMeters;
        s.clockRunning = doc.IsClockRunning();
        const double position = doc.GetClockPosition();
        s.position = std::fabs(position) < 2147483647.0 ? static_cast<int32_t>(position) : 0;
        s.tempo = doc.GetTempo();
        s.chasing = chasing;
        s.time = static_cast<int32_t>(StampOf(blockTime));
        snapshotCountdown = kSnapshotInterval;
    }
    --snapshotCountdown;
}

void TRealTimeEngine::ProcessBuffer(KWWaveStream& sender, int16_t* const* inputs, int16_t* const* outputs, int frames,
                                    uint32_t playTime) noexcept
{
    const int blocks = frames > 0 ? frames / kBlock : 0;
    double b = static_cast<double>(playTime);
    // Controller messages reach block k one output buffer after they arrived: the dispatch clock
    // of block k is the present time less one buffer time plus k + 1 block times.
    const double dispatchBase = static_cast<double>(KWMilliseconds()) - sender.GetOutputBufferTime();
    if (!overloadLatch.load() && sender.TestAndClearOverload()) overloadLatch = true;

    PXDocument* doc = PXDocument::Instance();
    PXIOContraptionPool* pool = PXIOContraptionPool::Existing();
    int processed = 0;  // frames written from the top of every output buffer
    if (doc && pool) {
        std::lock_guard graph(doc->GetContext()->GetLock());
        ChaseSync(blocks, playTime);
        for (int k = 0; k < blocks; ++k) {
            if (chasing && syncPeriodCount > 0) doc->SetClockPeriod(syncPeriods[std::min(k, syncPeriodCount - 1)]);
            TheMidiControlServer.Dispatch(StampOf(dispatchBase + (k + 1) * kBlockMilliseconds));

            // Inputs.
            const size_t frameOffset = static_cast<size_t>(k) * kBlock;
            auto inputAt = [&](int c) -> const int16_t* {
                const int slot = inputPacking.slot[c];
                if (slot < 0 || !inputs[slot]) return nullptr;
                return inputs[slot] + frameOffset * static_cast<size_t>(inputPacking.channels[slot]);
            };
            if (pool->IsInputInUse(0)) {
                if (PXSoundIn* soundIn = pool->GetSoundIn()) {
                    float l = 0.0f, r = 0.0f;
                    if (const int16_t* src = inputAt(0))
                        soundIn->ProcessInput(src, inputPacking.pairOffset[0], inputPacking.channels[inputPacking.slot[0]],
                                              l, r);
                    else
                        soundIn->ProcessInput(nullptr, 0, 0, l, r);
                    PXUpdateMeter(inputMeters[0].left, l);
                    PXUpdateMeter(inputMeters[0].right, r);
                }
            }
            for (int c = 1; c < kChannels; ++c) {
                DQSignal *left = nullptr, *right = nullptr;
                if (!pool->GetInputBuffers(c, left, right)) continue;
                if (const int16_t* src = inputAt(c)) {
                    float l, r;
                    ConvertInput(src, inputPacking.pairOffset[c], inputPacking.channels[inputPacking.slot[c]], *left,
                                 *right, l, r);
                    PXUpdateMeter(inputMeters[c].left, l);
                    PXUpdateMeter(inputMeters[c].right, r);
                } else {
                    left->Fill(0.0f);
                    right->Fill(0.0f);
                    inputMeters[c].left *= kPXMeterDecay;
                    inputMeters[c].right *= kPXMeterDecay;
                }
            }

            doc->ProcessBlock();

            // Outputs, channels that feed one device pair summed.
            for (int p = 0; p < kChannels;) {
                const int c = mixOrder[p];
                const int slot = outputPacking.slot[c];
                if (slot < 0) break;
                const DQSignal *left = nullptr, *right = nullptr;
                if (!pool->GetOutputBuffers(c, left, right) || !outputs[slot]) {
                    ++p;
                    continue;
                }
                const int offset = outputPacking.pairOffset[c];
                const int count = outputPacking.channels[slot];
                int16_t* destination = outputs[slot] + frameOffset * static_cast<size_t>(count);
                auto samePair = [&](int q) {
                    return q < kChannels && outputPacking.slot[mixOrder[q]] == slot &&
                           outputPacking.pairOffset[mixOrder[q]] == offset;
                };
                float l, r;
                if (samePair(p + 1)) {
                    workLeft.Copy(*left);
                    workRight.Copy(*right);
                    int q = p + 1;
                    for (; samePair(q); ++q) {
                        const DQSignal *ql = nullptr, *qr = nullptr;
                        if (pool->GetOutputBuffers(mixOrder[q], ql, qr)) {
                            workLeft.Add(*ql);
                            workRight.Add(*qr);
                        }
                    }
                    ConvertOutput(destination, offset, count, workLeft, workRight, l, r);
                    PXUpdateMeter(outputMeters[c].left, l);
                    PXUpdateMeter(outputMeters[c].right, r);
                    for (int g = p + 1; g < q; ++g) outputMeters[mixOrder[g]] = outputMeters[c];
                    p = q;
                } else {
                    ConvertOutput(destination, offset, count, *left, *right, l, r);
                    PXUpdateMeter(outputMeters[c].left, l);
                    PXUpdateMeter(outputMeters[c].right, r);
                    ++p;
                }
            }

            SnapshotBlock(*doc, b);
            b += kBlockMilliseconds;
        }
        processed = blocks * kBlock;
    }

    // Frames after the last whole block (and the whole buffer without a document) play silence.
    for (int slot = 0; slot < kChannels; ++slot) {
        if (!outputs[slot] || frames <= processed) continue;
        const size_t count = static_cast<size_t>(outputPacking.channels[slot]);
        std::memset(outputs[slot] + static_cast<size_t>(processed) * count, 0,
                    static_cast<size_t>(frames - processed) * count * sizeof(int16_t));
    }
    // Device pairs that no channel feeds.
    for (int i = 0; i < silentPairCount; ++i) {
        const SilentPair& s = silentPairs[i];
        int16_t* out = outputs[s.slot];
        if (!out) continue;
        const int count = outputPacking.channels[s.slot];
        for (int f = 0; f < frames; ++f) {
            out[f * count + s.pairOffset] = 0;
            out[f * count + s.pairOffset + 1] = 0;
        }
    }
    // The sound-file preview, added with saturation.
    if (preview && !previewFinished && frames > 0) {
        PXInterleavedBufferIterator<int16_t> its[kMaxPreviewChannels];
        const int n = PreviewIterators(outputs, its);
        if (n > 0) preview->ReadAdd(its, n, static_cast<uint32_t>(frames), DQSampleRate);
        if (preview->IsAtEnd()) {
            // The stream is freed on the user-interface thread (StopSoundfilePreview); here it is
            // only no longer read.
            previewFinished = true;
            Post(previewNotify, PXEngineNotifyTarget::kPreviewEnded, true);
        }
    }
}

int TRealTimeEngine::PreviewIterators(int16_t* const* outputs,
                                      PXInterleavedBufferIterator<int16_t> (&its)[kMaxPreviewChannels]) const noexcept
{
    int n = 0;
    for (int slot = 0; slot < kChannels; ++slot) {
        if (!outputs[slot]) continue;
        const int count = outputPacking.channels[slot];
        for (int ch = 0; ch < count && n < kMaxPreviewChannels; ++ch) its[n++] = {outputs[slot] + ch, count};
    }
    return n;
}

void TRealTimeEngine::ProcessPreviewBuffer(KWWaveStream&, int16_t* const*, int16_t* const* outputs, int frames,
                                           uint32_t) noexcept
{
    if (frames <= 0) return;
    for (int slot = 0; slot < kChannels; ++slot)
        if (outputs[slot])
            std::memset(outputs[slot], 0,
                        static_cast<size_t>(frames) * static_cast<size_t>(outputPacking.channels[slot]) * sizeof(int16_t));
    if (!preview || previewFinished) return;
    PXInterleavedBufferIterator<int16_t> its[kMaxPreviewChannels];
    const int n = PreviewIterators(outputs, its);
    if (n > 0) preview->Read(its, n, static_cast<uint32_t>(frames), DQSampleRate);
    if (preview->IsAtEnd()) {
        previewFinished = true;
        Post(previewNotify, PXEngineNotifyTarget::kPreviewEnded, true);
    }
}
