/*
 * Keeps one process-wide pool, made on first request, of the SoundIn and SoundOut processors and
 * kAuxCount each of AuxIn and AuxOut processors, which patches acquire and release. Acquiring
 * creates a processor once and marks it in use. Releasing detaches it from its context and clears
 * the mark but keeps the object, so signal pointers cached at creation stay valid for the pool's
 * life. The engine reads the atomic in-use marks, the used-channel masks and the signal pointers
 * on the audio thread; channel 0 is the Sound pair, and channel c is the aux at index c - 1.
 */
#include "PXIOContraptionPool.h"

#include "DQDynSigContext.h"
#include "PXAuxIn.h"
#include "PXAuxOut.h"
#include "PXSoundIn.h"
#include "PXSoundOut.h"

namespace {
std::atomic<PXIOContraptionPool*> instance{nullptr};

bool ValidChannel(int channel) noexcept { return channel >= 0 && channel < PXIOContraptionPool::kChannelCount; }
bool ValidAux(int aux) noexcept { return aux >= 0 && aux < PXIOContraptionPool::kAuxCount; }
}  // namespace

PXIOContraptionPool& PXIOContraptionPool::Instance()
{
    // Existing never creates, so the engine gets null before the first Instance call or after
    // DeleteInstance; a later Instance makes a fresh pool.
    if (PXIOContraptionPool* p = instance.load()) return *p;
    auto* p = new PXIOContraptionPool;
    instance.store(p);
    return *p;
}

PXIOContraptionPool* PXIOContraptionPool::Existing() noexcept { return instance.load(); }

void PXIOContraptionPool::DeleteInstance() { delete instance.exchange(nullptr); }

PXIOContraptionPool::~PXIOContraptionPool() = default;

bool PXIOContraptionPool::IsInputInUse(int channel) const noexcept
{
    if (!ValidChannel(channel)) return false;
    return channel == 0 ? soundInInUse.load() : auxInInUse[channel - 1].load();
}

bool PXIOContraptionPool::IsOutputInUse(int channel) const noexcept
{
    if (!ValidChannel(channel)) return false;
    return channel == 0 ? soundOutInUse.load() : auxOutInUse[channel - 1].load();
}

bool PXIOContraptionPool::IsInputActive(int channel) const noexcept
{
    if (!IsInputInUse(channel)) return false;
    const DQDynSigPipe* pipe = channel == 0 ? static_cast<const DQDynSigPipe*>(soundIn.get())
                                            : static_cast<const DQDynSigPipe*>(auxIn[channel - 1].get());
    const DQDynSigContext* context = pipe ? pipe->Context() : nullptr;
    // Being in use is not enough: the processor must also be ordered in its graph context. An
    // acquired AuxIn not yet placed there, or one without a context, yields no buffers.
    return context && context->IsOrdered(pipe);
}

uint8_t PXIOContraptionPool::GetUsedInputChannels() const noexcept
{
    uint8_t used = 0;
    // SoundIn counts only when it also uses the device, while an AuxIn counts whenever it is in
    // use. SoundIn on a device plus the aux at index 1 give bits 0 and 2, which is 0x05.
    if (soundInInUse.load() && soundIn->UsesDevice()) used |= 1u;
    for (int a = 0; a < kAuxCount; ++a)
        if (auxInInUse[a].load()) used |= static_cast<uint8_t>(1u << (a + 1));
    return used;
}

uint8_t PXIOContraptionPool::GetUsedOutputChannels() const noexcept
{
    uint8_t used = 0;
    for (int c = 0; c < kChannelCount; ++c)
        if (IsOutputInUse(c)) used |= static_cast<uint8_t>(1u << c);
    return used;
}

PXSoundIn* PXIOContraptionPool::GetSoundIn() const noexcept { return soundInInUse.load() ? soundIn.get() : nullptr; }

PXSoundOut* PXIOContraptionPool::GetSoundOut() const noexcept
{
    return soundOutInUse.load() ? soundOut.get() : nullptr;
}

bool PXIOContraptionPool::GetInputBuffers(int channel, DQSignal*& left, DQSignal*& right) const noexcept
{
    if (!IsInputActive(channel)) {
        left = right = nullptr;
        return false;
    }
    // These pointers were cached when the processor was created, and they stay valid because
    // releasing never frees it.
    left = inputBuffers[channel].left;
    right = inputBuffers[channel].right;
    return true;
}

bool PXIOContraptionPool::GetOutputBuffers(int channel, const DQSignal*& left, const DQSignal*& right) const noexcept
{
    left = right = nullptr;
    if (!IsOutputInUse(channel)) return false;
    if (channel == 0) {
        // SoundOut hands out its own pair. An AuxOut gives the inlet signals its last Process
        // kept, or the silent signal before its first block or after a release.
        soundOut->GetOutputBuffers(left, right);
    } else {
        left = auxOut[channel - 1]->left;
        right = auxOut[channel - 1]->right;
    }
    return true;
}

PXSoundIn* PXIOContraptionPool::AcquireSoundIn()
{
    // A second acquire while the processor is in use gets null, so each processor has at most one
    // holder.
    if (soundInInUse.load()) return nullptr;
    if (!soundIn) {
        soundIn = std::make_unique<PXSoundIn>();
        soundIn->GetOutletBuffers(inputBuffers[0].left, inputBuffers[0].right);
    }
    soundInInUse = true;
    return soundIn.get();
}

PXSoundOut* PXIOContraptionPool::AcquireSoundOut()
{
    if (soundOutInUse.load()) return nullptr;
    if (!soundOut) soundOut = std::make_unique<PXSoundOut>();
    soundOutInUse = true;
    return soundOut.get();
}

PXAuxIn* PXIOContraptionPool::AcquireAuxIn(int aux)
{
    if (!ValidAux(aux) || auxInInUse[aux].load()) return nullptr;
    if (!auxIn[aux]) {
        auxIn[aux] = std::make_unique<PXAuxIn>();
        inputBuffers[aux + 1] = {&auxIn[aux]->OutletBuffer(0), &auxIn[aux]->OutletBuffer(1)};
    }
    auxInInUse[aux] = true;
    return auxIn[aux].get();
}

PXAuxOut* PXIOContraptionPool::AcquireAuxOut(int aux)
{
    if (!ValidAux(aux) || auxOutInUse[aux].load()) return nullptr;
    if (!auxOut[aux]) auxOut[aux] = std::make_unique<PXAuxOut>();
    auxOutInUse[aux] = true;
    return auxOut[aux].get();
}

void PXIOContraptionPool::ReleaseSoundIn()
{
    // Releasing a processor that is unused or was never created does nothing.
    if (!soundIn || !soundInInUse.load()) return;
    soundInInUse = false;
    soundIn->SetContext(nullptr);
    // Properties go back to defaults so the next acquirer starts fresh; AuxIn and AuxOut have no
    // properties and are not reset.
    soundIn->ResetToDefaults();
}

void PXIOContraptionPool::ReleaseSoundOut()
{
    if (!soundOut || !soundOutInUse.load()) return;
    soundOutInUse = false;
    soundOut->SetContext(nullptr);
    soundOut->ResetToDefaults();
}

void PXIOContraptionPool::ReleaseAuxIn(int aux)
{
    if (!ValidAux(aux) || !auxIn[aux] || !auxInInUse[aux].load()) return;
    auxInInUse[aux] = false;
    auxIn[aux]->SetContext(nullptr);
}

void PXIOContraptionPool::ReleaseAuxOut(int aux)
{
    if (!ValidAux(aux) || !auxOut[aux] || !auxOutInUse[aux].load()) return;
    auxOutInUse[aux] = false;
    auxOut[aux]->SetContext(nullptr);
    // Its last inlet signals may belong to connections that are gone.
    auxOut[aux]->Forget();
}
