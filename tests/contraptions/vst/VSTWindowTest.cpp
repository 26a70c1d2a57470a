// The plug-in window offscreen: there are no X11 window ids, so every plug-in, with or without an
// editor of its own, gets the generic parameter grid.
#include <QApplication>
#include <QContextMenuEvent>
#include <QDir>
#include <QHeaderView>
#include <QLabel>
#include <QMenu>
#include <QScrollBar>
#include <QTableWidget>
#include <QTest>
#include <QTimer>

#include "KWFlatButton.h"
#include "KWQLSlider.h"
#include "TContraptionFormState.h"
#include "TVSTContraptionForm.h"
#include "VSTHostCallback.h"
#include "VSTTestSupport.h"

namespace {

using namespace vsttest;

class VSTWindowTest : public VSTDocumentTest {
protected:
    void SetUp() override
    {
        VSTDocumentTest::SetUp();
        // Every call of the modified handler bumps marks, so the tests set marks to 0 before an
        // action and then expect it above 0.
        PXHost::SetDocumentModifiedHandler([this] { ++marks; });
    }
    void TearDown() override
    {
        PXHost::SetDocumentModifiedHandler(nullptr);
        // Runs after the base teardown has deleted the document; each fake copy used here is then
        // configured back to defaults, because ConfigureFake reaches the same loaded library by
        // path, so a config left by one test would otherwise reach the next.
        VSTDocumentTest::TearDown();
        for (const char* name : {"FakeGrid", "FakeEditor", "FakeTexts", "FakeAutomate", "FakeEmpty"}) ConfigureFake(name, FakeVSTConfig{});
    }
    // A contraption of `type` made with `config`, its window open.
    TVSTContraptionForm* Open(const std::string& type, const FakeVSTConfig& config, PXContraption** made = nullptr)
    {
        // The fake must be configured before Make loads it; ConfigureFake opens the same library
        // by path, so the config reaches the copy the maker will use.
        ConfigureFake(type, config);
        PXContraption* c = Make(type);
        // Make gives null when the contraption cannot be created; Open then returns null without
        // showing anything, and the tests ASSERT_NE on the result.
        if (!c) return nullptr;
        if (made) *made = c;
        c->ShowForm();
        // The form is looked up through the contraption's form state after ShowForm; dynamic_cast
        // yields null if the form there is of another type.
        auto* form = dynamic_cast<TVSTContraptionForm*>(c->GetFormState().form);
        if (form) {
            // Waiting for exposure makes geometry, visualRect and rowAt reflect the laid-out
            // window.
            EXPECT_TRUE(QTest::qWaitForWindowExposed(form));
        }
        return form;
    }
    static FakeVSTConfig Params(int count)
    {
        // Only the parameter count is set; every other field keeps its default.
        FakeVSTConfig config;
        config.numParams = count;
        return config;
    }
    // Rows whose cell is wholly inside the grid's viewport.
    static int VisibleRows(QTableWidget* grid)
    {
        int n = 0;
        // Each row is checked against the viewport one by one, so a row cut off at the top or at
        // the bottom does not count.
        for (int r = 0; r < grid->rowCount(); ++r) {
            QRect cell = grid->visualRect(grid->model()->index(r, 0));
            cell.setHeight(cell.height() - 1);  // the grid line
            if (grid->viewport()->rect().contains(cell)) ++n;
        }
        return n;
    }
    static QPoint CellCentre(QTableWidget* grid, int row, int column)
    {
        // The centre is in viewport coordinates, which is what mouse events sent to
        // grid->viewport() need.
        return grid->visualRect(grid->model()->index(row, column)).center();
    }
    static void Render(QWidget* w, const char* name)
    {
        // mkpath creates the render folder and any missing parents; if the image cannot be
        // written, save fails and so does the expectation.
        QDir().mkpath(QStringLiteral(TESSIVOX_RENDER_DIR));
        EXPECT_TRUE(w->grab().save(QStringLiteral(TESSIVOX_RENDER_DIR "/%1.png").arg(QLatin1String(name))));
    }

    std::atomic<int> marks{0};
};

TEST_F(VSTWindowTest, GridListsEveryParameterWithElevenRowsInView)
{
    TVSTContraptionForm* f = Open("FakeGrid", Params(20));
    ASSERT_NE(f, nullptr);
    EXPECT_FALSE(f->ShowsEditor());
    EXPECT_EQ(f->size(), QSize(250, 210));
    EXPECT_EQ(f->_PXFormLabel->text(), QStringLiteral("FakeGrid_1"));
    QTableWidget* grid = f->ParametersGrid;
    EXPECT_TRUE(grid->isVisible());
    EXPECT_EQ(grid->geometry(), QRect(3, 5, 185, 179));
    EXPECT_EQ(f->Panel1->geometry(), QRect(2, 19, 246, 189));
    EXPECT_EQ(f->NameLabel->geometry(), QRect(189, 2, 56, 15));
    EXPECT_EQ(f->ValueSlider->geometry(), QRect(204, 47, 25, 137));
    ASSERT_EQ(grid->rowCount(), 20);
    EXPECT_EQ(grid->columnCount(), 3);
    EXPECT_EQ(VisibleRows(grid), 11);
    EXPECT_TRUE(grid->verticalScrollBar()->isVisible());
    EXPECT_EQ(grid->item(0, 0)->text(), QStringLiteral("Param0"));
    // The fake's second name has surrounding blanks, which the grid trims away.
    EXPECT_EQ(grid->item(1, 0)->text(), QStringLiteral("Gain")) << "names are trimmed";
    EXPECT_EQ(grid->item(5, 1)->text(), QStringLiteral("0.5000"));
    EXPECT_EQ(grid->item(12, 1)->text(), QStringLiteral("0.2000"));
    EXPECT_EQ(grid->item(5, 2)->text(), QStringLiteral("dB"));
    // Row 0 is selected and shown above the slider.
    EXPECT_EQ(f->SelectedRow(), 0);
    EXPECT_EQ(f->NameLabel->text(), QStringLiteral("Param0"));
    EXPECT_EQ(f->ValueLabel->text(), QStringLiteral("0.0000"));
    EXPECT_EQ(f->LabelLabel->text(), QStringLiteral("dB"));
    EXPECT_TRUE(f->ValueSlider->isEnabled());
    EXPECT_EQ(f->ValueSlider->GetValue(), 0.0);
    // The processor keeps a link back to its open window; the editor test checks that closing the
    // window clears it.
    EXPECT_EQ(Processor(f->GetContraption()).GetWindow(), f);
    Render(f, "vst-window-grid");
}

TEST_F(VSTWindowTest, ClickInAnyColumnSelectsTheNameAndTheSliderSetsTheParameter)
{
    PXContraption* c = nullptr;
    TVSTContraptionForm* f = Open("FakeGrid", Params(20), &c);
    ASSERT_NE(f, nullptr);
    VSTSignalProcessor& p = Processor(c);
    QTableWidget* grid = f->ParametersGrid;
    // The click lands in the value column, not the name column, of row 5.
    QTest::mouseClick(grid->viewport(), Qt::LeftButton, {}, CellCentre(grid, 5, 1));
    EXPECT_EQ(grid->currentRow(), 5);
    EXPECT_EQ(grid->currentColumn(), 0) << "the selection stays in the name column";
    EXPECT_TRUE(grid->item(5, 0)->isSelected());
    EXPECT_FALSE(grid->item(5, 1)->isSelected());
    EXPECT_EQ(f->NameLabel->text(), QStringLiteral("Param5"));
    EXPECT_EQ(f->ValueLabel->text(), QStringLiteral("0.5000"));
    EXPECT_DOUBLE_EQ(f->ValueSlider->GetValue(), 0.5);
    Render(f, "vst-window-grid-row5");

    // The keyboard cannot leave the name column either.
    grid->setFocus();
    QTest::keyClick(grid, Qt::Key_Right);
    EXPECT_EQ(grid->currentColumn(), 0);
    EXPECT_EQ(grid->currentRow(), 5);

    // Drag the slider up by half its travel (137 - 11 pixels).
    marks = 0;
    const QPoint at(12, 100);
    QTest::mousePress(f->ValueSlider, Qt::LeftButton, {}, at);
    // The travel is 137 - 11 = 126 pixels, half of which is 63; the slider starts at 0.5 for row
    // 5, so moving 63 pixels up adds 0.5 and ends at 1.0. The intermediate move at 31 pixels makes
    // it a drag in steps rather than a jump.
    QTest::mouseMove(f->ValueSlider, at - QPoint(0, 31));
    QTest::mouseMove(f->ValueSlider, at - QPoint(0, 63));
    QTest::mouseRelease(f->ValueSlider, Qt::LeftButton, {}, at - QPoint(0, 63));
    EXPECT_FLOAT_EQ(p.GetParameterValue(5), 1.0f) << "the plug-in has the value";
    EXPECT_DOUBLE_EQ(p.GetParameterProperty(5).Get(), 1.0);
    EXPECT_FALSE(p.GetParameterProperty(5).IsChanged()) << "not sent again at the next block";
    EXPECT_EQ(grid->item(5, 1)->text(), QStringLiteral("1.0000"));
    EXPECT_EQ(f->ValueLabel->text(), QStringLiteral("1.0000"));
    EXPECT_GT(marks.load(), 0) << "a user edit marks the document modified";
    EXPECT_FLOAT_EQ(p.GetParameterValue(4), 0.4f) << "no other parameter moved";
}

TEST_F(VSTWindowTest, ParameterChangedElsewhereRefreshesItsRowAtTheNextFlush)
{
    PXContraption* c = nullptr;
    TVSTContraptionForm* f = Open("FakeGrid", Params(20), &c);
    ASSERT_NE(f, nullptr);
    VSTSignalProcessor& p = Processor(c);
    QTableWidget* grid = f->ParametersGrid;
    // Selecting row 7 makes the name and value labels and the slider follow parameter 7, so the
    // flush below must refresh them too.
    grid->setCurrentCell(7, 0);
    // As MIDI or automation do: the property is set and flagged, the window refreshes later.
    p.GetParameterProperty(7).Set(0.25);
    c->PropertyChanged(7, false);
    p.GetParameterProperty(12).Set(0.75);
    c->PropertyChanged(12, false);
    // Row 7 still shows its old value of 0.7 until the flush.
    EXPECT_EQ(grid->item(7, 1)->text(), QStringLiteral("0.7000")) << "nothing before the flush";
    // The flush sends the flagged values to the plug-in and refreshes both changed rows, 7 and 12,
    // not only the selected one.
    FlushAllContraptionForms();
    EXPECT_FLOAT_EQ(p.GetParameterValue(7), 0.25f) << "sent under the graph lock";
    EXPECT_FALSE(p.GetParameterProperty(7).IsChanged());
    EXPECT_EQ(grid->item(7, 1)->text(), QStringLiteral("0.2500"));
    EXPECT_EQ(grid->item(12, 1)->text(), QStringLiteral("0.7500"));
    EXPECT_EQ(f->ValueLabel->text(), QStringLiteral("0.2500")) << "row 7 is the selected one";
    EXPECT_DOUBLE_EQ(f->ValueSlider->GetValue(), 0.25);
}

TEST_F(VSTWindowTest, RightClickOpensTheMenuOfTheRowUnderTheMouseScrollingIncluded)
{
    TVSTContraptionForm* f = Open("FakeGrid", Params(20));
    ASSERT_NE(f, nullptr);
    QTableWidget* grid = f->ParametersGrid;
    grid->verticalScrollBar()->setValue(3);
    // Scrolling by 3 puts row 3 at the top of the viewport.
    ASSERT_EQ(grid->rowAt(0), 3);
    // The seventh visible row.
    QTest::mousePress(grid->viewport(), Qt::RightButton, {}, QPoint(20, 6 * 16 + 8));
    EXPECT_TRUE(f->ParameterPopupMenu()->isVisible());
    EXPECT_EQ(f->PopupTargetIndex(), 9);
    EXPECT_EQ(f->SelectedRow(), 0) << "a right click leaves the selection";
    f->ParameterPopupMenu()->hide();
    QTest::mouseRelease(grid->viewport(), Qt::RightButton, {}, QPoint(20, 6 * 16 + 8));

    // The slider stands for the selected parameter; the menu key in the grid opens its menu too.
    grid->setCurrentCell(4, 0);
    // A context menu event on the slider has no row under it, so the menu targets the selected
    // row, 4.
    QContextMenuEvent onSlider(QContextMenuEvent::Mouse, QPoint(5, 5), f->ValueSlider->mapToGlobal(QPoint(5, 5)));
    QApplication::sendEvent(f->ValueSlider, &onSlider);
    EXPECT_TRUE(f->ParameterPopupMenu()->isVisible());
    EXPECT_EQ(f->PopupTargetIndex(), 4);
    f->ParameterPopupMenu()->hide();
    // A keyboard context menu event on the grid also targets the current row, not the position in
    // the event.
    QContextMenuEvent key(QContextMenuEvent::Keyboard, QPoint(5, 5), grid->mapToGlobal(QPoint(5, 5)));
    QApplication::sendEvent(grid, &key);
    EXPECT_TRUE(f->ParameterPopupMenu()->isVisible());
    EXPECT_EQ(f->PopupTargetIndex(), 4);
    f->ParameterPopupMenu()->hide();

    // Below the last row there is no parameter.
    grid->verticalScrollBar()->setValue(grid->verticalScrollBar()->maximum());
    // Scrolled to the end, the viewport's last pixel row may or may not lie over a row; the menu
    // must stay hidden only when rowAt finds no row there.
    QTest::mousePress(grid->viewport(), Qt::RightButton, {}, QPoint(20, grid->viewport()->height() - 1));
    const int bottomRow = grid->rowAt(grid->viewport()->height() - 1);
    if (bottomRow < 0) {
        EXPECT_FALSE(f->ParameterPopupMenu()->isVisible());
    }
    // Hidden in either case, so no menu stays open after the test.
    f->ParameterPopupMenu()->hide();
}

TEST_F(VSTWindowTest, PluginEditsReachTheWindowAndCountAsUserEdits)
{
    PXContraption* c = nullptr;
    FakeVSTConfig config = Params(4);
    config.automateInProcess = true;
    TVSTContraptionForm* f = Open("FakeAutomate", config, &c);
    ASSERT_NE(f, nullptr);
    VSTSignalProcessor& p = Processor(c);
    // The preset caption counts from one, so storing preset 2 shows "3".
    c->StorePreset(2);
    f->UpdatePresetCaption();
    EXPECT_EQ(f->_PXPresetButton->GetCaption(), QStringLiteral("3"));
    SourcePipe& source = Source(100.0, 0.1f);
    Connect(source, p, 0);
    marks = 0;
    Block(source, p);  // the plug-in automates parameter 1 to 0.25
    // Automation the plug-in reported while processing is handed on here; only the flush after it
    // refreshes the grid.
    VSTHost::DeliverAutomation();
    FlushAllContraptionForms();
    EXPECT_EQ(f->ParametersGrid->item(1, 1)->text(), QStringLiteral("0.2500"));
    EXPECT_GT(marks.load(), 0);
    // An edit coming from the plug-in clears the current preset to -1, which the preset button
    // shows as "--".
    EXPECT_EQ(c->GetCurrentPreset(), -1);
    EXPECT_EQ(f->_PXPresetButton->GetCaption(), QStringLiteral("--"));
}

TEST_F(VSTWindowTest, EditorPluginGetsTheGridWithoutX11AndNoEditorCalls)
{
    FakeVSTConfig config = Params(3);
    config.flags = effFlagsCanReplacing | effFlagsHasEditor;
    PXContraption* c = nullptr;
    TVSTContraptionForm* f = Open("FakeEditor", config, &c);
    ASSERT_NE(f, nullptr);
    EXPECT_TRUE(Processor(c).HasEditor());
    EXPECT_FALSE(f->ShowsEditor());
    EXPECT_TRUE(f->ParametersGrid->isVisible());
    EXPECT_EQ(f->ParametersGrid->rowCount(), 3);
    // No editor is shown, so the editor's idle timer never starts.
    EXPECT_FALSE(f->VSTIdleTimer->isActive());
    c->GetFormState().CloseForm();
    // FakeVSTEditor returns the fake library's counts of editor opens and closes; both must be 0,
    // so neither showing nor closing the window called the editor.
    const auto editor = FakeFunction<FakeVSTEditorFunction>("FakeEditor", "FakeVSTEditor")();
    EXPECT_EQ(editor.opens, 0);
    EXPECT_EQ(editor.closes, 0);
    EXPECT_EQ(Processor(c).GetWindow(), nullptr) << "closing unlinks the window";
}

TEST_F(VSTWindowTest, LongTextsAreCutAndAPluginWithoutParametersLeavesTheSliderInert)
{
    FakeVSTConfig config = Params(2);
    config.longTexts = true;
    TVSTContraptionForm* f = Open("FakeTexts", config);
    ASSERT_NE(f, nullptr);
    // The fake's long texts are cut to eight characters in the name and label columns and to nine
    // in the value column.
    EXPECT_EQ(f->ParametersGrid->item(0, 0)->text(), QStringLiteral("WWWWWWWW"));
    EXPECT_EQ(f->ParametersGrid->item(0, 1)->text(), QStringLiteral("WWWWWWWWW"));
    EXPECT_EQ(f->ParametersGrid->item(0, 2)->text(), QStringLiteral("WWWWWWWW"));
    Render(f, "vst-window-long-texts");

    PXContraption* c = nullptr;
    // With no parameters there is no row, the slider is disabled and SelectedRow is -1.
    TVSTContraptionForm* empty = Open("FakeEmpty", Params(0), &c);
    ASSERT_NE(empty, nullptr);
    EXPECT_EQ(empty->ParametersGrid->rowCount(), 0);
    EXPECT_FALSE(empty->ValueSlider->isEnabled());
    EXPECT_EQ(empty->SelectedRow(), -1);
    // Called directly, the slider's handler must do nothing when no row is selected.
    empty->ValueSliderChange(0.5);  // nothing to set
    // A right click in an empty grid lies over no row, so no menu opens.
    QTest::mousePress(empty->ParametersGrid->viewport(), Qt::RightButton, {}, QPoint(10, 10));
    EXPECT_FALSE(empty->ParameterPopupMenu()->isVisible());
}

}  // namespace
