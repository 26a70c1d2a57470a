/*
 * Exercises a block-processing signal graph held by a DQDynSigContext. Pipes built against a
 * context register with it, Connect and Disconnect edit edges, and the context keeps an update
 * order that walks back from terminal pipes; Process runs that order once per block. The tests
 * check fan-in summing, which pipes run and in what order, and the limiter placed on the outlet
 * that closes a cycle. They also check how deleting pipes or the whole context changes the graph,
 * and how DeferRebuild and EndDeferral batch edits into one rebuild. Pipes are made with new;
 * tests either delete them or let the context destroy them.
 */
#include <gtest/gtest.h>

#include <sstream>

#include "TestPipes.h"

namespace {

using Log = std::vector<std::string>;

TEST(Graph, FanInSumsReadsDirectlyOrReadsSilence)
{
    DQDynSigContext ctx;
    auto* a = new ConstSource(&ctx, "A", 1.0f);
    auto* b = new ConstSource(&ctx, "B", 2.5f);
    auto* t = new Sink(&ctx, "T");

    // An inlet with no sources points at the shared DQSilentSignal rather than a buffer of its
    // own, so the sink records 0.
    EXPECT_EQ(&t->InletSignal(0), &DQSilentSignal);
    ctx.Process();
    EXPECT_EQ(t->last[0], 0.0f);

    ASSERT_TRUE(ctx.Connect(a, 0, t, 0));
    EXPECT_EQ(&t->InletSignal(0), &a->OutletBuffer(0)) << "one source is read directly";
    ctx.Process();
    EXPECT_EQ(t->last[0], 1.0f);

    // With two sources the inlet no longer aliases a source buffer but reads a summed one: 1.0 +
    // 2.5 = 3.5 in every sample of the block.
    ASSERT_TRUE(ctx.Connect(b, 0, t, 0));
    EXPECT_NE(&t->InletSignal(0), &a->OutletBuffer(0));
    ctx.Process();
    EXPECT_EQ(t->last[0], 3.5f);
    for (uint32_t i = 0; i < DQBlockSize; ++i) ASSERT_EQ(t->InletSignal(0)[i], 3.5f);

    ASSERT_TRUE(ctx.Disconnect(a, 0, t, 0));
    EXPECT_EQ(&t->InletSignal(0), &b->OutletBuffer(0)) << "back to the remaining source";
    ctx.Process();
    EXPECT_EQ(t->last[0], 2.5f);

    ASSERT_TRUE(ctx.Disconnect(b, 0, t, 0));
    EXPECT_EQ(&t->InletSignal(0), &DQSilentSignal);
    ctx.Process();
    EXPECT_EQ(t->last[0], 0.0f);
    // Every silent inlet points at this one buffer, so summing must never have written into it.
    for (uint32_t i = 0; i < DQBlockSize; ++i) ASSERT_EQ(DQSilentSignal[i], 0.0f);
}

// Connect does not reject a duplicate edge; each copy is summed, so 1.5 twice gives 3.0.
TEST(Graph, SameConnectionTwiceSumsTwice)
{
    DQDynSigContext ctx;
    auto* a = new ConstSource(&ctx, "A", 1.5f);
    auto* t = new Sink(&ctx, "T");
    ctx.Connect(a, 0, t, 0);
    ctx.Connect(a, 0, t, 0);
    ctx.Process();
    EXPECT_EQ(t->last[0], 3.0f);
}

TEST(Graph, OrderFollowsSignalAndOnlyPathsToTerminalsRun)
{
    Log log;
    DQDynSigContext ctx;
    auto* t = new Sink(&ctx, "T", 1, &log);
    auto* s = new ConstSource(&ctx, "S", 1.0f, &log);
    auto* m = new AddPipe(&ctx, "M", 1.0f, &log);
    auto* lone = new ConstSource(&ctx, "Lone", 9.0f, &log);
    auto* dead = new AddPipe(&ctx, "Dead", 0.0f, &log);  // fed, but leads nowhere
    (void)lone;

    ctx.Process();
    EXPECT_EQ(log, Log({"T"})) << "a new terminal pipe runs at once; pipes with outlets wait for a path";

    ctx.Connect(s, 0, dead, 0);
    log.clear();
    ctx.Process();
    EXPECT_EQ(log, Log({"T"})) << "a connection into an unprocessed pipe changes nothing";

    // S and M were made after T, yet the order lists each pipe after its sources once the path S
    // to M to T exists.
    ctx.Connect(m, 0, t, 0);
    ctx.Connect(s, 0, m, 0);
    log.clear();
    ctx.Process();
    EXPECT_EQ(log, Log({"S", "M", "T"}));
    // S gives 1.0 and M adds its 1.0, so T reads 2.0.
    EXPECT_EQ(t->last[0], 2.0f);
    // Neither pipe lies on a path to a terminal, so neither ever runs.
    EXPECT_EQ(dead->runs, 0);
    EXPECT_EQ(lone->runs, 0);
}

TEST(Graph, FeedbackLoopIsOneBlockLateWithOneLimiter)
{
    // A -> B -> A, B -> T. Walking from T visits B, then A, finds B on the path.
    Log log;
    DQDynSigContext ctx;
    auto* a = new AddPipe(&ctx, "A", 0.25f, &log);
    auto* b = new AddPipe(&ctx, "B", 0.0f, &log);
    auto* t = new Sink(&ctx, "T", 1, &log);
    ctx.Connect(b, 0, t, 0);
    ctx.Connect(a, 0, b, 0);
    ctx.Connect(b, 0, a, 0);

    // The walk reaches B a second time through A, so the limiter sits on B's outlet 0.
    ASSERT_EQ(ctx.Limiters().size(), 1u);
    EXPECT_EQ(ctx.Limiters()[0]->source, b);
    EXPECT_EQ(ctx.Limiters()[0]->outlet, 0);
    ctx.Process();
    // A can run first because it reads B's buffer as left by the previous block, which breaks the
    // cycle for ordering.
    EXPECT_EQ(log, Log({"A", "B", "T"}));

    // A reads B's previous block (as the limiter left it): T sees 0.25, then about 0.5.
    EXPECT_NEAR(t->last[0], 0.25f, 1e-6);
    // In the first block B's buffer starts silent, so A gives 0 + 0.25 and B passes it to T; after
    // the block the limiter rewrites B's outlet.
    const float fedBack = b->OutletBuffer(0)[0];
    EXPECT_NEAR(fedBack, 0.25f * 0.999827f, 1e-6) << "the limiter DC-blocks B's outlet after the block";
    ctx.Process();
    // In the second block A reads the limited value and adds 0.25 again.
    EXPECT_NEAR(t->last[0], fedBack + 0.25f, 1e-6);
}

TEST(Graph, FeedbackLimiterSurvivesRebuildsAndLeavesWithItsCycle)
{
    DQDynSigContext ctx;
    auto* a = new AddPipe(&ctx, "A", 0.0f);
    auto* b = new AddPipe(&ctx, "B", 0.0f);
    auto* t = new Sink(&ctx, "T", 2);
    auto* c = new ConstSource(&ctx, "C", 0.0f);
    ctx.Connect(b, 0, t, 0);
    ctx.Connect(a, 0, b, 0);
    ctx.Connect(b, 0, a, 0);
    // Kept to check that the limiter object itself, not just a count, survives the rebuild.
    const auto* limiter = ctx.Limiters().at(0).get();
    ctx.Connect(c, 0, t, 1);  // an unrelated rebuild keeps the same limiter
    ASSERT_EQ(ctx.Limiters().size(), 1u);
    EXPECT_EQ(ctx.Limiters()[0].get(), limiter);

    // Disconnecting the edge that closed the cycle while B still feeds T keeps the limiter
    // until the next rebuild.
    ctx.Disconnect(b, 0, a, 0);
    EXPECT_EQ(ctx.Limiters().size(), 1u);
    // The explicit rebuild walks again from the terminals, finds no cycle without the B-to-A edge,
    // and drops the limiter.
    ctx.RebuildOrder();
    EXPECT_TRUE(ctx.Limiters().empty());
}

TEST(Graph, RemovingAPipeLeavesNoLimiterOnIt)
{
    DQDynSigContext ctx;
    auto* a = new AddPipe(&ctx, "A", 0.0f);
    auto* b = new AddPipe(&ctx, "B", 0.0f);
    auto* t = new Sink(&ctx, "T");
    ctx.Connect(b, 0, t, 0);
    ctx.Connect(a, 0, b, 0);
    ctx.Connect(b, 0, a, 0);
    ASSERT_EQ(ctx.Limiters().size(), 1u);
    // Deleting the limiter's source pipe must take its limiter with it.
    delete b;
    for (const auto& l : ctx.Limiters()) EXPECT_NE(l->source, b);
    ctx.Process();  // must not touch the deleted pipe
    // With B gone, A no longer leads to T, so it leaves the order.
    EXPECT_FALSE(ctx.IsOrdered(a));
}

TEST(Graph, RemovingPipesUpdatesTheOrder)
{
    Log log;
    DQDynSigContext ctx;
    auto* s = new ConstSource(&ctx, "S", 1.0f, &log);
    auto* m = new AddPipe(&ctx, "M", 0.0f, &log);
    auto* t = new Sink(&ctx, "T", 1, &log);
    ctx.Connect(s, 0, m, 0);
    ctx.Connect(m, 0, t, 0);

    delete m;  // leaves the order at once
    log.clear();
    ctx.Process();
    EXPECT_EQ(log, Log({"T"}));
    // T's inlet falls back to silence when its only source is deleted.
    EXPECT_EQ(&t->InletSignal(0), &DQSilentSignal);

    ctx.Connect(s, 0, t, 0);
    delete t;  // removing a terminal rebuilds: S feeds nothing that runs
    log.clear();
    ctx.Process();
    EXPECT_TRUE(log.empty());
    // Only S is still registered with the context.
    EXPECT_EQ(ctx.AllPipes().size(), 1u);
}

TEST(Graph, BadIndicesAndMissingConnections)
{
    DQDynSigContext ctx;
    auto* s = new ConstSource(&ctx, "S", 1.0f);
    auto* t = new Sink(&ctx, "T");
    // These pipes have one outlet and one inlet, so index 1 on either side is out of range, and so
    // is a negative index.
    EXPECT_FALSE(ctx.Connect(s, 1, t, 0));
    EXPECT_FALSE(ctx.Connect(s, 0, t, 1));
    EXPECT_FALSE(ctx.Connect(s, -1, t, 0));
    // Disconnect checks indices just as Connect does, even when nothing is connected.
    EXPECT_FALSE(ctx.Disconnect(s, 0, t, 5));
    EXPECT_TRUE(ctx.Disconnect(s, 0, t, 0)) << "a missing connection is not an error";
    // The rejected connects left the order holding only the terminal T.
    EXPECT_EQ(ctx.UpdateList(), std::vector<DQDynSigPipe*>({t}));

    ctx.Connect(s, 0, t, 0);
    EXPECT_TRUE(ctx.Disconnect(s, 0, t, 0));
    // Removing an edge that is already gone still returns true.
    EXPECT_TRUE(ctx.Disconnect(s, 0, t, 0));
    EXPECT_EQ(&t->InletSignal(0), &DQSilentSignal);
}

TEST(Graph, ResetAllResetsOnlyOrderedPipes)
{
    DQDynSigContext ctx;
    auto* s = new ConstSource(&ctx, "S", 1.0f);
    auto* lone = new ConstSource(&ctx, "Lone", 1.0f);
    auto* t = new Sink(&ctx, "T");
    ctx.Connect(s, 0, t, 0);
    // ResetAll walks the ordered pipes only; lone is registered but not ordered.
    ctx.ResetAll();
    EXPECT_EQ(s->resets, 1);
    EXPECT_EQ(t->resets, 1);
    EXPECT_EQ(lone->resets, 0);
}

TEST(Graph, SetContextMovesPipes)
{
    DQDynSigContext one, two;
    // A pipe made with a null context belongs to none until SetContext, which also removes it from
    // its previous context's list.
    auto* p = new ConstSource(nullptr, "P", 1.0f);
    EXPECT_EQ(p->Context(), nullptr);
    p->SetContext(&one);
    EXPECT_EQ(one.AllPipes().size(), 1u);
    p->SetContext(&two);
    EXPECT_TRUE(one.AllPipes().empty());
    EXPECT_EQ(two.AllPipes().size(), 1u);
}

TEST(Graph, DumpListsThePipes)
{
    DQDynSigContext ctx;
    auto* s = new ConstSource(&ctx, "S", 1.0f);
    auto* t = new Sink(&ctx, "T");
    ctx.Connect(s, 0, t, 0);
    std::ostringstream out;
    ctx.Dump(out);
    const std::string text = out.str();
    // Dump prints the type name between a tab and a bracketed list, not the name given to the
    // pipe, and starts with the all-pipes section.
    EXPECT_EQ(text.find("All Pipes:\n\tConstSource\t [ "), 0u) << text;
    EXPECT_NE(text.find("Terminal Pipes:\n\tSink\t [ "), std::string::npos);
    EXPECT_NE(text.find("Update List:\n\tConstSource\t [ "), std::string::npos);
}

TEST(Graph, DestroyingAConnectedGraph)
{
    // A two-pipe cycle that feeds T through both of its pipes.
    auto ctx = std::make_unique<DQDynSigContext>();
    auto* a = new AddPipe(ctx.get(), "A", 0.0f);
    auto* b = new AddPipe(ctx.get(), "B", 0.0f);
    auto* t = new Sink(ctx.get(), "T", 1);
    ctx->Connect(a, 0, b, 0);
    ctx->Connect(b, 0, a, 0);
    ctx->Connect(a, 0, t, 0);
    ctx->Connect(b, 0, t, 0);
    ctx->Process();
    ctx.reset();  // deletes the connected pipes without touching freed ones (checked under ASan)
}

}  // namespace

namespace {

// A batch of edits runs on the order the graph had and rebuilds it once, when it ends: the same
// order as without the batch. A limiter never outlives its source, batch or not.
TEST(Graph, BatchedEditsRebuildTheOrderOnceAtTheEnd)
{
    Log log;
    DQDynSigContext ctx;
    auto* s = new ConstSource(&ctx, "S", 1.0f, &log);
    auto* m = new AddPipe(&ctx, "M", 0.0f, &log);
    auto* t = new Sink(&ctx, "T", 1, &log);
    // Generation counts rebuilds, which lets the test see exactly when one happened.
    const uint32_t before = ctx.Generation();

    ctx.DeferRebuild();
    ctx.DeferRebuild();  // batches nest
    for (int i = 0; i < 1000; ++i) ASSERT_TRUE(ctx.Connect(m, 0, t, 0));
    ASSERT_TRUE(ctx.Connect(s, 0, m, 0));
    EXPECT_EQ(ctx.Generation(), before) << "no rebuild inside the batch";
    ctx.Process();
    EXPECT_EQ(log, Log({"T"})) << "the old order runs meanwhile";
    EXPECT_EQ(t->last[0], 0.0f) << "M has not run: its outlet is still silent";
    ctx.EndDeferral();
    // The inner EndDeferral only closes the nested level.
    EXPECT_EQ(ctx.Generation(), before);
    ctx.EndDeferral();
    EXPECT_EQ(ctx.Generation(), before + 1) << "one rebuild for the whole batch";
    log.clear();
    ctx.Process();
    EXPECT_EQ(log, Log({"S", "M", "T"}));
    EXPECT_EQ(t->last[0], 1000.0f) << "the duplicates are kept and summed";

    // A batch that asks for nothing rebuilds nothing.
    ctx.DeferRebuild();
    ctx.EndDeferral();
    ctx.EndDeferral();  // unmatched: nothing
    EXPECT_EQ(ctx.Generation(), before + 1);

    // Removing a limiter's source rebuilds at once, even in a batch.
    auto* a = new AddPipe(&ctx, "A", 0.0f);
    // The cycle A to M to A reaches T through M, so it is ordered, and the limiter lands on M's
    // outlet.
    ctx.Connect(a, 0, m, 0);
    ctx.Connect(m, 0, a, 0);
    ASSERT_EQ(ctx.Limiters().size(), 1u);
    ctx.DeferRebuild();
    // M is a limiter's source, so deleting it rebuilds at once even though a batch is open.
    delete m;
    for (const auto& l : ctx.Limiters()) EXPECT_NE(l->source, m);
    ctx.Process();  // must not touch the deleted pipe
    ctx.EndDeferral();
}

}  // namespace
