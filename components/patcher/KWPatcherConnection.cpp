/*
 * Holds a line between two nodes' ports. Each connection keeps its nodes and port numbers and
 * caches the anchor points the nodes compute. Attach adds it to each node's connection list, and
 * the destructor takes it out of them again. UpdateEnds must run after either node moves, because
 * HitTest and Draw read only the cached points. KWPatcherSegmentHitTest does the geometry on plain
 * integers.
 */
#include "KWPatcherConnection.h"

#include <QPainter>
#include <QPalette>
#include <QPen>

#include <algorithm>
#include <iterator>

#include "KWPatcherNode.h"
#include "KWPatcherPanel.h"

bool KWPatcherSegmentHitTest(int x1, int y1, int x2, int y2, int x, int y)
{
    // The strict comparisons accept rows from one above the segment's top to one below its bottom.
    if (!(std::min(y1, y2) - 2 < y && y < std::max(y1, y2) + 2)) return false;
    int low = 0, high = 0;
    if (y1 != y2) {
        // Slope is the x change per row. xa and xb are the line's x at rows y-2 and y+2, and the
        // accepted columns span them widened by 2. For (0,0)-(10,10) and the point (5,5): xa is 3
        // and xb is 7, so columns 1 to 9 hit.
        const float slope = static_cast<float>(x2 - x1) / static_cast<float>(y2 - y1);
        const int xa = x1 + static_cast<int>(static_cast<float>(y - 2 - y1) * slope);
        const int xb = x1 + static_cast<int>(static_cast<float>(y + 2 - y1) * slope);
        low = std::min(xa, xb) - 2;
        high = std::max(xa, xb) + 2;
    } else {
        // A horizontal segment gets no sideways margin, only the columns between its ends.
        low = std::min(x1, x2);
        high = std::max(x1, x2);
    }
    return low <= x && x <= high;
}

KWPatcherConnection::KWPatcherConnection(KWPatcherNode* source, int outlet, KWPatcherNode* destination, int inlet)
    : Source(source), Destination(destination), Outlet(outlet), Inlet(inlet)
{
}

KWPatcherConnection::~KWPatcherConnection()
{
    // A connection that was never attached is in no list.
    if (!attached) return;
    // Attach put the connection into each end's list once; looking from the end finds it at once
    // when a node's connections go newest first.
    for (KWPatcherNode* n : {Source, Destination}) {
        auto& list = n->connections;
        const auto found = std::find(list.rbegin(), list.rend(), this);
        if (found != list.rend()) list.erase(std::next(found).base());
    }
}

void KWPatcherConnection::Attach()
{
    if (attached) return;
    attached = true;
    Source->connections.push_back(this);
    // A node connected to itself lists the connection once; the destructor's second search then
    // simply finds nothing.
    if (Destination != Source) Destination->connections.push_back(this);
    UpdateEnds();
}

void KWPatcherConnection::UpdateEnds()
{
    start = Source->OutletPoint(Outlet);
    end = Destination->InletPoint(Inlet);
}

bool KWPatcherConnection::HitTest(int x, int y) const
{
    return KWPatcherSegmentHitTest(start.x(), start.y(), end.x(), end.y(), x, y);
}

void KWPatcherConnection::Draw(QPainter& canvas, bool skipSelectedNodes, bool focused) const
{
    if (skipSelectedNodes && (Source->Selected || Destination->Selected)) return;
    QPen pen(Source->Panel()->palette().color(QPalette::Text));
    // Selection shows only while the panel has focus.
    pen.setWidth(Selected && focused ? 2 : 1);
    pen.setCapStyle(Qt::SquareCap);
    canvas.setPen(pen);
    canvas.drawLine(start, end);
}
