/*
 * Geometry helpers and a controller for one drag or sizing of a tool window. StartDrag collects
 * the docks the bar may enter, with the bar's size in each. Every MouseMoved or SetCtrl then picks
 * a target through DragOutlineRect and CanDockAt, or else places a floating outline kept on the
 * nearest monitor, and TDragOutline draws the result. StartSizing instead moves frame edges with
 * SizedRect and may confine the pointer. Finish drops the grabs and the outline before docking,
 * moving or resizing the bar.
 */
#include "ToolWindowDrag.h"

#include "TCustomToolWindow.h"
#include "DockArrangement.h"
#include "TDock.h"

#include <QCursor>
#include <QGuiApplication>
#include <QPainter>
#include <QScreen>

#include <algorithm>
#include <functional>
#include <climits>
#include <cmath>

// Divides the magnitudes rounding half up, then restores the sign, so halves round away from zero:
// MulDiv(7, 1, 2) is 4 and MulDiv(-7, 1, 2) is -4. Only the quotient is clamped to int.
int MulDiv(int a, int b, int c)
{
    if (c == 0) return 0;
    const long long n = static_cast<long long>(a) * b;
    const long long q = (n >= 0) == (c > 0) ? (std::llabs(n) + std::llabs(c) / 2) / std::llabs(c)
                                            : -((std::llabs(n) + std::llabs(c) / 2) / std::llabs(c));
    return static_cast<int>(std::clamp<long long>(q, INT_MIN, INT_MAX));
}

QRect DragOutlineRect(QSize size, QPoint P, QPoint grab, QSize startSize)
{
    // Scales the grab offset from the starting size to the new one. A grab at x 50 of a 101-wide
    // bar with a 51-wide target gives MulDiv(50, 50, 100) = 25. A starting size of 1 gives a
    // divisor of 0, so the offset is 0.
    const int left = P.x() - MulDiv(size.width() - 1, grab.x(), startSize.width() - 1);
    const int top = P.y() - MulDiv(size.height() - 1, grab.y(), startSize.height() - 1);
    return QRect(left, top, size.width(), size.height());
}

bool CanDockAt(QRect R, TDockPosition position, QPoint P, const QRect& O, QPoint grab, QSize startSize)
{
    const bool horizontal = DockAxisOf(position) == daHorizontal;
    // Window rectangles here are exclusive on the right and bottom: R.Right = left + width.
    int left = R.left(), top = R.top(), right = R.left() + R.width(), bottom = R.top() + R.height();
    if (R.width() <= 0 || R.height() <= 0) {
        if (horizontal) {
            --top;
            ++bottom;
        } else {
            --left;
            ++right;
        }
    }
    // The 32-pixel horizontal and 20-pixel vertical tolerances are shared out by the grab point. A
    // grab at the bar's left edge gives a = 0: the pointer may be up to 32 pixels left of the dock
    // but not past its right edge. A grab at the right edge gives a = 32, which reverses this.
    const int a = MulDiv(32, grab.x(), startSize.width() - 1);
    const int b = MulDiv(20, grab.y(), startSize.height() - 1);
    if (!(left - (32 - a) <= P.x() && P.x() <= right - 1 + a)) return false;
    // A vertical dock also needs the pointer strictly within its own height, which is narrower
    // than the tolerance test below.
    if (!horizontal && !(top <= P.y() && P.y() < bottom)) return false;
    if (!(top - (20 - b) <= P.y() && P.y() <= bottom - 1 + b)) return false;
    const QRect hit(QPoint(left, top), QPoint(right - 1, bottom - 1));
    return O.intersects(hit);
}

QPoint ConfinePoint(QPoint p, const QRect& area)
{
    if (area.isEmpty()) return p;
    return QPoint(std::clamp(p.x(), area.left(), area.right()), std::clamp(p.y(), area.top(), area.bottom()));
}

bool WindowSystemHasPointer()
{
    const QString platform = QGuiApplication::platformName();
    return platform != QLatin1String("offscreen") && platform != QLatin1String("minimal");
}

QRect ConfineFloatingOutline(QRect outline, const QRect& workArea, int frame, int caption)
{
    const QRect w = workArea.adjusted(frame + 4, frame + 4, -(frame + 4), -(frame + 4));
    // Exclusive edges as the window rectangles use them.
    const int wRight = w.left() + w.width(), wBottom = w.top() + w.height();
    // Each test pulls an outline that lies wholly beyond one side back until it just touches that
    // side. For example, moveBottom(w.top() - 1) makes its exclusive bottom equal w.top().
    if (outline.top() + outline.height() < w.top()) outline.moveBottom(w.top() - 1);
    if (outline.top() > wBottom) outline.moveTop(wBottom);
    if (outline.left() + outline.width() < w.left()) outline.moveRight(w.left() - 1);
    if (outline.left() > wRight) outline.moveLeft(wRight);
    // With frame 3, caption 15 and a work-area top of 0, minTop is -14. Frame and caption then
    // cover rows -14 to 3, so 4 caption rows stay on screen.
    const int minTop = workArea.top() - frame - caption + 4;
    if (outline.top() < minTop) outline.moveTop(minTop);
    return outline;
}

namespace {

// Scores each screen by its overlap area with r or, without overlap, by minus the squared gap, and
// keeps the highest. Ties go to the earlier screen, and the primary screen is the fallback.
QScreen* NearestScreen(const QRect& r)
{
    QScreen* best = QGuiApplication::primaryScreen();
    long long bestScore = LLONG_MIN;
    for (QScreen* s : QGuiApplication::screens()) {
        const QRect g = s->geometry();
        const QRect inter = g.intersected(r);
        long long score;
        if (!inter.isEmpty()) {
            score = static_cast<long long>(inter.width()) * inter.height();
        } else {
            const int dx = std::max({g.left() - r.right(), r.left() - g.right(), 0});
            const int dy = std::max({g.top() - r.bottom(), r.top() - g.bottom(), 0});
            score = -(static_cast<long long>(dx) * dx + static_cast<long long>(dy) * dy);
        }
        if (score > bestScore) {
            bestScore = score;
            best = s;
        }
    }
    return best;
}

}  // namespace

QRect MonitorWorkArea(const QPoint& p) { return MonitorWorkArea(QRect(p, QSize(1, 1))); }

QRect MonitorWorkArea(const QRect& r)
{
    QScreen* s = NearestScreen(r);
    // With no screen the area is a fixed 640 x 480; an empty available geometry falls back to the
    // whole screen.
    if (!s) return QRect(0, 0, 640, 480);
    const QRect a = s->availableGeometry();
    return a.isEmpty() ? s->geometry() : a;
}

int FloatingSizingHitTest(QSize size, QPoint p, int frame, int captionHeight, bool cornerSizing)
{
    const int w = size.width(), h = size.height(), x = p.x(), y = p.y();
    // c is how far a corner zone reaches along an edge. With size 100 x 50, frame 3 and caption
    // 15, c is 17: (1, 10) is HTTOPLEFT and (1, 40) is HTBOTTOMLEFT since 40 >= 33. The right band
    // starts at x 96.
    const int c = captionHeight - 1 + frame;
    if (x < 0 || y < 0 || x >= w || y >= h) return HTNOWHERE;
    const bool leftBand = x < frame, rightBand = x >= w - frame - 1;
    const bool topBand = y < frame, bottomBand = y >= h - frame - 1;
    // Side bands are tested first here, so a corner pixel is judged along the left or right edge.
    // Without corner sizing, the top and bottom bands take the corners.
    if (cornerSizing) {
        if (leftBand) return y < c ? HTTOPLEFT : y >= h - c ? HTBOTTOMLEFT : HTLEFT;
        if (rightBand) return y < c ? HTTOPRIGHT : y >= h - c ? HTBOTTOMRIGHT : HTRIGHT;
        if (topBand) return x < c ? HTTOPLEFT : x >= w - c ? HTTOPRIGHT : HTTOP;
        if (bottomBand) return x < c ? HTBOTTOMLEFT : x >= w - c ? HTBOTTOMRIGHT : HTBOTTOM;
        return HTNOWHERE;
    }
    if (topBand) return HTTOP;
    if (bottomBand) return HTBOTTOM;
    if (leftBand) return HTLEFT;
    if (rightBand) return HTRIGHT;
    return HTNOWHERE;
}

QRect SizedRect(const QRect& start, int hit, QPoint delta, QSize minimum)
{
    const bool horizontal = hit != HTTOP && hit != HTBOTTOM;
    const bool leftEdge = hit == HTLEFT || hit == HTTOPLEFT || hit == HTBOTTOMLEFT;
    const bool vertical = hit >= HTTOP && hit <= HTBOTTOMRIGHT;
    const bool topEdge = hit == HTTOP || hit == HTTOPLEFT || hit == HTTOPRIGHT;
    // Edges are exclusive, and only the edges named by hit move. A moved edge that leaves less
    // than the minimum stops that far from the fixed edge. From (0, 0, 100, 50) with HTLEFT, delta
    // x 80 and minimum width 40, l goes to 80 and then to 60.
    int l = start.left(), t = start.top(), r = start.left() + start.width(), b = start.top() + start.height();
    if (horizontal) {
        if (leftEdge) {
            l += delta.x();
            if (r - l < minimum.width()) l = r - minimum.width();
        } else {
            r += delta.x();
            if (r - l < minimum.width()) r = l + minimum.width();
        }
    }
    if (vertical) {
        if (topEdge) {
            t += delta.y();
            if (b - t < minimum.height()) t = b - minimum.height();
        } else {
            b += delta.y();
            if (b - t < minimum.height()) b = t + minimum.height();
        }
    }
    return QRect(l, t, r - l, b - t);
}

TDragOutline::TDragOutline()
    : QWidget(nullptr, Qt::Tool | Qt::FramelessWindowHint | Qt::X11BypassWindowManagerHint | Qt::WindowStaysOnTopHint |
                           Qt::WindowTransparentForInput | Qt::WindowDoesNotAcceptFocus)
{
    setAttribute(Qt::WA_ShowWithoutActivating);
}

void TDragOutline::ShowOutline(const QRect& r, int thickness)
{
    FThickness = std::max(1, thickness);
    setGeometry(r);
    // Only a ring of the given thickness stays visible. The hole never gets a negative size, so a
    // rectangle smaller than twice the thickness shows filled. For 50 x 30 at thickness 3, the
    // hole is 44 x 24 at (3, 3).
    QRegion ring(0, 0, r.width(), r.height());
    ring -= QRegion(FThickness, FThickness, std::max(0, r.width() - 2 * FThickness), std::max(0, r.height() - 2 * FThickness));
    setMask(ring);
    if (!isVisible()) show();
    update();
}

void TDragOutline::paintEvent(QPaintEvent*)
{
    // A halftone: alternate pixels dark and light.
    QPainter p(this);
    p.fillRect(rect(), Qt::white);
    p.fillRect(rect(), QBrush(Qt::black, Qt::Dense4Pattern));
}

TToolWindowDrag::TToolWindowDrag(TCustomToolWindow* bar) : FBar(bar) {}

TToolWindowDrag::~TToolWindowDrag()
{
    if (!FFinished) Release();
}

void TToolWindowDrag::BuildCandidates()
{
    std::vector<QWidget*> forms;
    if (QWidget* form = FBar->FindHostForm()) forms.push_back(form);
    for (const auto& f : FBar->DockForms())
        if (f && f->isVisible() && std::find(forms.begin(), forms.end(), f.data()) == forms.end()) forms.push_back(f);
    // Walks the tree depth first, skipping child windows. Among a widget's children, docks come
    // before other widgets, grouped by position. This order is the priority DragMoved uses when
    // several docks would accept.
    std::function<void(QWidget*)> visit = [&](QWidget* w) {
        if (auto* dock = qobject_cast<TDock*>(w)) {
            if (dock->AllowDrag() && DockableToHas(FBar->DockableTo, dock->Position()) && dock->isVisible())
                FCandidates.emplace_back(dock);
        }
        std::vector<QWidget*> docks[4], others;
        for (QObject* o : w->children()) {
            if (!o->isWidgetType()) continue;
            auto* child = static_cast<QWidget*>(o);
            if (child->isWindow()) continue;
            if (auto* d = qobject_cast<TDock*>(child))
                docks[d->Position()].push_back(child);
            else
                others.push_back(child);
        }
        for (auto& list : docks)
            for (QWidget* d : list) visit(d);
        for (QWidget* o : others) visit(o);
    };
    for (QWidget* form : forms) visit(form);

    const TDockAxis currentAxis = FBar->CurrentAxis();
    QSize client;
    FBar->LayoutControls(false, currentAxis, client, nullptr);
    const QMargins fm = FBar->FloatingFrame();
    // FSizes[0] is the floating size and FSizes[i + 1] belongs to FCandidates[i]; DragMoved relies
    // on this offset.
    FSizes.push_back({nullptr, FBar->FloatingClientSize(client).grownBy(fm)});
    for (const auto& dock : FCandidates) {
        QSize c;
        // The bar's present dock keeps its current client size; any other dock gets a trial
        // layout, plus that dock's frame.
        if (dock == FBar->DockedTo())
            c = FBar->ClientRect().size();
        else
            FBar->LayoutControls(false, currentAxis, c, dock);
        FSizes.push_back({dock, c.grownBy(FBar->DockedFrameFor(dock))});
    }
}

void TToolWindowDrag::StartDrag(QPoint grab, QPoint pointer, bool ctrl)
{
    FSizing = false;
    FGrab = grab;
    FStartSize = FBar->size();
    FCtrl = ctrl;
    FPointer = pointer;
    // Must follow BuildCandidates and the outline's creation, since DragMoved indexes FSizes and
    // draws at once.
    BuildCandidates();
    FOutline = new TDragOutline;
    FBar->grabMouse();
    FBar->grabKeyboard();
    DragMoved();
}

void TToolWindowDrag::StartSizing(int hit, QPoint pointer)
{
    FSizing = true;
    FHit = hit;
    FMinimum = FBar->FloatingClientSize(FBar->MinimumClientSize()).grownBy(FBar->FloatingFrame());
    FBar->SizingBegin(hit);
    FOutline = new TDragOutline;
    FBar->grabMouse();
    FBar->grabKeyboard();
    // With one monitor the pointer stays inside the desktop's work area while the frame is sized.
    if (FBar->ToolWindowParams().ConfinePointer && QGuiApplication::screens().size() == 1)
        FConfine = MonitorWorkArea(pointer);
    FStartRect = FBar->BoundsRect();
    FLastRect = FStartRect;
    FOutline->ShowOutline(FLastRect, FBar->FloatingFrameThickness());
    FStartPointer = FLastPointer = ConfinedPointer(pointer);
}

QPoint TToolWindowDrag::ConfinedPointer(QPoint pointer) const
{
    if (FConfine.isEmpty()) return pointer;
    const QPoint clamped = ConfinePoint(pointer, FConfine);
    // On a real window system the pointer itself is put back inside.
    if (clamped != pointer && WindowSystemHasPointer()) QCursor::setPos(clamped);
    return clamped;
}

void TToolWindowDrag::MouseMoved(QPoint pointer)
{
    if (FFinished) return;
    if (!FSizing) {
        FPointer = pointer;
        DragMoved();
        return;
    }
    pointer = ConfinedPointer(pointer);
    // A confined pointer pushed against the edge repeats the same point, and then nothing is
    // redrawn.
    if (pointer == FLastPointer) return;
    FLastPointer = pointer;
    // The rectangle comes from the total delta since StartSizing, so errors from earlier steps do
    // not add up.
    QRect r = SizedRect(FStartRect, FHit, pointer - FStartPointer, FMinimum);
    FBar->FSizingPointer = pointer;
    FBar->SizingTrack(r, FStartRect);
    FLastRect = r;
    FOutline->ShowOutline(FLastRect, FBar->FloatingFrameThickness());
}

void TToolWindowDrag::SetCtrl(bool ctrl)
{
    // Holding Ctrl prevents docking, and a change re-evaluates the target at once.
    if (FSizing || FFinished || ctrl == FCtrl) return;
    FCtrl = ctrl;
    DragMoved();
}

void TToolWindowDrag::DragMoved()
{
    QPoint P = FPointer;
    FTarget = nullptr;
    // Docks are tried in candidate order, each with the bar's size for that dock. The first that
    // passes CanDockAt and whose OnRequestDock leaves accept true wins; deleted docks are skipped.
    if (!FCtrl) {
        for (size_t i = 0; i < FCandidates.size(); ++i) {
            TDock* dock = FCandidates[i];
            if (!dock) continue;
            const QSize size = FSizes[i + 1].Size;
            const QRect outline = DragOutlineRect(size, P, FGrab, FStartSize);
            const QRect R(dock->mapToGlobal(QPoint(0, 0)), dock->size());
            if (!CanDockAt(R, dock->Position(), P, outline, FGrab, FStartSize)) continue;
            bool accept = true;
            if (dock->OnRequestDock) dock->OnRequestDock(dock, FBar, accept);
            if (accept) {
                FTarget = dock;
                FLastRect = outline;
                break;
            }
        }
    }
    const int frame = FBar->FloatingFrameThickness();
    if (!FTarget) {
        // The pointer is clamped into its monitor's work area before the floating outline is
        // placed from it.
        const QRect work = MonitorWorkArea(P);
        P.setX(std::clamp(P.x(), work.left(), work.right()));
        P.setY(std::clamp(P.y(), work.top(), work.bottom()));
        const QRect outline = DragOutlineRect(FSizes[0].Size, P, FGrab, FStartSize);
        FLastRect = ConfineFloatingOutline(outline, MonitorWorkArea(P), frame, kFloatingCaptionHeight);
    }
    FOutline->ShowOutline(FLastRect, FTarget ? 1 : frame);
}

void TToolWindowDrag::Release()
{
    FFinished = true;
    FConfine = QRect();
    if (QWidget::mouseGrabber() == FBar) FBar->releaseMouse();
    if (QWidget::keyboardGrabber() == FBar) FBar->releaseKeyboard();
    delete FOutline;
    FOutline = nullptr;
}

void TToolWindowDrag::Finish(bool accepted)
{
    if (FFinished) return;
    // Grabs and the outline go before the bar reparents or resizes.
    Release();
    try {
        if (FSizing) {
            FBar->SizingEnd(accepted);
            if (accepted) {
                FBar->SuspendRelayout();
                FBar->SetBounds(FLastRect.left(), FLastRect.top(), FLastRect.width(), FLastRect.height());
                FBar->FArrangeNeeded = true;
                FBar->ResumeRelayout();
                FBar->KeepOnScreen(true);
            }
        } else if (accepted) {
            ApplyDrag();
        }
    } catch (...) {
        // Nothing escapes into the event loop; the bar stays where it was.
    }
}

void TToolWindowDrag::ApplyDrag()
{
    if (TDock* dock = FTarget) {
        const QRect client = dock->contentsRect();
        const QPoint topLeft = dock->mapFromGlobal(FLastRect.topLeft()) - client.topLeft();
        const QRect o(topLeft, FLastRect.size());
        const bool vertical = dock->Axis() == daVertical;
        // The outline's centre across the dock's axis picks the row: x in a vertical dock, y in a
        // horizontal one. Top 10 and height 22 give (10 + 10 + 22) / 2 = 21.
        const int centre = vertical ? (o.left() + o.left() + o.width()) / 2 : (o.top() + o.top() + o.height()) / 2;
        bool before = false;
        int row = dock->RowAtPosition(centre, before);
        // A position before a row opens a new row there. A full-size bar landing on a row that
        // already counts bars gets a new row after it.
        if (before) {
            dock->OpenRowBefore(row);
        } else if (FBar->FullSize() && dock->CountBarsOnRow(row, FBar) != 0) {
            ++row;
            dock->OpenRowBefore(row);
        }
        FBar->FDockRow = ClampDockRow(row);
        FBar->FDockPos = ClampDockPos(vertical ? o.top() : o.left());
        FBar->SetParent(dock);
        dock->ArrangeToolbars();
    } else {
        FBar->FFloatingPosition = FLastRect.topLeft();
        // A docked or non-floating bar is reparented to its host form; an already floating one
        // just moves and keeps its size.
        if (FBar->Docked() || !FBar->Floating())
            FBar->SetParent(FBar->RequireHostForm());
        else
            FBar->SetBounds(FLastRect.left(), FLastRect.top(), FBar->width(), FBar->height());
    }
    FBar->KeepOnScreen(true);
}
