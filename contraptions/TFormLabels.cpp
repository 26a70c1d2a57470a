/*
 * Widens labels that the current font would cut off, keeping their aligned edge in place, and
 * lifts above a control any label that overlaps it.
 */
#include "TFormLabels.h"

#include <QLabel>

void FitLabelToText(QLabel* label)
{
    // The text's advance plus one pixel.
    const int needed = label->fontMetrics().horizontalAdvance(label->text()) + 1;
    const int grow = needed - label->width();
    if (grow <= 0) return;
    QRect r = label->geometry();
    if (label->alignment() & Qt::AlignRight) {
        // For a right-aligned label only the left edge moves, so the right edge stays where it
        // was.
        r.setLeft(r.left() - grow);
    } else if (label->alignment() & Qt::AlignHCenter) {
        r.setLeft(r.left() - grow / 2);
        r.setWidth(needed);
    } else {
        r.setWidth(needed);
    }
    label->setGeometry(r);
}

void FitLabelsToText(QWidget* form)
{
    const auto children = form->findChildren<QWidget*>(QString(), Qt::FindDirectChildrenOnly);
    for (QWidget* child : children) {
        auto* label = qobject_cast<QLabel*>(child);
        if (!label) continue;
        FitLabelToText(label);
        for (QWidget* other : children) {
            // Only a sibling that is not a label counts, tested against the widened geometry, and
            // the first overlap is enough.
            if (other == label || qobject_cast<QLabel*>(other) || !other->geometry().intersects(label->geometry()))
                continue;
            label->setAttribute(Qt::WA_TransparentForMouseEvents);
            label->raise();
            break;
        }
    }
}
