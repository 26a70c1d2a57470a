/*
 * Fixture and fakes for the contraption tests. Each test gets a fresh factory with four maker
 * types, and the host clipboard and document-modified hooks point at fixture members. FakeWindow
 * records every call the runtime makes on a contraption window. SetUp must run before any Make,
 * because the factory instance is built from the type list set there.
 */
#pragma once

#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

#include "PXContraption.h"
#include "PXContraptionFactory.h"
#include "PXContraptionWindow.h"
#include "PXHostServices.h"
#include "TestProcessors.h"

// A window that records what the runtime asks of it.
struct FakeWindow : PXContraptionWindow {
    explicit FakeWindow(PXContraption* c) : contraption(c) { ++created; }
    ~FakeWindow() override
    {
        ++destroyed;
        // Telling the form state the window is gone lets it clear its pointer, which both
        // CloseForm and deleting a contraption rely on.
        if (state) state->FormClosed();
    }
    void Present(const std::string& caption_, TContraptionFormState& s) override
    {
        caption = caption_;
        state = &s;
    }
    void BringToFront() override { ++raised; }
    // Fixed values, so a test can check that a written window state stores them as its place.
    void StorePosition(int& top, int& left) override
    {
        top = 120;
        left = 30;
    }
    void PropertyChanged(int index, bool immediate) override { changed.push_back({index, immediate}); }
    void RequestRefresh(bool now) override { refreshes.push_back(now); }

    PXContraption* contraption;
    TContraptionFormState* state = nullptr;
    std::string caption;
    int raised = 0;
    std::vector<std::pair<int, bool>> changed;
    std::vector<bool> refreshes;
    // The counts are shared by every FakeWindow and survive between tests unless SetUp resets
    // them.
    static inline int created = 0;
    static inline int destroyed = 0;
};

struct FakeClipboard : PXClipboard {
    std::optional<std::string> GetText() override { return text; }
    void SetText(const std::string& t) override { text = t; }
    std::optional<std::string> text;
};

inline PXFormlessContraptionMakerTemplate<ToneProcessor> TestGenMaker("TestGen", "Signal Generators", 1002);
inline PXFormlessContraptionMakerTemplate<ToneProcessor> DrumsMaker("Drums", "Signal Generators", 1004);
// The trailing true makes this a unique-name type: its first contraption bears the bare type name
// "SoundIn".
inline PXFormlessContraptionMakerTemplate<ToneProcessor> SoundInMaker("SoundIn", "Input / Output", 1000, true);
// Of the four types, only this maker builds a FakeWindow, so only Kinds contraptions have a form.
inline PXContraptionMakerTemplate<KindsProcessor, FakeWindow> KindsMaker("Kinds", "Effects", 0);

inline void RegisterTestTypes(PXContraptionFactory& f)
{
    f.RegisterMaker(&TestGenMaker);
    f.RegisterMaker(&SoundInMaker);
    f.RegisterMaker(&DrumsMaker);
    f.RegisterMaker(&KindsMaker);
}

// A fresh factory with the test types; contraptions made through Make are deleted at the end.
class ContraptionTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        // The type list must be set before the instance exists, since the factory registers its
        // makers when it is built.
        PXContraptionFactory::SetTypeList(RegisterTestTypes);
        PXHost::SetClipboard(&clipboard);
        PXHost::SetDocumentModifiedHandler([this] { ++modified; });
        FakeWindow::created = FakeWindow::destroyed = 0;  // counted per test, whatever ran before
        PXContraptionFactory::Instance();
    }
    void TearDown() override
    {
        auto& f = PXContraptionFactory::Instance();
        while (f.GetContraptionCount() > 0) delete f.GetContraption(f.GetContraptionCount() - 1);
        PXContraptionFactory::DeleteInstance();
        PXHost::SetClipboard(nullptr);
        PXHost::SetDocumentModifiedHandler(nullptr);
    }
    PXContraption* Make(const std::string& type, const char* name = nullptr)
    {
        PXContraption* c = PXContraptionFactory::Instance().Create(type, name);
        // Every processor made here runs in the fixture's graph, as ReadContraption does for
        // contraptions it reads.
        c->GetSignalProcessor()->SetContext(&graph);
        return c;
    }
    template <class P>
    static P& Processor(PXContraption* c)
    {
        // The cast is unchecked: P must be the processor type the contraption's maker builds.
        return *static_cast<P*>(c->GetSignalProcessor());
    }

    DQDynSigContext graph;
    FakeClipboard clipboard;
    // Incremented by the document-modified handler that SetUp installs.
    int modified = 0;
};
