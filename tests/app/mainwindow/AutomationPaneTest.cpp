// The automation pane inside the main window: made with it, filling its automation panel, fed by
// the parameter menu's Automate and the modulation dialog's removal, cleared before a document is
// replaced and before a contraption is deleted, rebuilt after a load, moved by the transport, and
// a picture of the window with four kinds of rows.
#include <QDir>
#include <QImage>
#include <QPainter>
#include <QScrollArea>
#include <QScrollBar>

#include <fstream>
#include <mutex>

#include "DQBoolProperty.h"
#include "DQDoubleProperty.h"
#include "DQDynSigContext.h"
#include "DQPropertyUnits.h"
#include "DQRangeProperty.h"
#include "DQSignalProcessor.h"
#include "DQStaticPropertyTable.h"
#include "KWPatcherPanel.h"
#include "KWTimelinePanel.h"
#include "KWZoomingScrollBar.h"
#include "MainWindowFixture.h"
#include "PXAutomationChannelPanel.h"
#include "PXContraption.h"
#include "PXContraptionMaker.h"
#include "PXDocument.h"
#include "PXMainWindowHost.h"
#include "PXMeterAndClockDisplay.h"
#include "PXPatcherSync.h"
#include "PXPropertyController.h"
#include "PXPropertyControllerTable.h"
#include "PXTestSignalGenerator.h"
#include "TAutomationForm.h"
#include "TempDir.h"

namespace {

class AutomationInMainWindow : public MainWindowTest {
protected:
    // Creates a contraption of the given type through the document and then rebuilds the patcher,
    // so that the new contraption has a patcher node before a test selects or deletes it through
    // NodeOf.
    PXContraption* Make(const std::string& type)
    {
        PXContraption* c = PXDocument::Instance()->NewContraption(type, nullptr);
        form->Patcher().Rebuild();
        return c;
    }
    // Finds the property's index by name in the processor's property table and returns the
    // controller at that same index in the contraption's controller table, so both tables must
    // list properties in the same order.
    static PXPropertyController* ControllerNamed(PXContraption* c, const char* property)
    {
        DQPropertyTable* table = c->GetSignalProcessor()->GetPropertyTable();
        return c->GetControllerTable().Controller(table->IndexOf(property));
    }
};

// The pane is a child of the automation panel and covers the panel's whole rectangle, and the
// window host offers the Automate action once the window is shown.
TEST_F(AutomationInMainWindow, ThePaneFillsTheAutomationPanel)
{
    StartShown();
    ASSERT_NE(AutomationForm, nullptr);
    EXPECT_EQ(AutomationForm->parentWidget(), form->AutomationPanel);
    EXPECT_EQ(AutomationForm->geometry(), form->AutomationPanel->rect());
    EXPECT_TRUE(AutomationForm->isVisible());
    EXPECT_TRUE(form->WindowHost().CanDo(PXContraptionWindowHost::Action::Automate));
}

// Two contraptions of the same type get one row each, added through the window host as the
// parameter menu's Automate would add them.
TEST_F(AutomationInMainWindow, RowsComeFromTheHostAndGoBeforeTheirControllers)
{
    StartShown();
    PXContraption* tone = Make("TestGen");
    PXContraption* other = Make("TestGen");
    PXPropertyController* frequency = ControllerNamed(tone, "Frequency");
    form->WindowHost().AddAutomationChannel(*frequency);
    form->WindowHost().AddAutomationChannel(*ControllerNamed(other, "Amplitude"));
    ASSERT_EQ(AutomationForm->Rows().size(), 2u);
    // Adding a row sets the controller's mode to 2, and removing the row sets it back to 0. The
    // test checks only these two numbers.
    EXPECT_EQ(frequency->mode, 2);
    EXPECT_TRUE(form->MeterDisplay().Automation.HasRows());

    // The modulation dialog's removal goes through the pane: the row goes, then the automation.
    form->WindowHost().RemoveAutomationChannel(*frequency);
    EXPECT_EQ(AutomationForm->Rows().size(), 1u);
    EXPECT_EQ(frequency->mode, 0);

    // Deleting a contraption in the patcher removes its rows first.
    form->PatcherPanel->SelectNode(form->Patcher().NodeOf(other));
    form->Patcher().DeleteSelection();
    EXPECT_FALSE(AutomationForm->HasChannels());
    EXPECT_FALSE(form->MeterDisplay().Automation.HasRows());

    // A new document clears the rows before the contraptions go.
    form->WindowHost().AddAutomationChannel(*ControllerNamed(tone, "Frequency"));
    ASSERT_TRUE(AutomationForm->HasChannels());
    {
        // The No answer covers only the File New click, so that the unsaved document is discarded
        // without a save.
        MessageBoxAnswer discard(QMessageBox::No);
        form->FileNewItemClick();
    }
    EXPECT_FALSE(AutomationForm->HasChannels());
    EXPECT_EQ(PXDocument::Instance()->GetContraptionCount(), 0);
}

// The rows are added as Amplitude, Frequency, Preset, and a drag then moves Frequency to the top.
// After a save and reopen the saved order comes back, not the order in which the rows were added.
TEST_F(AutomationInMainWindow, AReadDocumentRebuildsTheRowsInTheirOrder)
{
    TempDir dir;
    StartShown();
    PXContraption* tone = Make("TestGen");
    form->WindowHost().AddAutomationChannel(*ControllerNamed(tone, "Amplitude"));
    form->WindowHost().AddAutomationChannel(*ControllerNamed(tone, "Frequency"));
    form->WindowHost().AddAutomationChannel(*tone->GetControllerTable().PresetController());
    // The frequency row first.
    AutomationForm->CurvesScrollBoxMouseDown(Qt::LeftButton, Qt::NoModifier, 8, 150);
    AutomationForm->CurvesScrollBoxMouseUp(Qt::LeftButton, Qt::NoModifier, 8, 20);
    ASSERT_EQ(AutomationForm->Rows()[0]->GetController(), ControllerNamed(tone, "Frequency"));
    // Moving a row marks the document as modified, which is why the reopen below is wrapped in a
    // No answer.
    EXPECT_TRUE(PXDocument::Instance()->IsModified());
    const std::string path = dir.path() + "/rows.pxh";
    {
        std::ofstream out(path, std::ios::binary);
        ASSERT_TRUE(PXDocument::Instance()->WriteTo(out));
    }
    {
        MessageBoxAnswer discard(QMessageBox::No);
        form->ReopenItemClick(path);
    }
    ASSERT_EQ(AutomationForm->Rows().size(), 3u);
    std::vector<QString> captions;
    for (PXAutomationChannelPanel* row : AutomationForm->Rows())
        captions.push_back(PXAutomationChannelPanel::CaptionFor(*row->GetController()));
    // Every caption carries TestGen_1 because all three rows belong to the one contraption made in
    // this test.
    EXPECT_EQ(captions, (std::vector<QString>{"TestGen_1.Frequency", "TestGen_1.Amplitude", "TestGen_1.Preset"}));
}

// A document of many rows: the rows out of view draw nothing until they are scrolled into view,
// and then show what drawing them at once shows, also after the time window changed meanwhile.
TEST_F(AutomationInMainWindow, RowsOutOfViewAreDrawnWhenTheyComeIntoView)
{
    // Twelve contraptions, one frequency row each, are saved and reopened so that the pane builds
    // every row at once during the load.
    TempDir dir;
    StartShown();
    // Each a rising line.
    for (int i = 0; i < 12; ++i) {
        PXContraption* tone = Make("TestGen");
        PXPropertyController* frequency = ControllerNamed(tone, "Frequency");
        auto* property = dynamic_cast<DQDoubleProperty*>(
            tone->GetSignalProcessor()->GetPropertyTable()->FindProperty("Frequency"));
        ASSERT_NE(property, nullptr);
        form->WindowHost().AddAutomationChannel(*frequency);
        property->Set(100.0);
        frequency->RecordPoint(0.0);
        property->Set(5000.0);
        // The end point's time grows with the row: at 96 for i 0 and at 1152 for i 11. Each row
        // therefore rises from 100 to 5000 with its own slope.
        frequency->RecordPoint(96.0 * (i + 1));
    }
    const std::string path = dir.path() + "/many-rows.pxh";
    {
        std::ofstream out(path, std::ios::binary);
        ASSERT_TRUE(PXDocument::Instance()->WriteTo(out));
    }
    {
        MessageBoxAnswer discard(QMessageBox::No);
        form->ReopenItemClick(path);
    }
    // Lets the reopened pane lay out its rows before the test asks which of them are in view.
    QApplication::processEvents();
    ASSERT_EQ(AutomationForm->Rows().size(), 12u);
    const auto editorOf = [](PXAutomationChannelPanel* row) { return dynamic_cast<KWTimelinePanel*>(row->Editor()); };
    // An editor counts as in view when its viewport's visible region is not empty.
    const auto inView = [](KWTimelinePanel* editor) { return !editor->viewport()->visibleRegion().isEmpty(); };
    int outOfView = 0;
    for (PXAutomationChannelPanel* row : AutomationForm->Rows()) {
        KWTimelinePanel* editor = editorOf(row);
        ASSERT_NE(editor, nullptr);
        if (inView(editor)) continue;
        ++outOfView;
        EXPECT_FALSE(editor->HasBitmap()) << "a row out of view has drawn";
    }
    // At least eight of the twelve rows start out of view, and the first row is in view.
    EXPECT_GE(outOfView, 8);
    EXPECT_TRUE(inView(editorOf(AutomationForm->Rows().front())));

    QScrollBar* bar = AutomationForm->CurvesScrollBox->verticalScrollBar();
    KWTimelinePanel* last = editorOf(AutomationForm->Rows().back());
    // Scrolling to the bottom brings the last row into view. Its viewport image becomes the
    // reference for the drawing before the zoom.
    bar->setValue(bar->maximum());
    QApplication::processEvents();
    ASSERT_TRUE(inView(last));
    const QImage first = last->viewport()->grab().toImage();
    // Back to the top, then a closer zoom while the last row is out of view.
    bar->setValue(0);
    QApplication::processEvents();
    ASSERT_FALSE(inView(last));
    // The zoom happens while the last row is hidden. When the row comes back it must differ from
    // the earlier image and match a fresh drawing of every row.
    AutomationForm->HScrollBarZoomIn();
    bar->setValue(bar->maximum());
    QApplication::processEvents();
    const QImage shown = last->viewport()->grab().toImage();
    EXPECT_FALSE(shown == first) << "the row shows the new time window";
    AutomationForm->UpdateTimeWindows();  // every row in view draws at once
    EXPECT_TRUE(last->viewport()->grab().toImage() == shown) << "the row drawn on coming into view differs";
}

// The transport position and playing state reach the pane through the window and through the meter
// display's automation object.
TEST_F(AutomationInMainWindow, TheTransportMovesThePlayMarker)
{
    StartShown();
    form->ShowTransportPosition(96.0);
    EXPECT_EQ(AutomationForm->PlayPosition(), 96.0);
    // After a position of 96 the play marker has a column, so it no longer reports kNoColumn.
    EXPECT_NE(AutomationForm->PlayMarkerColumn(), TAutomationForm::kNoColumn);
    form->MeterDisplay().Automation.PlayingChanged(true);
    EXPECT_TRUE(AutomationForm->IsPlaying());
    form->MeterDisplay().Automation.PlayingChanged(false);
    EXPECT_FALSE(AutomationForm->IsPlaying());
    // A drag on the ruler's marker strip locates the song.
    QWidget* ruler = AutomationForm->TimeRulerPaintBox;
    // The press and release are 2 pixels above the ruler's bottom edge at x 5. The expectations
    // show that this point locates both the document clock and the pane to 0.
    AutomationForm->TimeRulerPaintBoxMouseDown(Qt::LeftButton, 5, ruler->height() - 2);
    AutomationForm->TimeRulerPaintBoxMouseUp(Qt::LeftButton, 5, ruler->height() - 2);
    EXPECT_EQ(PXDocument::Instance()->GetClockPosition(), 0.0);
    EXPECT_EQ(AutomationForm->PlayPosition(), 0.0);
}

// A bool and range property beside TestGen's, so that the picture shows all four kinds of rows.
struct GateProcessor : DQSignalProcessor {
    // Process does nothing, because the picture needs only the properties and never the signal.
    GateProcessor() : DQSignalProcessor(nullptr, 1, 1) {}
    void Process() noexcept override {}
    // The ClassInfo is static and so shared by every GateProcessor. The lambda adds Open as a bool
    // from 0 to 1 and Band as a range from 20 to 2000 in frequency units, both against this
    // instance's table.
    DQPropertyTable* GetPropertyTable() override
    {
        static DQStaticPropertyTable::ClassInfo info;
        return table.Bind(info, [this](DQStaticPropertyTable::ClassInfo& c) {
            c.AddProperty(table, open, "Open", &DQAbstractUnitsInstance, 0.0, 1.0, true);
            c.AddProperty(table, band, "Band", &DQFrequencyUnitsInstance, 20.0, 2000.0, true);
        });
    }
    // Open starts true, and Band starts from 200 to 900, the same as the first point that the
    // picture gives the band row.
    DQBoolProperty open{true};
    DQRangeProperty band{200.0f, 900.0f};
    DQStaticPropertyTable table;
};
// Registered only by AutomationPicture's type list, under the name Gate in the Filters category.
PXFormlessContraptionMakerTemplate<GateProcessor> gateMaker("Gate", "Filters", 0);

class AutomationPicture : public AutomationInMainWindow {
protected:
    // Registers the program's usual types and then the Gate maker, so that Make("Gate") finds a
    // maker.
    PXContraptionFactory::TypeList TypeList() override
    {
        return [](PXContraptionFactory& factory) {
            PXRegisterContraptionTypes(factory);
            factory.RegisterMaker(&gateMaker);
        };
    }
};

TEST_F(AutomationPicture, TheMainWindowWithFourKindsOfRows)
{
    StartShown();
    // The pane's height is set and applied before any row is added, so that the picture has room
    // for all four rows.
    form->SetAutomationPaneHeight(300);
    QApplication::processEvents();
    PXContraption* tone = Make("TestGen");
    PXContraption* gate = Make("Gate");
    // Stores presets 0 and 3, the two preset numbers that the preset row's points refer to.
    tone->StorePreset(0);
    tone->StorePreset(3);
    PXPropertyControllerTable& toneTable = tone->GetControllerTable();
    form->WindowHost().AddAutomationChannel(*ControllerNamed(tone, "Frequency"));
    form->WindowHost().AddAutomationChannel(*ControllerNamed(gate, "Band"));
    form->WindowHost().AddAutomationChannel(*toneTable.PresetController());
    form->WindowHost().AddAutomationChannel(*ControllerNamed(gate, "Open"));
    ASSERT_EQ(AutomationForm->Rows().size(), 4u);
    // Some points in each row, as a user would have drawn them.
    std::unique_lock lock(PXDocument::Instance()->GetContext()->GetLock());
    auto& frequency = static_cast<PXDoublePropertyController*>(ControllerNamed(tone, "Frequency"))->points;
    frequency = {{0.0, 440.0}, {96.0, 2500.0}, {192.0, 900.0}, {336.0, 6000.0}, {480.0, 1500.0}};
    auto& band = static_cast<PXRangePropertyController*>(ControllerNamed(gate, "Band"))->points;
    band = {{0.0, 200.0f, 900.0f}, {144.0, 600.0f, 1500.0f}, {288.0, 100.0f, 400.0f}, {480.0, 800.0f, 1900.0f}};
    auto& presets = toneTable.PresetController()->points;
    presets = {{0.0, 0}, {192.0, 3}, {384.0, 0}};
    auto& open = static_cast<PXBoolPropertyController*>(ControllerNamed(gate, "Open"))->points;
    open = {{0.0, true}, {120.0, false}, {240.0, true}, {600.0, false}};
    lock.unlock();
    // Sets the time scroll bar. The rows then take the new time window, and the pane updates its
    // latest point time from the points written above.
    AutomationForm->HScrollBar->SetParams(0.0, 768.0, 0.0, 3072.0);
    AutomationForm->UpdateTimeWindows();
    AutomationForm->UpdateLatestPointTime();
    // The play marker sits at 168, between points of every row, and playing is started so that the
    // picture shows the playing state. It is stopped again at the end of the test.
    form->ShowTransportPosition(168.0);
    AutomationForm->StartPlaying();
    QApplication::processEvents();

    QDir().mkpath(QStringLiteral(TESSIVOX_RENDER_DIR));
    AutomationForm->grab().save(QStringLiteral(TESSIVOX_RENDER_DIR "/automation-pane.png"));
    form->grab().save(QStringLiteral(TESSIVOX_RENDER_DIR "/main-window-with-automation.png"));
    // The rows' editors fill the pane's width beside their headers.
    for (PXAutomationChannelPanel* row : AutomationForm->Rows()) {
        // Every row spans the client width of the curves area, and its editor starts at x 17, just
        // past the row's header.
        EXPECT_EQ(row->width(), AutomationForm->CurvesClientWidth());
        EXPECT_EQ(row->Editor()->x(), 17);
    }
    AutomationForm->StopPlaying();
}

}  // namespace
