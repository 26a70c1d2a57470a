#pragma once

#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

#include "DQBoolProperty.h"
#include "DQCStringProperty.h"
#include "DQDoubleProperty.h"
#include "DQDynSigContext.h"
#include "DQIntProperty.h"
#include "DQPropertyUnits.h"
#include "DQRangeProperty.h"
#include "DQSignalProcessor.h"
#include "DQStaticPropertyTable.h"
#include "PXContraption.h"
#include "PXContraptionFactory.h"
#include "PXContraptionWindow.h"
#include "PXHostServices.h"

// A processor whose persistent values are (0.5, 440, 1), like a test tone generator's.
struct ToneProcessor : DQSignalProcessor {
    ToneProcessor() : DQSignalProcessor(nullptr, 0, 1) {}
    void Process() noexcept override { OutletBuffer(0).Fill(static_cast<float>(volume.Get())); }
    void PropertiesChanged() override { ++changes; }
    DQPropertyTable* GetPropertyTable() override
    {
        static DQStaticPropertyTable::ClassInfo info;
        return table.Bind(info, [this](DQStaticPropertyTable::ClassInfo& c) {
            c.AddProperty(table, volume, "Volume", &DQVolumeUnitsInstance, 0.0, 1.0, true);
            c.AddProperty(table, frequency, "Frequency", &DQFrequencyUnitsInstance, 20.0, 20000.0, true);
            c.AddProperty(table, waveform, "Waveform", &DQAbstractUnitsInstance, 0.0, 3.0, true);
        });
    }
    DQDoubleProperty volume{0.5};
    DQDoubleProperty frequency{440.0};
    DQIntProperty waveform{1};
    DQStaticPropertyTable table;
    int changes = 0;
};

// One property of every kind a controller can drive, and two that cannot have one.
struct KindsProcessor : DQSignalProcessor {
    KindsProcessor() : DQSignalProcessor(nullptr, 1, 1) {}
    void Process() noexcept override {}
    DQPropertyTable* GetPropertyTable() override
    {
        static DQStaticPropertyTable::ClassInfo info;
        return table.Bind(info, [this](DQStaticPropertyTable::ClassInfo& c) {
            c.AddProperty(table, on, "On", &DQAbstractUnitsInstance, 0.0, 1.0, true);
            c.AddProperty(table, steps, "Steps", &DQAbstractUnitsInstance, -8.0, 8.0, true);
            c.AddProperty(table, level, "Level", &DQAbstractUnitsInstance, 0.0, 10.0, true);
            c.AddProperty(table, band, "Band", &DQAbstractUnitsInstance, 0.0, 1.0, true);
            c.AddProperty(table, file, "File", &DQAbstractUnitsInstance, 0.0, 1.0, true);
            c.AddProperty(table, fixed, "Fixed", &DQAbstractUnitsInstance, 2.0, 2.0, true);
        });
    }
    DQBoolProperty on{false};
    DQIntProperty steps{0};
    DQDoubleProperty level{0.0};
    DQRangeProperty band{0.25f, 0.75f};
    DQCStringProperty file{""};
    DQDoubleProperty fixed{2.0};
    DQStaticPropertyTable table;
};

// A window that records what the runtime asks of it.
struct FakeWindow : PXContraptionWindow {
    explicit FakeWindow(PXContraption* c) : contraption(c) { ++created; }
    ~FakeWindow() override
    {
        ++destroyed;
        if (state) state->FormClosed();
    }
    void Present(const std::string& caption_, TContraptionFormState& s) override
    {
        caption = caption_;
        state = &s;
    }
    void BringToFront() override { ++raised; }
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
inline PXFormlessContraptionMakerTemplate<ToneProcessor> SoundInMaker("SoundIn", "Input / Output", 1000, true);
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
        PXContraptionFactory::SetTypeList(RegisterTestTypes);
        PXHost::SetClipboard(&clipboard);
        PXHost::SetDocumentModifiedHandler([this] { ++modified; });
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
        c->GetSignalProcessor()->SetContext(&graph);
        return c;
    }
    template <class P>
    static P& Processor(PXContraption* c)
    {
        return *static_cast<P*>(c->GetSignalProcessor());
    }

    DQDynSigContext graph;
    FakeClipboard clipboard;
    int modified = 0;
};
