#pragma once

#include "DockTypes.h"
#include "TFloatingWindowParent.h"

#include <QPointer>
#include <QWidget>

#include <functional>
#include <memory>
#include <optional>
#include <vector>

class QMenu;
#include "TDock.h"
class TToolWindowDrag;

// The base of every bar that can sit in a dock or float above its form as a small captioned
// window. It paints its own frame (the docked border with its drag handle, or the floating border,
// caption and close button) in the widget's margins, moves between docks and the floating state,
// and keeps its controls laid out through virtual operations that toolbars fill in.
// Dragging and sizing with the mouse run with a mouse and keyboard grab and a drawn outline.
// UI thread only.
class TCustomToolWindow : public QWidget {
    Q_OBJECT
    friend class TDock;
    friend class TToolWindowDrag;

public:
    using TNotifyEvent = std::function<void(TCustomToolWindow* Sender)>;
    using TDockChangingExEvent = std::function<void(TCustomToolWindow* Sender, TDock* DockingTo)>;

    // `owner` is the form (the bar then floats over it) or a dock (the bar docks there).
    explicit TCustomToolWindow(QWidget* owner);
    ~TCustomToolWindow() override;

    // Properties.
    bool ActivateParent = true;  // a press on the floating bar activates its form
    TBorderStyle BorderStyle() const { return FBorderStyle; }
    void SetBorderStyle(TBorderStyle value);
    QString Caption() const { return FCaption; }
    void SetCaption(const QString& value);
    bool CloseButton() const { return FCloseButton; }
    void SetCloseButton(bool value);
    QColor Color() const;
    void SetColor(const QColor& value);
    TDock* DefaultDock() const { return FDefaultDock; }
    void SetDefaultDock(TDock* value);
    TDockableTo DockableTo = kDockableToAll;
    TDock* DockedTo() const { return FDockedTo; }
    // Docks the bar in `value`, or floats it over its form for null (EInvalidOperation when it
    // is on no form).
    void SetDockedTo(TDock* value);
    int DockPos() const { return FDockPos; }
    void SetDockPos(int value);
    int DockRow() const { return FDockRow; }
    void SetDockRow(int value);
    TDragHandleStyle DragHandleStyle() const { return FDragHandleStyle; }
    void SetDragHandleStyle(TDragHandleStyle value);
    bool FullSize() const { return FFullSize; }
    void SetFullSize(bool value);
    bool HideWhenInactive() const { return FHideWhenInactive; }
    void SetHideWhenInactive(bool value);
    bool SizableFrame = true;  // a floating bar can be resized by its frame
    QMenu* PopupMenu = nullptr;
    // The bar's own visibility; whether it is on screen also depends on its form and, while it
    // floats, on the application being active (HideWhenInactive).
    bool Visible() const { return FVisible; }
    void SetVisible(bool value);

    TNotifyEvent OnClose, OnDockChanged, OnDockChanging, OnMove, OnRecreated, OnRecreating, OnResize,
        OnVisibleChanged;
    TDockChangingExEvent OnDockChangingEx, OnDockChangingHidden;

    // State.
    bool Docked() const { return FDocked; }
    bool Floating() const;
    TDockAxis LastDockAxis() const { return FLastDockAxis; }
    const TToolWindowParams& ToolWindowParams() const { return FParams; }
    // Screen position of the floating bar's top-left corner.
    QPoint FloatingPosition() const { return FFloatingPosition; }
    void SetFloatingPosition(const QPoint& p) { FFloatingPosition = p; }
    TFloatingWindowParent* FloatParent() const { return FFloatParent; }

    // Docking and floating: `AParent` is null, a dock or a form (the bar floats over it);
    // anything else raises EInvalidOperation.
    void SetParent(QWidget* AParent);
    void RelayoutBar();
    void SuspendRelayout();
    void ResumeRelayout();
    QWidget* FindHostForm() const;
    QWidget* RequireHostForm() const;
    void KeepOnScreen(bool OnlyIfFullyOffscreen);
    void RefreshFloatingVisibility();
    // Bounds: in the dock's widget coordinates while docked, on screen while floating.
    void SetBounds(int ALeft, int ATop, int AWidth, int AHeight);
    QRect BoundsRect() const;
    // Extra forms whose docks are drop targets while dragging.
    void AddDockForm(QWidget* form);
    void RemoveDockForm(QWidget* form);
    const std::vector<QPointer<QWidget>>& DockForms() const { return FDockForms; }
    bool Dragging() const { return FDrag != nullptr; }
    // The outline drawn while dragging or sizing (screen), and the dock it would dock in.
    QRect DragOutline() const;
    TDock* DragTarget() const;
    bool Sizing() const;
    // Where the pointer is kept while the frame is sized (screen); empty when it is free.
    QRect PointerConfinement() const;

    // Frame geometry.
    QMargins DockedFrameFor(const TDock* dock) const;
    QMargins FloatingFrame() const;
    int FloatingFrameThickness() const;
    // The client rectangle within the widget.
    QRect ClientRect() const { return contentsRect(); }
    QRect CloseButtonRect() const;
    // The client size of the floating bar for its controls' `laidOut` size: at least as wide as its
    // caption needs beside the close button, so that the caption reads whole.
    QSize FloatingClientSize(QSize laidOut) const;
    // Sizing hit code at a widget point of a floating bar (see ToolWindowDrag.h), 0 when none.
    int SizingHitTest(const QPoint& p) const;

    // Virtual operations filled in by descendants.
    virtual bool IsTransparentChild(QWidget* Ctl) const;
    virtual int GetBarThickness(TDockAxis Axis) const = 0;
    virtual QSize MinimumClientSize() const = 0;
    virtual void FillToolWindowOptions(TToolWindowParams& Params) const;
    virtual void PrepareControlOrder();
    virtual void LayoutControls(bool CanMoveControls, TDockAxis WasDockedTo, QSize& NewClientSize,
                                TDock* DockingTo) = 0;
    virtual void SizingBegin(int HitTest);
    virtual void SizingEnd(bool Accepted);
    virtual void SizingTrack(QRect& Rect, const QRect& StartRect);
    virtual void BeforeSizeChange(int AWidth, int AHeight);
    virtual void LoadExtraPositionValues(const TPositionReadIntProc& ReadInt, const TPositionReadStringProc& ReadString,
                                         void* ExtraData);
    virtual void ExtraPositionValuesLoaded(const TPositionReadIntProc& ReadInt,
                                           const TPositionReadStringProc& ReadString, void* ExtraData);
    virtual void SaveExtraPositionValues(const TPositionWriteIntProc& WriteInt,
                                         const TPositionWriteStringProc& WriteString, void* ExtraData);

    // The order in which tool windows were made (positions are saved and loaded in it).
    quint64 CreationSerial() const { return FSerial; }

protected:
    void paintEvent(QPaintEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseDoubleClickEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
    void keyReleaseEvent(QKeyEvent* event) override;
    bool DragKey(QKeyEvent* event, bool pressed);
    void CancelDrag();
    void moveEvent(QMoveEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    void contextMenuEvent(QContextMenuEvent* event) override;
    void changeEvent(QEvent* event) override;

    // Places a child control at a rectangle given in client coordinates.
    void SetChildBounds(QWidget* child, const QRect& clientRect);
    TDockAxis CurrentAxis() const;
    // The bar's margins for its current state.
    void UpdateFrame();
    TToolWindowParams& MutableToolWindowParams() { return FParams; }
    // The pointer (screen) while the frame is being sized, for SizingTrack.
    QPoint SizingPointer() const { return FSizingPointer; }

private:
    void UpdateVisibility();
    bool FloatingShouldShow() const;
    void PaintDockedFrame(QPainter& p);
    void PaintFloatingFrame(QPainter& p);
    void DoubleClickDocking();
    bool ClickHitsControl(const QPoint& p) const;
    void RaiseMove();
    void FloatingParentBoundsChanged();

    TBorderStyle FBorderStyle = bsSingle;
    QString FCaption;
    bool FCloseButton = true;
    std::optional<QColor> FColor;
    QPointer<TDock> FDefaultDock;
    QPointer<TDock> FDockedTo;
    int FDockPos = -1;
    int FDockRow = 0;
    bool FDocked = false;
    TDragHandleStyle FDragHandleStyle = dhDouble;
    bool FFullSize = false;
    bool FHideWhenInactive = true;
    bool FVisible = true;
    TDockAxis FLastDockAxis = daNone;
    bool FLastDockAxisValid = false;
    TToolWindowParams FParams;

    int FUpdatingBounds = 0;   // bounds-update guard: while above 0 a move or size is not the user's
    int FDisableArrange = 0;   // relayout suspension counter
    bool FArrangeNeeded = false;
    int FDisableOnMove = 0;    // move-event suppression counter
    int FHidden = 0;           // while above 0 the bar stays hidden
    bool FMoved = false;
    bool FInactiveCaption = false;
    QPoint FFloatingPosition;
    std::vector<QPointer<QWidget>> FDockForms;
    QPointer<TFloatingWindowParent> FFloatParent;
    bool FCloseButtonDown = false;
    bool FCloseButtonTracking = false;
    bool FInRelayout = false;
    bool FDestroying = false;
    std::unique_ptr<TToolWindowDrag> FDrag;
    quint64 FSerial = 0;
    QPoint FSizingPointer;
};
