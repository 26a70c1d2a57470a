/*
 * Tests a preset that holds a copy of a processor's persistent property values. Store copies the
 * live values in, Recall writes them back as changes, and Clear empties it. The stream operators
 * write and read the preset's own brace list without touching the live properties, and a preset
 * that holds nothing writes "{  }". The helpers render text and clear every changed bit, so each
 * test sees only the writes the next call makes. The last test counts allocations around Recall
 * for texts that came in through a stream.
 */
#include <gtest/gtest.h>

#include <sstream>

#include "AllocationCount.h"
#include "DQPreset.h"
#include "TestProperties.h"


namespace {

// Renders the preset through its stream operator; an unstored preset comes out as "{  }".
std::string TextOf(const DQPreset& preset)
{
    std::ostringstream out;
    out << preset;
    return out.str();
}

// Renders the processor's live persistent values, the text a stored preset is compared against.
std::string TextOf(DQSignalProcessor& processor)
{
    std::ostringstream out;
    out << processor;
    return out.str();
}

// Clears the changed bit of every entry, persistent or not, so a later IsChanged check sees only
// what the following call wrote.
void ClearAllChanged(DQPropertyTable& table)
{
    for (int i = 0; i < table.GetCount(); ++i) table.GetProperty(i)->ClearChanged();
}

TEST(Preset, StoreThenRecallBringsValuesBackAsChanges)
{
    AllKinds p;
    DQPreset preset(p.GetPropertyTable());
    EXPECT_FALSE(preset.IsStored());
    const std::string original = TextOf(p);
    // Bits are cleared before Store so the check below shows that Store itself marks nothing.
    ClearAllChanged(*p.GetPropertyTable());
    preset.Store();
    EXPECT_TRUE(preset.IsStored());
    EXPECT_FALSE(p.gain.IsChanged()) << "storing leaves the live properties alone";
    EXPECT_EQ(TextOf(preset), original);

    p.on.Set(false);
    p.count.Set(12);
    p.gain.Set(2.0);
    p.band.Set(DQRange{1.0f, 2.0f});
    p.file.Set("other.wav");
    p.notes.SetChar(0, 1);
    // Bits are cleared after the edits, so every changed bit seen after Recall comes from Recall.
    ClearAllChanged(*p.GetPropertyTable());
    preset.Recall();
    EXPECT_EQ(TextOf(p), original);
    for (DQProperty* property : {static_cast<DQProperty*>(&p.on), static_cast<DQProperty*>(&p.count),
                                 static_cast<DQProperty*>(&p.gain), static_cast<DQProperty*>(&p.band),
                                 static_cast<DQProperty*>(&p.file), static_cast<DQProperty*>(&p.notes)})
        EXPECT_TRUE(property->IsChanged()) << property->GetTypeTag();

    // A text that is already there is not a change; the other kinds always are.
    ClearAllChanged(*p.GetPropertyTable());
    preset.Recall();
    EXPECT_FALSE(p.file.IsChanged());
    EXPECT_TRUE(p.gain.IsChanged());

    // Storing again overwrites in place.
    p.count.Set(7);
    preset.Store();
    p.count.Set(8);
    preset.Recall();
    // Recall undoes the later Set to 8 and restores the 7 that the second Store kept.
    EXPECT_EQ(p.count.Get(), 7);
}

TEST(Preset, EmptyPresetRecallsNothingAndWritesTwoBlanks)
{
    ThreeValues p;
    DQPreset preset(p.GetPropertyTable());
    p.mix.Set(0.75);
    ClearAllChanged(*p.GetPropertyTable());
    // Recall on a never-stored preset leaves mix at 0.75 and sets no changed bit.
    preset.Recall();
    EXPECT_EQ(p.mix.Get(), 0.75);
    EXPECT_FALSE(p.mix.IsChanged());
    EXPECT_EQ(TextOf(preset), "{  }");

    preset.Store();
    // Store takes the current values: mix 0.75 plus the defaults 440 and 1.
    EXPECT_EQ(TextOf(preset), "{ 0.75, 440, 1 }");
    preset.Clear();
    EXPECT_FALSE(preset.IsStored());
    EXPECT_EQ(TextOf(preset), "{  }");

    // With no entries, Store still marks the preset stored, yet its text stays two blanks because
    // there is nothing to list.
    DQPreset none(&DQStaticPropertyTable::EmptyTable());
    none.Store();
    EXPECT_TRUE(none.IsStored());
    EXPECT_EQ(TextOf(none), "{  }");
}

TEST(Preset, ReadsIntoThePresetOnly)
{
    const struct {
        bool storedBefore;  // the preset held { 0.1, 110, 0 } before the read
        const char* text;
        // Whether the read must leave the stream failed.
        bool fails;
        // Whether the preset counts as stored once the read returns.
        bool storedAfter;
        // The preset's text after the read.
        const char* after;
    } cases[] = {
        {true, "{  }", false, false, "{  }"},
        {true, "{}", false, false, "{  }"},
        {false, "{ }", false, false, "{  }"},
        {false, "{ 0.25 }", false, true, "{ 0.25, 440, 1 }"},
        {true, "{ 0.25 }", false, true, "{ 0.25, 110, 0 }"},
        {false, "{ 0.25, 220, 3, 4, \"}\", 5 }", false, true, "{ 0.25, 220, 3 }"},
        {false, "{ 0.25; 220 }", true, true, "{ 0.25, 440, 1 }"},
        {false, "{ 0.25, ", true, true, "{ 0.25, 440, 1 }"},
        {false, "{ 0.25, 220, 3, 4", true, true, "{ 0.25, 220, 3 }"},
        {true, "{", true, true, "{ 0.1, 110, 0 }"},
        {true, "", true, true, "{ 0.1, 110, 0 }"},
        {false, "preset", true, false, "{  }"},
    };
    // Each case starts from live values 0.5, 440, 1. When the preset was empty, missing values
    // take the live ones: "{ 0.25 }" gives 0.25, 440, 1, and stored ones remain otherwise (0.25,
    // 110, 0). Surplus values are skipped, quoted braces included. An empty list unstores the
    // preset, and a read that fails after the opening brace leaves it stored with what was read.
    for (const auto& c : cases) {
        ThreeValues p;
        DQPreset preset(p.GetPropertyTable());
        if (c.storedBefore) {
            // Puts the preset into a stored state through the same reader, with values that differ
            // from the live ones.
            std::istringstream setup("{ 0.1, 110, 0 }");
            setup >> preset;
        }
        std::istringstream in(c.text);
        in >> preset;
        EXPECT_EQ(in.fail(), c.fails) << c.text;
        EXPECT_EQ(preset.IsStored(), c.storedAfter) << c.text;
        EXPECT_EQ(TextOf(preset), c.after) << c.text;
        EXPECT_EQ(TextOf(p), "{ 0.5, 440, 1 }") << "the live values never change: " << c.text;
    }
}

TEST(Preset, TextCarriesAPresetToAnotherProcessor)
{
    AllKinds a, b;
    a.count.Set(11);
    a.band.Set(DQRange{30.0f, 3000.0f});
    a.file.Set("dir/\"name\".wav");
    // Negative and positive chars check that signed values survive the text.
    a.notes.SetChars(DQ8Chars{0, -1, 2, -3, 4, -5, 6, -7}.data());
    DQPreset fromA(a.GetPropertyTable());
    fromA.Store();

    DQPreset toB(b.GetPropertyTable());
    // Only text passes from a's preset to b's, and b must then match a after Recall.
    std::istringstream in(TextOf(fromA));
    in >> toB;
    ASSERT_FALSE(in.fail());
    EXPECT_EQ(TextOf(toB), TextOf(fromA));
    toB.Recall();
    EXPECT_EQ(TextOf(b), TextOf(a));
    // The quotes escaped in the text come back as plain quotes in the recalled name.
    EXPECT_STREQ(b.file.Get(), "dir/\"name\".wav");
}

// A preset chosen by MIDI or automation is recalled on the audio thread, which must not allocate:
// a text that reached the preset from a document or the clipboard, never held by the live
// property, is recalled without allocating all the same, and reading the preset leaves the live
// value and its changed bit alone.
TEST(Preset, RecallOfTextsReadFromADocumentAllocatesNothing)
{
    // The first text carries a file name the live property never held, and the last an empty one.
    const char* texts[] = {
        "{ 1, 4, 0.25, 20 2000, \"loops/never held.wav\", 1 2 3 4 5 6 7 8  }",
        "{  }",  // an empty preset: recall does nothing
        "{ 0 }",  // only the first value: the text stays the live one
        "{ 1, 4, 0.25, 20 2000, \"\", 1 2 3 4 5 6 7 8  }",
    };
    for (const char* text : texts) {
        AllKinds p;
        DQPreset preset(p.GetPropertyTable());
        // The pointer held before the read is compared after it, to show that reading into the
        // preset leaves the live text in place.
        const char* before = p.file.Get();
        std::istringstream in(text);
        in >> preset;
        ASSERT_FALSE(in.fail()) << text;
        EXPECT_EQ(p.file.Get(), before) << text;
        ClearAllChanged(*p.GetPropertyTable());

        // The count is sampled just around Recall, so allocations made while parsing or setting up
        // don't count.
        const long allocations = AllocationCount();
        preset.Recall();
        EXPECT_EQ(AllocationCount(), allocations) << text;
        // "{ 0 }" is stored and takes the live values for the missing ones, so processor and
        // preset must match; an empty preset has nothing to compare.
        if (preset.IsStored()) {
            EXPECT_EQ(TextOf(p), TextOf(preset)) << text;
        }
    }
}

}  // namespace
