#pragma once

#include <functional>
#include <memory>
#include <optional>
#include <string>

#include "DQDynamicPropertyTable.h"
#include "PXContraptionMaker.h"
#include "VSTEffect.h"
#include "VSTPluginInterface.h"

class VSTSignalProcessor;

// The strings a plug-in maker keeps; a base of the maker, so that they exist before the maker
// registers its type name.
struct VSTMakerStrings {
    std::string typeName;  // from the library's file name
    std::string path;      // the library's full path
};

// The maker of one plug-in library's contraptions, made by the scan at start-up. The library is
// loaded by the first creation and stays loaded. Creating a contraption loads and checks the
// plug-in, opens it (sample rate, block size, program 0, mains on), learns its parameter names
// once for the type, and builds the processor: all of it in PrepareCreate, outside the graph
// lock; Create only wraps the finished processor in its contraption. Failures show the specific
// message, then "An error occured while creating a VST Plugin contraption.". UI thread.
class VSTContraptionMaker : private VSTMakerStrings, public PXContraptionMaker {
public:
    static constexpr const char* kCategory = "VST Plugins";
    static constexpr int kHelpContext = 1025;

    VSTContraptionMaker(std::string typeName, std::string libraryPath);
    // Unloads the library only when AllowUnload was called (while the application still runs):
    // plug-ins' own exit code must not run after the application object is gone.
    ~VSTContraptionMaker() override;

    bool PrepareCreate() override;
    void CancelCreate() override;
    PXContraption* Create(const char* requestedName) override;
    PXContraptionWindow* CreateForm(PXContraption* contraption) override;
    bool HasForm() const override { return static_cast<bool>(formFactory); }

    // The plug-in window's maker, installed by the window library; until then plug-in
    // contraptions have no window.
    using FormFactory = std::function<PXContraptionWindow*(PXContraption*)>;
    static void SetFormFactory(FormFactory factory) { formFactory = std::move(factory); }

    const std::string& GetPath() const noexcept { return path; }
    const DQDynamicPropertyTable::ClassInfo& GetParameterInformation() const noexcept { return parameterInformation; }
    bool IsLoaded() const noexcept { return library != nullptr; }
    void AllowUnload() noexcept { unloadAllowed = true; }

private:
    // Steps 1 to 11 of a creation; null after showing the specific message.
    std::unique_ptr<VSTSignalProcessor> OpenProcessor();
    AEffect* LoadAndCheck();
    static void Fail(const std::string& text, const std::string& caption = std::string());

    DQDynamicPropertyTable::ClassInfo parameterInformation;  // built at the first creation
    void* library = nullptr;                                 // dlopen handle, null until loaded
    VSTEntryPoint entryPoint = nullptr;                      // null until found
    std::optional<VSTEffect::Counts> firstCounts;            // what the first instance reported
    std::unique_ptr<VSTSignalProcessor> prepared;            // made by PrepareCreate for Create
    bool unloadAllowed = false;

    static inline FormFactory formFactory;
};
