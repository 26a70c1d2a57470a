// The outlet arena: the outlets of the evaluation order borrow consecutive blocks in that order;
// contents move along whenever the order changes, and a pipe that leaves the order or the graph
// gets its own block back.
#include <gtest/gtest.h>

#include "DQDynSigContext.h"
#include "TestPipes.h"

namespace {

TEST(OutletArena, ChainOutletsLieSideBySideInEvaluationOrder)
{
    DQDynSigContext graph;
    auto* sink = new Sink(&graph, "sink");
    DQSignalProcessor* previous = new ConstSource(&graph, "src", 1.0f);
    for (int i = 0; i < 20; ++i) {
        auto* stage = new AddPipe(&graph, "add", 1.0f);
        graph.Connect(previous, 0, stage, 0);
        previous = stage;
    }
    graph.Connect(previous, 0, sink, 0);

    const auto& order = graph.UpdateList();
    ASSERT_EQ(order.size(), 22u);
    for (size_t k = 1; k + 1 < order.size(); ++k)
        EXPECT_EQ(order[k]->OutletBuffer(0).Samples(), order[k - 1]->OutletBuffer(0).Samples() + DQBlockSize) << k;
    graph.Process();
    EXPECT_EQ(sink->last[0], 21.0f);
}

TEST(OutletArena, ContentsSurviveRebuildsAndLeavingTheGraph)
{
    DQDynSigContext graph;
    auto* sink = new Sink(&graph, "sink");
    auto* a = new ConstSource(&graph, "a", 3.0f);
    auto* b = new AddPipe(&graph, "b", 0.5f);
    graph.Connect(a, 0, b, 0);
    graph.Connect(b, 0, sink, 0);
    graph.Process();
    ASSERT_TRUE(b->OutletBuffer(0).IsRelocated());

    // A rebuild moves b's block, its contents with it.
    auto* other = new ConstSource(&graph, "other", 9.0f);
    auto* sink2 = new Sink(&graph, "sink2");
    graph.Connect(other, 0, sink2, 0);
    EXPECT_EQ(b->OutletBuffer(0)[7], 3.5f);

    // Cut off from every terminal pipe, b leaves the order at the next rebuild and keeps its last
    // block in its own memory.
    graph.Disconnect(b, 0, sink, 0);
    EXPECT_FALSE(b->OutletBuffer(0).IsRelocated());
    EXPECT_EQ(b->OutletBuffer(0)[255], 3.5f);

    // Leaving the graph returns the block, contents included.
    graph.Process();
    EXPECT_EQ(sink2->last[0], 9.0f);
    ASSERT_TRUE(other->OutletBuffer(0).IsRelocated());
    other->SetContext(nullptr);
    EXPECT_FALSE(other->OutletBuffer(0).IsRelocated());
    EXPECT_EQ(other->OutletBuffer(0)[100], 9.0f);
    delete other;
}

// Over a feedback connection a pipe reads what its source computed in the previous block, also
// when the order is rebuilt (and the blocks move) between the two blocks.
TEST(OutletArena, FeedbackReadsThePreviousBlockAcrossARebuild)
{
    DQDynSigContext graph;
    auto* sink = new Sink(&graph, "sink");
    auto* a = new AddPipe(&graph, "a", 0.001f);
    auto* b = new AddPipe(&graph, "b", 0.001f);
    graph.Connect(a, 0, b, 0);
    graph.Connect(b, 0, a, 0);
    graph.Connect(b, 0, sink, 0);
    ASSERT_EQ(graph.Limiters().size(), 1u);
    graph.Process();
    graph.Process();
    const float before = b->OutletBuffer(0)[0];
    auto* c = new ConstSource(&graph, "c", 0.0f);
    auto* sink2 = new Sink(&graph, "sink2");
    graph.Connect(c, 0, sink2, 0);  // a rebuild
    EXPECT_EQ(b->OutletBuffer(0)[0], before);
    graph.Process();
    EXPECT_NEAR(sink->last[0], before + 0.002f, 1e-4f);
}

}  // namespace
