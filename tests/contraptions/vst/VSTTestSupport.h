#pragma once

#include <dlfcn.h>
#include <gtest/gtest.h>
#include <stdlib.h>

#include <cmath>
#include <filesystem>
#include <memory>
#include <mutex>
#include <numbers>
#include <sstream>
#include <string>
#include <utility>
#include <vector>

#include "DQDynSigContext.h"
#include "DQSignalProcessor.h"
#include "DamagedPluginCopies.h"
#include "FakeVSTPlugin.h"
#include "PXContraption.h"
#include "PXContraptionFactory.h"
#include "PXContraptionTypes.h"
#include "PXDocument.h"
#include "PXHostServices.h"
#include "PXSilentDocumentDialogs.h"
#include "TempDir.h"
#include "VSTContraptionMaker.h"
#include "VSTPluginScan.h"
#include "VSTSignalProcessor.h"

namespace vsttest {

// The plug-ins packaged by Debian that tests use on purpose (each test skips when its package is
// not installed): files and whole folders, linked into the test's own plug-in folder under the
// names they have in Debian's folders.
inline const char* const kDebianPluginsUsed[] = {
    "/usr/lib/vst/3BandEQ-vst.so",  "/usr/lib/vst/MVerb-vst.so", "/usr/lib/lxvst/DragonflyRoomReverb-vst.so",
    "/usr/lib/vst/lsp-plugins",     "/usr/lib/vst/ProM.vst",
};

// The plug-ins of the test run, scanned once per process as the program does, from the test's own
// folder alone, so that what else the machine has installed changes nothing: copies of the fake
// library under several names, its damaged copies (DamagedPluginCopies.h), a library without an
// entry point (FakeCore.so), a text file named x.so, an empty folder, and links to the Debian
// plug-ins above that are installed.
struct Scanned {
    TempDir folder;
    VSTPluginMenu menu;
    bool found = false;

    Scanned()
    {
        namespace fs = std::filesystem;
        for (const char* name : {"FakeVST", "FakeLiar", "FakeAutomate", "FakeFloat", "FakeAdding", "FakeRefused",
                                 "FakeNoIdentity", "FakeTexts", "FakeLong", "FakeGrid", "FakeEditor", "FakeEmpty",
                                 "FakeUnasked"})
            fs::copy_file(FAKE_VST_LIBRARY, fs::path(folder.path()) / (std::string(name) + ".so"));
        EXPECT_TRUE(WriteDamagedPluginCopies(FAKE_VST_LIBRARY, folder.path()));
        fs::copy_file(FAKE_CORE_LIBRARY, fs::path(folder.path()) / "FakeCore.so");
        fs::create_directory(fs::path(folder.path()) / "more");
        std::FILE* text = std::fopen((fs::path(folder.path()) / "x.so").c_str(), "w");
        std::fputs("not a library\n", text);
        std::fclose(text);
        for (const char* installed : kDebianPluginsUsed) {
            const fs::path target(installed);
            if (fs::exists(target)) fs::create_symlink(target, fs::path(folder.path()) / target.filename());
        }
        setenv("TESSIVOX_VST_FOLDERS", folder.path().c_str(), 1);
        PXContraptionFactory::SetTypeList(PXRegisterContraptionTypes);
        found = BuildPluginMenu(menu);
    }
    std::string Path(const std::string& name) const { return folder.path() + "/" + name + ".so"; }
};

inline Scanned& Plugins()
{
    static Scanned scanned;
    return scanned;
}

// Configures a fake library copy before its makers load it (the same path gives the same library).
inline void ConfigureFake(const std::string& name, const FakeVSTConfig& config)
{
    void* handle = dlopen(Plugins().Path(name).c_str(), RTLD_NOW | RTLD_LOCAL);
    ASSERT_NE(handle, nullptr) << dlerror();
    reinterpret_cast<FakeVSTConfigureFunction>(dlsym(handle, "FakeVSTConfigure"))(&config);
}

template <class F>
F FakeFunction(const std::string& name, const char* symbol)
{
    void* handle = dlopen(Plugins().Path(name).c_str(), RTLD_NOW | RTLD_LOCAL);
    return handle ? reinterpret_cast<F>(dlsym(handle, symbol)) : nullptr;
}

// One block source: a sine of the given frequency and amplitude, or an impulse at its first sample.
struct SourcePipe : DQSignalProcessor {
    SourcePipe(DQDynSigContext* context, double hz, float amplitude, bool impulse = false)
        : DQSignalProcessor(context, 0, 1), hz(hz), amplitude(amplitude), impulse(impulse)
    {
    }
    void Process() noexcept override
    {
        float* out = OutletBuffer(0).Samples();
        for (uint32_t i = 0; i < DQBlockSize; ++i, ++n) {
            out[i] = impulse ? (n == 0 ? amplitude : 0.0f)
                             : amplitude * static_cast<float>(std::sin(2.0 * std::numbers::pi * hz * n / DQSampleRate));
        }
    }
    double hz;
    float amplitude;
    bool impulse;
    long n = 0;
};

// A document with the program's type list, messages collected.
class VSTDocumentTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        Plugins();
        PXHost::SetMessageHandler([this](const std::string& text, const std::string& caption, int flags) {
            messages.push_back({text, caption});
            lastFlags = flags;
        });
        PXDocument::CreateInstance(&dialogs, nullptr);
        document = PXDocument::Instance();
    }
    void TearDown() override
    {
        {
            std::lock_guard guard(document->GetContext()->GetLock());
            sources.clear();
        }
        delete PXDocument::Instance();
        PXHost::SetMessageHandler(nullptr);
    }

    SourcePipe& Source(double hz, float amplitude, bool impulse = false)
    {
        std::lock_guard guard(document->GetContext()->GetLock());
        sources.push_back(std::make_unique<SourcePipe>(document->GetContext(), hz, amplitude, impulse));
        return *sources.back();
    }
    PXContraption* Make(const std::string& type) { return document->NewContraption(type, nullptr); }
    static VSTSignalProcessor& Processor(PXContraption* c)
    {
        return *dynamic_cast<VSTSignalProcessor*>(c->GetSignalProcessor());
    }
    // The document with its one plug-in contraption `c` saved, `c` deleted, and the text read
    // back: the new instance's processor, null (with a failure) when that went wrong.
    VSTSignalProcessor* SavedAndReadBack(PXContraption* c)
    {
        std::stringstream text;
        EXPECT_TRUE(document->WriteTo(text));
        {
            std::lock_guard guard(document->GetContext()->GetLock());
            delete c;
        }
        bool changed = false;
        EXPECT_TRUE(document->ReadFrom(text, changed));
        EXPECT_EQ(document->GetContraptionCount(), 1);
        return document->GetContraptionCount() == 1 ? &Processor(document->GetContraption(0)) : nullptr;
    }
    // Processes the source and the plug-in for one block under the graph lock.
    void Block(DQSignalProcessor& source, VSTSignalProcessor& plugin)
    {
        std::lock_guard guard(document->GetContext()->GetLock());
        source.Process();
        plugin.Process();
    }
    void Connect(DQSignalProcessor& source, VSTSignalProcessor& plugin, int inlet)
    {
        std::lock_guard guard(document->GetContext()->GetLock());
        document->GetContext()->Connect(&source, 0, &plugin, inlet);
    }

    PXSilentDocumentDialogs dialogs;
    std::vector<std::unique_ptr<SourcePipe>> sources;
    PXDocument* document = nullptr;
    std::vector<std::pair<std::string, std::string>> messages;  // text, caption
    int lastFlags = -1;
};

inline const std::pair<std::string, std::string> kGeneralFailure = {
    "An error occured while creating a VST Plugin contraption.", "Unsupported VST Plugin"};

}  // namespace vsttest
