// The contraption window base: placement, grid, drag, window state, bindings, refresh, the
// parameter menu, the value hint and the preset grid, on the offscreen platform.
#include <QAction>
#include <QContextMenuEvent>
#include <QLineEdit>
#include <QTest>

#include <atomic>

#include "KWFlatButton.h"
#include "PXPropertyControllerTable.h"
#include "PXValueHintWindow.h"
#include "TContraptionFormGeometry.h"
#include "TPresetMenuForm.h"
#include "WindowTestSupport.h"

namespace windowtest {
namespace {

// ---- geometry tables ---------------------------------------------------------------------------

TEST(FormGeometry, SnapsToTheGridInContentCoordinates)
{
    // Each case gives the requested rectangle, the scroll offsets h and v, and the result: the
    // position goes down to the 10-pixel grid in content coordinates (pane plus scroll), the size
    // up to a multiple of 10, so 95 x 101 becomes 100 x 110.
    struct Case {
        QRect requested;
        int h, v;
        QRect expected;
    } cases[] = {
        {{13, 27, 95, 101}, 0, 0, {10, 20, 100, 110}},
        {{13, 27, 95, 101}, 7, 7, {13, 23, 100, 110}},  // content (20, 34) -> (20, 30)
        {{3, 0, 100, 110}, 7, 0, {3, 0, 100, 110}},     // content 10 stays on the grid
        {{2, 0, 100, 110}, 7, 0, {-7, 0, 100, 110}},    // content 9 -> 0
        {{-20, -5, 10, 10}, 7, 0, {-7, 0, 10, 10}},     // never left of the content's origin
        {{0, 0, 1, 91}, 0, 0, {0, 0, 10, 100}},
    };
    for (const Case& c : cases)
        EXPECT_EQ(SnapFormBounds(c.requested, c.h, c.v), c.expected) << c.requested.x() << "," << c.requested.y();
}

TEST(FormGeometry, FindsTheFirstFreePlaceRowsFirst)
{
    const QSize client(400, 300), size(190, 80);
    // Places are tried along a row before moving down: with one window at 0, x 190 still fits in
    // 400 (190 + 190 = 380), but a third window would end at 570, so it goes to the next row at y
    // 80.
    EXPECT_EQ(FindFreeFormPlace(client, 0, 0, size, {}), QPoint(0, 0));
    // The second window goes right of the first, touching it.
    EXPECT_EQ(FindFreeFormPlace(client, 0, 0, size, {QRect(0, 0, 190, 80)}), QPoint(190, 0));
    // No room to the right: below.
    EXPECT_EQ(FindFreeFormPlace(client, 0, 0, size, {QRect(0, 0, 190, 80), QRect(190, 0, 190, 80)}), QPoint(0, 80));
    // Scrolled by 7: the first column is pane x 3, content x 10.
    EXPECT_EQ(FindFreeFormPlace(client, 7, 0, size, {QRect(-7, 0, 10, 80)}), QPoint(10, 0));
    // A full pane: the diagonal; then nothing.
    const std::vector<QRect> full = {QRect(0, 0, 400, 300)};
    // When no place is free, the window is offset one grid step from the origin on both axes.
    EXPECT_EQ(FindFreeFormPlace(client, 0, 0, size, full), QPoint(10, 10));
    // A 100 x 50 pane is smaller than the 190 x 80 window, so not even that offset fits and the
    // result is the origin.
    EXPECT_EQ(FindFreeFormPlace(QSize(100, 50), 0, 0, size, full), QPoint(0, 0));
}

TEST(FormGeometry, PastedWindowsMoveAsTheirNodesInsideTheVisiblePane)
{
    const QRect view(0, 0, 500, 300);  // the pane's visible part, unscrolled
    // Each case: the window, the paste offset, the visible part of the pane and the expected
    // top-left. The offset is added and the result put down onto the grid, (0, 0) + 25 giving (20,
    // 20); when that would leave the view, the offset goes the other way, so 300 - 25 = 275
    // becomes 270.
    struct Case {
        const char* what;
        QRect window;
        QPoint shift;
        QRect visible;
        QPoint expected;
    } cases[] = {
        {"the paste offset, onto the grid", {0, 0, 190, 80}, {25, 25}, view, {20, 20}},
        {"the second paste", {0, 0, 190, 80}, {50, 50}, view, {50, 50}},
        {"a cut pasted back", {40, 60, 190, 80}, {0, 0}, view, {40, 60}},
        {"past the right edge: the other way", {300, 0, 190, 80}, {25, 25}, view, {270, 20}},
        {"past both edges: the other way on both", {310, 220, 190, 80}, {25, 25}, view, {280, 190}},
        {"far off: at the far edges", {0, 0, 190, 80}, {900, 700}, view, {310, 220}},
        {"up and left of the view: at its near edges", {100, 100, 190, 80}, {-300, -300}, view, {0, 0}},
        {"wider than the view: its left edge in view", {0, 0, 600, 80}, {25, 25}, view, {0, 20}},
        {"scrolled by (7, 33): inside the view, on the grid", {10, 40, 190, 80}, {25, 25}, {7, 33, 500, 300}, {30, 60}},
        {"scrolled, above: the other way", {50, 50, 190, 80}, {0, -40}, {7, 33, 500, 300}, {50, 90}},
        {"scrolled, out both ways: the grid line below the top", {50, 250, 190, 80}, {0, -240}, {7, 33, 500, 300},
         {50, 40}},
    };
    // When neither way fits, as y 250 - 240 = 10 is above the top at 33 and 250 + 240 is below the
    // bottom, the window takes the first grid line inside the view, 40.
    for (const Case& c : cases)
        EXPECT_EQ(ShiftedFormPlace(c.window, c.shift, c.visible), c.expected) << c.what;
}

TEST(FormGeometry, HeaderDragMovesInWholeTens)
{
    // Each case: the pointer's travel after the press, the window's step in whole tens, and the
    // remainder kept for the next move; travel rounds toward zero, so -25 steps -20 and keeps -5.
    struct Case {
        int dx;
        QPoint step;
        int pending;
    } cases[] = {{9, {0, 0}, 9}, {25, {20, 0}, 5}, {-25, {-20, 0}, -5}, {10, {10, 0}, 0}};
    for (const Case& c : cases) {
        HeaderDrag drag;
        drag.Press(100, 5);
        EXPECT_EQ(drag.Move(100 + c.dx, 5), c.step) << c.dx;
        EXPECT_EQ(drag.accumulatedX, c.pending) << c.dx;
    }
    // Travel gathers over several moves; a move made by the window itself is not travel.
    HeaderDrag drag;
    drag.Press(50, 5);
    EXPECT_EQ(drag.Move(56, 5), QPoint());
    EXPECT_EQ(drag.Move(61, 5), QPoint(10, 0));
    // After the 10-pixel step the pointer is counted from the moved window, 61 - 10 = 51, and 6 +
    // 5 - 10 = 1 stays pending.
    EXPECT_EQ(drag.lastX, 51);
    EXPECT_EQ(drag.accumulatedX, 1);
}

TEST(FormGeometry, ValueHintStandsRightOfTheControlAndFlipsAtTheEdge)
{
    const QRect screen(0, 0, 1024, 768);
    // Right of the control: x = 100 + 35 = 135. Flipped: 1015 + 60 passes 1024, so x = 980 - 6 -
    // 60 = 914. Pushed up: y = 768 - 20 = 748. On the second screen the flip is against its right
    // edge at 2048, giving 2000 - 6 - 60 = 1934.
    EXPECT_EQ(ValueHintGeometry(QRect(100, 200, 35, 35), QSize(60, 20), screen), QRect(135, 200, 60, 20));
    // Near the right edge it flips to the left: left - 6 - width.
    EXPECT_EQ(ValueHintGeometry(QRect(980, 200, 35, 35), QSize(60, 20), screen), QRect(914, 200, 60, 20));
    // Near the bottom it is pushed up to end at the screen's bottom.
    EXPECT_EQ(ValueHintGeometry(QRect(100, 760, 35, 35), QSize(60, 20), screen), QRect(135, 748, 60, 20));
    // Never left of the screen.
    EXPECT_EQ(ValueHintGeometry(QRect(10, 0, 2000, 10), QSize(60, 20), screen).x(), 0);
    // On a second screen to the right of the first.
    EXPECT_EQ(ValueHintGeometry(QRect(2000, 10, 35, 35), QSize(60, 20), QRect(1024, 0, 1024, 768)),
              QRect(1934, 10, 60, 20));
}

// ---- the value hint -----------------------------------------------------------------------------

TEST(ValueHint, ShowsAtMostTwoLinesOfAnyLength)
{
    PXValueHintWindow hint;
    EXPECT_TRUE(hint.windowFlags() & Qt::ToolTip);
    EXPECT_TRUE(hint.testAttribute(Qt::WA_TransparentForMouseEvents));
    EXPECT_TRUE(hint.testAttribute(Qt::WA_ShowWithoutActivating));
    const QString longLine(120, QLatin1Char('9'));
    // The third line is dropped and the 120-character line is kept whole, not wrapped or cut.
    hint.ShowText(longLine + QStringLiteral("\r\n2\r\n3"), QRect(10, 10, 35, 35), 80);
    ASSERT_EQ(hint.Lines().size(), 2);
    EXPECT_EQ(hint.Lines()[0], longLine);
    // The width comes from the 80 passed in plus 6, not from the text; the height is two lines
    // plus 4.
    EXPECT_EQ(hint.size(), QSize(86, 2 * hint.LineHeight() + 4));
    hint.SetText(QStringLiteral("12.00 Hz"));
    EXPECT_EQ(hint.Lines(), QStringList{QStringLiteral("12.00 Hz")});
    EXPECT_EQ(hint.size().width(), 86) << "a new text neither moves nor resizes it";
    hint.HideHint();
    hint.SetText(QStringLiteral("x"));
    EXPECT_EQ(hint.Lines(), QStringList{QStringLiteral("12.00 Hz")}) << "updates only while shown";
}

// ---- the preset grid ------------------------------------------------------------------------------

TEST(PresetGrid, CellsAndHits)
{
    TPresetMenuForm grid;
    const QFontMetrics m(grid.font());
    EXPECT_EQ(grid.CellWidth(), m.horizontalAdvance(QStringLiteral("99  ")));
    EXPECT_EQ(grid.CellHeight(), static_cast<int>(m.height() * 1.5));
    // Five columns by four rows of cells, with a 3-pixel border on every side, 6 in each
    // direction.
    EXPECT_EQ(grid.size(), QSize(5 * grid.CellWidth() + 6, 4 * grid.CellHeight() + 6));
    EXPECT_EQ(grid.hotSlot, 17) << "the first popup shows slot 17";
    const int w = grid.CellWidth(), h = grid.CellHeight();
    // Cells start 3 pixels in and slots count from 1 row by row, five to a row, so column 4 of row
    // 3 is slot 20; a point at x or y 3 or less, or at 3 + 5 cells and beyond, hits the border and
    // gives -1.
    struct Case {
        QPoint p;
        int slot;
    } cases[] = {{{4, 4}, 1},
                 {{3 + w, 4}, 2},
                 {{3 + 4 * w + 1, 4}, 5},
                 {{4, 3 + h}, 6},
                 {{3 + 4 * w + 1, 3 + 3 * h + 1}, 20},
                 {{3, 10}, -1},
                 {{10, 3}, -1},
                 {{grid.width() - 3, 10}, -1},
                 {{10, grid.height() - 3}, -1}};
    for (const Case& c : cases) EXPECT_EQ(grid.SlotAt(c.p), c.slot) << c.p.x() << "," << c.p.y();
    // Slot 7 is in row 1 and column 1, both counted from 0, so its cell starts at 3 + w, 3 + h.
    EXPECT_EQ(grid.CellRect(7), QRect(w + 3, h + 3, w, h));
    const QRect screen(0, 0, 1024, 768);
    // A grid that would pass the screen's right and bottom edges is moved back to end on them; one
    // left of or above the screen goes to its top-left corner.
    EXPECT_EQ(TPresetMenuForm::KeepOnScreen({1000, 760}, grid.size(), screen),
              QPoint(1024 - grid.width(), 768 - grid.height()));
    EXPECT_EQ(TPresetMenuForm::KeepOnScreen({-5, -5}, grid.size(), screen), QPoint(0, 0));
}

// ---- windows in the pane ----------------------------------------------------------------------------

TEST_F(WindowTest, WindowsOpenSideBySideAndKeepTheirPlace)
{
    PXContraption* a = Make("Kinds");
    PXContraption* b = Make("Kinds");
    // Cleared so that the check below sees only the edits made by opening the window.
    marks = 0;
    auto* fa = Open<TKindsForm>(a);
    ASSERT_NE(fa, nullptr);
    EXPECT_TRUE((marks > 0)) << "opening a window is an edit";
    EXPECT_EQ(fa->parentWidget(), host->pane.Contents());
    EXPECT_EQ(fa->geometry(), QRect(0, 0, 310, 130)) << "client 300 x 120 in a 2-pixel frame, in tens";
    EXPECT_EQ(fa->_PXFormLabel->text(), QString::fromStdString(a->GetName()));
    auto* fb = Open<TKindsForm>(b);
    EXPECT_EQ(fb->pos(), QPoint(310, 0));
    EXPECT_EQ(OpenContraptionForms().size(), 2u);

    // The state text: open windows write "T" and their place.
    a->SetPosition(120, 40);
    // In the state text the contraption's own position, 120 40, comes first, and the window's
    // place follows as top then left, 30 250.
    fa->SetBounds(250, 30, fa->width(), fa->height());
    std::ostringstream text;
    a->GetFormState().Write(text);
    EXPECT_EQ(text.str(), "{ 120 40 T Z Z 30 250 Z Z Z Z  }");

    // Closing (through the state) keeps the place; reopening uses it.
    marks = 0;
    a->GetFormState().CloseForm();
    EXPECT_EQ(a->GetFormState().form, nullptr);
    EXPECT_TRUE((marks > 0)) << "closing is an edit";
    std::ostringstream closed;
    a->GetFormState().Write(closed);
    // Only the open flag changes from T to F; the place 30 250 stays in the text.
    EXPECT_EQ(closed.str(), "{ 120 40 F Z Z 30 250 Z Z Z Z  }");
    fa = Open<TKindsForm>(a);
    EXPECT_EQ(fa->pos(), QPoint(250, 30));
    // Reopening replaces a's window, so b's window and the new one make two.
    EXPECT_EQ(OpenContraptionForms().size(), 2u);
}

TEST_F(WindowTest, ADocumentReopensItsOpenWindowsUnmodified)
{
    PXContraption* a = Make("Kinds");
    PXContraption* b = Make("Kinds");
    // SetBounds takes left, top, width and height, so the text shows 60 40 with the top first.
    Open<TKindsForm>(a)->SetBounds(40, 60, 310, 130);
    Open<TKindsForm>(b);
    b->GetFormState().CloseForm();
    const std::string text = DocumentText();
    EXPECT_NE(text.find(" T Z Z 60 40 Z Z Z Z  }"), std::string::npos);
    // b's place was found by the free-place search, so the expected text takes it from b's state.
    const std::string closed = " F Z Z " + std::to_string(b->GetFormState().top) + " " +
                               std::to_string(b->GetFormState().left) + " Z Z Z Z  }";
    EXPECT_NE(text.find(closed), std::string::npos);

    std::istringstream in(text);
    bool changed = false;
    ASSERT_TRUE(doc->ReadFrom(in, changed));
    marks = 0;  // as opening a file does
    // Events posted by the reopened windows run here, so any layout change they make would mark
    // the document before the check below.
    QCoreApplication::processEvents();
    EXPECT_FALSE((marks > 0)) << "no layout change after the read marks the document";
    ASSERT_EQ(doc->GetContraptionCount(), 2);
    auto* reopened = dynamic_cast<TKindsForm*>(doc->GetContraption(0)->GetFormState().form);
    ASSERT_NE(reopened, nullptr);
    EXPECT_EQ(reopened->pos(), QPoint(40, 60));
    // The window that was closed before writing is not opened by the read.
    EXPECT_EQ(doc->GetContraption(1)->GetFormState().form, nullptr);
}

TEST_F(WindowTest, ScrolledPanePlacesOnTheContentGrid)
{
    // A filler 2000 pixels wide lets the pane scroll sideways and takes the first 50 pixels of
    // rows, so the new window opens below it.
    auto* filler = new QWidget(host->pane.Contents());
    filler->setGeometry(0, 0, 2000, 50);
    filler->show();
    host->pane.UpdateContentsSize();
    // Scrolled by 7, content x = pane x + 7, so the content grid lines fall at pane x 3, 13, 23
    // and so on.
    host->pane.horizontalScrollBar()->setValue(7);
    ASSERT_EQ(host->pane.HorzPosition(), 7);
    PXContraption* a = Make("Kinds");
    auto* f = Open<TKindsForm>(a);
    // First free column: pane x 3, content x 10 (the filler takes the first rows).
    EXPECT_EQ(f->x() % 10, 0);
    EXPECT_GE(f->y(), 50);
    // A drag by the header moves by tens in content coordinates.
    const QPoint before = f->pos();
    // Pressed at x 150: moving to 159 is 9 pixels of travel, less than a step; moving on to 175
    // adds 16, 25 in all, which steps 20 and keeps 5.
    QTest::mousePress(f->_PXHeaderPanel, Qt::LeftButton, {}, QPoint(150, 5));
    QTest::mouseMove(f->_PXHeaderPanel, QPoint(159, 5));
    EXPECT_EQ(f->pos(), before) << "9 pixels do not move it";
    QTest::mouseMove(f->_PXHeaderPanel, QPoint(175, 5));
    EXPECT_EQ(f->pos(), before + QPoint(20, 0));
    QTest::mouseRelease(f->_PXHeaderPanel, Qt::LeftButton, {}, QPoint(155, 5));
    EXPECT_EQ(f->x() % 10, 0);
    delete filler;
}

TEST_F(WindowTest, CloseButtonClosesThroughTheState)
{
    PXContraption* a = Make("Kinds");
    auto* f = Open<TKindsForm>(a);
    // The pointer becomes null when the window is deleted, so the check below needs no access to
    // the window itself.
    QPointer<TKindsForm> guard(f);
    f->CloseButtonClick();
    EXPECT_NE(a->GetFormState().form, nullptr) << "not from inside its own handler";
    // Running the posted events carries out the close, which clears the state's form and deletes
    // the window.
    QCoreApplication::processEvents();
    EXPECT_EQ(a->GetFormState().form, nullptr);
    EXPECT_TRUE(guard.isNull());
    EXPECT_TRUE(OpenContraptionForms().empty());
}

// ---- bindings ----------------------------------------------------------------------------------------

TEST_F(WindowTest, BindingsTakeTheirRangesAndWriteUserEdits)
{
    PXContraption* c = Make("Kinds");
    KindsProcessor& p = Kinds(c);
    auto* f = Open<TKindsForm>(c);
    // The knob's range and starting value come from the Pitch property it is bound to.
    EXPECT_DOUBLE_EQ(f->PitchKnob->GetMin(), 20.0);
    EXPECT_DOUBLE_EQ(f->PitchKnob->GetMax(), 20000.0);
    EXPECT_DOUBLE_EQ(f->PitchKnob->GetValue(), 440.0) << "the first show refreshes every control";
    EXPECT_DOUBLE_EQ(f->StepsEdit->GetMin(), -10.0);
    EXPECT_TRUE(f->OnBox->isChecked()) << "checked-when-true false: ticked while the property is false";

    // Storing into slot 2 makes it current; the caption counts from 1, so it shows 3.
    c->StorePreset(2);
    EXPECT_EQ(f->PresetCaption(), QStringLiteral("3"));
    marks = 0;
    // Cleared so that the changed flag checked below can only come from the knob's write.
    p.pitch.ClearChanged();
    f->PitchKnob->SetValue(880.0);  // as a drag would
    EXPECT_DOUBLE_EQ(p.pitch.Get(), 880.0);
    EXPECT_TRUE(p.pitch.IsChanged());
    EXPECT_TRUE((marks > 0));
    // A user edit leaves the preset: the current slot becomes -1 and the preset button shows "--".
    EXPECT_EQ(c->GetCurrentPreset(), -1);
    EXPECT_EQ(f->_PXPresetButton->GetCaption(), QStringLiteral("--"));

    // Integer edits truncate toward zero.
    for (auto [typed, stored] : {std::pair{2.9, 2}, std::pair{-2.9, -2}}) {
        f->StepsEdit->OnChange(f->StepsEdit, typed);
        EXPECT_EQ(p.steps.Get(), stored) << typed;
    }
    // The check box writes the inverted value.
    f->OnBox->click();
    EXPECT_TRUE(p.on.Get());
    EXPECT_FALSE(f->OnBox->isChecked());
    f->OnBox->click();
    EXPECT_FALSE(p.on.Get());
    EXPECT_TRUE(f->OnBox->isChecked());
    // The range slider writes both bounds as floats and hints the upper first.
    f->BandSlider->OnChange(f->BandSlider, 200.0, 800.0);
    EXPECT_FLOAT_EQ(p.band.GetLow(), 200.0f);
    EXPECT_FLOAT_EQ(p.band.GetHigh(), 800.0f);
    // A shared notify id runs after each edit of either property.
    const int before = f->notified;
    f->MixKnob->SetValue(0.75);
    f->LevelSlider->OnChange(f->LevelSlider, 0.1);
    EXPECT_EQ(f->notified, before + 2);
}

TEST_F(WindowTest, TypedTextIsWrittenWhenTheUserEndsIt)
{
    PXContraption* c = Make("Kinds");
    KindsProcessor& p = Kinds(c);
    auto* f = Open<TKindsForm>(c);
    QLineEdit* editor = f->StepsEdit->Editor();
    editor->setFocus();
    // Selecting all first makes the typed text replace the shown value rather than join it.
    editor->selectAll();
    QTest::keyClicks(editor, QStringLiteral("-7"));
    EXPECT_EQ(p.steps.Get(), 0) << "nothing written while typing";
    // Return ends the typing, and only then is -7 written to the property.
    QTest::keyClick(editor, Qt::Key_Return);
    EXPECT_EQ(p.steps.Get(), -7);
    // Steps by the arrow keys are written at once.
    QTest::keyClick(editor, Qt::Key_Up);
    EXPECT_EQ(p.steps.Get(), -6);
}

TEST_F(WindowTest, KnobShowsItsValueHintWhileHeld)
{
    PXContraption* c = Make("Kinds");
    auto* f = Open<TKindsForm>(c);
    // Pressing the knob shows its current value, 440.00 Hz, in the hint at once.
    QTest::mousePress(f->PitchKnob, Qt::LeftButton, {}, QPoint(17, 17));
    ASSERT_TRUE(f->ValueHint()->isVisible());
    EXPECT_EQ(f->ValueHint()->Lines(), QStringList{QStringLiteral("440.00 Hz")});
    const QRect knob(f->PitchKnob->mapToGlobal(QPoint()), f->PitchKnob->size());
    // The hint's top-left is the knob's top-right corner, in global coordinates.
    EXPECT_EQ(f->ValueHint()->pos(), QPoint(knob.x() + knob.width(), knob.y()));
    // The width is measured on the longest text the range can give, its maximum 20000.00 Hz, plus
    // 6, so the hint keeps its size as the value changes.
    EXPECT_EQ(f->ValueHint()->width(), f->ValueHintTextWidth(QStringLiteral("20000.00 Hz")) + 6);
    // A move of 10 pixels upward while held changes the value, and the hint's text follows.
    QTest::mouseMove(f->PitchKnob, QPoint(17, 7));
    EXPECT_NE(f->ValueHint()->Lines().value(0), QStringLiteral("440.00 Hz")) << "follows the drag";
    QTest::mouseRelease(f->PitchKnob, Qt::LeftButton, {}, QPoint(17, 7));
    EXPECT_FALSE(f->ValueHint()->isVisible());
}

TEST_F(WindowTest, BindingsOfTheWrongKindAreRefused)
{
    PXContraption* c = Make("Kinds");
    KindsProcessor& p = Kinds(c);
    auto* f = Open<TKindsForm>(c);
    KWQLKnob knob;
    KWNumberEdit edit;
    QCheckBox box;
    // Each refused binding returns nullptr and leaves the control unconnected, so the knob's
    // change below writes neither On nor Band.
    EXPECT_EQ(f->BindKnob(&knob, "On"), nullptr) << "a bool";
    EXPECT_EQ(f->BindKnob(&knob, "Band"), nullptr) << "a range";
    EXPECT_EQ(f->BindNumberEdit(&edit, "Name"), nullptr) << "a text";
    EXPECT_EQ(f->BindCheckBox(&box, "Pitch"), nullptr) << "a double";
    EXPECT_EQ(f->BindKnob(&knob, "NoSuchProperty"), nullptr);
    knob.SetValue(0.5);
    EXPECT_FALSE(p.on.Get());
    // Band's low bound keeps its starting value of 100.
    EXPECT_FLOAT_EQ(p.band.GetLow(), 100.0f);
    // A second binding of a bound property writes but is never refreshed.
    KWQLKnob second;
    // The first binding stays the one BindingOf returns, so only PitchKnob is refreshed from
    // Pitch.
    ASSERT_NE(f->BindKnob(&second, "Pitch"), nullptr);
    EXPECT_EQ(f->BindingOf(f->PropertyIndex("Pitch"))->Control(), f->PitchKnob);
}

// ---- refresh --------------------------------------------------------------------------------------------

TEST_F(WindowTest, ChangesFlaggedElsewhereAppearAtTheNextFlushWithoutAnEdit)
{
    PXContraption* c = Make("Kinds");
    KindsProcessor& p = Kinds(c);
    auto* f = Open<TKindsForm>(c);
    // Slot 4 is made current so that the test can show flagged changes do not leave the preset.
    c->StorePreset(4);
    marks = 0;
    // Counts taken before the flags, to compare with what the flush calls.
    const int notified = f->notified, updates = f->updates;

    // As a controller does on the audio thread: write, then flag.
    p.pitch.Set(1234.0);
    p.level.Set(0.9);
    p.mix.Set(0.1);
    // With false the change is only flagged; FlushAllContraptionForms later reads every flagged
    // property into its controls.
    c->PropertyChanged(f->PropertyIndex("Pitch"), false);
    c->PropertyChanged(f->PropertyIndex("Level"), false);
    c->PropertyChanged(f->PropertyIndex("Mix"), false);
    EXPECT_DOUBLE_EQ(f->PitchKnob->GetValue(), 440.0) << "nothing before the flush";
    FlushAllContraptionForms();
    EXPECT_NEAR(f->PitchKnob->GetValue(), 1234.0, 1e-6);
    EXPECT_NEAR(f->LevelSlider->GetValue(), 0.9, 1e-9);
    EXPECT_EQ(f->notified, notified + 1) << "one call for two changed properties sharing an id";
    // Bound properties refresh their own controls, so the general update routine is not run for
    // them.
    EXPECT_EQ(f->updates, updates);
    EXPECT_FALSE((marks > 0));
    // Changes made elsewhere keep the preset: still slot 4, shown as 5.
    EXPECT_EQ(c->GetCurrentPreset(), 4);
    EXPECT_EQ(f->PresetCaption(), QStringLiteral("5"));

    // A property without a binding refreshes the unbound controls; a watched one its routine.
    c->PropertyChanged(-1, false);
    c->PropertyChanged(f->PropertyIndex("Name"), false);
    FlushAllContraptionForms();
    // One flush with two flags runs the update routine once for the unbound change and Name's
    // routine once.
    EXPECT_EQ(f->updates, updates + 1);
    EXPECT_EQ(f->nameNotified, 1 + 1) << "once at the first show, once now";
    // Immediate changes (Set Value) refresh at once.
    p.pitch.Set(99.0);
    // With true the control is refreshed within the call, with no flush and no edit mark.
    f->PropertyChanged(f->PropertyIndex("Pitch"), true);
    EXPECT_NEAR(f->PitchKnob->GetValue(), 99.0, 1e-6);
    EXPECT_FALSE((marks > 0));
}

TEST_F(WindowTest, PresetRecallRefreshesAndShowsTheSlot)
{
    PXContraption* c = Make("Kinds");
    KindsProcessor& p = Kinds(c);
    auto* f = Open<TKindsForm>(c);
    c->StorePreset(2);
    p.pitch.Set(2000.0);
    // The knob shows 2000 at once; ParameterEdited then counts it as a user edit, which drops the
    // caption to "--".
    f->PropertyChanged(f->PropertyIndex("Pitch"), true);
    f->ParameterEdited();
    EXPECT_EQ(f->PresetCaption(), QStringLiteral("--"));
    // The recall writes back the values stored in slot 2, pitch 440, and the refresh with true
    // shows them and the slot's caption at once.
    c->RecallPreset(2);
    f->RequestRefresh(true);
    EXPECT_NEAR(f->PitchKnob->GetValue(), 440.0, 1e-6);
    EXPECT_EQ(f->_PXPresetButton->GetCaption(), QStringLiteral("3"));
    // The preset controller's recall on the audio thread asks for a later refresh.
    c->StorePreset(5);
    p.pitch.Set(3000.0);
    c->RecallPreset(2);
    // With false nothing on the form changes until the flush below.
    c->RequestRefresh(false);
    FlushAllContraptionForms();
    EXPECT_NEAR(f->PitchKnob->GetValue(), 440.0, 1e-6);
    EXPECT_EQ(f->_PXPresetButton->GetCaption(), QStringLiteral("3"));
}

// ---- the parameter menu ----------------------------------------------------------------------------------

struct MenuState {
    // Whether each of the four parameter menu items is enabled; the defaulted == compares all
    // four.
    bool setValue, modulation, quickMap, automate;
    bool operator==(const MenuState&) const = default;
};
MenuState Items(TContraptionForm* f)
{
    return {f->_PXPropPopupSetValue->isEnabled(), f->_PXPropPopupMapModulation->isEnabled(),
            f->_PXPropPopupQuickmapMIDI->isEnabled(), f->_PXPropPopupQuickmapAutomation->isEnabled()};
}
void RightClick(QWidget* w)
{
    // A mouse context-menu event at (3, 3) in w, with the matching global position, delivered at
    // once rather than posted.
    QContextMenuEvent e(QContextMenuEvent::Mouse, QPoint(3, 3), w->mapToGlobal(QPoint(3, 3)));
    QApplication::sendEvent(w, &e);
}

TEST_F(WindowTest, ParameterMenuIsPreparedForEveryPopup)
{
    PXContraption* c = Make("Kinds");
    auto* f = Open<TKindsForm>(c);
    QMenu* menu = f->ParameterPopupMenu();
    // Six actions in order: Set Value, a separator, Setup Modulation, the action at index 3,
    // Quick-map MIDI and Automate.
    ASSERT_EQ(menu->actions().size(), 6);
    EXPECT_EQ(menu->actions()[0]->text(), QStringLiteral("Set Value..."));
    EXPECT_TRUE(menu->actions()[1]->isSeparator());
    EXPECT_EQ(menu->actions()[2]->text(), QStringLiteral("Setup Modulation..."));
    EXPECT_EQ(menu->actions()[4]->text(), QStringLiteral("Quick-map MIDI Controller..."));
    EXPECT_EQ(menu->actions()[5]->text(), QStringLiteral("Automate"));

    // Each case: the widget right-clicked, the property index the popup must target (-1 for the
    // contraption as a whole), and the items it must enable.
    struct Case {
        QWidget* widget;
        int index;
        MenuState items;
    } cases[] = {
        {f->PitchKnob, f->PropertyIndex("Pitch"), {true, true, true, true}},
        {f->LevelSlider, f->PropertyIndex("Level"), {true, true, true, true}},
        {f->BandSlider, f->PropertyIndex("Band"), {true, true, true, true}},
        {f->StepsEdit->Editor(), f->PropertyIndex("Steps"), {false, true, true, false}},  // integer: no row
        {f->OnBox, f->PropertyIndex("On"), {false, true, true, true}},
        {f->Label1, -1, {false, true, false, false}},  // an unbound child: the contraption
        {f, -1, {false, true, false, false}},          // the background
    };
    for (const Case& k : cases) {
        RightClick(f->PitchKnob);  // a parameter clicked before must not stick
        // Hiding the popup without choosing an item lets the next right-click prepare it again
        // from the start.
        menu->hide();
        RightClick(k.widget);
        EXPECT_TRUE(menu->isVisible());
        menu->hide();
        EXPECT_EQ(f->PopupTargetIndex(), k.index) << k.widget->objectName().toStdString();
        EXPECT_EQ(Items(f), k.items) << k.widget->objectName().toStdString();
    }
    // A text property has no controller: no modulation, no MIDI, no automation, no crash.
    f->PrepareParameterMenu(nullptr, f->PropertyIndex("Name"));
    EXPECT_EQ(Items(f), (MenuState{false, false, false, false}));

    // Without a host, nothing that needs one is offered.
    SetContraptionWindowHost(nullptr);
    RightClick(f->PitchKnob);
    menu->hide();
    EXPECT_EQ(Items(f), (MenuState{false, false, false, false}));
    // The fixture's host is put back, so the host calls in the rest of the test reach it.
    SetContraptionWindowHost(host.get());
}

TEST_F(WindowTest, MenuActionsReachTheHost)
{
    PXContraption* c = Make("Kinds");
    KindsProcessor& p = Kinds(c);
    auto* f = Open<TKindsForm>(c);
    const int pitch = f->PropertyIndex("Pitch");
    c->StorePreset(0);
    marks = 0;

    // Set Value: the dialog writes, the knob follows at once, and it counts as an edit.
    host->setValueWrite = [&] { p.pitch.Set(5000.0); };
    // Prepared directly for the Pitch binding, without opening the popup.
    f->PrepareParameterMenu(f->BindingOf(pitch), pitch);
    f->_PXPropPopupSetValue->trigger();
    EXPECT_EQ(host->setValueCalls, std::vector<int>{pitch});
    EXPECT_NEAR(f->PitchKnob->GetValue(), 5000.0, 1e-6);
    EXPECT_TRUE((marks > 0));
    // The Set Value write is a user edit, so preset 0 is left.
    EXPECT_EQ(c->GetCurrentPreset(), -1);

    // Modulation from the background opens for the contraption as a whole.
    RightClick(f);
    f->ParameterPopupMenu()->hide();
    f->_PXPropPopupMapModulation->trigger();
    EXPECT_EQ(host->modulationCalls, std::vector<int>{-1});

    // Automate once: then it is offered no more.
    marks = 0;
    RightClick(f->PitchKnob);
    f->ParameterPopupMenu()->hide();
    f->_PXPropPopupQuickmapAutomation->trigger();
    // One automation row is made, and the next popup for Pitch no longer enables Automate.
    EXPECT_EQ(host->automationRows, 1);
    EXPECT_TRUE((marks > 0));
    RightClick(f->PitchKnob);
    f->ParameterPopupMenu()->hide();
    EXPECT_FALSE(f->_PXPropPopupQuickmapAutomation->isEnabled());
    // Quick-map MIDI stays enabled after automating and reports the Pitch property's index to the
    // host.
    f->_PXPropPopupQuickmapMIDI->trigger();
    EXPECT_EQ(host->quickMapCalls, std::vector<int>{pitch});
}

}  // namespace
}  // namespace windowtest
