/*
 * Lets the user drag a thin panel to resize the edge-aligned control it is attached to.
 * SetTargetControl copies the target's alignment onto the splitter and picks the resize direction.
 * A plain left press calls BeginSplit, each move calls MoveSplit to update FSplitDisplacement and
 * the overlay line, and release calls EndSplit, which resizes the target through NewTargetSize and
 * realigns the parent. If the target is destroyed during a drag, its destroyed connection ends the
 * split.
 */
#include "TWinSplit.h"

#include "KWBevel.h"

#include <QMouseEvent>
#include <QPainter>

#include <algorithm>
#include <climits>

TWinSplit::TWinSplit(QWidget* parent) : QWidget(parent)
{
    resize(3, 100);
}

TWinSplit::~TWinSplit()
{
    if (FTargetGone) disconnect(FTargetGone);
    delete FLine;
}

void TWinSplit::ClearTarget()
{
    if (FTargetGone) disconnect(FTargetGone);
    FTargetControl = nullptr;
    SetControlAlign(this, alNone);
    unsetCursor();
}

void TWinSplit::SetTargetControl(QWidget* value)
{
    if (value == FTargetControl) return;
    // A split in progress is applied to the old target before the target changes.
    if (FSplitting) EndSplit();
    if (!value || value == this) {
        ClearTarget();
        return;
    }
    const TAlign align = GetControlAlign(value);
    if (align == alNone || align == alClient) {
        // Silently without a target: only an edge-aligned control can be split.
        ClearTarget();
        return;
    }
    if (FTargetGone) disconnect(FTargetGone);
    FTargetControl = value;
    // QObject::destroyed lets the splitter end a pending split and drop the cursor; the lambda
    // cuts its own connection.
    FTargetGone = connect(value, &QObject::destroyed, this, [this] {
        // The target is past its widget part: forget it before ending the split.
        FTargetControl = nullptr;
        if (FSplitting) EndSplit();
        disconnect(FTargetGone);
        unsetCursor();
    });
    // Left and right targets change width, top and bottom targets change height, and the splitter
    // takes the target's edge.
    FResizesWidth = align == alLeft || align == alRight;
    SetControlAlign(this, align);
    setCursor(FResizesWidth ? Qt::SplitHCursor : Qt::SplitVCursor);
}

void TWinSplit::SetMinTargetSize(unsigned value)
{
    // A non-zero maximum caps the minimum: with a maximum of 100, SetMinTargetSize(150) stores
    // 100.
    if (FMaxTargetSize != 0 && value >= FMaxTargetSize) value = FMaxTargetSize;
    FMinTargetSize = value;
}

void TWinSplit::SetMaxTargetSize(unsigned value)
{
    // A non-zero maximum is raised to the minimum: with a minimum of 50, SetMaxTargetSize(30)
    // stores 50; 0 still means no maximum.
    if (value != 0 && value <= FMinTargetSize) value = FMinTargetSize;
    FMaxTargetSize = value;
}

int TWinSplit::NewTargetSize(bool& Clipped) const
{
    Clipped = false;
    if (!FTargetControl) return 0;
    long long size = 0;
    switch (GetControlAlign(FTargetControl)) {
    case alTop: size = static_cast<long long>(FTargetControl->height()) + FSplitDisplacement.y(); break;
    // Bottom and right targets grow as the pointer moves up or left, so the displacement is
    // subtracted: a right target 200 wide with x displacement -40 becomes 240.
    case alBottom: size = static_cast<long long>(FTargetControl->height()) - FSplitDisplacement.y(); break;
    case alLeft: size = static_cast<long long>(FTargetControl->width()) + FSplitDisplacement.x(); break;
    case alRight: size = static_cast<long long>(FTargetControl->width()) - FSplitDisplacement.x(); break;
    default: return FResizesWidth ? FTargetControl->width() : FTargetControl->height();
    }
    // Example: a left target 200 wide, displacement -50, minimum 180: 150 is raised to 180 and
    // Clipped is set.
    if (size < static_cast<long long>(FMinTargetSize)) {
        size = FMinTargetSize;
        Clipped = true;
    } else if (FMaxTargetSize != 0 && size > static_cast<long long>(FMaxTargetSize)) {
        size = FMaxTargetSize;
        Clipped = true;
    }
    return static_cast<int>(std::min<long long>(size, INT_MAX));
}

QRect TWinSplit::SplitLine() const
{
    if (!FSplitting) return QRect();
    // Only the displacement component along the split is ever non-zero, so the line is the
    // splitter's own rectangle shifted by the drag, in the parent's coordinates like pos().
    const QPoint at = pos() + FSplitDisplacement;
    return FResizesWidth ? QRect(at.x(), at.y(), width(), height() - FSplitDisplacement.y())
                         : QRect(at.x(), at.y(), width() - FSplitDisplacement.x(), height());
}

void TWinSplit::ShowLine()
{
    if (!FLine) return;
    FLine->setGeometry(SplitLine());
    FLine->raise();
    FLine->show();
}

void TWinSplit::BeginSplit()
{
    const TAlign align = GetControlAlign(this);
    // The splitter's own alignment may have changed since the target was set; it must still match
    // the resize direction.
    const bool alignOk = FResizesWidth ? (align == alLeft || align == alRight) : (align == alTop || align == alBottom);
    if (!parentWidget() || !FTargetControl || !alignOk) return;
    if (OnBeginSplit) OnBeginSplit(this);
    FSplitting = true;
    FSplitDisplacement = QPoint(0, 0);
    if (!FLine) {
        FLine = new QWidget(parentWidget());
        FLine->setAttribute(Qt::WA_TransparentForMouseEvents);
        FLine->setAutoFillBackground(true);
        QPalette pal = FLine->palette();
        pal.setColor(QPalette::Window, palette().color(QPalette::Shadow));
        FLine->setPalette(pal);
    }
    ShowLine();
}

void TWinSplit::MoveSplit(int X, int Y)
{
    if (!FSplitting) return;
    if (OnMoveSplit) OnMoveSplit(this);
    if (FResizesWidth)
        FSplitDisplacement.setX(X);
    else
        FSplitDisplacement.setY(Y);
    bool clipped = false;
    const int size = NewTargetSize(clipped);
    if (clipped && FTargetControl) {
        // The line stops exactly at the limit, however far the pointer jumped past it.
        switch (GetControlAlign(FTargetControl)) {
        // Continuing the example: a size of 180 from width 200 sets the x displacement to -20, so
        // the line sits 20 pixels left of the splitter.
        case alLeft: FSplitDisplacement.setX(size - FTargetControl->width()); break;
        case alRight: FSplitDisplacement.setX(FTargetControl->width() - size); break;
        case alTop: FSplitDisplacement.setY(size - FTargetControl->height()); break;
        case alBottom: FSplitDisplacement.setY(FTargetControl->height() - size); break;
        default: break;
        }
    }
    ShowLine();
}

void TWinSplit::EndSplit()
{
    if (!FSplitting) return;
    // Clearing the flag before OnEndSplit makes any nested EndSplit, from the handler or from the
    // destroyed connection, return at once.
    FSplitting = false;
    if (OnEndSplit) OnEndSplit(this);
    if (FLine) FLine->hide();
    if (FTargetControl) {
        bool clipped = false;
        FSplitting = true;  // NewTargetSize reads the displacement of this split
        const int size = NewTargetSize(clipped);
        FSplitting = false;
        if (FResizesWidth)
            FTargetControl->resize(size, FTargetControl->height());
        else
            FTargetControl->resize(FTargetControl->width(), size);
        RealignParent(FTargetControl);
    }
    FSplitDisplacement = QPoint(0, 0);
}

void TWinSplit::mousePressEvent(QMouseEvent* event)
{
    // Only a plain left press with no other button or modifier starts a split; the press is
    // accepted in every case so it does not reach the parent.
    if (event->button() == Qt::LeftButton && event->buttons() == Qt::LeftButton && event->modifiers() == Qt::NoModifier)
        BeginSplit();
    event->accept();
}

void TWinSplit::mouseMoveEvent(QMouseEvent* event)
{
    if (FSplitting) MoveSplit(event->position().toPoint().x(), event->position().toPoint().y());
}

void TWinSplit::mouseReleaseEvent(QMouseEvent* event)
{
    if (event->button() == Qt::LeftButton && FSplitting) EndSplit();
}

void TWinSplit::paintEvent(QPaintEvent*)
{
    QPainter p(this);
    p.fillRect(rect(), palette().color(QPalette::Window));
    if (BevelOuter == bvNone) return;
    // Raised puts light on the top and left and dark on the bottom and right; lowered swaps them.
    const QColor tl = palette().color(BevelOuter == bvRaised ? QPalette::Light : QPalette::Dark);
    const QColor br = palette().color(BevelOuter == bvRaised ? QPalette::Dark : QPalette::Light);
    KWDrawBevel(p, rect(), tl, br, BevelWidth);
}
