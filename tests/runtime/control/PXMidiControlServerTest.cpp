/*
 * Tests how PXMidiControlServer turns each MIDI message kind into keyed 14-bit values, queues them
 * stamped by TestClock and delivers them on Dispatch to bound clients. The tests also cover learn
 * answers, queue overflow, due times across the clock wrap, registration order and enabled flags,
 * unroutable bindings, destroyed clients and ResetQueue. Each Recorder appends its tag and the
 * delivered value to a shared log. Routing and the MidiServerTest fixture create the Recorders, so
 * a test only compares the log with the expected deliveries.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "MidiTestSupport.h"
#include "PXMidiControlServer.h"
#include "PXMidiLearnReceiver.h"

namespace {

// One raw message as handed to OnMidiMessage.
struct Message {
    uint8_t status, data1, data2;
};

// A key with the value the server is expected to queue for it.
struct Entry {
    uint32_t key;
    uint16_t value;
};

// Binds one recorder per distinct expected key (tagged with the key), so that dispatching shows
// which keys were queued with which values, in queue order.
class Routing {
public:
    // Each recorder is tagged with its own key, so the log reads directly as keys and values. Keys
    // already bound are skipped, so an entry is logged once however often it appears.
    Routing(PXMidiControlServer& server, const std::vector<Entry>& expected)
    {
        std::vector<uint32_t> keys;
        for (const Entry& e : expected) {
            if (std::find(keys.begin(), keys.end(), e.key) != keys.end()) continue;
            keys.push_back(e.key);
            recorders.push_back(std::make_unique<Recorder>(server, log, e.key));
            recorders.back()->SetBinding(PXMidiKeyStatus(e.key), PXMidiKeyChannel(e.key), PXMidiKeyNumber(e.key));
        }
    }
    // The recorders hold references to this log. It is declared before the recorders, so it is
    // built before them and destroyed after them.
    std::vector<Delivery> log;

private:
    std::vector<std::unique_ptr<Recorder>> recorders;
};

// Matches the tags given by Routing, where the tag is the key.
std::vector<Delivery> AsDeliveries(const std::vector<Entry>& entries)
{
    std::vector<Delivery> out;
    for (const Entry& e : entries) out.push_back({e.key, e.value});
    return out;
}

// A server on the test clock with a shared delivery log.
class MidiServerTest : public testing::Test {
protected:
    // The clock variable is shared, so each test starts at 0 and leaves it at 0 for the next.
    MidiServerTest() { testMilliseconds = 0; }
    ~MidiServerTest() override { testMilliseconds = 0; }

    // A recorder bound to (status, channel, number), owned by the fixture.
    Recorder& Bound(uint32_t tag, uint8_t status, uint32_t channel, uint32_t number)
    {
        // Fixture-owned recorders are declared after the server and the log, so they are destroyed
        // first while both still exist.
        recorders.push_back(std::make_unique<Recorder>(server, log, tag));
        recorders.back()->SetBinding(status, channel, number);
        return *recorders.back();
    }

    PXMidiControlServer server{TestClock};
    std::vector<Delivery> log;

private:
    std::vector<std::unique_ptr<Recorder>> recorders;
};

TEST(PXMidiControlServer, KeysValuesAndLearnKeyOfEachMessageKind)
{
    struct Case {
        std::string name;
        std::vector<Message> messages;       // the learn is armed before the last one
        std::vector<Entry> queued;           // every entry the messages queue, in order
        std::optional<uint32_t> learnKey;    // what the armed learn receives
    };
    // Keys read as status with channel, then number: 0xB007 is controller 7 on channel 0. The 0xF
    // prefix marks 14-bit pairs. Seven-bit data is shifted up 7 bits, so 100 queues as 12800.
    // Pitch bend puts data 2 on top: 0x40·128 + 0x01 = 8193. A lone LSB controller 63 queues under
    // pair 31.
    const std::vector<Case> cases = {
        {"controller 7 queues its 7-bit and its 14-bit entry; learn takes the pair",
         {{0xB0, 7, 100}},
         {{0xB007, 100 << 7}, {0xF007, 100 << 7}},
         0xF007},
        {"controller 39 completes the pair of 7",
         {{0xB0, 7, 100}, {0xB0, 39, 5}},
         {{0xB007, 100 << 7}, {0xF007, 100 << 7}, {0xB027, 5 << 7}, {0xF007, (100 << 7) | 5}},
         0xF007},
        {"least significant alone, before any most significant",
         {{0xB3, 63, 127}},
         {{0xB33F, 127 << 7}, {0xF31F, 127}},
         0xF31F},
        {"pairs are kept per channel",
         {{0xB1, 0, 1}, {0xB2, 32, 2}},
         {{0xB100, 1 << 7}, {0xF100, 1 << 7}, {0xB220, 2 << 7}, {0xF200, 2}},
         0xF200},
        {"controller 64 is 7-bit only", {{0xBF, 64, 127}}, {{0xBF40, 16256}}, 0xBF40},
        {"controller 97 is 7-bit only", {{0xB0, 97, 1}}, {{0xB061, 128}}, 0xB061},
        {"controller 98 is ignored, even by the learn", {{0xB0, 98, 1}}, {}, std::nullopt},
        {"channel mode message is ignored", {{0xB4, 123, 0}}, {}, std::nullopt},
        {"program change on the third channel", {{0xC2, 5, 0}}, {{0xC200, 640}}, 0xC200},
        {"channel pressure", {{0xDF, 127, 0}}, {{0xDF00, 16256}}, 0xDF00},
        {"pitch bend at its top", {{0xE0, 0x7F, 0x7F}}, {{0xE000, 16383}}, 0xE000},
        {"pitch bend: data 2 is most significant", {{0xE5, 0x01, 0x40}}, {{0xE500, 8193}}, 0xE500},
        {"note on is ignored", {{0x90, 60, 100}}, {}, std::nullopt},
        {"polyphonic pressure is ignored", {{0xA0, 60, 100}}, {}, std::nullopt},
        {"a data byte with its top bit set is no data byte", {{0xB0, 0x87, 1}}, {}, std::nullopt},
        {"system messages are ignored", {{0xF8, 0, 0}}, {}, std::nullopt},
    };
    // A fresh server per case keeps the pair tables and the queue from carrying over between
    // cases.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        PXMidiControlServer server(TestClock);
        Routing routing(server, c.queued);
        std::vector<uint32_t> learnt;
        PXMidiLearnReceiver receiver([&](uint32_t key) { learnt.push_back(key); }, server);
        for (size_t i = 0; i < c.messages.size(); ++i) {
            // Arming just before the last message makes the learn answer only the final message of
            // each case.
            if (i + 1 == c.messages.size()) receiver.Arm();
            server.OnMidiMessage(c.messages[i].status, c.messages[i].data1, c.messages[i].data2);
        }
        // The count before Dispatch shows how many entries the messages queued, which the log
        // alone could not show for entries with no binding.
        EXPECT_EQ(server.PendingCount(), c.queued.size());
        server.Dispatch(TestClock());
        EXPECT_EQ(routing.log, AsDeliveries(c.queued));
        EXPECT_EQ(server.PendingCount(), 0u);
        if (c.learnKey) {
            EXPECT_EQ(learnt, std::vector<uint32_t>{*c.learnKey});
        } else {
            EXPECT_TRUE(learnt.empty());
        }
    }
}

// Each message is sent once while only the learn is armed and once after the learnt key is bound.
// Both deliveries arrive, which shows Dispatch looks up bindings when it runs, not when an entry
// is queued.
TEST(PXMidiControlServer, LearnedKeySplitsIntoTheBindingThatReceivesThatMessage)
{
    const Message messages[] = {{0xB6, 71, 10}, {0xB6, 44, 10}, {0xC9, 3, 0}, {0xDA, 3, 0}, {0xEB, 0, 64}};
    for (const Message& m : messages) {
        SCOPED_TRACE(static_cast<int>(m.status));
        PXMidiControlServer server(TestClock);
        uint32_t learnt = 0;
        PXMidiLearnReceiver receiver([&](uint32_t key) { learnt = key; }, server);
        receiver.Arm();
        server.OnMidiMessage(m.status, m.data1, m.data2);
        std::vector<Delivery> log;
        Recorder client(server, log, 1);
        // The learnt key is split back into status, channel and number, the same way a saved
        // binding would be set.
        client.SetBinding(PXMidiKeyStatus(learnt), PXMidiKeyChannel(learnt), PXMidiKeyNumber(learnt));
        server.OnMidiMessage(m.status, m.data1, m.data2);
        server.Dispatch(TestClock());
        EXPECT_EQ(log.size(), 2u) << "the learnt binding receives the message once from each send";
    }
}

TEST_F(MidiServerTest, FullQueueDropsNewMessagesAndKeepsTheUnreadOnes)
{
    Bound(1, PXMidiStatusPitchBend, 0, 0);
    Bound(2, PXMidiStatusControl14, 0, 7);

    // The queue holds at most QueueCapacity − 1 entries here, so this fills it.
    const uint32_t pending = PXMidiControlServer::QueueCapacity - 1;
    for (uint32_t i = 0; i < pending; ++i) server.OnMidiMessage(0xE0, i & 0x7F, (i >> 7) & 0x7F);
    EXPECT_EQ(server.PendingCount(), pending);

    std::vector<uint32_t> learnt;
    PXMidiLearnReceiver receiver([&](uint32_t key) { learnt.push_back(key); }, server);
    receiver.Arm();
    server.OnMidiMessage(0xE0, 0x7F, 0x7F);  // dropped
    // The queue has no room for either entry, but the pair table still records the MSB 100, and
    // the learn is still answered by the pitch bend.
    server.OnMidiMessage(0xB0, 7, 100);      // both entries dropped; the pair's table still learns 100
    EXPECT_EQ(server.PendingCount(), pending);
    EXPECT_EQ(learnt, std::vector<uint32_t>{0xE000}) << "a dropped message still answers the learn";

    server.Dispatch(TestClock());
    ASSERT_EQ(log.size(), pending);
    for (uint32_t i = 0; i < pending; ++i) ASSERT_EQ(log[i], (Delivery{1, static_cast<uint16_t>(i)})) << i;

    log.clear();
    // Only the LSB arrives now, and the 14-bit binding (tag 2) gets (100 << 7) | 1 from the MSB
    // kept during the overflow.
    server.OnMidiMessage(0xB0, 39, 1);
    server.Dispatch(TestClock());
    EXPECT_EQ(log, (std::vector<Delivery>{{2, (100 << 7) | 1}}));
}

TEST_F(MidiServerTest, EntryStampedInTheFutureHoldsTheEntriesBehindIt)
{
    Bound(1, PXMidiStatusProgram, 0, 0);
    // The third message is stamped 150 but queued behind the one stamped 200.
    const std::pair<uint32_t, uint8_t> arrivals[] = {{100, 1}, {200, 2}, {150, 3}};
    for (auto [time, program] : arrivals) {
        testMilliseconds = time;
        server.OnMidiMessage(0xC0, program, 0);
    }
    // At 150 only the first entry is due. At 199 the head entry (200) is not due, so it holds back
    // the one stamped 150. At 200 both leave, in queue order.
    const struct {
        uint32_t now;
        std::vector<Delivery> delivered;
    } steps[] = {
        {99, {}},
        {150, {{1, 1 << 7}}},
        {199, {}},
        {200, {{1, 2 << 7}, {1, 3 << 7}}},
    };
    for (const auto& step : steps) {
        log.clear();
        server.Dispatch(step.now);
        EXPECT_EQ(log, step.delivered) << "now " << step.now;
    }
    EXPECT_EQ(server.PendingCount(), 0u);
}

TEST_F(MidiServerTest, DueTestSurvivesTheMillisecondWrap)
{
    // The cases fit a comparison of the wrapped difference now − stamp. Stamp 0xFFFFFFF0 at now
    // 0x10 differs by 0x20 and is due. Stamp 0x10 at now 0xFFFFFFF0 differs by 0xFFFFFFE0 and is
    // treated as a future stamp.
    const struct {
        uint32_t stamp, now;
        bool due;
    } cases[] = {
        {0xFFFFFFF0u, 0xFFFFFFF0u, true},
        {0xFFFFFFF0u, 0x00000010u, true},   // the clock wrapped after the stamp
        {0xFFFFFFFFu, 0x00000000u, true},
        {0x00000010u, 0xFFFFFFF0u, false},  // stamped just after the wrap, now just before it
        {0x00000000u, 0xFFFFFFFFu, false},
        {5, 4, false},
        {4, 5, true},
        {0x7FFFFFFFu, 0x80000000u, true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << std::hex << "stamp " << c.stamp << " now " << c.now);
        PXMidiControlServer fresh(TestClock);
        std::vector<Delivery> delivered;
        Recorder client(fresh, delivered, 1);
        client.SetBinding(PXMidiStatusPressure, 0, 0);
        testMilliseconds = c.stamp;
        fresh.OnMidiMessage(0xD0, 1, 0);
        fresh.Dispatch(c.now);
        EXPECT_EQ(delivered.size(), c.due ? 1u : 0u);
        EXPECT_EQ(fresh.PendingCount(), c.due ? 0u : 1u);
    }
}

TEST_F(MidiServerTest, DeliveryFollowsBindingsEnabledFlagsAndRegistrationOrder)
{
    // The first client registered is delivered to first, so tag 2 comes before tag 1.
    Recorder& second = Bound(2, PXMidiStatusControl7, 2, 70);
    Bound(1, PXMidiStatusControl7, 2, 70);
    Recorder& disabled = Bound(3, PXMidiStatusControl7, 2, 70);
    disabled.SetEnabled(false);
    Recorder& elsewhere = Bound(4, PXMidiStatusControl7, 3, 70);

    server.OnMidiMessage(0xB2, 70, 1);
    server.Dispatch(0);
    EXPECT_EQ(log, (std::vector<Delivery>{{2, 128}, {1, 128}})) << "registration order; the disabled client is skipped";

    // Moving the channel moves the registration; status 0 unbinds.
    log.clear();
    // Rebinding elsewhere onto channel 2 places it after the clients already there, and nothing
    // now receives channel 3.
    elsewhere.SetBinding(PXMidiStatusControl7, 2, 70);
    second.SetBinding(PXMidiStatusNone, 2, 70);
    EXPECT_FALSE(second.IsRegistered());
    server.OnMidiMessage(0xB3, 70, 1);
    server.OnMidiMessage(0xB2, 70, 2);
    server.Dispatch(0);
    EXPECT_EQ(log, (std::vector<Delivery>{{1, 256}, {4, 256}}));

    // One client registered twice under a key receives each value twice.
    log.clear();
    disabled.SetEnabled(true);
    // The disabled client is still registered from its binding. An explicit second registration
    // under 0xB246 (controller 70 on channel 2) makes it appear twice: in its old position and
    // again at the end.
    server.Register(&disabled, 0xB246);
    server.OnMidiMessage(0xB2, 70, 3);
    server.Dispatch(0);
    EXPECT_EQ(log, (std::vector<Delivery>{{1, 384}, {3, 384}, {4, 384}, {3, 384}}));
    // Removes the extra registration before the client is destroyed.
    server.Unregister(&disabled, 0xB246);
}

TEST(PXMidiControlServer, BindingsThatNameNoRoutableKeyAreKeptButNeverReceive)
{
    const struct {
        uint8_t status;
        uint32_t channel, number;
    } cases[] = {
        {PXMidiStatusControl7, 16, 7},  // would alias channel 0
        {PXMidiStatusControl7, 0, 300}, // would spill into the channel bits
        {0x90, 0, 60},                  // note messages are never routed
        {0x42, 1, 2},
    };
    for (const auto& c : cases) {
        PXMidiControlServer server(TestClock);
        std::vector<Delivery> log;
        Recorder client(server, log, 1);
        client.SetBinding(c.status, c.channel, c.number);
        uint8_t status;
        uint32_t channel, number;
        client.GetBinding(status, channel, number);
        EXPECT_EQ(status, c.status);
        EXPECT_EQ(channel, c.channel);
        EXPECT_EQ(number, c.number);
        EXPECT_FALSE(client.IsRegistered());
        // Sends every channel-voice status on every channel with the same data bytes, so any key
        // the binding could alias would show up in the log.
        for (int s = 0x80; s < 0xF0; s += 0x10) {
            for (int ch = 0; ch < 16; ++ch) server.OnMidiMessage(static_cast<uint8_t>(s | ch), 44, 1);
            server.Dispatch(0);
        }
        EXPECT_TRUE(log.empty());
    }
}

TEST_F(MidiServerTest, DestroyedClientIsUnregistered)
{
    Bound(1, PXMidiStatusPitchBend, 0, 0);
    {
        Recorder gone(server, log, 2);
        gone.SetBinding(PXMidiStatusPitchBend, 0, 0);
        server.OnMidiMessage(0xE0, 0, 1);  // queued while the client lived
    }
    server.Dispatch(0);
    EXPECT_EQ(log, (std::vector<Delivery>{{1, 128}}));
}

TEST_F(MidiServerTest, ResetQueueDropsPendingEntriesOnly)
{
    Bound(1, PXMidiStatusPressure, 0, 0);
    // Five more messages than the capacity overflow the queue, so the reset is also tested on a
    // full queue.
    for (uint32_t i = 0; i < PXMidiControlServer::QueueCapacity + 5; ++i) server.OnMidiMessage(0xD0, 1, 0);
    server.ResetQueue();
    EXPECT_EQ(server.PendingCount(), 0u);
    server.Dispatch(0);
    EXPECT_TRUE(log.empty());

    server.OnMidiMessage(0xD0, 2, 0);
    server.Dispatch(0);
    EXPECT_EQ(log, (std::vector<Delivery>{{1, 256}})) << "a reset full queue takes new messages";
}

}  // namespace
