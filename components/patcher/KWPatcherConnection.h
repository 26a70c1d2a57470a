#pragma once

#include <QPoint>

class QPainter;
class KWPatcherNode;

// A point within 2 pixels of the segment (x1, y1)-(x2, y2), measured along x at the point's row.
bool KWPatcherSegmentHitTest(int x1, int y1, int x2, int y2, int x, int y);

// A line from one node's outlet to another node's inlet. The outlet side is always the source.
class KWPatcherConnection {
public:
    KWPatcherConnection(KWPatcherNode* source, int outlet, KWPatcherNode* destination, int inlet);
    ~KWPatcherConnection();  // detaches from both nodes when attached
    KWPatcherConnection(const KWPatcherConnection&) = delete;
    KWPatcherConnection& operator=(const KWPatcherConnection&) = delete;

    bool Selected = false;
    KWPatcherNode* const Source;
    KWPatcherNode* const Destination;
    const int Outlet;
    const int Inlet;

    // Joins both nodes' connection lists (once) and computes the end points.
    void Attach();
    bool IsAttached() const { return attached; }
    void UpdateEnds();
    QPoint StartPoint() const { return start; }
    QPoint EndPoint() const { return end; }

    bool HitTest(int x, int y) const;
    // A 1-pixel line in the window-text colour, 2 pixels when selected in a focused panel; nothing
    // when `skipSelectedNodes` and either node is selected.
    void Draw(QPainter& canvas, bool skipSelectedNodes, bool focused) const;

private:
    QPoint start;  // the outlet's anchor
    QPoint end;    // the inlet's anchor
    bool attached = false;
};
