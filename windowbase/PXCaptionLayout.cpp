#include "PXCaptionLayout.h"

#include <QComboBox>
#include <QFrame>
#include <QGroupBox>
#include <QLabel>
#include <QStyle>
#include <QWidget>

#include <algorithm>
#include <cstdlib>
#include <tuple>
#include <utility>
#include <vector>

#include "KWCaptionFit.h"

namespace {

constexpr int kGap = 3;       // pixels between a caption's text and its neighbour
constexpr int kEdgeGap = 2;   // pixels kept between what moves to make room and the container's edge
constexpr int kMaxShift = 8;  // how far making room moves a caption or a control, at most
constexpr int kPushDepth = 3; // how many controls in a row one caption may push along
constexpr int kMaxLift = 3;   // how far a row of captions may move up or down to make room
constexpr int kNameDistance = 6;  // a centred caption this near above or below a control names it

const char* const kKeepsPlace = "PXKeepsPlace";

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

// A horizontal stretch of pixels, right end exclusive.
struct Span {
    int left;
    int right;
    int Width() const { return right - left; }
};

// Where the caption's text lies now (container coordinates, horizontal span only).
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

// The rows a caption's text is drawn in (container coordinates): a label's line where its vertical
// alignment puts it, from the top of its highest glyph to the bottom of its lowest; a button's
// whole height (its mark is as tall as its text).
std::pair<int, int> CaptionRows(const QWidget* w)
{
    const QRect g = w->geometry();
    const auto* label = qobject_cast<const QLabel*>(w);
    if (!label) return {g.top(), g.bottom()};
    const QFontMetrics fm = label->fontMetrics();
    const QRect inner = label->contentsRect().translated(g.topLeft());
    const Qt::Alignment a = label->alignment();
    const int line = fm.height();
    const int lineTop = (a & Qt::AlignTop)      ? inner.top()
                        : (a & Qt::AlignBottom) ? inner.bottom() + 1 - line
                                                : inner.top() + (inner.height() - line) / 2;
    const QRect ink = fm.tightBoundingRect(label->text());
    const int top = std::max(g.top(), lineTop + fm.ascent() + ink.top());
    const int bottom = std::min(g.bottom(), lineTop + fm.ascent() + ink.bottom());
    return top <= bottom ? std::pair{top, bottom} : std::pair{g.top(), g.bottom()};
}

bool RowsMeet(int aTop, int aBottom, int bTop, int bBottom) { return aTop <= bBottom && bTop <= aBottom; }
bool RowsMeet(const QRect& a, const QRect& b) { return RowsMeet(a.top(), a.bottom(), b.top(), b.bottom()); }

// Children whose own children are laid out the same way.
bool IsPanel(const QWidget* w)
{
    if (qobject_cast<const QGroupBox*>(w)) return true;
    const char* name = w->metaObject()->className();
    return qstrcmp(name, "QFrame") == 0 || qstrcmp(name, "QWidget") == 0;
}

bool KeepsPlace(const QWidget* w) { return w->property(kKeepsPlace).toBool(); }

// The children of one container as the fitting sees them.
struct Item {
    QWidget* widget;
    bool caption;
    int top, bottom;  // a caption's text rows; another control's own rows
    int shifted = 0;  // pixels moved to make room so far (signed)
};

bool RowsMeet(const Item& a, const Item& b) { return RowsMeet(a.top, a.bottom, b.top, b.bottom); }

// Where a caption's text may lie, or where a pushed control may go: the free stretch of its rows
// between its nearest neighbours (less the gap) and the container's edges, and which items end it.
struct Room {
    Span span;
    int leftBlocker = -1;  // item index; -1: the edge
    int rightBlocker = -1;
};

class CaptionLayout {
public:
    CaptionLayout(QWidget* container, const QRect& client) : client(client)
    {
        for (QWidget* w : container->findChildren<QWidget*>(QString(), Qt::FindDirectChildrenOnly)) {
            if (w->isWindow() || w->isHidden() || !client.intersects(w->geometry())) continue;
            Item item{w, KWIsCaption(w), w->geometry().top(), w->geometry().bottom()};
            if (item.caption) std::tie(item.top, item.bottom) = CaptionRows(w);
            items.push_back(item);
        }
    }

    // Every caption whose text does not fit where it stands moves (a few pixels at most) into the
    // free room of its row; where that is not enough the controls in its way move aside, as far as
    // their own rows let them, and then its row of captions up or down. Nothing is narrowed here.
    void MakeRoom()
    {
        for (size_t i = 0; i < items.size(); ++i) {
            if (!items[i].caption) continue;
            const int need = KWCaptionWidth(items[i].widget);
            Room room = FreeRoom(i, {});
            if (room.span.Width() < need) {
                int missing = need - room.span.Width();
                const Anchor anchor = AnchorOf(items[i].widget);
                // The side the text grows to first: away from its anchor.
                const bool rightFirst = anchor != Anchor::Right;
                for (int pass = 0; pass < 2 && missing > 0; ++pass) {
                    const bool right = (pass == 0) == rightFirst;
                    const int blocker = right ? room.rightBlocker : room.leftBlocker;
                    if (blocker >= 0) missing -= Push(static_cast<size_t>(blocker), right ? 1 : -1, missing, kPushDepth, {i});
                }
                room = FreeRoom(i, {});
            }
            if (room.span.Width() < need && Lift(i, need)) room = FreeRoom(i, {});
            Place(i, need, room.span);
        }
    }

    // Narrows every caption that still does not fit: each to the room its neighbours leave it, two
    // captions in one row meeting halfway between their texts. A caption's widget keeps its width
    // where nothing is in the way, grows to show the whole text, and gives way to its neighbours.
    void NarrowTheRest()
    {
        // Every caption's text as it stands, before any caption moves, and whether it fits its free
        // room there: such a caption keeps its face.
        std::vector<Span> texts(items.size());
        std::vector<bool> whole(items.size(), false);
        for (size_t i = 0; i < items.size(); ++i) {
            if (!items[i].caption) continue;
            texts[i] = TextSpan(items[i].widget);
            const Span free = FreeRoom(i, {}).span;
            whole[i] = free.left <= texts[i].left && texts[i].right <= free.right;
        }

        struct Fit {
            size_t item;
            int left, right;              // the text's room, exclusive right
            int widgetLeft, widgetRight;  // where the widget may reach, exclusive right
        };
        std::vector<Fit> fits;
        for (size_t i = 0; i < items.size(); ++i) {
            if (!items[i].caption) continue;
            QWidget* caption = items[i].widget;
            const QRect g = caption->geometry();
            const Span own = texts[i];
            Fit fit{i, client.left(), client.left() + client.width(), client.left(), client.left() + client.width()};
            const auto limitRight = [&fit](int text, int widget) {
                fit.right = std::min(fit.right, text);
                fit.widgetRight = std::min(fit.widgetRight, widget);
            };
            const auto limitLeft = [&fit](int text, int widget) {
                fit.left = std::max(fit.left, text);
                fit.widgetLeft = std::max(fit.widgetLeft, widget);
            };
            for (size_t j = 0; j < items.size(); ++j) {
                if (j == i) continue;
                QWidget* other = items[j].widget;
                const QRect og = other->geometry();
                // Texts keep their gap where their rows meet; widgets only must not cover each other.
                if (!RowsMeet(og, g)) continue;
                const bool textsMeet = RowsMeet(items[i], items[j]);
                if (items[j].caption) {
                    // Two captions that both lack room meet halfway between their texts; one
                    // that has its room keeps it.
                    const Span theirs = texts[j];
                    if (theirs.left >= own.left && theirs.right > own.right) {
                        const int middle = (own.right + theirs.left) / 2;
                        const int text = whole[j] ? theirs.left - kGap : middle - (kGap - kGap / 2);
                        limitRight(textsMeet ? text : fit.right, middle);
                    } else if (theirs.right <= own.right && theirs.left < own.left) {
                        const int middle = (own.left + theirs.right) / 2;
                        const int text = whole[j] ? theirs.right + kGap : middle + kGap / 2 + 1;
                        limitLeft(textsMeet ? text : fit.left, middle);
                    }
                    continue;
                }
                if (og.contains(g)) continue;  // a control the caption stands on
                const QRect box = KWCoveredInRows(other, g.top(), g.bottom());
                if (box.isEmpty()) continue;
                const QRect ink = KWCoveredInRows(other, items[i].top, items[i].bottom);
                const int anchor = AnchorPoint(caption);
                if (box.left() > anchor) limitRight(ink.isEmpty() ? fit.right : ink.left() - kGap, box.left());
                else if (box.right() < anchor) limitLeft(ink.isEmpty() ? fit.left : ink.right() + 1 + kGap, box.right() + 1);
            }
            fits.push_back(fit);
        }

        for (const Fit& fit : fits) {
            QWidget* caption = items[fit.item].widget;
            const bool narrow = !whole[fit.item];
            QRect g = caption->geometry();
            switch (AnchorOf(caption)) {
            case Anchor::Left: {
                if (narrow) KWFitCaption(caption, std::max(0, fit.right - g.left()));
                g.setWidth(std::max(KWCaptionWidth(caption), std::min(g.width(), fit.widgetRight - g.left())));
                break;
            }
            case Anchor::Right: {
                const int end = g.left() + g.width();
                if (narrow) KWFitCaption(caption, std::max(0, end - fit.left));
                g.setLeft(end - std::max(KWCaptionWidth(caption), std::min(g.width(), end - fit.widgetLeft)));
                break;
            }
            case Anchor::Centre: {
                // Twice the centre, to keep odd widths exact.
                const int twice = 2 * g.left() + g.width();
                const int half = std::max(0, std::min(twice - 2 * fit.left, 2 * fit.right - twice) / 2);
                const int widgetHalf =
                    std::max(0, std::min(twice - 2 * fit.widgetLeft, 2 * fit.widgetRight - twice) / 2);
                if (narrow) KWFitCaption(caption, 2 * half);
                const int width = std::max(KWCaptionWidth(caption), std::min(g.width(), 2 * widgetHalf));
                g.setLeft((twice - width) / 2);
                g.setWidth(width);
                break;
            }
            }
            caption->setGeometry(g);
        }
    }

    const std::vector<Item>& Items() const { return items; }

private:
    static int AnchorPoint(const QWidget* caption)
    {
        const QRect g = caption->geometry();
        switch (AnchorOf(caption)) {
        case Anchor::Right: return g.left() + g.width() - 1;
        case Anchor::Centre: return g.center().x();
        case Anchor::Left: break;
        }
        return g.left();
    }

    // What item `j` takes of the rows of item `i`: a caption its text; a control what it covers
    // there (a knob's round dial only where it reaches).
    QRect Extent(size_t j, const Item& in) const
    {
        const Item& item = items[j];
        if (!RowsMeet(item, in)) return {};
        if (item.caption) {
            const Span s = TextSpan(item.widget);
            return {s.left, std::max(item.top, in.top), s.Width(), std::min(item.bottom, in.bottom) - std::max(item.top, in.top) + 1};
        }
        return KWCoveredInRows(item.widget, in.top, in.bottom);
    }

    // The horizontal stretch item `i` takes now: a caption's text, a control's bounds.
    Span Own(size_t i) const
    {
        if (items[i].caption) return TextSpan(items[i].widget);
        const QRect g = items[i].widget->geometry();
        return {g.left(), g.left() + g.width()};
    }

    // The free stretch around item `i` in its rows, `ignore` and the item itself left out. The
    // container's edges bound it, kEdgeGap inside them unless the item's widget stands nearer to
    // the edge already.
    Room FreeRoom(size_t i, const std::vector<size_t>& ignore) const
    {
        const Item& me = items[i];
        const Span own = Own(i);
        const int anchor = me.caption ? AnchorPoint(me.widget) : (own.left + own.right) / 2;
        const QRect mine = me.widget->geometry();
        const int clientRight = client.left() + client.width();
        const int widgetRight = mine.left() + mine.width();
        Room room{{std::min(std::max(client.left(), mine.left()), client.left() + kEdgeGap),
                   std::max(std::min(clientRight, widgetRight), clientRight - kEdgeGap)}};
        for (size_t j = 0; j < items.size(); ++j) {
            if (j == i || std::find(ignore.begin(), ignore.end(), j) != ignore.end()) continue;
            if (me.caption && !items[j].caption && items[j].widget->geometry().contains(mine)) continue;
            if (!me.caption && items[j].caption && mine.contains(items[j].widget->geometry())) continue;
            const auto limit = [&](const QRect& o, int gap) {
                if (o.isEmpty()) return;
                if (o.left() > anchor) {
                    if (o.left() - gap < room.span.right) {
                        room.span.right = o.left() - gap;
                        room.rightBlocker = static_cast<int>(j);
                    }
                } else if (o.right() < anchor) {
                    if (o.right() + 1 + gap > room.span.left) {
                        room.span.left = o.right() + 1 + gap;
                        room.leftBlocker = static_cast<int>(j);
                    }
                }
            };
            // The text keeps its gap; a caption's widget, which holds the text, must not cover a
            // control in any of its own rows.
            limit(Extent(j, me), kGap);
            if (!me.caption) continue;
            if (!RowsMeet(items[j].widget->geometry(), mine)) continue;
            if (!items[j].caption) {
                limit(KWCoveredInRows(items[j].widget, mine.top(), mine.bottom()), 0);
            } else {
                // Two captions' widgets shrink to their texts at most: the texts may not overlap.
                const Span text = TextSpan(items[j].widget);
                limit({text.left, mine.top(), text.Width(), mine.height()}, 0);
            }
        }
        return room;
    }

    // The items that move together with item `j`, so that the window keeps its lines: the controls
    // standing in one column with it (the same left edge and width), the captions of its kind
    // aligned with it (the same anchor at the same place), and a centred caption with the control
    // it names above or below it (a knob and its name).
    std::vector<size_t> Group(size_t j) const
    {
        std::vector<size_t> group{j};
        const QWidget* w = items[j].widget;
        const QRect g = w->geometry();
        for (size_t k = 0; k < items.size(); ++k) {
            if (k == j) continue;
            const QWidget* other = items[k].widget;
            const QRect o = other->geometry();
            if (items[k].caption == items[j].caption) {
                const bool column = items[j].caption ? other->metaObject() == w->metaObject() &&
                                                           AnchorOf(other) == AnchorOf(w) && AnchorPoint(other) == AnchorPoint(w)
                                                     : o.left() == g.left() && o.width() == g.width();
                if (column) group.push_back(k);
                continue;
            }
            const size_t caption = items[j].caption ? j : k;
            if (AnchorOf(items[caption].widget) != Anchor::Centre) continue;
            const bool stacked = std::abs(o.center().y() - g.center().y()) * 2 >= std::min(o.height(), g.height()) &&
                                 std::max(o.top(), g.top()) - std::min(o.bottom(), g.bottom()) <= kNameDistance;
            if (stacked && std::abs(o.center().x() - g.center().x()) <= 2) group.push_back(k);
        }
        return group;
    }

    // Moves item `j` (with its group) by up to `amount` pixels in `direction` (+1 right, -1 left)
    // into the free room of its rows, pushing the next item along first where it must (down to
    // `depth` items). Panels and controls that keep their place stay. Returns how far it moved.
    int Push(size_t j, int direction, int amount, int depth, std::vector<size_t> ignore)
    {
        const std::vector<size_t> group = Group(j);
        for (size_t m : group) {
            if (IsPanel(items[m].widget) || KeepsPlace(items[m].widget)) return 0;
            amount = std::min(amount, ShiftLeft(m, direction));
        }
        if (amount <= 0) return 0;
        ignore.insert(ignore.end(), group.begin(), group.end());
        int slack = amount;
        for (size_t m : group) {
            auto [free, next] = FreeBeside(m, direction, ignore);
            if (free < amount && depth > 1 && next >= 0)
                free += Push(static_cast<size_t>(next), direction, amount - std::max(0, free), depth - 1, ignore);
            slack = std::min(slack, free);
        }
        const int move = std::max(0, slack);
        if (move > 0)
            for (size_t m : group) Move(m, direction * move);
        return move;
    }

    // How many more pixels item `m` may move in `direction` (+1 right, -1 left): kMaxShift in all.
    int ShiftLeft(size_t m, int direction) const { return kMaxShift - direction * items[m].shifted; }

    // The free pixels beside item `m` in `direction` within its rows, `ignore` left out (negative
    // where a neighbour stands too near already), and the item that ends them (-1: the edge).
    std::pair<int, int> FreeBeside(size_t m, int direction, const std::vector<size_t>& ignore) const
    {
        const Room room = FreeRoom(m, ignore);
        const Span own = Own(m);
        if (direction > 0) return {room.span.right - own.right, room.rightBlocker};
        return {own.left - room.span.left, room.leftBlocker};
    }

    void Move(size_t j, int dx)
    {
        Item& item = items[j];
        item.widget->move(item.widget->pos() + QPoint(dx, 0));
        item.shifted += dx;
    }

    void MoveCaptionVertically(size_t j, int dy)
    {
        Item& item = items[j];
        item.widget->move(item.widget->pos() + QPoint(0, dy));
        std::tie(item.top, item.bottom) = CaptionRows(item.widget);
    }

    // Caption `i` and the captions in one row with it (same top and height) move up or down by a
    // few pixels together, so the row stays one row, when that gives `i` the `need` pixels of text
    // its row lacks, takes none of the others' room and runs into nothing new. True when they moved.
    bool Lift(size_t i, int need)
    {
        const QRect g = items[i].widget->geometry();
        std::vector<size_t> row;
        for (size_t j = 0; j < items.size(); ++j) {
            const QRect o = items[j].widget->geometry();
            if (items[j].caption && o.top() == g.top() && o.height() == g.height()) row.push_back(j);
        }
        std::vector<int> room(items.size(), 0);
        std::vector<std::vector<size_t>> met(items.size());
        for (size_t j : row) {
            room[j] = FreeRoom(j, {}).span.Width();
            met[j] = Met(j, row);
        }
        for (int d = 1; d <= kMaxLift; ++d) {
            for (int dy : {-d, d}) {
                for (size_t j : row) MoveCaptionVertically(j, dy);
                bool fits = FreeRoom(i, {}).span.Width() >= need;
                for (size_t j : row) {
                    const QRect now = items[j].widget->geometry();
                    if (now.top() < client.top() || now.bottom() > client.bottom()) fits = false;
                    if (FreeRoom(j, {}).span.Width() < std::min(room[j], KWCaptionWidth(items[j].widget))) fits = false;
                    for (size_t k : Met(j, row))
                        if (std::find(met[j].begin(), met[j].end(), k) == met[j].end()) fits = false;
                }
                if (fits) return true;
                for (size_t j : row) MoveCaptionVertically(j, -dy);
            }
        }
        return false;
    }

    // The items, other than those of `row`, that caption `j`'s text runs into.
    std::vector<size_t> Met(size_t j, const std::vector<size_t>& row) const
    {
        std::vector<size_t> met;
        const Span text = TextSpan(items[j].widget);
        for (size_t k = 0; k < items.size(); ++k) {
            if (std::find(row.begin(), row.end(), k) != row.end()) continue;
            const QRect o = Extent(k, items[j]);
            if (!o.isEmpty() && o.left() < text.right && text.left <= o.right()) met.push_back(k);
        }
        return met;
    }

    // Puts caption `i`'s text of `need` pixels into `room`, as near as it can to where it stands:
    // the widget moves with its group (Group; a control that keeps its place stays), at most
    // kMaxShift pixels in all, as far as every member of the group has room.
    void Place(size_t i, int need, Span room)
    {
        const Span own = TextSpan(items[i].widget);
        int left = own.left;
        if (room.Width() >= need) {
            left = std::clamp(own.left, room.left, room.right - need);
        } else {
            // The text takes the whole room and is narrowed to it afterwards.
            switch (AnchorOf(items[i].widget)) {
            case Anchor::Left: left = room.left; break;
            case Anchor::Right: left = room.right - need; break;
            case Anchor::Centre: left = room.left + (room.Width() - need) / 2; break;
            }
        }
        if (left == own.left) return;
        const int direction = left > own.left ? 1 : -1;
        int amount = std::abs(left - own.left);
        std::vector<size_t> group = Group(i);
        // A control that keeps its place lets the caption naming it move alone.
        std::erase_if(group, [this](size_t m) { return !items[m].caption && KeepsPlace(items[m].widget); });
        for (size_t m : group) {
            if (IsPanel(items[m].widget)) return;
            amount = std::min(amount, ShiftLeft(m, direction));
            if (m != i) amount = std::min(amount, std::max(0, FreeBeside(m, direction, group).first));
        }
        if (amount > 0)
            for (size_t m : group) Move(m, direction * amount);
    }

    QRect client;
    std::vector<Item> items;
};

}  // namespace

void KeepPlaceWhileFitting(QWidget* control) { control->setProperty(kKeepsPlace, true); }

void FitCaptionsToRoom(QWidget* container, const QRect& client)
{
    CaptionLayout layout(container, client);
    layout.MakeRoom();
    layout.NarrowTheRest();

    for (const Item& item : layout.Items()) {
        QWidget* w = item.widget;
        if (auto* box = qobject_cast<QComboBox*>(w)) KWFitComboBox(box);
        if (!IsPanel(w)) continue;
        // A group box's frame is drawn inside its bounds without contents margins.
        FitCaptionsToRoom(w, qobject_cast<QGroupBox*>(w) ? w->rect().adjusted(2, 2, -2, -2) : w->contentsRect());
    }
}
