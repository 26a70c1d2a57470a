#pragma once

#include <QRect>
#include <QSize>

#include <vector>

#include "TContraptionForm.h"

class KWDrawGrid;
class KWNumberEdit;
class PXRoutingMatrix;
class QLabel;

// Where a routing matrix window's controls stand (client coordinates of the form resource).
struct TRoutingMatrixLayout {
    QSize client;                // the window's client area
    QRect inLabel;               // "In:"
    QRect grid;                  // the gate grid
    QRect outLabel;              // "Out:"
    const char* outCaption;      // its caption
    int rowLabelLeft;            // the input numbers, one per grid row
    std::vector<int> rowLabelTops;
    int columnLabelTop;          // the output numbers, one per grid column
    std::vector<int> columnLabelLefts;
    std::vector<int> columnLabelWidths;
    QRect fadeLabel;             // "Fade time (ms):"
    QRect fadeEdit;
};

// The window of a routing matrix: the gates as a grid of cells, row r the gates of input r + 1 and
// column c those to output c + 1, black where the gate is on. A left click (or the space key on the
// current cell) switches a gate, a right click opens the gate's parameter menu; the fade time is a
// number edit. The grid is repainted whenever a gate changes elsewhere (a preset, MIDI, automation).
class TRoutingMatrixForm : public TContraptionForm {
    Q_OBJECT

public:
    KWDrawGrid* GatesDrawGrid;
    QLabel* Label1;   // "In:"
    QLabel* Label2;   // "Out:"
    QLabel* Label11;  // "Fade time (ms):"
    KWNumberEdit* FadeTimeEdit;
    std::vector<QLabel*> InputLabels;   // "1" .. "M" beside the rows
    std::vector<QLabel*> OutputLabels;  // "1" .. "M" below the columns

    // The gates change elsewhere: every cell is redrawn from the processor.
    void UpdateControls() override;

    // The grid's events.
    void GatesDrawGridDrawCell(QPainter& painter, int col, int row, QRect rect);
    void GatesDrawGridMouseDown(Qt::MouseButton button, int x, int y);
    void GatesDrawGridKeyDown(int key);

    // The name of the gate shown in grid cell (col, row): "Gate<input>_<output>", both from 1.
    static QByteArray GateName(int col, int row);
    // Whether the gate of grid cell (col, row) is on.
    bool GateOn(int col, int row) const;
    PXRoutingMatrix& Matrix() const { return matrix; }

protected:
    TRoutingMatrixForm(PXContraption* contraption, const TRoutingMatrixLayout& layout, const QString& caption);
    // The grid opens its gates' menus itself (right button, menu key): the context-menu requests
    // the system makes of those are not the window's menu for the whole contraption.
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    // Switches the gate of the cell, as a left click on it.
    void ToggleGate(int col, int row);
    // The gate's parameter menu at a screen point.
    void PopupGateMenu(int col, int row, QPoint screen);

    PXRoutingMatrix& matrix;
};

// The "4x4Matrix" window.
class TF4x4MatrixForm : public TRoutingMatrixForm {
    Q_OBJECT

public:
    explicit TF4x4MatrixForm(PXContraption* contraption);
};

// The "8x8Matrix" window.
class TF8x8MatrixForm : public TRoutingMatrixForm {
    Q_OBJECT

public:
    explicit TF8x8MatrixForm(PXContraption* contraption);
};
