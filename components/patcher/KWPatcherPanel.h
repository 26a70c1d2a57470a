#pragma once

#include <QPixmap>
#include <QPoint>

#include <functional>
#include <vector>

#include "KWPatcherConnection.h"
#include "KWPatcherNode.h"
#include "KWScrollingCanvas.h"

// The patch editor surface: nodes with inlets and outlets and the connections between them. The user
// moves and selects nodes, selects connections, and drags new connections from port to port; the owner
// is asked before a connection is made or deleted and told when nodes move or go. UI thread only.
class KWPatcherPanel : public KWScrollingCanvas {
    Q_OBJECT
public:
    using NodeEvent = std::function<void(QObject* sender, KWPatcherNode* node)>;
    using ConnectionEvent = std::function<void(QObject* sender, KWPatcherConnection* connection, bool& abort)>;
    using NotifyEvent = std::function<void(QObject* sender)>;
    using MouseEvent =
        std::function<void(QObject* sender, Qt::MouseButton button, Qt::KeyboardModifiers shift, int x, int y)>;

    explicit KWPatcherPanel(QWidget* owner = nullptr);
    ~KWPatcherPanel() override;  // frees every connection and node without events

    // The frame, in the highlight colour, that shows the panel has the focus after Tab brought it
    // there (with nothing selected nothing else would).
    static constexpr int kKeyboardFocusFrame = 2;  // pixels

    NodeEvent OnDeleteNode;              // the node is about to be freed; its connections are gone
    ConnectionEvent OnCreateConnection;  // a drawn connection is about to be added; abort frees it
    ConnectionEvent OnDeleteConnection;  // a connection is about to be deleted; abort keeps it
    NodeEvent OnMoveNode;                // once per moved node after a drag
    NotifyEvent OnClick;
    NotifyEvent OnDblClick;
    MouseEvent OnMouseDown;
    MouseEvent OnMouseMove;
    MouseEvent OnMouseUp;

    bool Modified = false;  // set by every change, never cleared here

    // While a batch lives, the edits that redraw the panel (adding nodes and connections, deleting,
    // selection changes, clearing) only note that the picture is out of date, and those that change
    // where the nodes reach (adding and deleting nodes) that the scroll extent is; the last batch to
    // end recomputes the extent and renders and repaints once, so a rebuild or a paste of many nodes
    // costs one picture. Batches nest. Outside a batch every such edit sets the extent at once, so
    // the scroll bars always reach every node.
    class UpdateBatch {
    public:
        explicit UpdateBatch(KWPatcherPanel& panel) : panel(panel) { panel.BeginUpdate(); }
        ~UpdateBatch() { panel.EndUpdate(); }
        UpdateBatch(const UpdateBatch&) = delete;
        UpdateBatch& operator=(const UpdateBatch&) = delete;

    private:
        KWPatcherPanel& panel;
    };
    void BeginUpdate() { ++updateDepth; }
    void EndUpdate();
    bool IsUpdating() const { return updateDepth > 0; }

    KWPatcherNode* AddNode(int x, int y, const QString& caption, int inletCount, int outletCount, void* data);
    // Deletes the node's connections, then the node. Returns false, keeping the node and the
    // connections the owner refused, when the owner refuses to let a connection go.
    bool DeleteNode(KWPatcherNode* node);
    // For connections the owner already made: no event.
    KWPatcherConnection* AddConnection(KWPatcherNode* source, int outlet, KWPatcherNode* destination, int inlet);
    // Returns false when the owner refused.
    bool DeleteConnection(KWPatcherConnection* connection);
    void Clear();
    void DeleteSelection();

    void SelectAll();
    void ClearSelection();
    void SelectNode(KWPatcherNode* node);
    void AddNodeToSelection(KWPatcherNode* node);
    void DeselectNode(KWPatcherNode* node);
    void SelectConnection(KWPatcherConnection* connection);
    void AddConnectionToSelection(KWPatcherConnection* connection);
    void DeselectConnection(KWPatcherConnection* connection);

    int GetNodeCount() const { return static_cast<int>(nodes.size()); }
    KWPatcherNode* GetNode(int i) const { return nodes.at(static_cast<size_t>(i)); }
    int GetConnectionCount() const { return static_cast<int>(connections.size()); }
    KWPatcherConnection* GetConnection(int i) const { return connections.at(static_cast<size_t>(i)); }
    int GetSelectedNodeCount() const { return static_cast<int>(selectedNodes.size()); }
    KWPatcherNode* GetSelectedNode(int i) const { return selectedNodes.at(static_cast<size_t>(i)); }
    int GetSelectedConnectionCount() const { return static_cast<int>(selectedConnections.size()); }
    KWPatcherConnection* GetSelectedConnection(int i) const { return selectedConnections.at(static_cast<size_t>(i)); }

    // Index of the first (bottom-most) node under the point, -1 when none.
    int NodeAt(int x, int y) const;
    // Draws the nodes and connections that meet the visible area on the back buffer, leaving out
    // the selected nodes and their connections when `excludeSelected` (they are drawn over it while
    // dragged). What lies outside the visible area is skipped: it cannot show.
    void Render(bool excludeSelected);

    // Ends what a press started (a node drag, a rubber band, a connection being drawn; a
    // connection being drawn is dropped) as a release at the last mouse point would, for a button
    // that went up where the panel could not see it: a window opened under the pointer took the
    // release. Called while the panel reports a double click, it ends what the press completing
    // the double click starts. A move without the button held ends it too.
    void EndMouseAction();

    // What is under way, for the owner and for tests.
    bool IsDraggingNodes() const { return nodeDrag; }
    bool IsConnecting() const { return connecting; }
    bool IsRubberBanding() const { return rubberBand; }
    // The band between its corners, the larger corner's row and column excluded.
    QRect RubberBandRect() const;
    int HighlightedInlet() const { return highlightedInlet; }
    int HighlightedOutlet() const { return highlightedOutlet; }
    KWPatcherNode* HoveredNode() const { return hoveredNode; }

protected:
    void PaintContents(QPainter& canvas) override;
    void ScrollContents(int dx, int dy) override;
    void UpdateExtent() override;

    void mousePressEvent(QMouseEvent* e) override;
    void mouseMoveEvent(QMouseEvent* e) override;
    void mouseReleaseEvent(QMouseEvent* e) override;
    void mouseDoubleClickEvent(QMouseEvent* e) override;
    void keyPressEvent(QKeyEvent* e) override;
    void focusInEvent(QFocusEvent* e) override;
    void focusOutEvent(QFocusEvent* e) override;

private:
    void Repaint();
    void RenderAndRepaint();
    // The nodes' reach changed: the extent follows now, or when the last batch ends.
    void NodesExtentChanged();
    void Hover(int x, int y);
    KWPatcherNode* TopNodeAt(int x, int y, KWPatcherHit& hit) const;
    bool Focused() const { return hasFocus(); }
    // Whether a rectangle of panel pixels meets the visible area.
    bool Shows(const QRect& r) const;

    std::vector<KWPatcherNode*> nodes;  // drawing order, the last on top
    std::vector<KWPatcherConnection*> connections;
    KWPatcherNode* hoveredNode = nullptr;  // the node a body press started on, else the highlighted one
    bool nodeDrag = false;
    QPoint last;                 // last mouse position
    int highlightedInlet = -1;   // of hoveredNode
    int highlightedOutlet = -1;  // of hoveredNode
    QPixmap back;                // the rendered panel
    std::vector<KWPatcherNode*> selectedNodes;  // selection order
    std::vector<KWPatcherConnection*> selectedConnections;
    bool connecting = false;
    bool moved = false;
    bool rubberBand = false;
    QPoint rubberFirst, rubberMoving;  // the band's fixed and moving corners
    QPoint anchor;                     // the connection drag's start point
    int anchorIndex = 0;
    bool fromOutlet = false;
    KWPatcherNode* anchorNode = nullptr;
    int updateDepth = 0;         // update batches under way
    bool renderPending = false;  // a batch held back a render
    bool extentPending = false;  // a batch held back an extent update
    bool reportingDoubleClick = false;  // OnDblClick runs
    bool endAfterPress = false;         // EndMouseAction was called meanwhile
};
