// The application's layout sections as text.
#include <gtest/gtest.h>

#include <sstream>

#include "PXDocLayout.h"

namespace {
// Writes the layout's sections into a string and returns the text, so each check compares the
// whole output byte for byte.
std::string Written(const PXDocLayout& layout)
{
    std::ostringstream out;
    layout.WriteSections(out);
    return out.str();
}
}  // namespace

TEST(DocLayout, NotesAreWrittenWhenShownOrNotEmpty)
{
    PXDocLayout layout;
    // With default values the three pane sections are written, each entry on its own tab-indented
    // line ending in CR LF; the notes section is left out while it is hidden and has no lines.
    const std::string panes = "splitter:\r\n\t400\r\nvisual1:\r\n\t400\r\n\t1\r\n\t1\r\nvisual2:\r\n\t200\r\n\t0\r\n";
    EXPECT_EQ(Written(layout), panes);

    // Lines alone bring the notes section in, although it is hidden: the first entry holds the
    // visibility flag, then left, top, width and height, and each note line follows tab-indented,
    // the blank one as a lone tab.
    layout.SetNotesText("Verse\n\nChorus");
    EXPECT_EQ(Written(layout), panes + "notes:\r\n\t0 0 0 0 0\r\n\tVerse\r\n\t\r\n\tChorus\r\n");
    // Visible notes with no lines still write the geometry entry; a negative left is written as it
    // is.
    layout.notes.clear();
    layout.notesVisible = true;
    layout.notesLeft = -20;
    layout.notesHeight = 90;
    EXPECT_EQ(Written(layout), panes + "notes:\r\n\t1 -20 0 0 90\r\n");
}

TEST(DocLayout, SectionsReadBack)
{
    PXDocLayout layout;
    // Entries may end in LF alone, and they are read in the order the section writes them.
    std::istringstream visual1("\t640\n\t0\n\t0\n");
    EXPECT_TRUE(layout.ReadSection("visual1:", visual1));
    EXPECT_EQ(layout.patcherWidth, 640);
    EXPECT_FALSE(layout.patcherVisible);
    EXPECT_FALSE(layout.propertiesVisible);

    std::istringstream visual2("\t150\r\n\t7\r\n");
    EXPECT_TRUE(layout.ReadSection("visual2:", visual2));
    EXPECT_EQ(layout.automationHeight, 150);
    EXPECT_TRUE(layout.automationVisible) << "any flag but 0 shows the pane";

    // Only the first tab of an entry is taken off, so "\t\tindented" becomes the note line
    // "\tindented".
    std::istringstream notes("\t1 5 6 300 200\n\tVerse\n\t\n\t\tindented\n");
    EXPECT_TRUE(layout.ReadSection("notes:", notes));
    EXPECT_TRUE(layout.notesVisible);
    EXPECT_EQ(layout.notesWidth, 300);
    EXPECT_EQ(layout.NotesText(), "Verse\n\n\tindented");

    // Values that cannot be read keep what they were.
    std::istringstream damaged("\twide\n");
    EXPECT_TRUE(layout.ReadSection("splitter:", damaged));
    EXPECT_EQ(layout.patcherWidth, 640);
    // An empty stream still counts as the section being handled: ReadSection returns true and
    // automationHeight stays 150.
    std::istringstream empty("");
    EXPECT_TRUE(layout.ReadSection("visual2:", empty));
    EXPECT_EQ(layout.automationHeight, 150);

    std::istringstream other("\t1\n");
    // An unknown header returns false before anything is consumed, so the same stream can be
    // handed to another reader.
    EXPECT_FALSE(layout.ReadSection("contraptions:", other));
    EXPECT_EQ(other.tellg(), 0) << "nothing read";
}

TEST(DocLayout, NotesTextSplitsAtLineFeeds)
{
    // A CR before the LF is dropped, a trailing LF gives an empty last line, and empty text gives
    // no lines at all.
    const std::pair<const char*, std::vector<std::string>> cases[] = {
        {"", {}},
        {"one", {"one"}},
        {"a\r\nb", {"a", "b"}},
        {"a\n", {"a", ""}},
        {"\n", {"", ""}},
    };
    for (const auto& [text, lines] : cases) {
        PXDocLayout layout;
        layout.SetNotesText(text);
        EXPECT_EQ(layout.notes, lines) << text;
    }
}

TEST(DocLayout, PaneSizesAreLimitedToWhatTheWindowShows)
{
    // Each case is size, maximum, result: sizes from 0 to the maximum pass, larger ones become the
    // maximum, and negative ones, down to the smallest int, also become the maximum rather than 0.
    const std::tuple<int, int, int> cases[] = {
        {300, 770, 300}, {770, 770, 770}, {771, 770, 770}, {5000, 770, 770}, {0, 770, 0}, {-1, 770, 770},
        {-2147483647 - 1, 770, 770},
    };
    for (const auto& [size, maximum, limited] : cases)
        EXPECT_EQ(PXDocLayout::LimitedSize(size, maximum), limited) << size;
}
