#include "PXCaptionLayout.h"

#include <QComboBox>
#include <QFrame>
#include <QGroupBox>
#include <QLabel>
#include <QStyle>
#include <QWidget>

#include <algorithm>
#include <vector>

#include "KWCaptionFit.h"

namespace {

constexpr int kGap = 3;  // pixels between a caption's text and its neighbour

enum class Anchor { Left, Right, Centre };

Anchor AnchorOf(const QWidget* w)
{
    const QLabel* label = qobject_cast<const QLabel*>(w);
    if (!label) return Anchor::Left;  // check boxes and radio buttons start at their mark
    const Qt::Alignment a = QStyle::visualAlignment(label->layoutDirection(), label->alignment());
    if (a & Qt::AlignRight) return Anchor::Right;
    if (a & Qt::AlignHCenter) return Anchor::Centre;
    return Anchor::Left;
}

// Where the caption's text lies now (container coordinates, horizontal span only).
struct Span {
    int left;
    int right;  // exclusive
};

Span TextSpan(const QWidget* w)
{
    const QRect g = w->geometry();
    const int needed = KWCaptionWidth(w);
    switch (AnchorOf(w)) {
    case Anchor::Right: return {g.x() + g.width() - needed, g.x() + g.width()};
    case Anchor::Centre: {
        const int left = g.x() + (g.width() - needed) / 2;
        return {left, left + needed};
    }
    case Anchor::Left: break;
    }
    return {g.x(), g.x() + needed};
}

bool RowsMeet(const QRect& a, const QRect& b) { return a.top() <= b.bottom() && b.top() <= a.bottom(); }

// Children whose own children are laid out the same way.
bool IsPanel(const QWidget* w)
{
    if (qobject_cast<const QGroupBox*>(w)) return true;
    const char* name = w->metaObject()->className();
    return qstrcmp(name, "QFrame") == 0 || qstrcmp(name, "QWidget") == 0;
}

}  // namespace

void FitCaptionsToRoom(QWidget* container, const QRect& client)
{
    std::vector<QWidget*> children;
    for (QWidget* w : container->findChildren<QWidget*>(QString(), Qt::FindDirectChildrenOnly))
        if (!w->isWindow() && !w->isHidden() && client.intersects(w->geometry())) children.push_back(w);

    // Every caption's text as it stands, before any caption moves.
    std::vector<Span> texts(children.size());
    for (size_t i = 0; i < children.size(); ++i)
        if (KWIsCaption(children[i])) texts[i] = TextSpan(children[i]);

    struct Fit {
        QWidget* caption;
        int left, right;          // the text's room, exclusive right
        int widgetLeft, widgetRight;  // where the widget may reach, exclusive right
    };
    std::vector<Fit> fits;
    for (size_t i = 0; i < children.size(); ++i) {
        QWidget* caption = children[i];
        if (!KWIsCaption(caption)) continue;
        const QRect g = caption->geometry();
        const Span own = texts[i];
        Fit fit{caption, client.left(), client.left() + client.width(), client.left(), client.left() + client.width()};
        const auto limitRight = [&fit](int text, int widget) {
            fit.right = std::min(fit.right, text);
            fit.widgetRight = std::min(fit.widgetRight, widget);
        };
        const auto limitLeft = [&fit](int text, int widget) {
            fit.left = std::max(fit.left, text);
            fit.widgetLeft = std::max(fit.widgetLeft, widget);
        };
        for (size_t j = 0; j < children.size(); ++j) {
            QWidget* other = children[j];
            if (j == i || !RowsMeet(g, other->geometry())) continue;
            if (KWIsCaption(other)) {
                // Two captions meet halfway between their texts.
                const Span theirs = texts[j];
                if (theirs.left >= own.left && theirs.right > own.right) {
                    const int middle = (own.right + theirs.left) / 2;
                    limitRight(middle - (kGap - kGap / 2), middle);
                } else if (theirs.right <= own.right && theirs.left < own.left) {
                    const int middle = (own.left + theirs.right) / 2;
                    limitLeft(middle + kGap / 2 + 1, middle);
                }
                continue;
            }
            if (other->geometry().contains(g)) continue;  // a control the caption stands on
            const QRect o = KWCoveredInRows(other, g.top(), g.bottom());
            if (o.isEmpty()) continue;
            const int anchor = AnchorOf(caption) == Anchor::Left    ? g.left()
                               : AnchorOf(caption) == Anchor::Right ? g.left() + g.width() - 1
                                                                    : g.center().x();
            if (o.left() > anchor) limitRight(o.left() - kGap, o.left());
            else if (o.right() < anchor) limitLeft(o.right() + 1 + kGap, o.right() + 1);
        }
        fits.push_back(fit);
    }

    // Each caption narrows to its text's room; its widget keeps its width where nothing is in the
    // way, and gives way where something is.
    for (const Fit& fit : fits) {
        QWidget* caption = fit.caption;
        QRect g = caption->geometry();
        switch (AnchorOf(caption)) {
        case Anchor::Left: {
            KWFitCaption(caption, std::max(0, fit.right - g.left()));
            g.setWidth(std::max(KWCaptionWidth(caption), std::min(g.width(), fit.widgetRight - g.left())));
            break;
        }
        case Anchor::Right: {
            const int end = g.left() + g.width();
            KWFitCaption(caption, std::max(0, end - fit.left));
            g.setLeft(end - std::max(KWCaptionWidth(caption), std::min(g.width(), end - fit.widgetLeft)));
            break;
        }
        case Anchor::Centre: {
            // Twice the centre, to keep odd widths exact.
            const int twice = 2 * g.left() + g.width();
            const int half = std::max(0, std::min(twice - 2 * fit.left, 2 * fit.right - twice) / 2);
            const int widgetHalf = std::max(0, std::min(twice - 2 * fit.widgetLeft, 2 * fit.widgetRight - twice) / 2);
            KWFitCaption(caption, 2 * half);
            const int width = std::max(KWCaptionWidth(caption), std::min(g.width(), 2 * widgetHalf));
            g.setLeft((twice - width) / 2);
            g.setWidth(width);
            break;
        }
        }
        caption->setGeometry(g);
    }

    for (QWidget* w : children) {
        if (auto* box = qobject_cast<QComboBox*>(w)) KWFitComboBox(box);
        if (!IsPanel(w)) continue;
        // A group box's frame is drawn inside its bounds without contents margins.
        FitCaptionsToRoom(w, qobject_cast<QGroupBox*>(w) ? w->rect().adjusted(2, 2, -2, -2) : w->contentsRect());
    }
}
