/*
 * Provides a scrolling patcher canvas that owns its nodes and connections. Node list order is
 * paint order, with the last node on top, and the selection lists mirror the objects' Selected
 * flags. Drawing has two layers: Render paints nodes and connections into the back pixmap, and
 * PaintContents copies that and adds the transient parts on top (dragged nodes, port highlights,
 * the pending connection line, the rubber band and the focus frame). While updateDepth is above
 * zero, RenderAndRepaint and NodesExtentChanged only set pending flags, and the outermost
 * EndUpdate does the deferred work once. The mouse handlers move between nodeDrag, rubberBand and
 * connecting, and owner callbacks can veto deletions and new connections.
 */
#include "KWPatcherPanel.h"

#include <QFocusEvent>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QPainter>

#include <algorithm>
#include <cstdlib>
#include <iterator>
#include <utility>

namespace {

// The panel's lists hold each node or connection once. Both look from the end, where taking a
// node's connections down newest first finds each one at once.
template <typename T>
void Remove(std::vector<T*>& list, T* item)
{
    // std::next(found).base() turns the reverse iterator into the forward iterator of the same
    // element, which erase needs.
    const auto found = std::find(list.rbegin(), list.rend(), item);
    if (found != list.rend()) list.erase(std::next(found).base());
}

template <typename T>
bool Contains(const std::vector<T*>& list, const T* item)
{
    return std::find(list.rbegin(), list.rend(), item) != list.rend();
}

// The scrolled extent reaches 3 pixels past the outermost node on every side.
constexpr int ExtentMargin = 3;  // the extent reaches this far beyond the nodes
// A node is drawn when its bounds grown by this much meet the visible area: drawing sizes a node
// by the painter's font, which may make it a few pixels wider than its stored bounds.
constexpr int NodeDrawMargin = 8;
// A connection's line, 2 pixels wide with square caps at most, stays this close to its end points.
constexpr int LineDrawMargin = 2;

QRect DrawBounds(const KWPatcherNode* n)
{
    return n->Rect().adjusted(-NodeDrawMargin, -NodeDrawMargin, NodeDrawMargin, NodeDrawMargin);
}

QRect DrawBounds(const KWPatcherConnection* c)
{
    // QRect(p1, p2) includes both end points, and normalized handles lines that run up or left.
    return QRect(c->StartPoint(), c->EndPoint())
        .normalized()
        .adjusted(-LineDrawMargin, -LineDrawMargin, LineDrawMargin, LineDrawMargin);
}

}  // namespace

KWPatcherPanel::KWPatcherPanel(QWidget* owner) : KWScrollingCanvas(owner)
{
    // Focus is taken by the press handler itself, which must know whether the panel had it before.
    setFocusPolicy(Qt::TabFocus);
    // Move events must arrive with no button held, because hovering drives the port highlight.
    viewport()->setMouseTracking(true);
    // PaintContents covers the viewport with the back pixmap, so Qt's background fill would only
    // be painted over.
    viewport()->setAutoFillBackground(false);
}

KWPatcherPanel::~KWPatcherPanel()
{
    // Connections go first because their destructors search the nodes' lists, so the nodes must
    // still exist.
    for (KWPatcherConnection* c : connections) delete c;
    for (KWPatcherNode* n : nodes) delete n;
}

// ---- Nodes and connections ----

KWPatcherNode* KWPatcherPanel::AddNode(int x, int y, const QString& caption, int inletCount, int outletCount,
                                       void* data)
{
    const UpdateBatch drawnOnce(*this);  // the selection and the extent: one picture
    auto* node = new KWPatcherNode(this, caption, inletCount, outletCount);
    node->Data = data;
    node->SetLeft(x);
    node->SetTop(y);
    // This is a first size from the viewport font; Draw resizes the node with the painter's font
    // later.
    const QFontMetrics fm = viewport()->fontMetrics();
    node->CalcSize(fm.horizontalAdvance(caption), fm.height());
    nodes.push_back(node);
    // A new node becomes the only selection.
    SelectNode(node);
    Modified = true;
    NodesExtentChanged();
    return node;
}

bool KWPatcherPanel::DeleteNode(KWPatcherNode* node)
{
    if (node == nullptr || !Contains(nodes, node)) return false;
    const UpdateBatch drawnOnce(*this);
    // A copy, because each deletion erases from the node's own list. Taking them newest first lets
    // the reverse searches in Remove and the connection's destructor find each one immediately.
    const std::vector<KWPatcherConnection*> own = node->Connections();
    for (auto it = own.rbegin(); it != own.rend(); ++it)
        if (Contains(connections, *it)) DeleteConnection(*it);
    // A connection the owner kept still refers to the node: the node stays too.
    if (!node->Connections().empty()) return false;
    // The owner hears of the node only once none of its connections remain.
    if (OnDeleteNode) OnDeleteNode(this, node);
    Remove(selectedNodes, node);
    if (hoveredNode == node) {
        hoveredNode = nullptr;
        highlightedInlet = highlightedOutlet = -1;
    }
    if (anchorNode == node) {  // a connection drag from a node that is gone ends here
        anchorNode = nullptr;
        connecting = false;
    }
    Remove(nodes, node);
    delete node;
    Modified = true;
    NodesExtentChanged();
    return true;
}

KWPatcherConnection* KWPatcherPanel::AddConnection(KWPatcherNode* source, int outlet, KWPatcherNode* destination,
                                                   int inlet)
{
    // A port number is only checked for being non-negative here.
    if (!Contains(nodes, source) || !Contains(nodes, destination) || outlet < 0 || inlet < 0) return nullptr;
    auto* c = new KWPatcherConnection(source, outlet, destination, inlet);
    c->Attach();
    connections.push_back(c);
    RenderAndRepaint();
    Modified = true;
    return c;
}

bool KWPatcherPanel::DeleteConnection(KWPatcherConnection* connection)
{
    if (connection == nullptr || !Contains(connections, connection)) return false;
    bool abort = false;
    // The owner sees the connection before anything is removed and can keep it by setting abort.
    // Modified is set either way.
    if (OnDeleteConnection) OnDeleteConnection(this, connection, abort);
    Modified = true;
    if (abort) return false;
    Remove(selectedConnections, connection);
    Remove(connections, connection);
    delete connection;
    return true;
}

void KWPatcherPanel::Clear()
{
    const UpdateBatch drawnOnce(*this);
    selectedNodes.clear();
    selectedConnections.clear();
    // The nodes are deleted newest first from a copy, because DeleteNode edits the live list. A
    // node whose connection the owner kept survives the Clear.
    for (KWPatcherNode* n : std::vector<KWPatcherNode*>(nodes.rbegin(), nodes.rend())) DeleteNode(n);
    RenderAndRepaint();
}

void KWPatcherPanel::DeleteSelection()
{
    const UpdateBatch drawnOnce(*this);
    // Copies, because deleting removes entries from the selection lists. Connections go first, so
    // selected nodes are not blocked by selected connections that are still pending.
    for (KWPatcherConnection* c : std::vector<KWPatcherConnection*>(selectedConnections)) DeleteConnection(c);
    for (KWPatcherNode* n : std::vector<KWPatcherNode*>(selectedNodes)) DeleteNode(n);
    RenderAndRepaint();
}

// ---- Selection ----

void KWPatcherPanel::SelectAll()
{
    ClearSelection();
    for (KWPatcherNode* n : nodes) {
        n->Selected = true;
        selectedNodes.push_back(n);
    }
    RenderAndRepaint();
}

void KWPatcherPanel::ClearSelection()
{
    for (KWPatcherNode* n : selectedNodes) n->Selected = false;
    for (KWPatcherConnection* c : selectedConnections) c->Selected = false;
    // Only selected nodes change the rendered picture. Callers that clear only connections repaint
    // themselves, as mousePressEvent does.
    const bool hadNodes = !selectedNodes.empty();
    selectedNodes.clear();
    selectedConnections.clear();
    if (hadNodes) RenderAndRepaint();
}

void KWPatcherPanel::SelectNode(KWPatcherNode* node)
{
    ClearSelection();
    AddNodeToSelection(node);
}

void KWPatcherPanel::AddNodeToSelection(KWPatcherNode* node)
{
    if (node == nullptr || node->Selected) return;
    node->Selected = true;
    selectedNodes.push_back(node);
    RenderAndRepaint();
}

void KWPatcherPanel::DeselectNode(KWPatcherNode* node)
{
    if (node == nullptr || !node->Selected) return;
    node->Selected = false;
    Remove(selectedNodes, node);
    RenderAndRepaint();
}

void KWPatcherPanel::SelectConnection(KWPatcherConnection* connection)
{
    ClearSelection();
    AddConnectionToSelection(connection);
}

void KWPatcherPanel::AddConnectionToSelection(KWPatcherConnection* connection)
{
    if (connection == nullptr || connection->Selected) return;
    connection->Selected = true;
    // No repaint here; the callers repaint after selecting.
    selectedConnections.push_back(connection);
}

void KWPatcherPanel::DeselectConnection(KWPatcherConnection* connection)
{
    if (connection == nullptr) return;
    connection->Selected = false;
    Remove(selectedConnections, connection);
}

int KWPatcherPanel::NodeAt(int x, int y) const
{
    // NodeAt returns the first match in list order, the bottom-most node, while TopNodeAt searches
    // from the end for the topmost.
    for (size_t i = 0; i < nodes.size(); ++i)
        if (nodes[i]->HitTest(x, y).part != ppNone) return static_cast<int>(i);
    return -1;
}

KWPatcherNode* KWPatcherPanel::TopNodeAt(int x, int y, KWPatcherHit& hit) const
{
    for (auto it = nodes.rbegin(); it != nodes.rend(); ++it) {
        hit = (*it)->HitTest(x, y);
        if (hit.part != ppNone) return *it;
    }
    // On a miss, hit is reset to ppNone as well.
    hit = {};
    return nullptr;
}

QRect KWPatcherPanel::RubberBandRect() const
{
    // From the smaller to the larger corner, the larger one's row and column excluded, whichever way
    // the band was drawn (QRect::normalized would shift a band drawn leftward or upward by a pixel).
    return {QPoint(std::min(rubberFirst.x(), rubberMoving.x()), std::min(rubberFirst.y(), rubberMoving.y())),
            QSize(std::abs(rubberMoving.x() - rubberFirst.x()), std::abs(rubberMoving.y() - rubberFirst.y()))};
}

// ---- Drawing ----

void KWPatcherPanel::Render(bool excludeSelected)
{
    const QSize client = viewport()->size();
    const qreal ratio = viewport()->devicePixelRatioF();
    // The size is checked in device pixels: a 300x200 client at ratio 2 needs 600x400. The pixmap
    // is replaced only when too small, and expandedTo keeps any dimension that was already larger.
    if (back.isNull() || back.width() < client.width() * ratio || back.height() < client.height() * ratio) {
        back = QPixmap(client.expandedTo(back.size() / ratio) * ratio);
        back.setDevicePixelRatio(ratio);
    }
    QPainter p(&back);
    p.setFont(viewport()->font());
    p.fillRect(QRect(QPoint(0, 0), client), palette().color(QPalette::Base));
    const bool focused = Focused();
    // Nodes are drawn before connections, so lines lie over the boxes. With excludeSelected, the
    // selected nodes and every connection touching one are left out; PaintContents draws those
    // live during a drag.
    for (KWPatcherNode* n : nodes)
        if (!(excludeSelected && n->Selected) && Shows(DrawBounds(n))) n->Draw(p, focused);
    for (const KWPatcherConnection* c : connections)
        if (Shows(DrawBounds(c))) c->Draw(p, excludeSelected, focused);
}

void KWPatcherPanel::Repaint() { viewport()->update(); }

void KWPatcherPanel::RenderAndRepaint()
{
    if (updateDepth > 0) {
        renderPending = true;
        return;
    }
    // During a node drag the dragged nodes stay out of the back image.
    Render(nodeDrag);
    Repaint();
}

void KWPatcherPanel::NodesExtentChanged()
{
    if (updateDepth > 0)
        extentPending = true;
    else
        UpdateExtent();
}

void KWPatcherPanel::EndUpdate()
{
    // Only the outermost EndUpdate acts; calls with no open batch do nothing.
    if (updateDepth == 0 || --updateDepth > 0) return;
    // The extent is handled first because UpdateExtent renders as well, which covers a pending
    // render.
    if (extentPending) {
        extentPending = renderPending = false;
        UpdateExtent();  // renders and repaints too
        return;
    }
    if (!renderPending) return;
    renderPending = false;
    RenderAndRepaint();
}

// Node positions are in viewport coordinates, since scrolling moves the nodes themselves.
bool KWPatcherPanel::Shows(const QRect& r) const { return r.intersects(viewport()->rect()); }

void KWPatcherPanel::PaintContents(QPainter& canvas)
{
    // Covers a paint that arrives before any Render.
    if (back.isNull()) Render(nodeDrag);
    canvas.drawPixmap(0, 0, back);
    canvas.setFont(viewport()->font());
    const bool focused = Focused();
    if (nodeDrag) {  // the dragged nodes and their connections, over the rest
        // Dragged nodes are drawn as focused, so they show highlighted while they move.
        for (KWPatcherNode* n : selectedNodes)
            if (Shows(DrawBounds(n))) n->Draw(canvas, true);
        for (const KWPatcherConnection* c : connections)
            if ((c->Source->Selected || c->Destination->Selected) && Shows(DrawBounds(c)))
                c->Draw(canvas, false, true);
    } else if (hoveredNode != nullptr) {
        if (highlightedInlet >= 0) hoveredNode->DrawInlet(canvas, highlightedInlet, true);
        if (highlightedOutlet >= 0) hoveredNode->DrawOutlet(canvas, highlightedOutlet, focused, true);
    }
    if (connecting) {
        canvas.setPen(QPen(palette().color(QPalette::Text), 1));
        canvas.drawLine(anchor, last);
    }
    if (rubberBand) {
        // XOR keeps the band visible on any background; the normal composition mode is restored
        // right after.
        canvas.setCompositionMode(QPainter::RasterOp_SourceXorDestination);
        canvas.setPen(QColor(128, 128, 128));
        canvas.setBrush(Qt::NoBrush);
        const QRect r = RubberBandRect();
        // A 1-pixel outline of drawRect covers width+1 columns, hence the -1.
        canvas.drawRect(r.adjusted(0, 0, -1, -1));
        canvas.setCompositionMode(QPainter::CompositionMode_SourceOver);
    }
    // Qt sets WA_KeyboardFocusChange on the window when focus last moved by keyboard.
    if (Focused() && window()->testAttribute(Qt::WA_KeyboardFocusChange)) {
        // Reached with the keyboard: the panel shows that the keys now act on it, even with
        // nothing selected.
        canvas.setPen(QPen(palette().color(QPalette::Highlight), kKeyboardFocusFrame, Qt::SolidLine, Qt::SquareCap, Qt::MiterJoin));
        canvas.setBrush(Qt::NoBrush);
        // The stroke is centred on the path, so insetting by half the pen width keeps it inside
        // the viewport.
        const int inset = kKeyboardFocusFrame / 2;
        canvas.drawRect(viewport()->rect().adjusted(inset, inset, -inset - 1, -inset - 1));
    }
}

void KWPatcherPanel::ScrollContents(int dx, int dy)
{
    // Scrolling moves every node and shifts the extent by the same amount, so nodes stay in
    // viewport coordinates. The anchors are recomputed from the moved nodes.
    if (!nodes.empty()) {
        for (KWPatcherNode* n : nodes) n->MoveBy(dx, dy);
        for (KWPatcherConnection* c : connections) c->UpdateEnds();
        const KWCanvasExtent& e = GetExtent();
        SetExtent(e.left + dx, e.top + dy, e.right + dx, e.bottom + dy);
    }
    RenderAndRepaint();
}

void KWPatcherPanel::UpdateExtent()
{
    // An empty panel has a zero extent.
    if (nodes.empty()) {
        SetExtent(0, 0, 0, 0);
    } else {
        // The union starts from the first node so that no arbitrary starting value enters it.
        KWNodeBounds u = nodes.front()->Bounds();
        for (const KWPatcherNode* n : nodes) {
            const KWNodeBounds& b = n->Bounds();
            u.left = std::min(u.left, b.left);
            u.top = std::min(u.top, b.top);
            u.right = std::max(u.right, b.right);
            u.bottom = std::max(u.bottom, b.bottom);
        }
        SetExtent(u.left - ExtentMargin, u.top - ExtentMargin, u.right + ExtentMargin, u.bottom + ExtentMargin);
    }
    RenderAndRepaint();
}

void KWPatcherPanel::focusInEvent(QFocusEvent* e)
{
    KWScrollingCanvas::focusInEvent(e);
    // Focus changes how selected nodes and connections are drawn.
    RenderAndRepaint();
}

void KWPatcherPanel::focusOutEvent(QFocusEvent* e)
{
    KWScrollingCanvas::focusOutEvent(e);
    RenderAndRepaint();
}

// ---- Mouse and keys ----

void KWPatcherPanel::mousePressEvent(QMouseEvent* e)
{
    const int x = e->position().toPoint().x();
    const int y = e->position().toPoint().y();
    const Qt::MouseButton button = e->button();
    const bool shift = e->modifiers() & Qt::ShiftModifier;
    // last is the base for drag deltas and for a synthesized release.
    last = {x, y};
    moved = false;
    rubberBand = false;
    if (!Focused()) setFocus(Qt::MouseFocusReason);

    KWPatcherHit hit;
    KWPatcherNode* node = TopNodeAt(x, y, hit);
    // A pressed node goes to the end of the list, so it is painted last and found first by
    // TopNodeAt.
    if (node != nullptr) {  // the node comes to the top
        Remove(nodes, node);
        nodes.push_back(node);
    }

    if (node == nullptr) {
        KWPatcherConnection* hitConnection = nullptr;
        // The first connection in list order that passes the hit test is taken.
        for (KWPatcherConnection* c : connections)
            if (c->HitTest(x, y)) {
                hitConnection = c;
                break;
            }
        if (hitConnection != nullptr) {
            // Any button other than left, or left without shift, makes the connection the only
            // selection; shift-left toggles it.
            if (button != Qt::LeftButton || !shift)
                SelectConnection(hitConnection);
            else if (hitConnection->Selected)
                DeselectConnection(hitConnection);
            else
                AddConnectionToSelection(hitConnection);
            RenderAndRepaint();
        } else if (button == Qt::LeftButton) {
            rubberBand = true;
            rubberFirst = rubberMoving = {x, y};
            // Also the click that brings the focus clears the selection: without the focus the
            // selected nodes look unselected, so keeping them would select what the user just
            // saw deselected (and a Delete that follows would take them).
            ClearSelection();
            RenderAndRepaint();
        } else {
            ClearSelection();
            RenderAndRepaint();
        }
    } else if (button == Qt::LeftButton && shift) {
        // Shift-click on a selected node deselects it, except when it is the only selected node,
        // which stays selected.
        if (node->Selected && selectedNodes.size() > 1)
            DeselectNode(node);
        else
            AddNodeToSelection(node);
    } else if (button == Qt::LeftButton) {
        if (hit.part == ppBody) {
            // An already selected node keeps the group, so the whole selection drags. hoveredNode
            // remembers the node so a release without movement can narrow the selection to it.
            if (!node->Selected) SelectNode(node);
            hoveredNode = node;
            highlightedInlet = highlightedOutlet = -1;
            nodeDrag = true;
            // The selected nodes are taken out of the back image; PaintContents draws them live.
            Render(true);
            Repaint();
        } else {
            // ClearSelection repaints only when nodes were selected, so selected connections need
            // this explicit repaint.
            const bool hadConnections = !selectedConnections.empty();
            ClearSelection();
            if (hadConnections) RenderAndRepaint();
            Hover(x, y);  // the port under the press is the highlighted one, as after a move onto it
            connecting = true;
            fromOutlet = hit.part == ppOutlet;
            anchorIndex = hit.index;
            anchorNode = node;
            // The fixed end of the rubber line drawn while connecting.
            anchor = fromOutlet ? node->OutletPoint(hit.index) : node->InletPoint(hit.index);
            Repaint();
        }
    } else if (button == Qt::RightButton) {
        // A right press only selects and starts no drag or connection.
        if (!node->Selected && !shift) SelectNode(node);
    }
    // The owner is told after the panel has handled the press.
    if (OnMouseDown) OnMouseDown(this, button, e->modifiers(), x, y);
}

void KWPatcherPanel::Hover(int x, int y)
{
    KWPatcherHit hit;
    KWPatcherNode* node = TopNodeAt(x, y, hit);
    const int oldInlet = highlightedInlet, oldOutlet = highlightedOutlet;
    KWPatcherNode* const oldNode = hoveredNode;
    // The body or empty space clears the port highlight.
    if (node == nullptr || hit.part == ppBody) {
        hoveredNode = nullptr;
        highlightedInlet = highlightedOutlet = -1;
    } else if (hit.part == ppInlet) {
        const bool same = node == hoveredNode && hit.index == highlightedInlet;
        // While connecting, only a port of the other kind on another node qualifies. An unsuitable
        // port changes nothing, so the last suitable port stays highlighted.
        const bool suitable = !connecting || (fromOutlet && node != anchorNode);
        if (!same && suitable) {
            hoveredNode = node;
            highlightedInlet = hit.index;
            highlightedOutlet = -1;
        }
    } else if (hit.part == ppOutlet) {
        const bool same = node == hoveredNode && hit.index == highlightedOutlet;
        const bool suitable = !connecting || (!fromOutlet && node != anchorNode);
        if (!same && suitable) {
            hoveredNode = node;
            highlightedOutlet = hit.index;
            highlightedInlet = -1;
        }
    }
    // Repaints only when the highlight actually changed.
    if (oldNode != hoveredNode || oldInlet != highlightedInlet || oldOutlet != highlightedOutlet) Repaint();
}

void KWPatcherPanel::mouseMoveEvent(QMouseEvent* e)
{
    const int x = e->position().toPoint().x();
    const int y = e->position().toPoint().y();
    // With the left button no longer held, a drag whose release went elsewhere is finished first;
    // the move is then handled as a plain hover.
    if (!(e->buttons() & Qt::LeftButton)) EndMouseAction();  // the release went elsewhere
    moved = true;
    if (nodeDrag) {
        // The delta since the previous event moves every selected node equally. A connection
        // between two selected nodes is updated twice, with the same result.
        const int dx = x - last.x(), dy = y - last.y();
        for (KWPatcherNode* n : selectedNodes) n->MoveBy(dx, dy);
        for (KWPatcherNode* n : selectedNodes)
            for (KWPatcherConnection* c : n->Connections()) c->UpdateEnds();
        last = {x, y};
        if (!selectedNodes.empty()) Modified = true;
        // The back image needs no render here, because the moving nodes are drawn live.
        Repaint();
        return;
    }
    if (rubberBand) {
        last = {x, y};
        rubberMoving = {x, y};
        const QRect band = RubberBandRect();  // a band with no width or height selects nothing
        bool changed = false;
        for (KWPatcherNode* n : nodes) {
            // The selection follows the band live: a node that leaves the band is deselected
            // again. Since the press cleared the selection, it always equals the nodes the band
            // touches.
            const bool inside = n->IntersectsRect(band);
            if (inside == n->Selected) continue;
            n->Selected = inside;
            if (inside)
                selectedNodes.push_back(n);
            else
                Remove(selectedNodes, n);
            changed = true;
        }
        // A render happens only when some node's selection flipped.
        if (changed) Render(false);
        Repaint();
    } else {
        last = {x, y};
        Hover(x, y);
        if (connecting) Repaint();
    }
    // The owner is always told NoButton here.
    if (OnMouseMove) OnMouseMove(this, Qt::NoButton, e->modifiers(), x, y);
}

void KWPatcherPanel::mouseReleaseEvent(QMouseEvent* e)
{
    const int x = e->position().toPoint().x();
    const int y = e->position().toPoint().y();
    const bool shift = e->modifiers() & Qt::ShiftModifier;
    // OnClick fires for every left release inside the viewport, before the panel's own release
    // handling.
    if (e->button() == Qt::LeftButton && OnClick && viewport()->rect().contains(x, y)) OnClick(this);

    if (nodeDrag) {
        // A press on a node of a selected group, released without moving, selects just that node.
        if (!moved && !shift && hoveredNode != nullptr) SelectNode(hoveredNode);
        nodeDrag = false;
        Render(false);
        // A copy, with each node checked against the node list, because the owner's handler may
        // change the selection or delete nodes.
        if (moved && OnMoveNode)
            for (KWPatcherNode* n : std::vector<KWPatcherNode*>(selectedNodes))
                if (Contains(nodes, n)) OnMoveNode(this, n);
    }
    if (connecting) {
        KWPatcherConnection* c = nullptr;
        // Hover never highlights a port on the anchor node while connecting; this also refuses a
        // connection from a node to itself.
        if (hoveredNode != nullptr && anchorNode != nullptr && hoveredNode != anchorNode) {
            if (fromOutlet && highlightedInlet >= 0)
                c = new KWPatcherConnection(anchorNode, anchorIndex, hoveredNode, highlightedInlet);
            else if (!fromOutlet && highlightedOutlet >= 0)
                c = new KWPatcherConnection(hoveredNode, highlightedOutlet, anchorNode, anchorIndex);
        }
        connecting = false;
        anchorNode = nullptr;
        if (c != nullptr) {
            bool abort = false;
            // The connection is not attached yet, so a vetoed one is simply deleted.
            if (OnCreateConnection) OnCreateConnection(this, c, abort);
            if (abort) {
                delete c;
            } else {
                c->Attach();
                connections.push_back(c);
                Modified = true;
                Render(false);
            }
        }
        Repaint();
    }
    if (rubberBand) {
        rubberBand = false;
        Repaint();
    }
    if (OnMouseUp) OnMouseUp(this, e->button(), e->modifiers(), x, y);
    // Every release recomputes the extent, which also renders and repaints.
    UpdateExtent();
}

void KWPatcherPanel::mouseDoubleClickEvent(QMouseEvent* e)
{
    // Qt delivers the second press of a double click as this event alone: the owner hears of the
    // double click first, then the press is handled as any other (selection, drag, OnMouseDown).
    reportingDoubleClick = true;
    if (OnDblClick) OnDblClick(this);
    reportingDoubleClick = false;
    mousePressEvent(e);
    if (std::exchange(endAfterPress, false)) EndMouseAction();
}

void KWPatcherPanel::EndMouseAction()
{
    if (reportingDoubleClick) {
        endAfterPress = true;
        return;
    }
    // With no action running there is nothing to end.
    if (!nodeDrag && !rubberBand && !connecting) return;
    if (connecting) {
        // Clearing connecting first keeps the synthesized release from creating a connection.
        connecting = false;
        anchorNode = nullptr;
        Repaint();
    }
    // A left release at the last known position with no modifiers, so the release handler takes
    // the no-shift paths.
    QMouseEvent release(QEvent::MouseButtonRelease, QPointF(last), viewport()->mapToGlobal(QPointF(last)),
                        Qt::LeftButton, Qt::NoButton, Qt::NoModifier);
    mouseReleaseEvent(&release);
}

void KWPatcherPanel::keyPressEvent(QKeyEvent* e)
{
    // Delete and Ctrl+A act on the panel, and the base class still receives every key.
    if (e->key() == Qt::Key_Delete)
        DeleteSelection();
    else if (e->key() == Qt::Key_A && (e->modifiers() & Qt::ControlModifier))
        SelectAll();
    KWScrollingCanvas::keyPressEvent(e);
}
