#pragma once

#include "ControlAlign.h"

#include <QPointer>
#include <QWidget>

#include <functional>

// A thin panel beside an edge-aligned control (its target) that the user drags to change the
// target's width or height. While dragging, a line shows where the edge will go; on release the
// target takes the new size, never below MinTargetSize nor above a non-zero MaxTargetSize.
class TWinSplit : public QWidget {
    Q_OBJECT

public:
    enum TBevelCut { bvNone, bvLowered, bvRaised };
    using TNotifyEvent = std::function<void(TWinSplit* Sender)>;

    explicit TWinSplit(QWidget* parent = nullptr);
    ~TWinSplit() override;

    QWidget* TargetControl() const { return FTargetControl; }
    // A target aligned top, bottom, left or right is taken and the splitter takes its alignment;
    // null, the splitter itself or any other alignment leaves the splitter without a target.
    void SetTargetControl(QWidget* value);
    unsigned MinTargetSize() const { return FMinTargetSize; }
    void SetMinTargetSize(unsigned value);
    unsigned MaxTargetSize() const { return FMaxTargetSize; }  // 0: no maximum
    void SetMaxTargetSize(unsigned value);
    bool ResizesWidth() const { return FResizesWidth; }
    bool Splitting() const { return FSplitting; }

    TBevelCut BevelInner = bvNone;
    TBevelCut BevelOuter = bvRaised;
    int BevelWidth = 1;

    TNotifyEvent OnBeginSplit, OnMoveSplit, OnEndSplit;

    virtual void BeginSplit();
    virtual void MoveSplit(int X, int Y);
    virtual void EndSplit();
    virtual int NewTargetSize(bool& Clipped) const;

    // The split line's rectangle in the parent's coordinates while splitting, else empty.
    QRect SplitLine() const;

protected:
    void paintEvent(QPaintEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;

private:
    void ShowLine();
    void ClearTarget();

    QPointer<QWidget> FTargetControl;
    QMetaObject::Connection FTargetGone;
    bool FResizesWidth = false;
    bool FSplitting = false;
    QPoint FSplitDisplacement;  // pointer relative to the splitter's top-left, along the split only
    unsigned FMinTargetSize = 0;
    unsigned FMaxTargetSize = 0;
    QWidget* FLine = nullptr;   // the split line drawn over the parent
};
