/*
 * Tests the patcher panel in two layers. Table tests check the free geometry functions: node
 * sizing, the hit bands on a node and the tolerance of a connection segment. Fixture tests drive a
 * shown panel with synthetic mouse events on its viewport and key clicks on the panel. The
 * fixture's owner callbacks append "create", "delete" and "move" entries to one log, so each test
 * compares both which events fired and their order. Two refuse flags are copied into the
 * callbacks' abort argument, which lets a test make the owner veto a new or deleted connection.
 */
#include <gtest/gtest.h>

#include <QApplication>
#include <QMouseEvent>
#include <QScrollBar>
#include <QTest>

#include <string>
#include <vector>

#include "KWPatcherPanel.h"

namespace {

// Each row pins the rule width = max(textWidth + 14, max(inlets, outlets) * 20 + 4) and height =
// textHeight + 14. For example, 3 inlets with a 20-pixel caption give max(34, 64) = 64, and a
// 100-pixel caption with 2 ports gives max(114, 44) = 114; the origin passed in stays as left and
// top.
TEST(PatcherGeometry, NodeSizeFollowsCaptionAndPorts)
{
    struct Case {
        int inlets, outlets, textWidth, textHeight, width, height;
    };
    const Case cases[] = {
        {0, 0, 30, 13, 44, 27},   // caption plus 14
        {3, 0, 20, 13, 64, 27},   // 3 x 20 + 4
        {1, 4, 20, 16, 84, 30},   // the longer port row counts
        {2, 2, 100, 13, 114, 27}, // a long caption wins over the ports
    };
    for (const Case& c : cases) {
        const KWNodeBounds b = KWPatcherNodeSize({10, 20, 0, 0}, c.inlets, c.outlets, c.textWidth, c.textHeight);
        EXPECT_EQ(b.right - b.left, c.width) << c.inlets << " " << c.outlets << " " << c.textWidth;
        EXPECT_EQ(b.bottom - b.top, c.height);
        EXPECT_EQ(b.left, 10);
        EXPECT_EQ(b.top, 20);
    }
}

TEST(PatcherGeometry, NodeHitBands)
{
    // 64 wide, which is 3 * 20 + 4, so three inlets fit. The rows show the bands: the top band
    // runs to row top + 5 (105 is an inlet, 106 is body), the bottom band starts at bottom - 5
    // (125), and inlet 0 runs to x 121 with inlet 1 from 122. The right and bottom edges (164,
    // 130) are outside the node.
    const KWNodeBounds b{100, 100, 164, 130};  // 3 inlets, 1 outlet
    struct Case {
        int x, y;
        KWPatcherPart part;
        int index;
    };
    const Case cases[] = {
        {100, 100, ppInlet, 0},  {121, 105, ppInlet, 0},  {122, 105, ppInlet, 1}, {161, 100, ppInlet, 2},
        {162, 100, ppBody, 0},   // top band beyond the last inlet
        {110, 106, ppBody, 0},   {110, 124, ppBody, 0},   {110, 125, ppOutlet, 0}, {121, 129, ppOutlet, 0},
        {122, 129, ppBody, 0},   // bottom band beyond the only outlet
        {164, 110, ppNone, 0},   {99, 110, ppNone, 0},    {110, 130, ppNone, 0},  {110, 99, ppNone, 0},
    };
    for (const Case& c : cases) {
        const KWPatcherHit h = KWPatcherNodeHitTest(b, 3, 1, c.x, c.y);
        EXPECT_EQ(h.part, c.part) << c.x << "," << c.y;
        // The index is only meaningful for port hits, so body and empty-space rows check the part
        // alone.
        if (c.part == ppInlet || c.part == ppOutlet) {
            EXPECT_EQ(h.index, c.index) << c.x << "," << c.y;
        }
    }
}

TEST(PatcherGeometry, ConnectionHitWithinTwoPixels)
{
    struct Case {
        int x1, y1, x2, y2, x, y;
        bool hit;
    };
    // The rows pin the tolerances: a horizontal segment takes rows 1 away but not 2, and a
    // vertical one takes columns 2 away but not 3. Each is extended 1 pixel past its ends, and
    // swapping the end points gives the same answer.
    const Case cases[] = {
        // horizontal: the segment's own x range, rows within 1 pixel
        {0, 0, 100, 0, 50, 1, true},    {0, 0, 100, 0, 50, 2, false},   {0, 0, 100, 0, 50, -1, true},
        {0, 0, 100, 0, 101, 0, false},  {0, 0, 100, 0, 0, 0, true},     {100, 0, 0, 0, 100, 0, true},
        // vertical
        {50, 0, 50, 100, 52, 50, true}, {50, 0, 50, 100, 53, 50, false}, {50, 0, 50, 100, 48, 50, true},
        {50, 0, 50, 100, 50, -1, true}, {50, 0, 50, 100, 50, -2, false}, {50, 0, 50, 100, 50, 102, false},
        // diagonal: at y = 50 the line crosses 48 .. 52, widened by 2
        {0, 0, 100, 100, 54, 50, true}, {0, 0, 100, 100, 55, 50, false}, {0, 0, 100, 100, 46, 50, true},
        {100, 100, 0, 0, 45, 50, false},
    };
    for (const Case& c : cases)
        EXPECT_EQ(KWPatcherSegmentHitTest(c.x1, c.y1, c.x2, c.y2, c.x, c.y), c.hit)
            << c.x1 << "," << c.y1 << "-" << c.x2 << "," << c.y2 << " @ " << c.x << "," << c.y;
}

// A shown, focused panel with a log of its events.
class PatcherFixture : public ::testing::Test {
protected:
    KWPatcherPanel panel;
    // Owner events in the order the panel raised them; tests clear it between phases.
    std::vector<std::string> log;
    // Copied into the abort argument of the connection callbacks, so setting one makes the owner
    // veto every create or delete until it is reset.
    bool refuseCreate = false;
    bool refuseDelete = false;

    // The panel is shown, activated and its events processed before any test runs, so it can hold
    // the focus that key clicks and selection drawing depend on.
    void SetUp() override
    {
        panel.resize(400, 300);
        panel.show();
        panel.activateWindow();
        QApplication::processEvents();
        panel.OnCreateConnection = [this](QObject*, KWPatcherConnection* c, bool& abort) {
            log.push_back("create " + Name(c));
            abort = refuseCreate;
        };
        panel.OnDeleteConnection = [this](QObject*, KWPatcherConnection* c, bool& abort) {
            log.push_back("delete " + Name(c));
            abort = refuseDelete;
        };
        panel.OnDeleteNode = [this](QObject*, KWPatcherNode* n) { log.push_back("delete " + n->Caption.toStdString()); };
        panel.OnMoveNode = [this](QObject*, KWPatcherNode* n) { log.push_back("move " + n->Caption.toStdString()); };
    }

    // Formats a connection as "Source:Outlet>Destination:Inlet"; for example, outlet 1 of A wired
    // to inlet 0 of B reads "A:1>B:0".
    static std::string Name(const KWPatcherConnection* c)
    {
        return c->Source->Caption.toStdString() + ":" + std::to_string(c->Outlet) + ">" +
               c->Destination->Caption.toStdString() + ":" + std::to_string(c->Inlet);
    }

    // Mouse events go to the viewport, the scrolled area the nodes are drawn in, while key clicks
    // go to the panel itself.
    QWidget* View() { return panel.viewport(); }
    void Press(QPoint p, Qt::KeyboardModifiers m = {}, Qt::MouseButton b = Qt::LeftButton)
    {
        QTest::mousePress(View(), b, m, p);
    }
    void Move(QPoint p) { QTest::mouseMove(View(), p); }
    void Release(QPoint p, Qt::KeyboardModifiers m = {}, Qt::MouseButton b = Qt::LeftButton)
    {
        QTest::mouseRelease(View(), b, m, p);
    }
    void Click(QPoint p, Qt::KeyboardModifiers m = {})
    {
        Press(p, m);
        Release(p, m);
    }
    // Moves to the start before pressing, so the panel's hover state matches the press point. It
    // then moves through the midpoint to the end, so a drag or connection target is set up before
    // the release.
    void Drag(QPoint from, QPoint to)
    {
        Move(from);
        Press(from);
        Move((from + to) / 2);
        Move(to);
        Release(to);
    }
    static QPoint Body(const KWPatcherNode* n) { return n->Rect().center(); }
    // Port i sits at a 20-pixel pitch: 12 pixels in, 2 below the top edge, inside the top hit
    // band. For inlet 1 of a node at x 20 this gives x 52. Outlet uses the same x, 2 above the
    // bottom edge.
    static QPoint Inlet(const KWPatcherNode* n, int i) { return {n->GetLeft() + 20 * i + 12, n->GetTop() + 2}; }
    static QPoint Outlet(const KWPatcherNode* n, int i)
    {
        return {n->GetLeft() + 20 * i + 12, n->Bounds().bottom - 2};
    }
    // Captions in the panel's selection order, so tests check order as well as membership.
    std::vector<std::string> Selected()
    {
        std::vector<std::string> s;
        for (int i = 0; i < panel.GetSelectedNodeCount(); ++i) s.push_back(panel.GetSelectedNode(i)->Caption.toStdString());
        return s;
    }
};

using Names = std::vector<std::string>;

TEST_F(PatcherFixture, AddedNodeIsSizedAndSelectedAlone)
{
    KWPatcherNode* a = panel.AddNode(20, 30, "A", 3, 1, &log);
    KWPatcherNode* b = panel.AddNode(150, 30, "B", 0, 0, nullptr);
    // A has 3 inlets, so its width comes from the port rule (3 * 20 + 4 = 64); B has no ports, so
    // its width is its caption plus 14.
    EXPECT_EQ(a->Rect().width(), 64);
    EXPECT_EQ(b->Rect().width(), panel.viewport()->fontMetrics().horizontalAdvance("B") + 14);
    EXPECT_EQ(a->Data, &log);
    // Adding a node makes it the only selected node, so A lost the selection when B was added.
    EXPECT_EQ(Selected(), Names{"B"});
    EXPECT_FALSE(a->Selected);
    EXPECT_TRUE(panel.Modified);
    // NodeAt returns the index into the panel's node list, or -1 when no node is under the point.
    EXPECT_EQ(panel.NodeAt(25, 40), 0);
    EXPECT_EQ(panel.NodeAt(5, 5), -1);
}

TEST_F(PatcherFixture, ClickingSelectsAndShiftClickingToggles)
{
    KWPatcherNode* a = panel.AddNode(20, 30, "A", 1, 1, nullptr);
    KWPatcherNode* b = panel.AddNode(150, 30, "B", 1, 1, nullptr);
    Click(Body(a));
    EXPECT_EQ(Selected(), Names{"A"});
    // A was added first, at index 0, and the press moved it to the end of the list, which is the
    // top of the drawing order.
    EXPECT_EQ(panel.GetNode(1), a) << "a pressed node comes to the top";
    Click(Body(a), Qt::ShiftModifier);  // the only selected node stays selected
    EXPECT_EQ(Selected(), Names{"A"});
    Click(Body(b), Qt::ShiftModifier);
    EXPECT_EQ(Selected(), (Names{"A", "B"}));
    Click(Body(a), Qt::ShiftModifier);
    EXPECT_EQ(Selected(), Names{"B"});
    // A press in the top band beyond the last inlet is a body press.
    Click({a->GetLeft() + 22, a->GetTop() + 1});
    EXPECT_EQ(Selected(), Names{"A"});
    EXPECT_FALSE(panel.IsConnecting());
    // None of these clicks moved a node, so no move event was raised.
    EXPECT_TRUE(log.empty());
}

TEST_F(PatcherFixture, DraggingMovesEverySelectedNodeOnce)
{
    KWPatcherNode* a = panel.AddNode(20, 30, "A", 1, 1, nullptr);
    KWPatcherNode* b = panel.AddNode(150, 30, "B", 1, 1, nullptr);
    KWPatcherConnection* c = panel.AddConnection(a, 0, b, 0);
    panel.SelectAll();
    // Press and release without moving: only the pressed node stays selected.
    Click(Body(b));
    EXPECT_EQ(Selected(), Names{"B"});
    EXPECT_TRUE(log.empty());

    panel.SelectAll();
    const QPoint from = Body(a);
    Drag(from, from + QPoint(15, 40));
    // Moving from (20, 30) by (15, 40) puts A at (35, 70), and B shifts by the same 15 to 165
    // because every selected node moves together.
    EXPECT_EQ(a->GetLeft(), 35);
    EXPECT_EQ(a->GetTop(), 70);
    EXPECT_EQ(b->GetLeft(), 165);
    EXPECT_EQ(Selected(), (Names{"A", "B"}));
    // One move event per moved node, raised on release in node order.
    EXPECT_EQ(log, (Names{"move A", "move B"}));
    // The connection's end points follow the ports of the moved nodes.
    EXPECT_EQ(c->StartPoint(), a->OutletPoint(0));
    EXPECT_EQ(c->EndPoint(), b->InletPoint(0));
    EXPECT_FALSE(panel.IsDraggingNodes());
}

// The button went up where the panel could not see it (a window opened under the pointer took the
// release): what the press started ends, and a node drag that moved reaches the owner.
TEST_F(PatcherFixture, AReleaseThePanelNeverSawEndsTheDrag)
{
    KWPatcherNode* a = panel.AddNode(20, 30, "A", 1, 1, nullptr);
    KWPatcherNode* b = panel.AddNode(150, 30, "B", 1, 1, nullptr);
    // Sends a move with no button held, as the panel sees it after the release went elsewhere.
    const auto moveWithoutButton = [&](QPoint at) {
        QMouseEvent move(QEvent::MouseMove, QPointF(at), View()->mapToGlobal(QPointF(at)), Qt::NoButton, Qt::NoButton,
                         Qt::NoModifier);
        QApplication::sendEvent(View(), &move);
    };

    // A node drag: the first move without the button ends it where it stands.
    const QPoint from = Body(a);
    Move(from);
    Press(from);
    Move(from + QPoint(10, 20));
    ASSERT_TRUE(panel.IsDraggingNodes());
    moveWithoutButton(from + QPoint(60, 60));
    EXPECT_FALSE(panel.IsDraggingNodes());
    // A stops at the first move's offset, (20 + 10, 30 + 20); the later move without the button
    // does not carry it further.
    EXPECT_EQ(QPoint(a->GetLeft(), a->GetTop()), QPoint(30, 50));
    EXPECT_EQ(log, Names{"move A"});
    // The late release, after the drag is over, must do nothing further.
    Release(from + QPoint(60, 60));

    // A connection being drawn is dropped, even over an inlet.
    log.clear();
    Move(Outlet(a, 0));
    Press(Outlet(a, 0));
    Move(Inlet(b, 0));
    ASSERT_TRUE(panel.IsConnecting());
    moveWithoutButton(Inlet(b, 0));
    EXPECT_FALSE(panel.IsConnecting());
    EXPECT_EQ(panel.GetConnectionCount(), 0);
    Release(Inlet(b, 0));
    EXPECT_TRUE(log.empty());

    // The owner ends the press that completes a double click (it opened a window): no drag.
    panel.OnDblClick = [&](QObject*) { panel.EndMouseAction(); };
    Click(Body(b));
    QTest::mouseDClick(View(), Qt::LeftButton, {}, Body(b));
    EXPECT_FALSE(panel.IsDraggingNodes());
    EXPECT_EQ(Selected(), Names{"B"});
    Move(Body(b) + QPoint(30, 30));
    // B stays at its added position, and the log stays empty, because the ended press moved
    // nothing.
    EXPECT_EQ(QPoint(b->GetLeft(), b->GetTop()), QPoint(150, 30));
    EXPECT_TRUE(log.empty());
    panel.EndMouseAction();  // nothing under way: nothing happens
    EXPECT_TRUE(log.empty());
}

TEST_F(PatcherFixture, ConnectionDragsMakeOutletToInletConnections)
{
    KWPatcherNode* a = panel.AddNode(20, 30, "A", 2, 2, nullptr);
    KWPatcherNode* b = panel.AddNode(150, 130, "B", 2, 2, nullptr);
    struct Case {
        QPoint from, to;
        const char* made;  // nullptr: no connection
    };
    // Rows run in order against a shared count. The third row makes a second connection for a pair
    // that already exists, so the count reaches 3. Rows that make nothing must leave both the log
    // and the count unchanged.
    const Case cases[] = {
        {Outlet(a, 1), Inlet(b, 0), "A:1>B:0"},
        {Inlet(b, 1), Outlet(a, 0), "A:0>B:1"},   // started at the inlet: the outlet is still the source
        {Outlet(a, 1), Inlet(b, 0), "A:1>B:0"},   // the same pair again
        {Outlet(a, 0), Inlet(a, 1), nullptr},     // its own node
        {Outlet(a, 0), Outlet(b, 1), nullptr},    // outlet to outlet
        {Outlet(a, 0), {300, 20}, nullptr},       // empty space
        {Outlet(a, 0), Body(b), nullptr},         // a node body
    };
    int expected = 0;
    for (const Case& c : cases) {
        log.clear();
        Drag(c.from, c.to);
        if (c.made) {
            ++expected;
            EXPECT_EQ(log, Names{std::string("create ") + c.made});
            ASSERT_EQ(panel.GetConnectionCount(), expected);
            EXPECT_EQ(Name(panel.GetConnection(expected - 1)), c.made);
        } else {
            EXPECT_TRUE(log.empty()) << c.from.x() << "," << c.from.y();
            EXPECT_EQ(panel.GetConnectionCount(), expected);
        }
        EXPECT_FALSE(panel.IsConnecting());
    }
    EXPECT_TRUE(b->IsInletConnected(0));
    EXPECT_TRUE(b->IsInletConnected(1));
    EXPECT_FALSE(a->IsInletConnected(0));
    // All three made connections leave A's outlets, so A lists each one even though none ends at
    // A's inlets.
    EXPECT_EQ(a->Connections().size(), 3u);
}

TEST_F(PatcherFixture, RefusedConnectionIsNotKept)
{
    KWPatcherNode* a = panel.AddNode(20, 30, "A", 1, 1, nullptr);
    KWPatcherNode* b = panel.AddNode(150, 130, "B", 1, 1, nullptr);
    refuseCreate = true;
    Drag(Outlet(a, 0), Inlet(b, 0));
    // The create event is still raised; the veto only stops the connection from being kept on the
    // panel or on either node.
    EXPECT_EQ(log, Names{"create A:0>B:0"});
    EXPECT_EQ(panel.GetConnectionCount(), 0);
    EXPECT_TRUE(a->Connections().empty());
    EXPECT_TRUE(b->Connections().empty());
}

TEST_F(PatcherFixture, UnsuitablePortKeepsTheEarlierTarget)
{
    KWPatcherNode* a = panel.AddNode(20, 30, "A", 1, 1, nullptr);
    KWPatcherNode* b = panel.AddNode(150, 130, "B", 1, 1, nullptr);
    Move(Outlet(a, 0));
    Press(Outlet(a, 0));
    Move(Inlet(b, 0));
    EXPECT_EQ(panel.HoveredNode(), b);
    EXPECT_EQ(panel.HighlightedInlet(), 0);
    // While a connection is dragged from an outlet, a port that cannot end it leaves the earlier
    // target in place. The release over B's outlet below therefore still connects to B's inlet 0.
    Move(Inlet(a, 0));  // the anchor's own inlet: the target stays B's inlet
    EXPECT_EQ(panel.HoveredNode(), b);
    Move(Outlet(b, 0));  // an outlet while dragging from an outlet: likewise
    EXPECT_EQ(panel.HighlightedInlet(), 0);
    Release(Outlet(b, 0));
    EXPECT_EQ(log, Names{"create A:0>B:0"});

    log.clear();
    Move(Outlet(a, 0));
    Press(Outlet(a, 0));
    Move(Inlet(b, 0));
    // Empty space does clear the target, so the release there makes nothing.
    Move({300, 20});  // empty space drops the target
    EXPECT_EQ(panel.HoveredNode(), nullptr);
    Release({300, 20});
    EXPECT_TRUE(log.empty());
}

TEST_F(PatcherFixture, ConnectionsAreSelectedAndDeletedWithVetoes)
{
    KWPatcherNode* a = panel.AddNode(20, 30, "A", 1, 2, nullptr);
    KWPatcherNode* b = panel.AddNode(20, 200, "B", 2, 1, nullptr);
    KWPatcherConnection* c0 = panel.AddConnection(a, 0, b, 0);
    KWPatcherConnection* c1 = panel.AddConnection(a, 1, b, 1);
    // AddConnection raises no create event, so the log is still empty here.
    EXPECT_TRUE(log.empty()) << "AddConnection raises no event";
    // The midpoint of each connection's straight segment lies on the line, within the segment hit
    // test.
    const QPoint mid0 = (c0->StartPoint() + c0->EndPoint()) / 2;
    const QPoint mid1 = (c1->StartPoint() + c1->EndPoint()) / 2;
    Click(mid0);
    EXPECT_EQ(panel.GetSelectedConnectionCount(), 1);
    // Selecting a connection with a plain click leaves no node selected.
    EXPECT_EQ(panel.GetSelectedNodeCount(), 0);
    Click(mid1, Qt::ShiftModifier);
    EXPECT_EQ(panel.GetSelectedConnectionCount(), 2);
    // Shift-click toggles connections the same way it toggles nodes, leaving only c1 selected.
    Click(mid0, Qt::ShiftModifier);
    ASSERT_EQ(panel.GetSelectedConnectionCount(), 1);
    EXPECT_EQ(panel.GetSelectedConnection(0), c1);

    refuseDelete = true;
    // The delete event is raised even when refused; the vetoed connection stays on the panel and
    // stays selected.
    QTest::keyClick(&panel, Qt::Key_Delete);
    EXPECT_EQ(log, Names{"delete A:1>B:1"});
    EXPECT_EQ(panel.GetConnectionCount(), 2);
    EXPECT_EQ(panel.GetSelectedConnectionCount(), 1) << "a refused connection stays selected";

    refuseDelete = false;
    log.clear();
    QTest::keyClick(&panel, Qt::Key_Delete);
    EXPECT_EQ(log, Names{"delete A:1>B:1"});
    ASSERT_EQ(panel.GetConnectionCount(), 1);
    // Only the unselected c0 survives, and A's own list drops the deleted connection.
    EXPECT_EQ(panel.GetConnection(0), c0);
    EXPECT_EQ(a->Connections().size(), 1u);
}

TEST_F(PatcherFixture, DeletingNodesTakesTheirConnectionsFirst)
{
    KWPatcherNode* a = panel.AddNode(20, 30, "A", 1, 1, nullptr);
    KWPatcherNode* b = panel.AddNode(150, 130, "B", 1, 1, nullptr);
    panel.AddNode(300, 30, "C", 1, 1, nullptr);
    panel.AddConnection(a, 0, b, 0);
    panel.AddConnection(b, 0, a, 0);

    // A refused connection keeps its node.
    refuseDelete = true;
    // Deleting a node first offers each of its connections for deletion. The log pins that order:
    // B:0>A:0 is offered before A:0>B:0. Because both are refused, no node delete event follows
    // and all three nodes remain.
    panel.SelectNode(a);
    panel.DeleteSelection();
    EXPECT_EQ(log, (Names{"delete B:0>A:0", "delete A:0>B:0"}));
    EXPECT_EQ(panel.GetNodeCount(), 3);
    EXPECT_EQ(panel.GetConnectionCount(), 2);

    refuseDelete = false;
    log.clear();
    // Ctrl+A selects every node. Delete then removes the connections first and the nodes after, in
    // node order A, B, C.
    QTest::keyClick(&panel, Qt::Key_A, Qt::ControlModifier);
    EXPECT_EQ(Selected(), (Names{"A", "B", "C"}));
    QTest::keyClick(&panel, Qt::Key_Delete);
    EXPECT_EQ(log, (Names{"delete B:0>A:0", "delete A:0>B:0", "delete A", "delete B", "delete C"}));
    EXPECT_EQ(panel.GetNodeCount(), 0);
    EXPECT_EQ(panel.GetSelectedNodeCount(), 0);
}

TEST_F(PatcherFixture, ClearRaisesEveryEventAndTheDestructorNone)
{
    KWPatcherNode* a = panel.AddNode(20, 30, "A", 1, 1, nullptr);
    KWPatcherNode* b = panel.AddNode(150, 130, "B", 1, 1, nullptr);
    panel.AddConnection(a, 0, b, 0);
    panel.Clear();
    // Clear raises the connection's delete before the nodes' deletes, and it deletes the nodes
    // from last to first.
    EXPECT_EQ(log, (Names{"delete A:0>B:0", "delete B", "delete A"}));
    EXPECT_EQ(panel.GetNodeCount(), 0);

    int events = 0;
    {
        KWPatcherPanel other;
        other.OnDeleteNode = [&](QObject*, KWPatcherNode*) { ++events; };
        other.OnDeleteConnection = [&](QObject*, KWPatcherConnection*, bool&) { ++events; };
        KWPatcherNode* x = other.AddNode(0, 0, "X", 1, 1, nullptr);
        KWPatcherNode* y = other.AddNode(100, 100, "Y", 1, 1, nullptr);
        other.AddConnection(x, 0, y, 0);
    }
    // Destroying a panel raises no owner events, although it held a connection and two nodes.
    EXPECT_EQ(events, 0);
}

TEST_F(PatcherFixture, EmptySpaceStartsARubberBand)
{
    KWPatcherNode* a = panel.AddNode(20, 30, "A", 1, 1, nullptr);
    panel.AddNode(150, 130, "B", 1, 1, nullptr);
    KWPatcherNode* c = panel.AddNode(300, 30, "C", 1, 1, nullptr);
    panel.SelectNode(c);

    // An unfocused panel (whose selection looks unselected) takes the focus and clears the
    // selection with the same click.
    panel.clearFocus();
    ASSERT_FALSE(panel.hasFocus());
    // One press on empty space both takes the focus and clears the selection; the band starts at
    // the same time.
    Press({5, 5});
    EXPECT_TRUE(panel.hasFocus());
    EXPECT_TRUE(panel.IsRubberBanding());
    EXPECT_EQ(panel.GetSelectedNodeCount(), 0);
    Release({5, 5});
    panel.SelectNode(c);

    // Focused: the selection is cleared, and the band selects what it touches.
    Press({5, 5});
    EXPECT_EQ(panel.GetSelectedNodeCount(), 0);
    EXPECT_TRUE(panel.IsRubberBanding());
    ASSERT_TRUE(a->IntersectsRect(QRect(QPoint(5, 5), QPoint(a->GetLeft() + 2, a->GetTop() + 2))));
    Move({a->GetLeft() + 2, a->GetTop() + 2});
    EXPECT_EQ(Selected(), Names{"A"});
    Move({250, 200});
    EXPECT_EQ(Selected(), (Names{"A", "B"}));
    // The band from (5, 5) to (250, 200) spans 245 by 195: it covers the press point but not the
    // moving corner's row and column.
    EXPECT_EQ(panel.RubberBandRect(), QRect(5, 5, 245, 195));
    // The selection is recomputed from the current band on each move, so nodes the band no longer
    // touches are deselected.
    Move({100, 40});  // shrinking the band lets go of what it left
    EXPECT_EQ(Selected(), Names{"A"});
    Release({100, 40});
    EXPECT_FALSE(panel.IsRubberBanding());

    // The right button on empty space clears the selection without a band.
    Press({5, 5}, {}, Qt::RightButton);
    EXPECT_FALSE(panel.IsRubberBanding());
    EXPECT_EQ(panel.GetSelectedNodeCount(), 0);
    Release({5, 5}, {}, Qt::RightButton);
}

TEST_F(PatcherFixture, RubberBandLeavesOutTheMovingCornersRowAndColumn)
{
    KWPatcherNode* a = panel.AddNode(100, 100, "A", 1, 1, nullptr);
    const KWNodeBounds b = a->Bounds();
    struct Case {
        QPoint from, to;
        bool selected;
    };
    // Each row runs against a freshly cleared selection. Because the moving corner's row and
    // column are left out, a band ending at b.left or b.top touches nothing, one more column does,
    // and a band with no width selects nothing. The node's right edge is exclusive, so a band
    // starting at b.right misses it.
    const Case cases[] = {
        {{50, 50}, {b.left, 150}, false},               // the band ends where the node begins
        {{50, 50}, {b.left + 1, 150}, true},            // one column onto it
        {{50, 50}, {150, b.top}, false},                // likewise downward
        {{b.left + 5, 50}, {b.left + 5, 200}, false},   // a band with no width
        {{b.right + 20, 50}, {b.right - 1, 150}, true}, // dragged leftward onto the node's last column
        {{b.right, 50}, {b.right + 30, 150}, false},    // starting just right of the node
    };
    for (const Case& c : cases) {
        panel.ClearSelection();
        Press(c.from);
        Move(c.to);
        EXPECT_EQ(a->Selected, c.selected) << c.from.x() << "," << c.from.y() << " to " << c.to.x() << "," << c.to.y();
        Release(c.to);
    }
}

TEST_F(PatcherFixture, DeletingDuringAGestureEndsItSafely)
{
    KWPatcherNode* a = panel.AddNode(20, 30, "A", 1, 1, nullptr);
    KWPatcherNode* b = panel.AddNode(150, 130, "B", 1, 1, nullptr);
    Move(Body(b));
    Press(Body(b));
    Move(Body(b) + QPoint(5, 5));
    // B was selected and pressed, so the Delete key removes the node being dragged. The later
    // release must then neither move a node nor raise a move event.
    QTest::keyClick(&panel, Qt::Key_Delete);  // deletes the node being dragged
    Release(Body(a) + QPoint(5, 5));
    EXPECT_EQ(panel.GetNodeCount(), 1);
    EXPECT_EQ(log, Names{"delete B"});

    panel.AddNode(150, 130, "C", 1, 1, nullptr);
    log.clear();
    Move(Outlet(a, 0));
    Press(Outlet(a, 0));
    // Deleting the anchor node ends the connection drag, so the release in empty space makes no
    // connection.
    panel.DeleteNode(a);  // the node a connection is dragged from goes away
    EXPECT_FALSE(panel.IsConnecting());
    Release({300, 250});
    EXPECT_EQ(panel.GetConnectionCount(), 0);
}

TEST_F(PatcherFixture, ScrollingMovesNodesAndConnections)
{
    KWPatcherNode* a = panel.AddNode(20, 30, "A", 1, 1, nullptr);
    KWPatcherNode* b = panel.AddNode(700, 1000, "B", 1, 1, nullptr);
    KWPatcherConnection* c = panel.AddConnection(a, 0, b, 0);
    // The press and release land in empty space near the view's far corner; the release makes the
    // panel recompute its extent.
    Click({390, 290});  // a release recomputes the extent
    // The extent reaches 3 pixels past the right edge of the far node.
    EXPECT_EQ(panel.GetExtent().right, b->Bounds().right + 3);
    ASSERT_TRUE(panel.horizontalScrollBar()->isVisible());
    panel.WMHScroll(scLineDown, 0);
    panel.WMVScroll(scPageDown, 0);
    // A line step is 8 pixels, so A moves from 20 to 12 and the horizontal bar's value becomes 8.
    // A page step moves by the client height.
    EXPECT_EQ(a->GetLeft(), 12);
    EXPECT_EQ(a->GetTop(), 30 - panel.ClientHeight());
    EXPECT_EQ(c->StartPoint(), a->OutletPoint(0));
    EXPECT_EQ(panel.horizontalScrollBar()->value(), 8);
}

TEST_F(PatcherFixture, MouseEventsReachTheOwner)
{
    std::vector<std::string> seen;
    panel.OnMouseDown = [&](QObject*, Qt::MouseButton, Qt::KeyboardModifiers, int x, int y) {
        seen.push_back("down " + std::to_string(x) + "," + std::to_string(y));
    };
    panel.OnMouseUp = [&](QObject*, Qt::MouseButton, Qt::KeyboardModifiers, int, int) { seen.push_back("up"); };
    panel.OnClick = [&](QObject*) { seen.push_back("click"); };
    panel.OnDblClick = [&](QObject*) { seen.push_back("dblclick"); };
    KWPatcherNode* a = panel.AddNode(20, 30, "A", 1, 1, nullptr);
    const QPoint p = Body(a);
    Click(p);
    QTest::mouseDClick(View(), Qt::LeftButton, {}, p);
    const std::string down = "down " + std::to_string(p.x()) + "," + std::to_string(p.y());
    // The second press of a double click is a press too, heard after the double click itself.
    EXPECT_EQ(seen, (Names{down, "click", "up", "dblclick", down}));
}

}  // namespace
