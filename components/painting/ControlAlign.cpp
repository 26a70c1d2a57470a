/*
 * Stores each control's alignment in a dynamic property and places a parent's aligned children
 * edge by edge. EnableAlignControls attaches an event filter that reruns the placement whenever
 * the parent is resized, shown or asked to lay out, and RealignParent reruns it after a child
 * changes. Two more parent properties record that aligning is on and block re-entry while a
 * placement runs.
 */
#include "ControlAlign.h"

#include <QEvent>
#include <QVariant>
#include <QWidget>

#include <algorithm>
#include <vector>

namespace {

const char* const kAlignProperty = "tessivoxAlign";
const char* const kAlignsChildren = "tessivoxAlignsChildren";
const char* const kAligning = "tessivoxAligning";

class AlignFilter : public QObject {
public:
    using QObject::QObject;

protected:
    // Never consumes the event, so the parent still handles it.
    bool eventFilter(QObject* watched, QEvent* event) override
    {
        switch (event->type()) {
        case QEvent::Resize:
        case QEvent::Show:
        case QEvent::LayoutRequest:
            if (watched->isWidgetType()) AlignControls(static_cast<QWidget*>(watched));
            break;
        default:
            break;
        }
        return false;
    }
};

}  // namespace

void SetControlAlign(QWidget* control, TAlign align)
{
    // An unchanged alignment triggers no realignment.
    if (!control || GetControlAlign(control) == align) return;
    control->setProperty(kAlignProperty, static_cast<int>(align));
    RealignParent(control);
}

TAlign GetControlAlign(const QWidget* control)
{
    if (!control) return alNone;
    const QVariant v = control->property(kAlignProperty);
    const int a = v.isValid() ? v.toInt() : 0;
    // A missing or out-of-range property reads as alNone.
    return (a >= alNone && a <= alClient) ? static_cast<TAlign>(a) : alNone;
}

void AlignControls(QWidget* parent)
{
    // Child geometry changes can raise events that call back here; the flag makes those nested
    // calls do nothing.
    if (!parent || parent->property(kAligning).toBool()) return;
    parent->setProperty(kAligning, true);
    QRect r = parent->contentsRect();
    std::vector<QWidget*> children;
    for (QObject* o : parent->children())
        if (o->isWidgetType()) {
            auto* w = static_cast<QWidget*>(o);
            // Windows and hidden children keep their geometry and take no space.
            if (!w->isWindow() && !w->isHidden() && GetControlAlign(w) != alNone) children.push_back(w);
        }
    // Top and bottom children take the full width; left and right ones get only the height those
    // leave.
    for (TAlign align : {alTop, alBottom, alLeft, alRight, alClient}) {
        std::vector<QWidget*> group;
        for (QWidget* w : children)
            if (GetControlAlign(w) == align) group.push_back(w);
        // The child nearest its edge goes first; ties keep child order.
        std::stable_sort(group.begin(), group.end(), [align](QWidget* a, QWidget* b) {
            switch (align) {
            case alTop: return a->y() < b->y();
            case alBottom: return a->geometry().bottom() > b->geometry().bottom();
            case alLeft: return a->x() < b->x();
            case alRight: return a->geometry().right() > b->geometry().right();
            default: return false;
            }
        });
        for (QWidget* w : group) {
            switch (align) {
            case alTop:
                w->setGeometry(r.left(), r.top(), r.width(), w->height());
                r.setTop(r.top() + w->height());
                break;
            case alBottom:
                // QRect's bottom is top + height - 1, hence the + 1: a 100-high area with a
                // 20-high child puts it at y 80 and leaves bottom 79.
                w->setGeometry(r.left(), r.bottom() + 1 - w->height(), r.width(), w->height());
                r.setBottom(r.bottom() - w->height());
                break;
            case alLeft:
                // Once the edges overlap the remaining height can be negative; sizes are held at
                // 0.
                w->setGeometry(r.left(), r.top(), w->width(), std::max(0, r.height()));
                r.setLeft(r.left() + w->width());
                break;
            case alRight:
                w->setGeometry(r.right() + 1 - w->width(), r.top(), w->width(), std::max(0, r.height()));
                r.setRight(r.right() - w->width());
                break;
            default:
                // Every client child gets the same remaining rectangle, which is not reduced.
                w->setGeometry(r.left(), r.top(), std::max(0, r.width()), std::max(0, r.height()));
                break;
            }
        }
    }
    parent->setProperty(kAligning, false);
}

void EnableAlignControls(QWidget* parent)
{
    if (!parent || parent->property(kAlignsChildren).toBool()) return;
    parent->setProperty(kAlignsChildren, true);
    // The filter is a child of the parent and goes with it; the property keeps it from being
    // installed twice.
    parent->installEventFilter(new AlignFilter(parent));
    AlignControls(parent);
}

void RealignParent(QWidget* control)
{
    QWidget* parent = control ? control->parentWidget() : nullptr;
    if (parent && !control->isWindow() && parent->property(kAlignsChildren).toBool()) AlignControls(parent);
}
