// The outlet arena: the outlets of the evaluation order borrow consecutive blocks in that order;
// contents move along whenever the order changes, and a pipe that leaves the order or the graph
// gets its own block back.
#include <gtest/gtest.h>

#include <random>
#include <set>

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

// Outlet 0 = inlet 0 + 0.5 x inlet 1 + add, written whole every block; with `shares`, the pipe lets
// the graph lend its outlet a shared block.
struct MixPipe : TestPipe {
    MixPipe(DQDynSigContext* c, bool shares, float add_) : TestPipe(c, "mix", 2, 1), add(add_)
    {
        if (shares) SetOutletsRewrittenEveryBlock();
    }
    void Run() noexcept override
    {
        OutletBuffer(0).Copy(InletSignal(0)).AddSignalTimesScalar(InletSignal(1), 0.5f).AddScalar(add);
    }
    float add;
};

// A long chain of pipes that rewrite their outlets works in two blocks, each pipe reading one and
// writing the other, and computes what a chain of private blocks computes.
TEST(OutletArena, ARewritingChainSharesTwoBlocks)
{
    DQDynSigContext graph;
    auto* sink = new Sink(&graph, "sink");
    DQSignalProcessor* previous = new ConstSource(&graph, "src", 1.0f);
    for (int i = 0; i < 50; ++i) {
        auto* stage = new MixPipe(&graph, true, 1.0f);
        graph.Connect(previous, 0, stage, 0);
        previous = stage;
    }
    graph.Connect(previous, 0, sink, 0);
    std::set<const float*> blocks;
    for (const DQDynSigPipe* p : graph.UpdateList())
        if (p->OutletCount() > 0 && p != graph.UpdateList().front()) blocks.insert(p->OutletBuffer(0).Samples());
    EXPECT_EQ(blocks.size(), 2u);
    for (int b = 0; b < 2; ++b) {
        graph.Process();
        EXPECT_EQ(sink->last[0], 51.0f);
    }
}

// Random graphs of mixing pipes, with fan-out, fan-in, long-lived outlets and feedback: pipes that
// share blocks compute, block after block, exactly what pipes with private blocks compute.
TEST(OutletArena, SharedBlocksComputeWhatPrivateBlocksCompute)
{
    for (unsigned seed = 1; seed <= 20; ++seed) {
        DQDynSigContext graphs[2];
        Sink* sinks[2];
        std::vector<MixPipe*> pipes[2];
        for (int g = 0; g < 2; ++g) {
            std::mt19937 random(seed);
            sinks[g] = new Sink(&graphs[g], "sink", 4);
            auto* source = new ConstSource(&graphs[g], "src", 0.25f);
            const int n = 30;
            for (int i = 0; i < n; ++i) pipes[g].push_back(new MixPipe(&graphs[g], g == 1, 0.01f * static_cast<float>(i)));
            for (int i = 0; i < n; ++i) {
                for (int inlet = 0; inlet < 2; ++inlet) {
                    const int sources = static_cast<int>(random() % 3);  // none, one, or a fan-in of two
                    for (int s = 0; s < sources; ++s) {
                        const unsigned pick = random() % static_cast<unsigned>(i + 1);
                        DQSignalProcessor* from = pick == static_cast<unsigned>(i) ? static_cast<DQSignalProcessor*>(source)
                                                                                   : pipes[g][pick];
                        graphs[g].Connect(from, 0, pipes[g][static_cast<size_t>(i)], inlet);
                    }
                }
            }
            // Now and then a connection back to an earlier pipe: a feedback loop with a limiter.
            if (seed % 3 == 0) graphs[g].Connect(pipes[g][n - 1], 0, pipes[g][2], 1);
            for (int k = 0; k < 4; ++k) graphs[g].Connect(pipes[g][static_cast<size_t>(n - 1 - 7 * k)], 0, sinks[g], k);
        }
        for (int b = 0; b < 5; ++b) {
            graphs[0].Process();
            graphs[1].Process();
            for (int k = 0; k < 4; ++k) ASSERT_EQ(sinks[0]->last[k], sinks[1]->last[k]) << "seed " << seed << " block " << b;
        }
        // The feedback source keeps a block of its own: the next block reads it.
        for (const auto& limiter : graphs[1].Limiters()) {
            for (const DQDynSigPipe* p : graphs[1].UpdateList()) {
                if (p == limiter->source || p->OutletCount() == 0) continue;
                EXPECT_NE(p->OutletBuffer(0).Samples(), limiter->source->OutletBuffer(0).Samples());
            }
        }
    }
}

}  // namespace
