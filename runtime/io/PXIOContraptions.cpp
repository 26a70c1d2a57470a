/*
 * Builds the contraptions of the device channels over processors borrowed from
 * PXIOContraptionPool. Each maker's Create acquires its channel's processor and hands it to Lend,
 * and each contraption's destructor releases that same channel, so every successful Create is
 * matched by exactly one release. Aux makers and contraptions carry the channel 1..7 and pass
 * channel - 1 to the pool as the aux index. Input and output file changes write the path property
 * and install or reopen the file under the graph lock.
 */
#include "PXIOContraptions.h"

#include <algorithm>

#include "PXAuxIn.h"
#include "PXAuxOut.h"
#include "PXGraphLock.h"
#include "PXIOContraptionPool.h"
#include "PXSoundIn.h"
#include "PXSoundOut.h"

namespace {

constexpr const char* kCategory = "Input / Output";
constexpr int kAuxHelp = 1024;
constexpr const char* kAuxInNames[] = {"AuxIn1", "AuxIn2", "AuxIn3", "AuxIn4", "AuxIn5", "AuxIn6", "AuxIn7"};
constexpr const char* kAuxOutNames[] = {"AuxOut1", "AuxOut2", "AuxOut3", "AuxOut4", "AuxOut5", "AuxOut6", "AuxOut7"};

// Clamps a maker's channel into 1..7: 0 becomes 1 and 9 becomes 7, so kAuxInNames[channel - 1]
// stays inside the seven names.
int ValidChannel(int channel) { return std::clamp(channel, 1, PXIOContraptionPool::kAuxCount); }

// Instance creates the pool on its first call, so every maker and contraption here shares one
// pool.
PXIOContraptionPool& Pool() { return PXIOContraptionPool::Instance(); }

// Builds the contraption over a lent processor; gives the processor back when that fails.
template <class Contraption, class Processor, class Release, class... Extra>
PXContraption* Lend(Processor* processor, Release release, PXContraptionMaker* maker, const char* name, Extra... extra)
{
    // Acquire returns null while the channel is lent out, so Create then returns null and builds
    // nothing.
    if (!processor) return nullptr;
    try {
        return new Contraption(maker, name, processor, extra...);
    } catch (...) {
        // Without this release the channel would stay marked in use with no contraption whose
        // destructor could free it; the exception is then rethrown to the caller.
        release();
        throw;
    }
}

}  // namespace

PXSoundInContraption::~PXSoundInContraption() { Pool().ReleaseSoundIn(); }
PXSoundIn& PXSoundInContraption::GetSoundIn() const noexcept { return *static_cast<PXSoundIn*>(GetSignalProcessor()); }

void PXSoundInContraption::ChangeInputFile(const char* path)
{
    PXSoundIn& in = GetSoundIn();
    // The header is read and the stream made before the lock is taken, so the audio thread never
    // waits on the disk.
    PXSoundIn::OpenedFile file = PXSoundIn::OpenFileAhead(path);
    PXUnderGraphLock(&in, [&] {
        in.inputFile.Set(path ? path : "");
        in.InstallInputFile(file);
        // The path was just installed by hand, so its changed bit is cleared to mark it as already
        // applied.
        in.inputFile.ClearChanged();
    });
    // `file` now holds the replaced stream, freed here, outside the lock.
}

PXSoundOutContraption::~PXSoundOutContraption() { Pool().ReleaseSoundOut(); }
PXSoundOut& PXSoundOutContraption::GetSoundOut() const noexcept
{
    return *static_cast<PXSoundOut*>(GetSignalProcessor());
}
void PXSoundOutContraption::ChangeOutputFile(const char* path)
{
    PXSoundOut& out = GetSoundOut();
    PXUnderGraphLock(&out, [&] {
        out.outputFile.Set(path ? path : "");
        // PropertiesChanged reopens the file, closing and flushing the old one first, all while
        // the audio thread is held off.
        out.PropertiesChanged();
    });
}

PXAuxInContraption::PXAuxInContraption(PXContraptionMaker* maker, const char* requestedName, PXAuxIn* processor,
                                       int channel_)
    : PXContraption(maker, requestedName, processor, false), channel(channel_)
{
}
// The stored channel is 1..7; the pool's aux operations take 0..6.
PXAuxInContraption::~PXAuxInContraption() { Pool().ReleaseAuxIn(channel - 1); }

PXAuxOutContraption::PXAuxOutContraption(PXContraptionMaker* maker, const char* requestedName, PXAuxOut* processor,
                                         int channel_)
    : PXContraption(maker, requestedName, processor, false), channel(channel_)
{
}
PXAuxOutContraption::~PXAuxOutContraption() { Pool().ReleaseAuxOut(channel - 1); }

PXSoundInMaker::PXSoundInMaker() : PXContraptionMaker("SoundIn", kCategory, 1000, true) {}
bool PXSoundInMaker::CanCreate() { return !Pool().IsInputInUse(0); }
PXContraption* PXSoundInMaker::Create(const char* requestedName)
{
    // An empty channel makes Create return null even when CanCreate was not asked first; the
    // trailing false goes to the inherited PXContraption constructor.
    return Lend<PXSoundInContraption>(Pool().AcquireSoundIn(), [] { Pool().ReleaseSoundIn(); }, this, requestedName,
                                      false);
}

PXSoundOutMaker::PXSoundOutMaker() : PXContraptionMaker("SoundOut", kCategory, 1001, true) {}
bool PXSoundOutMaker::CanCreate() { return !Pool().IsOutputInUse(0); }
PXContraption* PXSoundOutMaker::Create(const char* requestedName)
{
    return Lend<PXSoundOutContraption>(Pool().AcquireSoundOut(), [] { Pool().ReleaseSoundOut(); }, this,
                                       requestedName, false);
}

// Both the name and the stored channel come from the clamped value, so they always agree.
PXAuxInMaker::PXAuxInMaker(int channel_)
    : PXContraptionMaker(kAuxInNames[ValidChannel(channel_) - 1], kCategory, kAuxHelp, true),
      channel(ValidChannel(channel_))
{
}
bool PXAuxInMaker::CanCreate() { return !Pool().IsInputInUse(channel); }
PXContraption* PXAuxInMaker::Create(const char* requestedName)
{
    const int aux = channel - 1;
    // aux is captured by value, so the release lambda does not depend on the maker outliving the
    // call.
    return Lend<PXAuxInContraption>(Pool().AcquireAuxIn(aux), [aux] { Pool().ReleaseAuxIn(aux); }, this,
                                    requestedName, channel);
}

PXAuxOutMaker::PXAuxOutMaker(int channel_)
    : PXContraptionMaker(kAuxOutNames[ValidChannel(channel_) - 1], kCategory, kAuxHelp, true),
      channel(ValidChannel(channel_))
{
}
bool PXAuxOutMaker::CanCreate() { return !Pool().IsOutputInUse(channel); }
PXContraption* PXAuxOutMaker::Create(const char* requestedName)
{
    const int aux = channel - 1;
    return Lend<PXAuxOutContraption>(Pool().AcquireAuxOut(aux), [aux] { Pool().ReleaseAuxOut(aux); }, this,
                                     requestedName, channel);
}
