/*
 * Keeps the scroll box's contents widget sized to its visible children and paints a row-shifted
 * tile pattern behind them on the viewport. The constructor makes this object the event filter of
 * the contents, and each widget child added then gets the same filter. A child's move, resize,
 * show or hide, and the box's own resize, all end in UpdateContentsSize. paintEvent uses the
 * contents' position as the pattern origin and draws a tile at each place PatternTilePositions
 * returns, so the pattern moves with the scrolled contents.
 */
#include "TPatternedScrollBox.h"

#include <QChildEvent>
#include <QEvent>
#include <QPainter>
#include <QPaintEvent>
#include <QScrollBar>

#include <cmath>

#include "TContraptionForm.h"
#include "TContraptionFormState.h"

std::vector<QPoint> PatternTilePositions(QPoint origin, QSize tileSize, float shiftPercent, QSize client)
{
    std::vector<QPoint> positions;
    const int w = tileSize.width();
    const int h = tileSize.height();
    if (w <= 0 || h <= 0) return positions;
    // The per-row shift in pixels, truncated toward zero: a 24-pixel tile at 23 percent gives
    // trunc(5.52) = 5.
    const int shift = static_cast<int>(std::trunc(w * 0.01 * shiftPercent));
    // Wraps a row start into (-w, 0].
    const auto wrap = [w](long long x) {
        // % keeps the dividend's sign, so a positive remainder is moved down one width: for w =
        // 24, 5 becomes -19, -30 becomes -6, and 0 stays 0.
        x %= w;
        if (x > 0) x -= w;
        return static_cast<int>(x);
    };
    // The first row whose tiles reach into the client area, and the rows skipped to get there.
    long long y = origin.y();
    long long skipped = 0;
    // Rows wholly above the client are skipped in one step rather than looped over; skipped is the
    // ceiling of -(y + h) / h. For y = -100 and h = 12 it is (88 + 11) / 12 = 8 rows, leaving y =
    // -4, a row that reaches down to 8.
    if (y + h < 0) {
        skipped = (-(y + h) + h - 1) / h;
        y += skipped * h;
    }
    // The shifts of the skipped rows are added before wrapping, so the first drawn row lines up
    // with the rows above it.
    long long x = wrap(origin.x() + skipped * shift);
    for (; y < client.height(); y += h) {
        // Positions are counted in long long so origins near the int limits cannot overflow before
        // the comparison.
        for (long long c = x; c < client.width(); c += w) positions.emplace_back(static_cast<int>(c), static_cast<int>(y));
        x = wrap(x + shift);
    }
    return positions;
}

TPatternedScrollBox::TPatternedScrollBox(QWidget* parent) : QScrollArea(parent)
{
    setObjectName(QStringLiteral("ScrollBox"));
    // setWidget makes the scroll area the owner of this parentless widget.
    contents = new QWidget;
    contents->setObjectName(QStringLiteral("ScrollBoxContents"));
    setWidget(contents);
    // Not widget-resizable: the contents' size is set only by UpdateContentsSize, from the
    // children.
    setWidgetResizable(false);
    // The pattern is painted on the viewport; the contents stay transparent above it.
    contents->setAutoFillBackground(false);
    viewport()->setAutoFillBackground(false);
    // Watching the contents lets eventFilter see children being added and removed.
    contents->installEventFilter(this);
    tile = DefaultTile(palette());
}

TPatternedScrollBox::~TPatternedScrollBox()
{
    // The child list is copied before the loop because CloseForm deletes windows and so changes
    // the children. Only forms whose state still refers back to them are closed.
    const QObjectList windows = contents->children();  // CloseForm deletes them
    for (QObject* o : windows) {
        if (auto* form = qobject_cast<TContraptionForm*>(o)) {
            if (TContraptionFormState* state = form->GetFormState(); state && state->form == form) state->CloseForm();
        }
    }
}

int TPatternedScrollBox::HorzPosition() const { return horizontalScrollBar()->value(); }
int TPatternedScrollBox::VertPosition() const { return verticalScrollBar()->value(); }

void TPatternedScrollBox::SetTile(const QPixmap& picture)
{
    tile = picture;
    viewport()->update();
}

void TPatternedScrollBox::SetTileShiftPercent(float percent)
{
    tileShiftPercent = percent;
    viewport()->update();
}

void TPatternedScrollBox::ScrollInView(QWidget* child)
{
    if (!child || child->parentWidget() != contents) return;
    // The contents are grown first so the scroll range already reaches the child.
    UpdateContentsSize();
    ensureWidgetVisible(child, 0, 0);  // centres what does not fit
    const QRect r = child->geometry();
    // A child larger than the view is then scrolled to its left or top edge, overriding the
    // centring.
    if (r.width() > viewport()->width()) horizontalScrollBar()->setValue(r.left());
    if (r.height() > viewport()->height()) verticalScrollBar()->setValue(r.top());
}

void TPatternedScrollBox::UpdateContentsSize()
{
    // Starting from the viewport's rectangle keeps the contents at least as large as the visible
    // area.
    QRect bounds(QPoint(0, 0), viewport()->size());
    for (QObject* o : contents->children()) {
        // Hidden children do not count, so hiding a window can shrink the contents.
        if (auto* w = qobject_cast<QWidget*>(o); w && !w->isHidden()) bounds |= w->geometry();
    }
    // right() and bottom() are the last pixels inside, hence the + 1: a bound ending at right() =
    // 99 is 100 pixels wide.
    const QSize size(bounds.right() + 1, bounds.bottom() + 1);
    // Resizing only on a change avoids sending needless resize events.
    if (contents->size() != size) contents->resize(size);
}

void TPatternedScrollBox::paintEvent(QPaintEvent* event)
{
    QPainter p(viewport());
    p.setClipRegion(event->region());
    if (tile.isNull()) {
        p.fillRect(viewport()->rect(), palette().color(QPalette::Window));
        return;
    }
    // The logical size keeps the tile spacing equal to the size drawPixmap draws the tile at on
    // high-density screens.
    const QSize logical = tile.deviceIndependentSize().toSize();
    for (const QPoint& at : PatternTilePositions(contents->pos(), logical, tileShiftPercent, viewport()->size()))
        p.drawPixmap(at, tile);
}

void TPatternedScrollBox::resizeEvent(QResizeEvent* event)
{
    QScrollArea::resizeEvent(event);
    // The new viewport size may need larger contents to stay covered.
    UpdateContentsSize();
}

bool TPatternedScrollBox::eventFilter(QObject* watched, QEvent* event)
{
    if (watched == contents) {
        switch (event->type()) {
        case QEvent::ChildAdded:
        case QEvent::ChildRemoved:
            if (auto* w = qobject_cast<QWidget*>(static_cast<QChildEvent*>(event)->child())) {
                // Each new widget child gets this filter too, so its moves, resizes and visibility
                // changes reach the branch below.
                if (event->type() == QEvent::ChildAdded) w->installEventFilter(this);
            }
            UpdateContentsSize();
            break;
        default:
            break;
        }
        return QScrollArea::eventFilter(watched, event);
    }
    if (event->type() == QEvent::Move || event->type() == QEvent::Resize || event->type() == QEvent::Show ||
        event->type() == QEvent::Hide) {
        // The parent check skips widgets that have left the contents but still have this filter
        // installed.
        if (auto* w = qobject_cast<QWidget*>(watched); w && w->parentWidget() == contents) UpdateContentsSize();
    }
    return QScrollArea::eventFilter(watched, event);
}

QPixmap TPatternedScrollBox::DefaultTile(const QPalette& palette)
{
    // A 24 x 12 brick of the window colour with a faint shade along two edges and a fine weave.
    QPixmap picture(24, 12);
    const QColor face = palette.color(QPalette::Window);
    const QColor dark = palette.color(QPalette::Mid);
    picture.fill(face);
    QPainter p(&picture);
    QColor line = dark;
    line.setAlpha(70);
    p.setPen(line);
    // Shade along the bottom row and the right column, in Mid at alpha 70.
    p.drawLine(0, 11, 23, 11);
    p.drawLine(23, 0, 23, 11);
    QColor weave = dark;
    weave.setAlpha(28);
    p.setPen(weave);
    // Weave dots at x = 2, 6, 10, 14 and 18 alternate between rows 4 and 7, because (x / 4) % 2 is
    // 0, 1, 0, 1, 0.
    for (int x = 2; x < 22; x += 4) p.drawPoint(x, 4 + (x / 4) % 2 * 3);
    QColor light = palette.color(QPalette::Light);
    light.setAlpha(110);
    p.setPen(light);
    // The light top edge stops at 22 so it leaves the right-hand shade untouched.
    p.drawLine(0, 0, 22, 0);
    return picture;
}
