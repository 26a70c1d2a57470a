#pragma once

// How to build a contraption window
// =================================
//
// A contraption type's window is a TContraptionForm subclass, T<Type>Form, in contraptions/, made
// by the type's maker (PXContraptionMakerTemplate<PX<Type>, T<Type>Form> in the type list). The
// base gives it the header strip (instance name, preset, help and close buttons), the 10-pixel
// grid, dragging by the header, bring-to-front, the parameter menu, the preset menu, the value
// hint and the refresh machinery. The subclass only lays out its controls and binds them:
//
//     TFlangerForm::TFlangerForm(PXContraption* c)
//         : TContraptionForm(c, {240, 90}, "Flanger"), flanger(Processor<PXFlanger>())
//     {
//         RateKnob = Add<KWQLKnob>("RateKnob", {10, 30, 35, 35});
//         Add<QLabel>("Label1", {5, 68, 45, 13}, "Rate");
//         DepthSlider = Add<KWQLSlider>("DepthSlider", {60, 22, 20, 60});
//         ModeBox = Add<QCheckBox>("ModeBox", {100, 30, 80, 17}, "Stereo");
//         Bind(RateKnob, "Rate");                 // one line per control: range, edits, hint,
//         Bind(DepthSlider, "Depth", kShape);     //   parameter menu and refresh
//         Bind(ModeBox, "Stereo");
//         SetNotifyEvent(kShape, [this] { UpdateShapePicture(); });
//     }
//
// Rules:
// - The constructor reads like the form resource: Add<Control>(name, {left, top, width, height},
//   caption) for each control in the resource's order, positions in client coordinates, then the
//   Bind calls. Bind everything in the constructor; nothing binds later.
// - Bind(control, "PropertyName", notifyId = 0) for KWQLKnob and KWQLSlider (double properties),
//   KWRangeSlider (range), KWNumberEdit (double or integer), QCheckBox (bool; BindCheckBox with
//   checked-when-true false inverts it). A control of the wrong kind for its property is refused
//   (a programming error: asserts in debug builds, warns and returns null otherwise).
// - Notify ids (small positive numbers of the window's own) let several properties share one
//   routine: SetNotifyEvent(id, routine); the routine runs once per refresh however many of its
//   properties changed, and after each user edit. WatchProperty("Name", id) runs it for a property
//   without a control; BindNotifyEvent(routine, "Name") gets the property's index.
// - Controls no binding covers are set in an override of UpdateControls(). Their handlers write
//   the property (Set on the processor's member) and call ParameterEdited(). Connect them to the
//   user-action signals (clicked, activated, sliderMoved, textEdited ...), never to signals that
//   also fire when UpdateControls sets them; where only such a signal exists, return early while
//   IsRefreshing().
// - A control that stands for a property without a binding (radio buttons for a mode, a drawn
//   editor) gets the parameter menu with ParameterMenuFor(widget, "Name"); any other right click
//   opens the menu for the contraption as a whole.
// - Never call the processor's Process-side state: read and write properties only. Writes from
//   the window are plain property writes on the UI thread; what must change together with the
//   audio thread (a file, a command the processor takes and answers) goes under the graph lock
//   (PXUnderGraphLock).
// - Refresh is pulled: the audio thread only sets flags (PropertyChanged); the main window's 50 ms
//   timer calls FlushAllContraptionForms(), which updates flagged controls on the UI thread.
// - A window is closed only through its state (TContraptionFormState::CloseForm), which detaches
//   it under the graph lock before deleting it; never delete a window yourself.

#include <QPointer>
#include <QRect>
#include <QWidget>

#include <atomic>
#include <functional>
#include <map>
#include <memory>
#include <vector>

#include "TContraptionFormGeometry.h"
#include "TContraptionHeaderPanel.h"
#include "PXContraptionWindow.h"
#include "PXPropertyControlBinding.h"

class DQProperty;
class DQSignalProcessor;
class DQPropertyInfo;
class DQPropertyTable;
class KWFlatButton;
class KWNumberEdit;
class KWQLKnob;
class KWQLSlider;
class KWRangeSlider;
class PXContraption;
class PXValueHintWindow;
class QAction;
class QCheckBox;
class QFrame;
class QLabel;
class QMenu;
class TContraptionFormState;
class TPatternedScrollBox;

class TContraptionForm : public QWidget, public PXContraptionWindow {
    Q_OBJECT

public:
    // `clientSize` and `caption` as the form resource gives them. A null contraption is a
    // programming error: it is reported in a message box and the window stays inert.
    TContraptionForm(PXContraption* contraption, QSize clientSize, const QString& caption = QString());
    ~TContraptionForm() override;

    PXContraption* GetContraption() const { return contraption; }
    TContraptionFormState* GetFormState() const { return formState; }
    // The contraption's processor as its own class.
    template <class Processor>
    Processor& ProcessorAs() const
    {
        return *static_cast<Processor*>(SignalProcessor());
    }

    // ---- PXContraptionWindow
    void Present(const std::string& caption, TContraptionFormState& state) override;
    void BringToFront() override;
    void StorePosition(int& top, int& left) override;
    // Any thread with immediate false (sets flags only); immediate true on the UI thread.
    void PropertyChanged(int propertyIndex, bool immediate) final;
    void RequestRefresh(bool now) final;

    // ---- refresh (UI thread)
    // Brings every flagged control up to date (see the header note).
    void FlushPendingUpdates();
    // Refresh of the controls no binding covers; empty here.
    virtual void UpdateControls() {}
    // True while the window sets its controls from the properties.
    bool IsRefreshing() const { return refreshing; }
    // After a user edit of a parameter: no preset is current, the document is modified.
    void ParameterEdited();
    void FireNotifyEvent(int id);

    // ---- bindings (constructor only)
    PXPropertyControlBinding* BindKnob(KWQLKnob* knob, const char* property, int notifyId = 0);
    PXPropertyControlBinding* BindSlider(KWQLSlider* slider, const char* property, int notifyId = 0);
    PXPropertyControlBinding* BindRangeSlider(KWRangeSlider* slider, const char* property, int notifyId = 0);
    PXPropertyControlBinding* BindNumberEdit(KWNumberEdit* edit, const char* property, int notifyId = 0);
    PXPropertyControlBinding* BindCheckBox(QCheckBox* box, const char* property, bool checkedWhenTrue = true,
                                           int notifyId = 0);
    PXPropertyControlBinding* BindNotifyEvent(std::function<void(int propertyIndex)> event, const char* property,
                                              int notifyId = 0);
    PXPropertyControlBinding* BindNotifyEventByIndex(std::function<void(int propertyIndex)> event, int propertyIndex,
                                                     int notifyId = 0);
    PXPropertyControlBinding* WatchProperty(const char* property, int notifyId);
    // The routine run under `id`; the first registration of an id holds.
    void SetNotifyEvent(int id, std::function<void()> event);
    // One name for every kind of control.
    PXPropertyControlBinding* Bind(KWQLKnob* c, const char* p, int id = 0) { return BindKnob(c, p, id); }
    PXPropertyControlBinding* Bind(KWQLSlider* c, const char* p, int id = 0) { return BindSlider(c, p, id); }
    PXPropertyControlBinding* Bind(KWRangeSlider* c, const char* p, int id = 0) { return BindRangeSlider(c, p, id); }
    PXPropertyControlBinding* Bind(KWNumberEdit* c, const char* p, int id = 0) { return BindNumberEdit(c, p, id); }
    PXPropertyControlBinding* Bind(QCheckBox* c, const char* p, int id = 0) { return BindCheckBox(c, p, true, id); }

    // The binding of a property, or null.
    PXPropertyControlBinding* BindingOf(int propertyIndex) const;
    // The property's index in the contraption's table, -1 when it has none of that name.
    int PropertyIndex(const char* property) const;

    // ---- form layout helpers
    // A control of the window: object name, bounds in the client coordinates of the form resource
    // (or of `parent` when given), caption (for controls that show text).
    template <class W>
    W* Add(const char* name, QRect bounds, const QString& caption = QString(), QWidget* parent = nullptr);

    // ---- parameter menu
    // The menu aimed at a property (by index or name) at a screen point.
    void PopupParameterMenu(QPoint screen, int propertyIndex);
    void PopupParameterMenuByName(QPoint screen, const char* property);
    // A right click (or the menu key) on `widget`, which stands for the property, opens the
    // parameter menu for it.
    void ParameterMenuFor(QWidget* widget, const char* property);
    // Aims the menu's items at a target without showing it: a binding, a property index, or the
    // contraption as a whole (-1 and no binding). Tests and the popups use it.
    void PrepareParameterMenu(PXPropertyControlBinding* binding, int propertyIndex);
    QMenu* ParameterPopupMenu() const { return _PXParameterPopupMenu; }
    int PopupTargetIndex() const { return popupIndex; }

    // ---- value hint
    void ShowValueHint(const QRect& screenRect, const QString& text, int width);
    void UpdateValueHint(const QString& text);
    void HideValueHint();
    int ValueHintTextWidth(const QString& text) const;
    PXValueHintWindow* ValueHint() const { return valueHint; }

    // ---- placement (content coordinates of the properties pane)
    // Moves and sizes the window on the 10-pixel grid and marks the document modified.
    void SetBounds(int left, int top, int width, int height);
    void SetBounds(const QRect& r) { SetBounds(r.x(), r.y(), r.width(), r.height()); }
    // The place at the first show: the stored one, else a free place found in the pane.
    void PlaceInitially();
    // Moves the window by `shift` and keeps it inside the pane's visible part (ShiftedFormPlace);
    // the state keeps the new place. A pasted window goes where its node went.
    void MoveInView(QPoint shift);

    // ---- header actions
    void CloseButtonClick();
    void HelpButtonClick();
    void PresetButtonMouseDown();
    // The preset button's caption: the current preset's number from 1, or "--".
    QString PresetCaption() const;
    void UpdatePresetCaption();

    // The header's controls, as the form resource names them.
    TContraptionHeaderPanel* _PXHeaderPanel;
    QFrame* _PXBevel1;
    QLabel* _PXFormLabel;
    QWidget* _PXHeaderControlsPanel;
    KWFlatButton* _PXCloseButton;
    KWFlatButton* _PXHelpButton;
    KWFlatButton* _PXPresetButton;
    QMenu* _PXParameterPopupMenu;
    QAction* _PXPropPopupSetValue;
    QAction* _PXPropPopupMapModulation;
    QAction* _PXPropPopupQuickmapMIDI;
    QAction* _PXPropPopupQuickmapAutomation;

    // The window actions of the parameter menu, aimed at the prepared target.
    void SetValueClick();
    void MapModulationClick();
    void QuickmapMIDIClick();
    void QuickmapAutomationClick();

    static constexpr int kHeaderHeight = 17;
    static constexpr int kFrame = 2;  // the raised frame around the client area

protected:
    void paintEvent(QPaintEvent* event) override;
    void contextMenuEvent(QContextMenuEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;
    void childEvent(QChildEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;

private:
    friend class PXPropertyControlBinding;
    DQSignalProcessor* SignalProcessor() const;
    DQPropertyTable* Table() const;
    // Enters a new binding (the first of its property) and keeps it.
    PXPropertyControlBinding* Enter(std::unique_ptr<PXPropertyControlBinding> binding);
    // Index of `property` if it exists and its type tag is one of `tags`; -1 (reported) otherwise.
    int CheckedIndex(const char* property, std::initializer_list<uint16_t> tags, const char* control) const;
    void FilterChildren(QObject* object);
    void BuildHeader();
    void BuildParameterMenu();
    void HeaderPress(QPoint headerPoint);
    void HeaderMove(QPoint headerPoint);
    TPatternedScrollBox* Pane() const;
    QPoint ScrollPositions() const;
    // The binding or property a widget (or one of its ancestors inside the window) stands for.
    bool TargetOf(QWidget* widget, PXPropertyControlBinding*& binding, int& propertyIndex) const;

    TContraptionFormState* formState = nullptr;  // set by Present
    PXContraption* const contraption;
    HeaderDrag drag;
    PXValueHintWindow* valueHint = nullptr;      // owned (a top-level tooltip window)
    std::atomic<bool> refreshAll{false};
    std::atomic<bool> updateControls{false};
    bool refreshing = false;

    std::vector<std::unique_ptr<PXPropertyControlBinding>> bindings;  // every binding made, owned
    std::map<int, PXPropertyControlBinding*> bindingMap;                // the first per property index
    std::vector<PXPropertyControlBinding*> byIndex;                     // the same, indexed (audio thread)
    std::map<QWidget*, PXPropertyControlBinding*> controlBindings;      // for the context menu
    std::map<QWidget*, int> menuWidgets;                                 // widgets standing for a property
    std::map<int, std::function<void()>> notifyEvents;

    PXPropertyControlBinding* popupBinding = nullptr;  // the prepared target
    int popupIndex = -1;                               // -1: the contraption as a whole
};

// Every open window brings its flagged controls up to date; the main window's 50 ms timer calls it.
// UI thread.
void FlushAllContraptionForms();
// The open windows, in opening order.
const std::vector<TContraptionForm*>& OpenContraptionForms();

template <class W>
W* TContraptionForm::Add(const char* name, QRect bounds, const QString& caption, QWidget* parent)
{
    auto* w = new W(parent ? parent : this);
    w->setObjectName(QString::fromLatin1(name));
    w->setGeometry(parent ? bounds : bounds.translated(kFrame, kFrame));
    if constexpr (requires { w->setText(caption); }) {
        if (!caption.isNull()) w->setText(caption);
    } else if constexpr (requires { w->SetCaption(caption); }) {
        if (!caption.isNull()) w->SetCaption(caption);
    } else if constexpr (requires { w->setTitle(caption); }) {
        if (!caption.isNull()) w->setTitle(caption);  // a group box's caption
    }
    return w;
}
