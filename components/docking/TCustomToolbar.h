#pragma once

#include "TCustomToolWindow.h"
#include "ToolbarLayout.h"

#include <QList>

#include <memory>
#include <vector>

// A tool window holding a row of controls (buttons, separators, meters, edits): docked, one line
// along the dock's row; floating, lines that wrap at FloatRightX, which the user changes by sizing
// the floating frame between the layouts the controls allow.
class TCustomToolbar : public TCustomToolWindow {
    Q_OBJECT

public:
    struct TToolbarParams {
        bool OrderByPositionOnLoad = true;
        bool OrderByPositionInDesign = true;
    };

    // `owner`: the form (the toolbar floats over it) or a dock (it docks there); null leaves it
    // without a parent.
    explicit TCustomToolbar(QWidget* owner);
    ~TCustomToolbar() override;

    int FloatRightX() const { return FFloatRightX; }
    void SetFloatRightX(int value);
    const std::vector<TLineSep>& LineSeparators() const { return FLineSeps; }
    // The child controls in layout order.
    const QList<QWidget*>& OrderList() const { return FOrderList; }
    const TToolbarParams& ToolbarParams() const { return FToolbarParams; }

    bool IsTransparentChild(QWidget* Ctl) const override;
    int GetBarThickness(TDockAxis Axis) const override;
    QSize MinimumClientSize() const override;
    void FillToolWindowOptions(TToolWindowParams& Params) const override;
    void PrepareControlOrder() override;
    void LayoutControls(bool CanMoveControls, TDockAxis WasDockedTo, QSize& NewClientSize, TDock* DockingTo) override;
    void SizingBegin(int HitTest) override;
    void SizingEnd(bool Accepted) override;
    void SizingTrack(QRect& Rect, const QRect& StartRect) override;
    void LoadExtraPositionValues(const TPositionReadIntProc& ReadInt, const TPositionReadStringProc& ReadString,
                                 void* ExtraData) override;
    void SaveExtraPositionValues(const TPositionWriteIntProc& WriteInt, const TPositionWriteStringProc& WriteString,
                                 void* ExtraData) override;

protected:
    virtual void FillToolbarOptions(TToolbarParams& Params) const;
    bool event(QEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;
    void paintEvent(QPaintEvent* event) override;

private:
    std::vector<TToolbarItem> VisibleItems(std::vector<QWidget*>& controls, TDockAxis axis) const;

    TToolbarParams FToolbarParams;
    int FFloatRightX = 0;
    std::unique_ptr<TToolbarSizing> FSizeData;
    std::vector<TLineSep> FLineSeps;
    QList<QWidget*> FOrderList;
};
