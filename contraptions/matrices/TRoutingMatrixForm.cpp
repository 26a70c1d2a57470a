/*
 * Builds the gate-grid window of a square routing matrix. The constructor places the grid, the row
 * and column number labels and the fade-time edit from one of two layout tables, then routes the
 * grid's draw, mouse and key callbacks to member handlers. Cells are painted straight from the
 * processor's gates, so the grid keeps no copy of their state. A click or the space key flips a
 * gate, repaints its cell and reports the edit. A right click or the menu key opens that gate's
 * parameter menu, and the event filter swallows the grid's system context-menu requests.
 */
#include "TRoutingMatrixForm.h"

#include <QAction>
#include <QEvent>
#include <QLabel>
#include <QMenu>
#include <QPainter>

#include "DQBoolProperty.h"
#include "KWDrawGrid.h"
#include "KWNumberEdit.h"
#include "PXRoutingMatrix.h"

namespace {

// The numbers beside the rows and below the columns carry the resource's names: Label7 .. Label10
// and Label16 .. Label19 for the inputs, Label3 .. Label6 and Label12 .. Label15 for the outputs.
QByteArray InputLabelName(int r) { return "Label" + QByteArray::number(r < 4 ? 7 + r : 12 + r); }
// Column 3 gives 3 + 3 = Label6 and column 4 jumps to 8 + 4 = Label12, stepping over the input
// names Label7 .. Label10 and the fade caption Label11.
QByteArray OutputLabelName(int c) { return "Label" + QByteArray::number(c < 4 ? 3 + c : 8 + c); }

// Used for both the column width and the row height: four cells fill 64 pixels of the 4x4 grid's
// 71 by 72 rectangle, and eight fill 128 of the 8x8 grid's 140 by 140.
constexpr int kCellSize = 16;  // pixels, square

// Fields follow TRoutingMatrixLayout's member order. The vectors hold four entries, and the
// constructor indexes them by the matrix size without a check.
const TRoutingMatrixLayout layout4x4{
    {184, 123},
    {5, 21, 12, 13},
    {22, 34, 71, 72},
    {3, 110, 20, 13},
    "Out:",
    9,
    {36, 53, 71, 89},
    110,
    {29, 46, 63, 81},
    {6, 6, 6, 6},
    {103, 21, 71, 13},
    {102, 41, 75, 21},
};

// Eight entries per vector for the 8x8 matrix; the seventh column label is 9 pixels wide, the
// others 6.
const TRoutingMatrixLayout layout8x8{
    {166, 225},
    {5, 21, 12, 13},
    {22, 34, 140, 140},
    {2, 179, 18, 13},
    "out:",
    9,
    {36, 53, 71, 88, 105, 122, 140, 158},
    179,
    {29, 46, 63, 81, 97, 115, 132, 150},
    {6, 6, 6, 6, 6, 6, 9, 6},
    {4, 205, 71, 13},
    {87, 200, 75, 21},
};

}  // namespace

TRoutingMatrixForm::TRoutingMatrixForm(PXContraption* contraption, const TRoutingMatrixLayout& layout,
                                       const QString& caption)
    : TContraptionForm(contraption, layout.client, caption), matrix(ProcessorAs<PXRoutingMatrix>())
{
    // The processor's size sets both grid dimensions and the number of labels, so each layout
    // vector must have at least this many entries.
    const int size = matrix.Size();
    GatesDrawGrid = Add<KWDrawGrid>("GatesDrawGrid", layout.grid);
    GatesDrawGrid->SetColCount(size);
    GatesDrawGrid->SetRowCount(size);
    GatesDrawGrid->SetDefaultColWidth(kCellSize);
    GatesDrawGrid->SetDefaultRowHeight(kCellSize);
    Label1 = Add<QLabel>("Label1", layout.inLabel, QStringLiteral("In:"));
    for (int r = 0; r < size; ++r) {
        // Each input number is 6 by 13 pixels at the shared left edge and its row's top; row 0
        // shows "1".
        InputLabels.push_back(Add<QLabel>(InputLabelName(r).constData(), {layout.rowLabelLeft, layout.rowLabelTops[r], 6, 13},
                                          QString::number(r + 1)));
    }
    // The caption comes from the layout, so the 4x4 window shows "Out:" and the 8x8 window "out:".
    Label2 = Add<QLabel>("Label2", layout.outLabel, QString::fromLatin1(layout.outCaption));
    for (int c = 0; c < size; ++c) {
        OutputLabels.push_back(Add<QLabel>(OutputLabelName(c).constData(),
                                           {layout.columnLabelLefts[c], layout.columnLabelTop, layout.columnLabelWidths[c], 13},
                                           QString::number(c + 1)));
    }
    Label11 = Add<QLabel>("Label11", layout.fadeLabel, QStringLiteral("Fade time (ms):"));
    FadeTimeEdit = Add<KWNumberEdit>("FadeTimeEdit", layout.fadeEdit);
    // The edit accepts 1 .. MaxFadeTime in steps of 1 and starts at 50.
    FadeTimeEdit->SetMin(1.0);
    FadeTimeEdit->SetMax(PXRoutingMatrix::MaxFadeTime);
    FadeTimeEdit->SetValue(50.0);
    FadeTimeEdit->SetIncrement(1.0);
    setTabOrder(GatesDrawGrid, FadeTimeEdit);

    // Each callback drops the arguments its handler does not use and forwards the rest.
    GatesDrawGrid->OnDrawCell = [this](KWDrawGrid*, QPainter& painter, int col, int row, QRect rect, bool) {
        GatesDrawGridDrawCell(painter, col, row, rect);
    };
    GatesDrawGrid->OnMouseDown = [this](QObject*, Qt::MouseButton button, Qt::KeyboardModifiers, int x, int y) {
        GatesDrawGridMouseDown(button, x, y);
    };
    GatesDrawGrid->OnKeyDown = [this](KWDrawGrid*, int key, Qt::KeyboardModifiers) { GatesDrawGridKeyDown(key); };

    BindNumberEdit(FadeTimeEdit, "FadeTime");
}

// The row (input) comes first in the name: cell col 2, row 0 gives "Gate1_3".
QByteArray TRoutingMatrixForm::GateName(int col, int row)
{
    return "Gate" + QByteArray::number(row + 1) + "_" + QByteArray::number(col + 1);
}

// The matrix takes (row, col), while the form's methods take (col, row).
bool TRoutingMatrixForm::GateOn(int col, int row) const { return matrix.Gate(row, col).Get(); }

void TRoutingMatrixForm::UpdateControls() { GatesDrawGrid->update(); }

void TRoutingMatrixForm::GatesDrawGridDrawCell(QPainter& painter, int col, int row, QRect rect)
{
    // Colours come from the grid's palette: an on gate takes the text colour, an off gate the base
    // colour.
    const QPalette::ColorRole role = GateOn(col, row) ? QPalette::WindowText : QPalette::Base;
    // The 1-pixel inset leaves a 14 by 14 fill inside each 16-pixel cell.
    painter.fillRect(rect.adjusted(1, 1, -1, -1), GatesDrawGrid->palette().color(role));
}

void TRoutingMatrixForm::GatesDrawGridMouseDown(Qt::MouseButton button, int x, int y)
{
    int col = 0;
    int row = 0;
    // Presses outside every cell are ignored.
    if (!GatesDrawGrid->MouseToCell({x, y}, col, row)) return;
    if (button == Qt::LeftButton) {
        ToggleGate(col, row);
    } else if (button == Qt::RightButton) {
        PopupGateMenu(col, row, GatesDrawGrid->mapToGlobal(QPoint(x, y)));
    }
}

void TRoutingMatrixForm::GatesDrawGridKeyDown(int key)
{
    // Keys act on the grid's current cell, not on a mouse position.
    const int col = GatesDrawGrid->Col();
    const int row = GatesDrawGrid->Row();
    if (key == Qt::Key_Space) {
        ToggleGate(col, row);
    } else if (key == Qt::Key_Menu) {
        // The menu opens at the cell's bottom-left corner, mapped to screen coordinates.
        PopupGateMenu(col, row, GatesDrawGrid->mapToGlobal(GatesDrawGrid->CellRect(col, row).bottomLeft()));
    }
}

bool TRoutingMatrixForm::eventFilter(QObject* watched, QEvent* event)
{
    // Returning true consumes the request; every other event goes to the base filter.
    if (watched == GatesDrawGrid && event->type() == QEvent::ContextMenu) return true;
    return TContraptionForm::eventFilter(watched, event);
}

void TRoutingMatrixForm::ToggleGate(int col, int row)
{
    // A reference, so the new value is written to the processor's gate itself.
    DQBoolProperty& gate = matrix.Gate(row, col);
    gate.Set(!gate.Get());
    // Only this cell is repainted, and then the change is reported as a parameter edit.
    GatesDrawGrid->InvalidateCell(col, row);
    ParameterEdited();
}

void TRoutingMatrixForm::PopupGateMenu(int col, int row, QPoint screen)
{
    // A gate is switched by its cell, as a check box is by its box: its menu offers no typed value.
    PrepareParameterMenu(nullptr, PropertyIndex(GateName(col, row).constData()));
    _PXPropPopupSetValue->setEnabled(false);
    ParameterPopupMenu()->popup(screen);
}

// The sized forms only choose a layout table and a caption.
TF4x4MatrixForm::TF4x4MatrixForm(PXContraption* contraption)
    : TRoutingMatrixForm(contraption, layout4x4, QStringLiteral("4x4 Matrix"))
{
}

TF8x8MatrixForm::TF8x8MatrixForm(PXContraption* contraption)
    : TRoutingMatrixForm(contraption, layout8x8, QStringLiteral("8x8 Matrix"))
{
}
