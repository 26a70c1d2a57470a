#pragma once

#include <QPoint>
#include <QRect>
#include <QString>

#include <cstdint>
#include <vector>

class QPainter;
class KWPatcherConnection;
class KWPatcherPanel;

// Where a point falls on a node.
enum KWPatcherPart : uint8_t {
    ppNone = 0,    // outside the node
    ppBody = 1,    // the box, or a port band beyond the last port
    ppInlet = 2,   // the band of the top 6 rows, over an inlet
    ppOutlet = 3,  // the band of the bottom 6 rows, over an outlet
};

struct KWPatcherHit {
    KWPatcherPart part = ppNone;
    int index = 0;  // the port under the point, for ppInlet and ppOutlet
};

// A node's rectangle in panel client pixels, right and bottom exclusive.
struct KWNodeBounds {
    int left = 0, top = 0, right = 0, bottom = 0;
};

// Ports sit every 20 pixels along the top (inlets) and bottom (outlets) edge.
constexpr int KWPortPitch = 20;

// Hit test of a node: the bands of 6 rows at the top and at the bottom hold the ports.
KWPatcherHit KWPatcherNodeHitTest(const KWNodeBounds& b, int inletCount, int outletCount, int x, int y);
// Size of a node for a caption of the given text size: at least the caption plus 14 pixels, and 20
// pixels per port of the longer port row plus 4; text height plus 14 high.
KWNodeBounds KWPatcherNodeSize(const KWNodeBounds& b, int inletCount, int outletCount, int textWidth,
                               int textHeight);

// A box in the patcher panel with numbered inlets along its top and outlets along its bottom edge.
// The panel owns it; `Data` belongs to whoever added the node.
class KWPatcherNode {
public:
    KWPatcherNode(KWPatcherPanel* panel, const QString& caption, int inletCount, int outletCount);
    ~KWPatcherNode() = default;  // the connections belong to the panel
    KWPatcherNode(const KWPatcherNode&) = delete;
    KWPatcherNode& operator=(const KWPatcherNode&) = delete;

    QString Caption;
    int InletCount;
    int OutletCount;
    void* Data = nullptr;  // the owner's object
    bool Selected = false;

    int GetLeft() const { return bounds.left; }
    int GetTop() const { return bounds.top; }
    void SetLeft(int left);
    void SetTop(int top);
    void MoveBy(int dx, int dy);
    const KWNodeBounds& Bounds() const { return bounds; }
    QRect Rect() const { return QRect(bounds.left, bounds.top, bounds.right - bounds.left, bounds.bottom - bounds.top); }

    void CalcSize(int textWidth, int textHeight);
    // Where a connection meets inlet (outlet) i: just above (at) the node's top (bottom) edge.
    QPoint InletPoint(int i) const;
    QPoint OutletPoint(int i) const;
    KWPatcherHit HitTest(int x, int y) const;
    // The bounds and r (right and bottom exclusive) share at least one pixel.
    bool IntersectsRect(const QRect& r) const;
    bool IsInletConnected(int i) const;

    const std::vector<KWPatcherConnection*>& Connections() const { return connections; }
    KWPatcherPanel* Panel() const { return panel; }

    // Draws the box, its caption and port tabs with the painter's font; the size follows the caption.
    void Draw(QPainter& canvas, bool focused);
    void DrawInlet(QPainter& canvas, int i, bool highlighted) const;
    void DrawOutlet(QPainter& canvas, int i, bool focused, bool highlighted) const;

private:
    friend class KWPatcherConnection;
    std::vector<KWPatcherConnection*> connections;  // attached as source or destination, not owned
    KWPatcherPanel* panel;
    KWNodeBounds bounds;
};
