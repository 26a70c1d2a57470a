/*
 * Tests the property table a processor gets from its class: a description shared by the class,
 * with values held by each processor. The table writes and reads its persistent entries as a brace
 * list in index order. Lookups that miss by index or name return a shared dummy bool property,
 * while a missed info lookup returns null. Reading into a processor counts one reset and one
 * change report. PropertiesChanged for ThreeValues, defined here, records whether the graph lock
 * was held when the report came.
 */
#include <gtest/gtest.h>

#include <climits>
#include <sstream>
#include <thread>

#include "DQDynSigContext.h"
#include "TestProperties.h"

// Counts each report and, when the processor has a graph, probes that graph's lock from a second
// thread, because the reporting thread may already own it.
void ThreeValues::PropertiesChanged()
{
    ++changes;
    if (Context()) {
        bool taken = false;
        std::thread other([&] {
            // A successful try_lock means nobody held the lock, so it is released at once; a
            // failure means the reporting side holds it.
            taken = !Context()->GetLock().try_lock();
            if (!taken) Context()->GetLock().unlock();
        });
        // Joining before taken is read makes the other thread's write visible here.
        other.join();
        lockedDuringChange = taken;
    }
}

namespace {

// Renders a processor's persistent values as its brace-list text.
std::string TextOf(DQSignalProcessor& processor)
{
    std::ostringstream out;
    out << processor;
    return out.str();
}

TEST(PropertyTable, WritesPersistentValuesInIndexOrder)
{
    ThreeValues p;
    EXPECT_EQ(TextOf(p), "{ 0.5, 440, 1 }");
    AllKinds all;
    // The string is quoted with its quote and backslash escaped, and each of the eight chars is
    // followed by a blank, which leaves two blanks before the closing brace.
    EXPECT_EQ(TextOf(all), "{ 1, 4, 0.333333, 440 1600, \"a\\\"b\\\\c.wav\", 60 62 64 65 67 69 71 72  }");
}

TEST(PropertyTable, ReadsSurplusMissingAndMalformedText)
{
    const struct {
        const char* text;
        bool fails;
        const char* after;  // the table's text after the read
    } cases[] = {
        {"{ 0.25 }", false, "{ 0.25, 440, 1 }"},
        {"{ 0.25, 220, 3 }", false, "{ 0.25, 220, 3 }"},
        {"  {0.25,220,3}", false, "{ 0.25, 220, 3 }"},
        {"{ 0.25, 220, 3, 9, \"a } b\", 10 }", false, "{ 0.25, 220, 3 }"},
        {"{  }", false, "{ 0.5, 440, 1 }"},
        {"{}", false, "{ 0.5, 440, 1 }"},
        {"{ 0.25; 220 }", true, "{ 0.25, 440, 1 }"},
        {"{ 0.25 220 }", true, "{ 0.25, 440, 1 }"},
        {"{ 0.25, abc }", true, "{ 0.25, 440, 1 }"},
        {"{ , 220 }", true, "{ 0.5, 440, 1 }"},
        {"{ 0.25, ", true, "{ 0.25, 440, 1 }"},
        {"{ 0.25, 220, 3, 4", true, "{ 0.25, 220, 3 }"},
        {"{ 0.25, 220, 3, \"open", true, "{ 0.25, 220, 3 }"},
        {"{", true, "{ 0.5, 440, 1 }"},
        {"", true, "{ 0.5, 440, 1 }"},
        {"0.25", true, "{ 0.5, 440, 1 }"},
        {"[ 0.25 ]", true, "{ 0.5, 440, 1 }"},
    };
    // Each case starts from 0.5, 440, 1 with shadow at 9. Values are stored as they are read, so a
    // failure keeps those before it: "{ 0.25, abc }" fails with mix already 0.25. Missing values
    // keep their defaults, and surplus ones, even quoted text holding a brace, are skipped.
    for (const auto& c : cases) {
        ThreeValues p;
        std::istringstream in(c.text);
        in >> *p.GetPropertyTable();
        EXPECT_EQ(in.fail(), c.fails) << c.text;
        EXPECT_EQ(TextOf(p), c.after) << c.text;
        EXPECT_EQ(p.shadow.Get(), 9) << "non-persistent entries are never read";
    }
}

TEST(PropertyTable, ReadingStopsRightAfterTheClosingBrace)
{
    ThreeValues p;
    // The surplus values are consumed up to the brace and not a character further.
    std::istringstream in("{ 0.25, 220, 3, 4, 5 } next");
    in >> *p.GetPropertyTable();
    std::string rest;
    in >> rest;
    EXPECT_EQ(rest, "next");
}

TEST(PropertyTable, EveryKindRoundTrips)
{
    AllKinds source;
    source.on.Set(false);
    source.count.Set(-3);
    source.gain.Set(1e-9);
    // The low bound lies above the high one, to show the text imposes no order.
    source.band.Set(DQRange{1600.0f, 0.5f});
    // Braces, quotes, a comma and a backslash inside the text must not end the value when it is
    // read back.
    source.file.Set("{ \"quoted\" }, and \\ back");
    source.notes.SetChar(7, -5);
    const std::string text = TextOf(source);

    AllKinds copy;
    std::istringstream in(text);
    in >> copy;
    ASSERT_FALSE(in.fail()) << text;
    EXPECT_EQ(TextOf(copy), text);
    EXPECT_STREQ(copy.file.Get(), "{ \"quoted\" }, and \\ back");
    EXPECT_EQ(copy.band.Get(), (DQRange{1600.0f, 0.5f}));
    EXPECT_EQ(copy.notes.GetChar(7), -5);
}

TEST(PropertyTable, EmptyTableWritesTwoBlanksAndReadsAnyList)
{
    DQStaticPropertyTable& empty = DQStaticPropertyTable::EmptyTable();
    EXPECT_EQ(empty.GetCount(), 0);
    EXPECT_EQ(empty.GetPersistentCount(), 0);
    std::ostringstream out;
    out << empty;
    EXPECT_EQ(out.str(), "{  }");
    // The empty table skips any list, quoted values included, and stops after its closing brace.
    std::istringstream in("{ 1, \"x\", 2 } after");
    in >> empty;
    EXPECT_FALSE(in.fail());
    std::string rest;
    in >> rest;
    EXPECT_EQ(rest, "after");

    // A processor that registers nothing gets the shared empty table.
    struct NoProperties : DQSignalProcessor {
        NoProperties() : DQSignalProcessor(nullptr, 1, 1) {}
        void Process() noexcept override {}
    } bare;
    EXPECT_EQ(bare.GetPropertyTable(), &empty);
    EXPECT_EQ(TextOf(bare), "{  }");
}

TEST(PropertyTable, LookupsAgreeAndMissingEntriesGiveTheDummy)
{
    ThreeValues p;
    DQPropertyTable& table = *p.GetPropertyTable();
    // Five entries, three of them persistent; Bypass at index 1 and the second Mix at index 4 are
    // neither written nor read.
    EXPECT_EQ(table.GetCount(), 5);
    EXPECT_EQ(table.GetPersistentCount(), 3);

    const struct {
        const char* name;
        int index;
        DQProperty* property;
    } entries[] = {{"Mix", 0, &p.mix}, {"Bypass", 1, &p.bypass}, {"Frequency", 2, &p.frequency}, {"Mode", 3, &p.mode}};
    for (const auto& e : entries) {
        EXPECT_EQ(table.IndexOf(e.name), e.index);
        EXPECT_EQ(table.GetProperty(e.index), e.property);
        EXPECT_EQ(table.FindProperty(e.name), e.property);
        const DQPropertyInfo* info = table.GetPropertyInfo(e.index);
        ASSERT_NE(info, nullptr);
        EXPECT_STREQ(info->GetName(), e.name);
        EXPECT_EQ(info->GetTypeTag(), e.property->GetTypeTag());
        // Every entry here was registered with the same units object, compared by address.
        EXPECT_EQ(info->GetUnits(), &kPlainUnits);
    }
    EXPECT_EQ(table.GetPropertyInfo(2)->GetMinimum(), 20.0);
    EXPECT_EQ(table.GetPropertyInfo(2)->GetMaximum(), 20000.0);
    EXPECT_FALSE(table.GetPropertyInfo(1)->IsPersistent());
    // A name registered twice stays with its first entry; the second is reached by index.
    EXPECT_EQ(table.GetProperty(4), &p.shadow);
    EXPECT_STREQ(table.GetPropertyInfo(4)->GetName(), "Mix");
    EXPECT_FALSE(table.GetPropertyInfo(4)->HasRange());

    DQProperty* dummy = &DQStaticPropertyTable::DummyProperty();
    // Any index outside 0 to 4, the int extremes included, gives the dummy from GetProperty and
    // null from GetPropertyInfo.
    for (int index : {-1, 5, 1000, INT_MIN, INT_MAX}) {
        EXPECT_EQ(table.GetProperty(index), dummy) << index;
        EXPECT_EQ(table.GetPropertyInfo(index), nullptr) << index;
    }
    // Names match case-sensitively, so "mix" misses, and a null name misses as well.
    for (const char* name : {"mix", "Nope", "", static_cast<const char*>(nullptr)}) {
        EXPECT_EQ(table.IndexOf(name), -1);
        EXPECT_EQ(table.FindProperty(name), dummy);
    }
}

TEST(PropertyTable, TheDummyIsSharedAndStartsTrue)
{
    DQBoolProperty& dummy = DQStaticPropertyTable::DummyProperty();
    EXPECT_EQ(dummy.GetTypeTag(), DQProperty::BoolType);
    EXPECT_TRUE(dummy.Get());
    ThreeValues p;
    // A write through a missed lookup in one table changes the dummy that every table returns, so
    // the empty table's index 0 then reads false.
    static_cast<DQBoolProperty*>(p.GetPropertyTable()->FindProperty("Missing"))->Set(false);
    EXPECT_FALSE(static_cast<DQBoolProperty*>(DQStaticPropertyTable::EmptyTable().GetProperty(0))->Get());
    // The dummy is shared by every test, so it is set back to true for those that run after.
    dummy.Set(true);
}

TEST(PropertyTable, ProcessorsOfOneClassShareTheDescriptionNotTheValues)
{
    ThreeValues a, b;
    auto* ta = static_cast<DQStaticPropertyTable*>(a.GetPropertyTable());
    auto* tb = static_cast<DQStaticPropertyTable*>(b.GetPropertyTable());
    // Both tables point at one class description, while each table's entries point at its own
    // processor's members.
    EXPECT_EQ(ta->GetClassInfo(), tb->GetClassInfo());
    EXPECT_EQ(ta->GetProperty(2), &a.frequency);
    EXPECT_EQ(tb->GetProperty(2), &b.frequency);
    b.mode.Set(2);
    EXPECT_EQ(TextOf(a), "{ 0.5, 440, 1 }");
    EXPECT_EQ(TextOf(b), "{ 0.5, 440, 2 }");

    // The description is fixed once filled: a late registration is refused.
    DQStaticPropertyTable::ClassInfo info;
    info.AddProperty(a.table, a.mix, "Mix", &kPlainUnits, 0.0, 1.0, true);
    info.SetFilled();
    EXPECT_THROW(info.AddProperty(a.table, a.mode, "Mode", &kPlainUnits, 0.0, 3.0, true), std::logic_error);
    EXPECT_EQ(info.GetCount(), 1);
    // The refused call with null units also throws; here any std::exception is accepted.
    EXPECT_THROW(info.AddProperty(a.table, a.mode, "Mode", nullptr, 0.0, 3.0, true), std::exception);
}

TEST(PropertyTable, ReadPropertiesResetsReadsAndReportsUnderTheGraphLock)
{
    DQDynSigContext context;
    auto* p = new ThreeValues(&context);
    std::istringstream in("{ 0.75, 880, 2 }");
    in >> *p;
    EXPECT_FALSE(in.fail());
    EXPECT_EQ(p->resets, 1);
    EXPECT_EQ(p->changes, 1);
    // Set by ThreeValues::PropertiesChanged from its probe thread.
    EXPECT_TRUE(p->lockedDuringChange);
    EXPECT_EQ(p->mix.Get(), 0.75);
    EXPECT_EQ(p->frequency.Get(), 880.0);
    EXPECT_EQ(p->mode.Get(), 2);
    // try_lock from the test thread succeeds only if the read has released the lock.
    EXPECT_TRUE(context.GetLock().try_lock()) << "the lock is released afterwards";
    context.GetLock().unlock();

    // A failed read still reports, so the processor recomputes from what was read.
    std::istringstream broken("{ 0.125; 3 }");
    // The read fails at the semicolon after mix has been set to 0.125, and the report still
    // follows.
    broken >> *p;
    EXPECT_TRUE(broken.fail());
    EXPECT_EQ(p->changes, 2);
    EXPECT_EQ(p->mix.Get(), 0.125);

    // With no graph there is no lock to take, yet the reset and the report each happen once.
    ThreeValues loose;
    std::istringstream again("{ 0.25 }");
    again >> loose;
    EXPECT_EQ(loose.changes, 1) << "a processor without a graph reports without a lock";
    EXPECT_EQ(loose.resets, 1);
}

}  // namespace
