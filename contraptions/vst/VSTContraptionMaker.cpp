#include "VSTContraptionMaker.h"

#include <dlfcn.h>

#include "DQPropertyUnits.h"
#include "DQSignal.h"
#include "PXContraption.h"
#include "PXHostServices.h"
#include "VSTFloatingPointGuard.h"
#include "VSTHostCallback.h"
#include "VSTLibraryExports.h"
#include "VSTSignalProcessor.h"

namespace {

constexpr int kNameLength = 8;
constexpr int kMessageExclamation = 0x30;

// A plug-in contraption: before the base lets go of the processor, the host callback forgets it,
// so that a plug-in thread never reaches a contraption being destroyed.
class VSTContraption : public PXContraption {
public:
    using PXContraption::PXContraption;
    ~VSTContraption() override
    {
        if (auto* p = dynamic_cast<VSTSignalProcessor*>(GetSignalProcessor())) p->DetachFromHost();
    }
};

// Closes an effect that was made but not taken by a processor.
void CloseUnused(AEffect* effect)
{
    VSTFloatingPointGuard guard;
    effect->dispatcher(effect, effClose, 0, 0, nullptr, 0.0f);
}

}  // namespace

VSTContraptionMaker::VSTContraptionMaker(std::string typeName_, std::string libraryPath)
    : VSTMakerStrings{std::move(typeName_), std::move(libraryPath)},
      PXContraptionMaker(VSTMakerStrings::typeName.c_str(), kCategory, kHelpContext)
{
}

VSTContraptionMaker::~VSTContraptionMaker()
{
    prepared.reset();
    if (library && unloadAllowed) dlclose(library);
}

void VSTContraptionMaker::Fail(const std::string& text, const std::string& caption)
{
    PXHost::ShowMessage(text, caption, 0);
}

AEffect* VSTContraptionMaker::LoadAndCheck()
{
    // A file the loader cannot map safely (cut short) is refused as one that does not load.
    if (!library) library = VSTLoadLibrary(path);
    if (!library) {
        Fail(path, "bad dll handle");
        return nullptr;
    }
    if (!entryPoint) {
        for (const char* name : {"VSTPluginMain", "main", "Main"}) {
            if (void* symbol = dlsym(library, name)) {
                entryPoint = reinterpret_cast<VSTEntryPoint>(symbol);
                break;
            }
        }
    }
    if (!entryPoint) {
        Fail("main didn't return a ptr");
        return nullptr;
    }

    VSTHost::SetCurrentPluginId(0);
    AEffect* effect;
    {
        VSTFloatingPointGuard guard;
        effect = entryPoint(VSTHostCallback);
    }
    if (!effect || !effect->dispatcher) {
        Fail("no dispatcher");
        return nullptr;
    }
    // A structure with a wrong magic number is not a plug-in's: nothing in it is read or called
    // (its "dispatcher" would run on garbage).
    if (effect->magic != kVSTMagic) {
        Fail("bad magic");
        return nullptr;
    }
    VSTHost::SetCurrentPluginId(effect->uniqueID);
    intptr_t identity;
    {
        VSTFloatingPointGuard guard;
        identity = effect->dispatcher(effect, effIdentify, 0, 0, nullptr, 0.0f);
    }
    // Many Linux plug-ins do not implement the identify call and answer 0.
    if (identity != 0 && identity != kVSTIdentity) {
        Fail("bad id");
        CloseUnused(effect);
        return nullptr;
    }
    const VSTEffect::Counts counts = VSTEffect::ReadCounts(*effect);
    if (!VSTEffect::ChannelsFit(counts)) {
        Fail("The plug-in has more than 32 inputs or outputs.");
        CloseUnused(effect);
        return nullptr;
    }
    if (firstCounts && *firstCounts != counts) {
        Fail("The plug-in reports other parameter, input or output counts than its first instance.");
        CloseUnused(effect);
        return nullptr;
    }
    return effect;
}

std::unique_ptr<VSTSignalProcessor> VSTContraptionMaker::OpenProcessor()
{
    AEffect* raw = LoadAndCheck();
    if (!raw) {
        PXHost::ShowMessage("An error occured while creating a VST Plugin contraption.", "Unsupported VST Plugin",
                            kMessageExclamation);
        return nullptr;
    }
    const VSTEffect effect(raw);
    firstCounts = effect.GetCounts();
    effect.Dispatch(effOpen);
    effect.Dispatch(effSetSampleRate, 0, 0, nullptr, static_cast<float>(DQSampleRate));
    effect.Dispatch(effSetBlockSize, 0, static_cast<intptr_t>(DQBlockSize));
    effect.Dispatch(effSetProgram, 0, 0);
    effect.Dispatch(effMainsChanged, 0, 1);

    if (!parameterInformation.IsBuilt()) {
        for (int i = 0; i < effect.ParameterCount(); ++i) {
            const std::string name = TrimParameterName(effect.GetText(effGetParamName, i), kNameLength);
            parameterInformation.Add(name.c_str(), &DQAbstractUnitsInstance);
        }
        parameterInformation.SetBuilt();
    }
    return std::make_unique<VSTSignalProcessor>(nullptr, raw, &parameterInformation);
}

bool VSTContraptionMaker::PrepareCreate()
{
    prepared = OpenProcessor();
    return prepared != nullptr;
}

void VSTContraptionMaker::CancelCreate() { prepared.reset(); }

PXContraption* VSTContraptionMaker::Create(const char* requestedName)
{
    std::unique_ptr<VSTSignalProcessor> processor = std::move(prepared);
    if (!processor) processor = OpenProcessor();  // a caller that did not prepare
    if (!processor) return nullptr;
    auto* contraption = new VSTContraption(this, requestedName, processor.get(), true);
    VSTSignalProcessor* p = processor.release();
    p->AttachToHost();
    return contraption;
}

PXContraptionWindow* VSTContraptionMaker::CreateForm(PXContraption* contraption)
{
    return formFactory ? formFactory(contraption) : nullptr;
}
