#pragma once

#include <gtest/gtest.h>
#include <stdlib.h>

#include <QAbstractScrollArea>
#include <QApplication>
#include <QDir>

#include <atomic>
#include <memory>
#include <string>

#include "DQBoolProperty.h"
#include "DQDynSigContext.h"
#include "DQCStringProperty.h"
#include "DQDoubleProperty.h"
#include "DQIntProperty.h"
#include "DQPropertyUnits.h"
#include "DQRangeProperty.h"
#include "DQSignalProcessor.h"
#include "DQStaticPropertyTable.h"
#include "PXAutomationChannelPanel.h"
#include "PXContraption.h"
#include "PXContraptionFactory.h"
#include "PXContraptionMaker.h"
#include "PXDocument.h"
#include "PXHostServices.h"
#include "PXPropertyController.h"
#include "PXPropertyControllerTable.h"
#include "PXSilentDocumentDialogs.h"
#include "PXStoredDocAppData.h"
#include "RuntimeTypeList.h"
#include "TAutomationForm.h"
#include "TempDir.h"

namespace automationtest {

// One property of every kind a row is made for, and two that get none.
struct KindsProcessor : DQSignalProcessor {
    KindsProcessor() : DQSignalProcessor(nullptr, 0, 1) {}
    void Process() noexcept override {}
    DQPropertyTable* GetPropertyTable() override
    {
        static DQStaticPropertyTable::ClassInfo info;
        return table.Bind(info, [this](DQStaticPropertyTable::ClassInfo& c) {
            c.AddProperty(table, on, "On", &DQAbstractUnitsInstance, 0.0, 1.0, true);
            c.AddProperty(table, level, "Level", &DQVolumeUnitsInstance, 0.0, 1.0, true);
            c.AddProperty(table, steps, "Steps", &DQAbstractUnitsInstance, -10.0, 10.0, true);
            c.AddProperty(table, band, "Band", &DQFrequencyUnitsInstance, 20.0, 2000.0, true);
            c.AddProperty(table, name, "Name", &DQAbstractUnitsInstance, 0.0, 0.0, true);
        });
    }
    DQBoolProperty on{true};
    DQDoubleProperty level{0.5};
    DQIntProperty steps{0};
    DQRangeProperty band{100.0f, 1000.0f};
    DQCStringProperty name{""};
    DQStaticPropertyTable table;
};
enum KindsIndex { kOn = 0, kLevel = 1, kSteps = 2, kBand = 3, kName = 4 };

inline PXFormlessContraptionMakerTemplate<KindsProcessor> kindsMaker("Kinds", "Effects", 0);

inline void RegisterTypes(PXContraptionFactory& factory)
{
    RegisterRuntimeTestTypes(factory);
    factory.RegisterMaker(&kindsMaker);
}

// The client area of a row's editor (a scroll area), where the mouse events go.
inline QWidget* Client(QWidget* editor) { return static_cast<QAbstractScrollArea*>(editor)->viewport(); }

// A picture in the render folder, for a person to look at.
inline void Render(QWidget* w, const char* name)
{
#ifdef TESSIVOX_RENDER_DIR
    QDir().mkpath(QStringLiteral(TESSIVOX_RENDER_DIR));
    w->grab().save(QStringLiteral(TESSIVOX_RENDER_DIR "/") + name);
#else
    (void)w;
    (void)name;
#endif
}

// The single document over the runtime's types and Kinds, and a pane shown at its design size.
class PaneTest : public testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(dir.isValid());
        setenv("XDG_CONFIG_HOME", dir.path().c_str(), 1);
        PXContraptionFactory::SetTypeList(RegisterTypes);
        PXDocument::CreateInstance(&dialogs, &appData);
        doc = PXDocument::Instance();
        // Every mark of the document as modified is counted.
        PXHost::SetDocumentModifiedHandler([this] {
            ++marks;
            doc->SetModified();
        });
        pane = std::make_unique<TAutomationForm>();
        pane->resize(TAutomationForm::kDesignWidth, TAutomationForm::kDesignHeight);
        pane->show();
        QApplication::processEvents();
    }
    void TearDown() override
    {
        pane->ClearChannels();
        pane.reset();
        delete doc;
        PXContraptionFactory::SetTypeList(nullptr);
    }

    PXContraption* Make(const std::string& type) { return doc->NewContraption(type, nullptr); }
    static KindsProcessor& Kinds(PXContraption* c) { return *static_cast<KindsProcessor*>(c->GetSignalProcessor()); }
    TempDir dir;
    PXSilentDocumentDialogs dialogs;
    PXStoredDocAppData appData;
    PXDocument* doc = nullptr;
    std::unique_ptr<TAutomationForm> pane;
    std::atomic<int> marks{0};  // the document was marked modified this often (also by the audio thread)
};

}  // namespace automationtest
