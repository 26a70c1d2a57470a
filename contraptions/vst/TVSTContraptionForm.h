#pragma once

#include "TContraptionForm.h"
#include "VSTProcessorWindow.h"

class KWQLSlider;
class QLabel;
class QTableWidget;
class QTimer;
class VSTSignalProcessor;

// The window of a plug-in contraption. A plug-in with its own editor has it embedded in Panel1
// (an X11 child window whose id the editor draws into), the window sized to the editor's
// rectangle and an idle timer keeping the editor running. Otherwise, and wherever windows have no
// X11 ids (offscreen, Wayland), a generic editor: a grid of every parameter (name, display text,
// label), the selected parameter's texts above a slider that sets it in 0..1, and the parameter
// menu on a right click in the grid. UI thread.
class TVSTContraptionForm : public TContraptionForm, public VSTProcessorWindow {
    Q_OBJECT

public:
    explicit TVSTContraptionForm(PXContraption* contraption);
    // Closes the plug-in's editor while its parent window still exists.
    ~TVSTContraptionForm() override;

    // Whether the plug-in's own editor is shown (it has one and the platform gives X11 ids).
    bool ShowsEditor() const { return editorMode; }
    // Milliseconds between idle calls to an open editor: Linux editors handle their window
    // events in these calls, so they come often enough for smooth drawing and dragging.
    static constexpr int kIdleInterval = 30;

    QWidget* Panel1 = nullptr;
    QTableWidget* ParametersGrid = nullptr;
    QLabel* NameLabel = nullptr;
    QLabel* ValueLabel = nullptr;
    QLabel* LabelLabel = nullptr;
    KWQLSlider* ValueSlider = nullptr;
    QTimer* VSTIdleTimer = nullptr;

    // Lays the window out for the editor or the grid; the first show opens the editor or fills
    // the grid, every show links the window to the processor.
    void FormShow();
    void FormClose();
    // The user moved the slider: the selected parameter takes `value` (0..1).
    void ValueSliderChange(double value);
    // The grid's selection moved to (column, row): it stays in the name column.
    void ParametersGridSelectCell(int column, int row);
    // A press in the grid at `viewportPoint`: the right button opens the parameter menu of the
    // parameter in that row.
    void ParametersGridMouseDown(Qt::MouseButton button, QPoint viewportPoint);
    void VSTIdleTimerTimer();
    // Parameter `index` changed elsewhere (MIDI, automation, a preset, the plug-in): its row, and
    // the slider when it is the selected one, follow. Runs at the window's refresh.
    void ParameterChanged(int index);
    void UpdateControls() override;
    // The plug-in changed parameters itself (VSTProcessorWindow): a user edit.
    void ParameterEdited() override { TContraptionForm::ParameterEdited(); }

    // The parameter row the grid's selection stands on, -1 when none.
    int SelectedRow() const;

protected:
    void showEvent(QShowEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    // Panel1's place when it fills the client area below the header.
    QRect ClientPanelRect() const;
    // Sizes the window to the editor's rectangle (read from the plug-in) and centres Panel1, of
    // the editor's size, in it; false, changing nothing, while the plug-in reports no rectangle.
    bool SizeToEditor();
    void ShowGrid();
    void SelectRow(int row);
    void SetCell(int column, int row, const std::string& text);
    QString Cell(int column, int row) const;

    VSTSignalProcessor& processor;
    const bool editorMode;       // the plug-in's editor is embedded
    bool panelFillsClient = true;  // Panel1 follows the window's size (until sized to an editor)
    bool prepared = false;       // the first show laid the window out
};
