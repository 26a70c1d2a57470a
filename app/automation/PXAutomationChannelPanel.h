#pragma once

#include <QFrame>
#include <QString>

#include <cstdint>

class DQMutex;
class KWBoolBreakpointEdit;
class KWBreakpointEdit;
class KWPresetBreakpointEdit;
class KWRangeBreakpointEdit;
class PXBoolPropertyController;
class PXDoublePropertyController;
class PXPresetPropertyController;
class PXPropertyController;
class PXRangePropertyController;
class TAutomationForm;
class TToolbarButton;

// One row of the automation pane: a 17-pixel header strip with the mute toggle "M" at the left and
// a breakpoint editor beside it that edits the controller's automation points in place. The row
// makes every change of the points and of the mode byte under the graph lock of the controller's
// contraption and marks the document modified after it. The header passes its mouse events to
// the pane (in the coordinates of the pane's scroll box) so that rows can be resized and
// reordered by their headers. UI thread.
class PXAutomationChannelPanel : public QFrame {
public:
    static constexpr int kHeaderWidth = 17;
    // Time limits of every editor: from 0 to the largest double.
    static constexpr double kTimeMax = 1.7976931348623157e308;

    // `owner` becomes the parent (the pane places the row later). The controller is not owned and
    // must outlive the row.
    PXAutomationChannelPanel(QWidget* owner, PXPropertyController& controller);
    ~PXAutomationChannelPanel() override;

    PXPropertyController* GetController() const { return controller; }

    // The row's bounds; the header and the editor follow (the editor one pixel short at the bottom).
    void SetBounds(int left, int top, int width, int height);
    // The visible time window, in ticks.
    virtual void SetTimeWindow(double start, double end) = 0;
    // The visible value window: value and range rows only; preset and bool rows stay at 1..20.
    virtual void SetValueWindow(double low, double high) = 0;
    virtual void GetValueWindow(double& low, double& high) const = 0;
    virtual void SetPlayPosition(double time) = 0;
    virtual void HidePlayPosition() = 0;
    // The time of the last point, 0.0 without points.
    virtual double LastPointTime() const = 0;
    // Value and range rows can be resized; preset and bool rows cannot.
    virtual bool Resizable() const = 0;
    virtual QWidget* Editor() const = 0;

    // The pane's guide line at a dragged point's time, and its removal.
    void ShowTimeCursor(double time);
    void HideTimeCursor();
    // The mute toggle was clicked (its state already changed).
    void MuteButtonClick();

    // The caption the editor shows: contraption name, ".", property name (".Preset" for presets).
    static QString CaptionFor(const PXPropertyController& controller);

    QWidget* header;              // owned, inside the row
    TToolbarButton* muteButton;   // owned, inside the header

protected:
    // The editor's change callbacks: the graph lock taken before the points change and released
    // after; the release also marks the document modified and tells the pane.
    static void BeginChange(void* row);
    static void EndChange(void* row);
    // Places the editor beside the header.
    virtual void LayoutEditor(int width, int height) = 0;
    TAutomationForm* Pane() const;

    PXPropertyController* controller;  // not owned

private:
    class Header;
    void HeaderMouse(int kind, class QMouseEvent* event);

    DQMutex* heldLock = nullptr;  // the graph lock taken by BeginChange
    int lockDepth = 0;
};

// The four kinds of row: the editor and the point vector they edit, and their value windows.
template <class EditorT, class ControllerT, class WindowT>
class PXAutomationChannelPanelOf : public PXAutomationChannelPanel {
public:
    PXAutomationChannelPanelOf(QWidget* owner, ControllerT& controller, WindowT low, WindowT high);
    ~PXAutomationChannelPanelOf() override;

    void SetTimeWindow(double start, double end) override;
    void SetValueWindow(double low, double high) override;
    void GetValueWindow(double& low, double& high) const override;
    void SetPlayPosition(double time) override;
    void HidePlayPosition() override;
    double LastPointTime() const override;
    bool Resizable() const override;
    QWidget* Editor() const override;

    EditorT* editor;  // owned, inside the row
    double timeStart = 0.0, timeEnd = 1.0;  // visible time window, ticks
    WindowT valueLow, valueHigh;            // visible value window

protected:
    void LayoutEditor(int width, int height) override;

private:
    void PassWindow();
    ControllerT& kind;  // the controller as its own kind
};

class PXValueAutomationChannelPanel final
    : public PXAutomationChannelPanelOf<KWBreakpointEdit, PXDoublePropertyController, double> {
public:
    PXValueAutomationChannelPanel(QWidget* owner, PXDoublePropertyController& controller);
};

class PXRangeAutomationChannelPanel final
    : public PXAutomationChannelPanelOf<KWRangeBreakpointEdit, PXRangePropertyController, double> {
public:
    PXRangeAutomationChannelPanel(QWidget* owner, PXRangePropertyController& controller);
};

class PXPresetAutomationChannelPanel final
    : public PXAutomationChannelPanelOf<KWPresetBreakpointEdit, PXPresetPropertyController, int32_t> {
public:
    PXPresetAutomationChannelPanel(QWidget* owner, PXPresetPropertyController& controller);
};

class PXBoolAutomationChannelPanel final
    : public PXAutomationChannelPanelOf<KWBoolBreakpointEdit, PXBoolPropertyController, int32_t> {
public:
    PXBoolAutomationChannelPanel(QWidget* owner, PXBoolPropertyController& controller);
};
