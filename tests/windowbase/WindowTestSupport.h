/*
 * Provides the fixture for the window tests: a test contraption type that binds one property of
 * each kind, a host that records what windows ask of it, and a document over the program's type
 * list plus that type. SetUp points the config folder at a temporary directory, installs the type
 * list before it creates the document, counts every modified mark and installs the host. TearDown
 * deletes the document before it removes the host. Make adds a contraption to the document. Open
 * shows its window and returns it as the asked form type. Render saves pictures only when a render
 * folder is defined at build time.
 */
#pragma once

#include <gtest/gtest.h>
#include <stdlib.h>

#include <QApplication>
#include <QCheckBox>
#include <QDir>
#include <QLabel>
#include <QMenu>
#include <QScrollBar>

#include <atomic>
#include <functional>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include "DQBoolProperty.h"
#include "DQCStringProperty.h"
#include "DQDoubleProperty.h"
#include "DQIntProperty.h"
#include "DQPropertyUnits.h"
#include "DQRangeProperty.h"
#include "DQSignalProcessor.h"
#include "DQStaticPropertyTable.h"
#include "KWNumberEdit.h"
#include "KWQLKnob.h"
#include "KWQLSlider.h"
#include "KWRangeSlider.h"
#include "PXContraption.h"
#include "PXContraptionFactory.h"
#include "PXContraptionTypes.h"
#include "PXContraptionWindowHost.h"
#include "PXDocument.h"
#include "PXHostServices.h"
#include "PXIOContraptionPool.h"
#include "PXPropertyController.h"
#include "PXSilentDocumentDialogs.h"
#include "PXStoredDocAppData.h"
#include "TContraptionForm.h"
#include "TContraptionFormState.h"
#include "TPatternedScrollBox.h"
#include "TempDir.h"

namespace windowtest {

// A picture of a window in the render folder, for a person to look at.
inline void Render(QWidget* w, const char* name)
{
#ifdef TESSIVOX_RENDER_DIR
    // mkpath also creates any missing parent folders, and succeeds when the folder already exists.
    QDir().mkpath(QStringLiteral(TESSIVOX_RENDER_DIR));
    // The file name's suffix chooses the image format, so callers pass names such as
    // "windows-Echo.png".
    w->grab().save(QStringLiteral(TESSIVOX_RENDER_DIR "/") + name);
#else
    (void)w;
    (void)name;
#endif
}

// One property of every kind a window binds.
struct KindsProcessor : DQSignalProcessor {
    KindsProcessor() : DQSignalProcessor(nullptr, 0, 1) {}
    void Process() noexcept override {}
    DQPropertyTable* GetPropertyTable() override
    {
        // The class info is static, so every KindsProcessor shares it; the lambda fills it with
        // this instance's properties, in table order.
        static DQStaticPropertyTable::ClassInfo info;
        return table.Bind(info, [this](DQStaticPropertyTable::ClassInfo& c) {
            c.AddProperty(table, pitch, "Pitch", &DQFrequencyUnitsInstance, 20.0, 20000.0, true);
            c.AddProperty(table, level, "Level", &DQVolumeUnitsInstance, 0.0, 1.0, true);
            c.AddProperty(table, steps, "Steps", &DQAbstractUnitsInstance, -10.0, 10.0, true);
            c.AddProperty(table, on, "On", &DQAbstractUnitsInstance, 0.0, 1.0, true);
            c.AddProperty(table, band, "Band", &DQFrequencyUnitsInstance, 20.0, 2000.0, true);
            c.AddProperty(table, name, "Name", &DQAbstractUnitsInstance, 0.0, 0.0, true);
            c.AddProperty(table, mix, "Mix", &DQVolumeUnitsInstance, 0.0, 1.0, true);
        });
    }
    DQDoubleProperty pitch{440.0};
    DQDoubleProperty level{0.5};
    DQIntProperty steps{0};
    DQBoolProperty on{false};
    DQRangeProperty band{100.0f, 1000.0f};
    DQCStringProperty name{""};
    DQDoubleProperty mix{0.25};
    DQStaticPropertyTable table;
};

// A window binding every kind of control; "Level" and "Mix" share notify id 1.
class TKindsForm : public TContraptionForm {
public:
    // The form is 300 by 120 pixels; each rectangle below is x, y, width and height inside it.
    explicit TKindsForm(PXContraption* c) : TContraptionForm(c, {300, 120}, QStringLiteral("Kinds"))
    {
        PitchKnob = Add<KWQLKnob>("PitchKnob", {10, 25, 35, 35});
        LevelSlider = Add<KWQLSlider>("LevelSlider", {60, 22, 20, 80});
        StepsEdit = Add<KWNumberEdit>("StepsEdit", {100, 25, 60, 21});
        OnBox = Add<QCheckBox>("OnBox", {100, 55, 60, 17}, QStringLiteral("On"));
        BandSlider = Add<KWRangeSlider>("BandSlider", {180, 22, 20, 80});
        MixKnob = Add<KWQLKnob>("MixKnob", {220, 25, 35, 35});
        Label1 = Add<QLabel>("Label1", {100, 80, 60, 13}, QStringLiteral("Label"));
        Bind(PitchKnob, "Pitch");
        Bind(LevelSlider, "Level", 1);
        Bind(StepsEdit, "Steps");
        BindCheckBox(OnBox, "On", false);
        Bind(BandSlider, "Band");
        Bind(MixKnob, "Mix", 1);
        // A change to either Level or Mix raises id 1, so one change to each makes notified 2.
        SetNotifyEvent(1, [this] { ++notified; });
        // Name has no control; it is only watched, and its changes are counted apart through id 2.
        WatchProperty("Name", 2);
        SetNotifyEvent(2, [this] { ++nameNotified; });
    }
    // Counts the refreshes instead of doing them, so tests can check how often the form asked for
    // one.
    void UpdateControls() override { ++updates; }

    KWQLKnob* PitchKnob;
    KWQLSlider* LevelSlider;
    KWNumberEdit* StepsEdit;
    QCheckBox* OnBox;
    KWRangeSlider* BandSlider;
    KWQLKnob* MixKnob;
    QLabel* Label1;
    int notified = 0;
    int nameNotified = 0;
    int updates = 0;
};

inline PXContraptionMakerTemplate<KindsProcessor, TKindsForm> kindsMaker("Kinds", "Effects", 0);

inline void RegisterTestTypes(PXContraptionFactory& factory)
{
    // The program's types are registered first and Kinds last, so the test type does not disturb
    // the indices of the program's makers.
    PXRegisterContraptionTypes(factory);
    factory.RegisterMaker(&kindsMaker);
}

// A host recording what the windows ask of it.
struct TestHost : PXContraptionWindowHost {
    TestHost() { pane.resize(700, 400); }
    TPatternedScrollBox* PropertiesPane() override { return &pane; }
    // One switch answers for every action, so a test turns all offers off together.
    bool CanDo(Action) const override { return offers; }
    bool SetValue(PXContraption&, int propertyIndex) override
    {
        setValueCalls.push_back(propertyIndex);
        // Lets a test change properties during the call, before the result comes back.
        if (setValueWrite) setValueWrite();
        return setValueResult;
    }
    void SetupModulation(PXContraption&, int propertyIndex) override { modulationCalls.push_back(propertyIndex); }
    void QuickMapMidi(PXContraption&, int propertyIndex) override { quickMapCalls.push_back(propertyIndex); }
    void AddAutomationChannel(PXPropertyController& controller) override
    {
        controller.mode = 2;  // the pane's new row plays
        ++automationRows;
    }
    // Null unless a test sets an engine.
    TRealTimeEngine* Engine() override { return engine; }
    void UpdateMainControls() override { ++mainUpdates; }

    TPatternedScrollBox pane;
    bool offers = true;
    bool setValueResult = true;
    std::function<void()> setValueWrite;
    std::vector<int> setValueCalls, modulationCalls, quickMapCalls;
    int automationRows = 0;
    int mainUpdates = 0;
    TRealTimeEngine* engine = nullptr;
};

// The single document over the program's type list and the test type, with a host installed.
class WindowTest : public testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(dir.isValid());
        // The last argument overwrites any existing value, so settings go to the temporary folder
        // and not to the user's.
        setenv("XDG_CONFIG_HOME", dir.path().c_str(), 1);
        // This runs before CreateInstance, so the new document sees the test type.
        PXContraptionFactory::SetTypeList(RegisterTestTypes);
        PXDocument::CreateInstance(&dialogs, &appData);
        doc = PXDocument::Instance();
        // Every mark of the document as modified is counted; tests set marks to 0 where a file
        // would have been opened or saved.
        PXHost::SetDocumentModifiedHandler([this] {
            ++marks;
            // Counting alone would lose the mark, so the handler still marks the document.
            doc->SetModified();
        });
        host = std::make_unique<TestHost>();
        host->pane.show();
        SetContraptionWindowHost(host.get());
    }
    void TearDown() override
    {
        // The document goes first, while the host its windows were opened through is still
        // installed.
        delete doc;
        SetContraptionWindowHost(nullptr);
        host.reset();
        // No clipboard stays set from one test into the next.
        PXHost::SetClipboard(nullptr);
    }

    PXContraption* Make(const std::string& type) { return doc->NewContraption(type, nullptr); }
    template <class Form>
    Form* Open(PXContraption* c)
    {
        c->ShowForm();
        // This is null when the type has no window or its window is of another class; callers
        // check it.
        return dynamic_cast<Form*>(c->GetFormState().form);
    }
    // Valid only for contraptions made as "Kinds"; any other processor type makes the cast wrong.
    static KindsProcessor& Kinds(PXContraption* c) { return *static_cast<KindsProcessor*>(c->GetSignalProcessor()); }
    std::string DocumentText()
    {
        std::ostringstream out;
        doc->WriteTo(out);
        return out.str();
    }

    TempDir dir;
    std::atomic<int> marks{0};
    PXSilentDocumentDialogs dialogs;
    PXStoredDocAppData appData;
    PXDocument* doc = nullptr;
    std::unique_ptr<TestHost> host;
};

}  // namespace windowtest
