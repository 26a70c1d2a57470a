/*
 * Keeps tool windows docked along one edge of a form. Each arrangement copies the docked bars into
 * slots and lets ArrangeDockBars assign their rows, positions and bounds. It then writes those
 * back to the bars in the new order and resizes the dock across its edge to the total thickness.
 * BeginUpdate/EndUpdate and an internal counter fold requests made while arrangements are
 * suspended, or while one is running, into a single run or none. The background bitmap is tiled on
 * a grid anchored at the parent's client origin, and docked bars share that grid through
 * PaintBackgroundTiles and BackgroundDrawRect.
 */
#include "TDock.h"

#include "ComponentExceptions.h"
#include "DockArrangement.h"
#include "TCustomToolWindow.h"

#include <QContextMenuEvent>
#include <QMenu>
#include <QPainter>
#include <QBitmap>
#include <QPaintEvent>

#include <algorithm>

namespace {

// Restores the update counter on every exit of an arrangement.
struct UpdateScope {
    // Bound to the dock's FUpdateCount, so an arrangement counts as a suspension while it runs.
    int& counter;
    explicit UpdateScope(int& c) : counter(c) { ++counter; }
    ~UpdateScope() { --counter; }
};

}  // namespace

// Built without a parent and only then attached through SetParent, so a tool window or dock given
// as parent is refused before the widget is ever placed in it.
TDock::TDock(QWidget* parent, TDockPosition position) : QWidget(nullptr)
{
    setAttribute(Qt::WA_OpaquePaintEvent, false);
    SetParent(parent);
    FPosition = position;
    // Maps each position to the alignment at its index, so the position's value must stay within
    // these four entries.
    static const TAlign aligns[] = {alTop, alBottom, alLeft, alRight};
    SetControlAlign(this, aligns[position]);
    // The edge's own length follows the layout; only the thickness across the edge is fixed, and
    // ArrangeToolbars sets it.
    setSizePolicy(Axis() == daHorizontal ? QSizePolicy(QSizePolicy::Preferred, QSizePolicy::Fixed)
                                         : QSizePolicy(QSizePolicy::Fixed, QSizePolicy::Preferred));
    // An empty dock is 0 pixels thick.
    if (Axis() == daHorizontal)
        resize(width(), 0);
    else
        resize(0, height());
}

TDock::~TDock() = default;

void TDock::SetParent(QWidget* parent)
{
    // The body runs once, for `parent` itself; a null parent skips the check.
    for (QWidget* w = parent; w; w = nullptr) {
        if (qobject_cast<TCustomToolWindow*>(w) || qobject_cast<TDock*>(w))
            throw EInvalidOperation("A TDock control cannot be placed inside a tool window or another TDock");
    }
    QWidget::setParent(parent);
}

QColor TDock::Color() const { return FColor ? *FColor : palette().color(QPalette::Button); }

void TDock::SetColor(const QColor& value)
{
    // Returns early only when a colour was already set and equals the new one. A value equal to
    // the palette default is still stored, so later palette changes no longer affect it.
    if (FColor && *FColor == value) return;
    FColor = value;
    // The transparent tile copy is filled with the dock colour, so it must be rebuilt.
    if (HasBackground()) FTransparentCopy.reset();
    update();
}

void TDock::SetAllowDrag(bool value)
{
    if (FAllowDrag == value) return;
    FAllowDrag = value;
    // Only direct child tool windows redraw their frames and contents.
    for (TCustomToolWindow* bar : findChildren<TCustomToolWindow*>(QString(), Qt::FindDirectChildrenOnly)) {
        bar->UpdateFrame();
        bar->update();
    }
}

void TDock::SetBackground(const QPixmap& value)
{
    FBackground = value;
    FTransparentCopy.reset();
    RepaintBackgrounds();
}

void TDock::SetBackgroundOnToolbars(bool value)
{
    if (FBackgroundOnToolbars == value) return;
    FBackgroundOnToolbars = value;
    RepaintBackgrounds();
}

void TDock::SetBackgroundTransparent(bool value)
{
    if (FBackgroundTransparent == value) return;
    FBackgroundTransparent = value;
    // Without a background there is no cached copy to discard and nothing to repaint.
    if (HasBackground()) DiscardBackgroundCache();
}

void TDock::SetBoundLines(TDockBoundLines value)
{
    if (FBoundLines == value) return;
    FBoundLines = value;
    UpdateMargins();
}

void TDock::SetFixAlign(bool value)
{
    if (FFixAlign == value) return;
    FFixAlign = value;
    ArrangeToolbars();
}

void TDock::SetPosition(TDockPosition value)
{
    if (FPosition == value) return;
    // Any child widget blocks the change, docked bar or not, because their rows and bounds belong
    // to the old axis.
    for (QObject* child : children())
        if (child->isWidgetType())
            throw EInvalidOperation("Cannot change Position of a TDock if it already contains controls");
    FPosition = value;
    static const TAlign aligns[] = {alTop, alBottom, alLeft, alRight};
    SetControlAlign(this, aligns[value]);
    setSizePolicy(Axis() == daHorizontal ? QSizePolicy(QSizePolicy::Preferred, QSizePolicy::Fixed)
                                         : QSizePolicy(QSizePolicy::Fixed, QSizePolicy::Preferred));
    ArrangeToolbars();
}

void TDock::UpdateMargins()
{
    // The bound lines sit outside the client area and show only while bars are docked.
    setContentsMargins((FBoundLines & blLeft) ? 1 : 0, (FBoundLines & blTop) ? 1 : 0, (FBoundLines & blRight) ? 1 : 0,
                       (FBoundLines & blBottom) ? 1 : 0);
    // Changing the margins changes the client rectangle the bars are laid out in.
    ArrangeToolbars();
}

void TDock::BeginUpdate() { ++FUpdateCount; }

void TDock::EndUpdate()
{
    // An unmatched EndUpdate leaves the count at 0 instead of going negative. Example: BeginUpdate
    // twice, three ArrangeToolbars calls, then EndUpdate twice gives exactly one arrangement, and
    // ArrangementCount rises by 1.
    if (FUpdateCount > 0) --FUpdateCount;
    if (FUpdateCount == 0 && FArrangePending) ArrangeToolbars();
}

void TDock::ArrangeToolbars()
{
    if (FUpdateCount > 0) {
        // Only the pending flag is kept; EndUpdate performs the run once the count returns to 0.
        FArrangePending = true;
        return;
    }
    // Requests raised while bars and the dock are resized below (for example from resizeEvent)
    // only set FArrangePending. That flag is cleared at the end, so they neither re-enter nor
    // cause a second run.
    UpdateScope scope(FUpdateCount);
    ++FArrangementCount;
    const QRect client = contentsRect();
    const bool horizontal = Axis() == daHorizontal;
    if (FDockedBars.isEmpty()) {
        FRowThicknesses.clear();
        // An empty dock is 1 pixel thick with FixAlign and 0 without. Borders are not added, so
        // the bound lines take no room while nothing is docked.
        const int t = FFixAlign ? 1 : 0;
        ResizeToContents(horizontal ? client.width() : t, horizontal ? t : client.height(), false);
        FArrangePending = false;
        return;
    }
    std::vector<TDockBarSlot> barSlots;
    barSlots.reserve(static_cast<size_t>(FDockedBars.size()));
    for (int i = 0; i < FDockedBars.size(); ++i) {
        TCustomToolWindow* bar = FDockedBars[i];
        TDockBarSlot s;
        s.Index = i;
        s.DockRow = bar->FDockRow;
        s.DockPos = bar->FDockPos;
        s.FullSize = bar->FFullSize;
        s.Length = horizontal ? bar->width() : bar->height();
        s.Thickness = bar->GetBarThickness(Axis());
        barSlots.push_back(s);
    }
    // ArrangeDockBars reorders barSlots and fills in rows, positions and bounds; Index still
    // points at each slot's bar in the old FDockedBars.
    const TDockArrangement a = ArrangeDockBars(barSlots, Axis(), horizontal ? client.width() : client.height(), LimitToOneRow);
    FRowThicknesses = a.RowThicknesses;
    QList<TCustomToolWindow*> ordered;
    for (const TDockBarSlot& s : barSlots) ordered.append(FDockedBars[s.Index]);
    FDockedBars = ordered;
    for (const TDockBarSlot& s : barSlots) {
        // The slot's offset within barSlots is its position in `ordered`, since both follow the
        // same order.
        TCustomToolWindow* bar = ordered[static_cast<int>(&s - barSlots.data())];
        bar->FDockRow = s.DockRow;
        bar->FDockPos = s.DockPos;
        // Marks the bar as moved by the dock while SetBounds runs.
        ++bar->FUpdatingBounds;
        // Slot bounds are relative to the client area, so the bound-line margins are added here.
        bar->SetBounds(client.left() + s.Bounds.left(), client.top() + s.Bounds.top(), s.Bounds.width(), s.Bounds.height());
        --bar->FUpdatingBounds;
    }
    // The length along the edge stays the client's; only the thickness comes from the arrangement,
    // plus the margins.
    if (horizontal)
        ResizeToContents(client.width(), a.Thickness, true);
    else
        ResizeToContents(a.Thickness, client.height(), true);
    FArrangePending = false;
}

void TDock::ResizeToContents(int clientWidth, int clientHeight, bool addBorder)
{
    const QMargins m = contentsMargins();
    const int w = clientWidth + (addBorder ? m.left() + m.right() : 0);
    const int h = clientHeight + (addBorder ? m.top() + m.bottom() : 0);
    const QRect g = geometry();
    QRect n = g;
    // The edge the dock is aligned to stays fixed. Example: bottom-aligned with its bottom at y
    // 599 and a new height of 30 gives top 570. Other alignments are not resized.
    switch (Align()) {
    case alTop:
    case alLeft:
        n = QRect(g.left(), g.top(), w, h);
        break;
    case alBottom:
        n = QRect(g.left(), g.bottom() + 1 - h, w, h);
        break;
    case alRight:
        n = QRect(g.right() + 1 - w, g.top(), w, h);
        break;
    default:
        return;
    }
    // Relayout of the parent is only triggered by a real change, so a stable arrangement does not
    // loop through the parent's layout.
    if (n != g) {
        setGeometry(n);
        updateGeometry();
        RealignParent(this);
    }
}

// The hint is the size ResizeToContents last set, so the layout keeps the computed thickness.
QSize TDock::sizeHint() const { return size(); }
QSize TDock::minimumSizeHint() const { return Axis() == daHorizontal ? QSize(0, height()) : QSize(width(), 0); }

void TDock::AddRemoveDockedBar(bool Insert, TCustomToolWindow* Bar, bool Visible)
{
    const qsizetype before = FDockedBars.size();
    // Removing first means a re-inserted bar goes to the end of the list and is never listed
    // twice.
    const bool wasListed = FDockedBars.removeAll(Bar) > 0;
    bool changed = wasListed;
    if (Insert && Visible) {
        FDockedBars.append(Bar);
        changed = true;
    }
    // A bar that was not listed and is not being inserted changes nothing, so no arrangement or
    // callback happens.
    if (!changed && before == FDockedBars.size()) return;
    ArrangeToolbars();
    // The bar lays itself out again once the dock has settled its bounds.
    Bar->RelayoutBar();
    if (OnInsertRemoveBar) OnInsertRemoveBar(this, Insert, Bar);
}

int TDock::HighestRowIndex() const
{
    // Returns -1 when no bar is docked.
    int highest = -1;
    for (const TCustomToolWindow* bar : FDockedBars) highest = std::max(highest, bar->FDockRow);
    return highest;
}

int TDock::CountBarsOnRow(int Row, const TCustomToolWindow* Except) const
{
    // `Except` may be null, in which case every bar on the row counts.
    return static_cast<int>(std::count_if(FDockedBars.begin(), FDockedBars.end(),
                                          [&](const TCustomToolWindow* b) { return b != Except && b->FDockRow == Row; }));
}

int TDock::RowThickness(int Row, const TCustomToolWindow* Bar) const
{
    // Rows beyond the last arrangement fall back to the bar's own thickness, or 0 without a bar.
    if (Row >= 0 && Row < static_cast<int>(FRowThicknesses.size())) return FRowThicknesses[static_cast<size_t>(Row)];
    return Bar ? Bar->GetBarThickness(Axis()) : 0;
}

void TDock::RebuildRowSizes()
{
    // Only row and thickness are filled in: row sizes are recomputed without moving any bar.
    std::vector<TDockBarSlot> barSlots;
    for (const TCustomToolWindow* bar : FDockedBars) {
        TDockBarSlot s;
        s.DockRow = bar->FDockRow;
        s.Thickness = bar->GetBarThickness(Axis());
        barSlots.push_back(s);
    }
    FRowThicknesses = DockRowSizes(barSlots);
}

int TDock::RowAtPosition(int Pos, bool& Before) const
{
    std::vector<int> rows;
    const int highest = HighestRowIndex();
    // With no docked bar, `highest` is -1 and the row list is empty.
    for (int i = 0; i <= highest; ++i) rows.push_back(RowThickness(i, nullptr));
    return DockRowAtPosition(rows, Pos, Before);
}

void TDock::OpenRowBefore(int Row)
{
    // Bars on `Row` and every later row move down by one, which leaves `Row` empty for a new bar.
    for (TCustomToolWindow* bar : FDockedBars)
        if (bar->FDockRow >= Row) bar->FDockRow = ClampDockRow(bar->FDockRow + 1);
}

const QPixmap& TDock::TileSource()
{
    if (!FBackgroundTransparent) return FBackground;
    // Cached until the colour, palette, bitmap or transparency flag changes; each of those resets
    // FTransparentCopy.
    if (!FTransparentCopy) {
        // The colour of the bitmap's bottom-left pixel shows the dock's colour instead.
        QImage image = FBackground.toImage();
        const QRgb key = image.pixel(0, image.height() - 1);
        QPixmap copy(FBackground.size());
        copy.fill(Color());
        QPixmap source = FBackground;
        // Pixels of the key colour are masked out, so the dock colour filled into `copy` shows
        // through.
        source.setMask(QBitmap::fromImage(image.createMaskFromColor(key, Qt::MaskInColor)));
        QPainter p(&copy);
        p.drawPixmap(0, 0, source);
        FTransparentCopy = copy;
    }
    return *FTransparentCopy;
}

void TDock::PaintBackgroundTiles(QPainter& painter, const QRect& ClipRect, const QRect* ExcludeRect,
                                 const QRect& DrawRect)
{
    if (!HasBackground()) return;
    const QPixmap& tile = TileSource();
    painter.save();
    QRegion clip(ClipRect);
    if (ExcludeRect) clip -= QRegion(*ExcludeRect);
    // Intersects with any clip the caller already set, rather than replacing it.
    painter.setClipRegion(clip, Qt::IntersectClip);
    const QRect bounds = clip.boundingRect();
    // Start at the first tile of DrawRect's grid that reaches the clip.
    const int w = tile.width(), h = tile.height();
    // Rounds toward negative infinity, for example -5 / 32 gives -1.
    auto floorDiv = [](int a, int b) { return a >= 0 ? a / b : -((-a + b - 1) / b); };
    // Example: clip left 70, DrawRect left -10, tile width 32 gives floorDiv(80, 32) = 2, so the
    // first tile starts at 54 and covers 70. A clip left of the grid origin clamps to 0 and starts
    // at DrawRect's left.
    const int startX = DrawRect.left() + std::max(0, floorDiv(bounds.left() - DrawRect.left(), w)) * w;
    const int startY = DrawRect.top() + std::max(0, floorDiv(bounds.top() - DrawRect.top(), h)) * h;
    for (int y = startY; y <= std::min(DrawRect.bottom(), bounds.bottom()); y += h)
        for (int x = startX; x <= std::min(DrawRect.right(), bounds.right()); x += w) painter.drawPixmap(x, y, tile);
    painter.restore();
}

QRect TDock::BackgroundDrawRect(const QWidget* widget) const
{
    // The client origin of the dock's parent, in the painted widget's coordinates.
    QWidget* host = parentWidget();
    // Anchoring to the parent's client origin puts tiles painted on the dock and on each bar onto
    // the same grid. Without a parent the widget's own origin is used.
    const QPoint origin = host ? widget->mapFrom(host, host->contentsRect().topLeft()) : QPoint(0, 0);
    const QSize size = host ? host->size() : this->size();
    // The rectangle reaches well past both the host and the widget, so in practice the clip, not
    // DrawRect, ends the tile loops.
    return QRect(origin, QSize(std::max(size.width(), width()) + widget->width() + 4096,
                               std::max(size.height(), height()) + widget->height() + 4096));
}

void TDock::RepaintBackgrounds()
{
    update();
    for (TCustomToolWindow* bar : FDockedBars) bar->update();
}

void TDock::DiscardBackgroundCache()
{
    FTransparentCopy.reset();
    RepaintBackgrounds();
}

void TDock::paintEvent(QPaintEvent* event)
{
    QPainter p(this);
    const QRect client = contentsRect();
    // The whole widget, bound-line margins included, is filled with the dock colour; tiles cover
    // only the exposed part of the client area.
    p.fillRect(rect(), Color());
    if (HasBackground()) PaintBackgroundTiles(p, client.intersected(event->rect()), nullptr, BackgroundDrawRect(this));
    if (FDockedBars.isEmpty()) return;
    // Etched bound lines: shadow on the top and left edges, highlight on the bottom and right.
    const QColor shadow = palette().color(QPalette::Dark);
    const QColor highlight = palette().color(QPalette::Light);
    if (FBoundLines & blTop) p.fillRect(0, 0, width(), 1, shadow);
    if (FBoundLines & blLeft) p.fillRect(0, 0, 1, height(), shadow);
    if (FBoundLines & blBottom) p.fillRect(0, height() - 1, width(), 1, highlight);
    if (FBoundLines & blRight) p.fillRect(width() - 1, 0, 1, height(), highlight);
}

void TDock::resizeEvent(QResizeEvent* event)
{
    QWidget::resizeEvent(event);
    ArrangeToolbars();
    if (OnResize) OnResize(this);
}

void TDock::moveEvent(QMoveEvent* event)
{
    QWidget::moveEvent(event);
    // Tiles are anchored to the parent, so moving the dock changes which part of the grid it
    // shows, on itself and its bars.
    if (HasBackground()) RepaintBackgrounds();
}

void TDock::changeEvent(QEvent* event)
{
    // Color() may come from the palette, so the cached copy filled with the old colour is dropped
    // before the base handler runs.
    if (event->type() == QEvent::PaletteChange && HasBackground()) FTransparentCopy.reset();
    QWidget::changeEvent(event);
}

void TDock::contextMenuEvent(QContextMenuEvent* event)
{
    if (PopupMenu) {
        PopupMenu->popup(event->globalPos());
        event->accept();
    } else {
        QWidget::contextMenuEvent(event);
    }
}

TDock* FindDockByName(QWidget* Form, std::string_view Name)
{
    if (!Form) return nullptr;
    const QString name = QString::fromUtf8(Name.data(), static_cast<qsizetype>(Name.size()));
    // findChildren searches all descendants, not only direct children; the first match in its
    // order wins.
    for (TDock* dock : Form->findChildren<TDock*>())
        if (dock->objectName() == name) return dock;
    return nullptr;
}
