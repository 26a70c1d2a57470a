/*
 * Tests the patch text format: IsPatchText, which the clipboard check uses, Read, which reports
 * each contraption line and each connection line through two callbacks, and WriteConnection.
 * ReadAll gathers both callbacks into one Read and records the order of the calls, so tests can
 * check that entries arrive in text order. The cases cover LF and CRLF line ends, quoted names
 * with blanks, "end" stopping the read, and damaged text that is skipped rather than read past its
 * end.
 */
#include <gtest/gtest.h>

#include <sstream>
#include <string>
#include <vector>

#include "PXPatchText.h"

namespace {

// Everything one Read call reported, each entry kept in the order its callback ran.
struct Read {
    std::vector<PXPatchText::ContraptionEntry> contraptions;
    std::vector<PXPatchText::ConnectionEntry> connections;
    std::string order;  // 'c' per contraption, 'k' per connection, in the order read
};

Read ReadAll(const std::string& text)
{
    Read r;
    // The first callback takes contraption lines and the second takes connection lines; two
    // contraptions and then one connection give order "cck".
    PXPatchText::Read(
        text,
        [&](const PXPatchText::ContraptionEntry& e) {
            r.contraptions.push_back(e);
            r.order += 'c';
        },
        [&](const PXPatchText::ConnectionEntry& e) {
            r.connections.push_back(e);
            r.order += 'k';
        });
    return r;
}

}  // namespace

TEST(PatchText, TheClipboardTestLooksAtTheHeaderAndOneMoreCharacter)
{
    EXPECT_TRUE(PXPatchText::IsPatchText("contraptions:\n"));
    EXPECT_TRUE(PXPatchText::IsPatchText("contraptions:x"));
    EXPECT_FALSE(PXPatchText::IsPatchText("contraptions:"));
    // The singular "contraption:" is not the header.
    EXPECT_FALSE(PXPatchText::IsPatchText("contraption:\n\tTestGen"));
    EXPECT_FALSE(PXPatchText::IsPatchText(""));
    EXPECT_FALSE(PXPatchText::IsPatchText("preset: TestGen { }"));
}

TEST(PatchText, LineEndsOfBothKindsAndTheSectionsInTextOrder)
{
    // Each case runs once per line end, and eol.size() in the messages, 1 or 2, tells which one
    // failed.
    for (const std::string eol : {"\n", "\r\n"}) {
        const std::string text = "contraptions:" + eol + "\tTestGen\tTestGen_1\t{ 1 }{ x }" + eol +
                                 "\tSoundOut\tSoundOut_1\t{ }" + eol + "connections:" + eol +
                                 "\tTestGen_1\t0\tSoundOut_1\t1" + eol + "end" + eol + "\tTestGen\tAfterEnd" + eol;
        const Read r = ReadAll(text);
        ASSERT_EQ(r.contraptions.size(), 2u) << "line end " << eol.size();
        EXPECT_EQ(r.contraptions[0].typeName, "TestGen");
        EXPECT_EQ(r.contraptions[0].name, "TestGen_1");
        // rest keeps the tab that follows the name, and the CR of a CRLF line is dropped.
        EXPECT_EQ(r.contraptions[0].rest, "\t{ 1 }{ x }") << "no CR left at the end";
        ASSERT_EQ(r.connections.size(), 1u);
        EXPECT_EQ(r.connections[0].source, "TestGen_1");
        EXPECT_EQ(r.connections[0].outlet, 0);
        EXPECT_EQ(r.connections[0].target, "SoundOut_1");
        EXPECT_EQ(r.connections[0].inlet, 1);
        // The entry after "end" adds no 'c', because reading stops there.
        EXPECT_EQ(r.order, "cck");
    }
}

TEST(PatchText, QuotedNamesWithBlanksRoundTrip)
{
    std::ostringstream out;
    PXPatchText::WriteConnection(out, "My Gen_1", 2, "Out_1", 0);
    // Only the name with a blank is quoted; each field is preceded by a tab and the line ends in
    // LF.
    EXPECT_EQ(out.str(), "\t\"My Gen_1\"\t2\tOut_1\t0\n");
    // The written line is read back inside a connections section, and a quoted type name reads
    // too.
    const Read r = ReadAll("contraptions:\n\t\"Odd Type\"\t\"My Gen_1\"\t{ }\nconnections:\n" + out.str() + "end\n");
    ASSERT_EQ(r.contraptions.size(), 1u);
    EXPECT_EQ(r.contraptions[0].typeName, "Odd Type");
    EXPECT_EQ(r.contraptions[0].name, "My Gen_1");
    ASSERT_EQ(r.connections.size(), 1u);
    EXPECT_EQ(r.connections[0].source, "My Gen_1");
    EXPECT_EQ(r.connections[0].outlet, 2);
}

TEST(PatchText, DamagedTextSkipsWhatCannotBeReadAndNeverReadsPastItsEnd)
{
    // kMaxLineLength plus 10 characters, so any line holding it is over the limit.
    const std::string huge(PXPatchText::kMaxLineLength + 10, 'x');
    // Each case gives the text and the counts Read must report; for example, under an over-long
    // header the entries are dropped until the next header, and in connections a non-number outlet
    // or a missing inlet loses only that line.
    const struct {
        const char* what;
        std::string text;
        size_t contraptions, connections;
    } cases[] = {
        {"over-long entry skipped", "contraptions:\n\tTestGen\t" + huge + "\n\tTestGen\tTestGen_2\t{ }\nend\n", 1, 0},
        {"over-long header skipped with its entries", huge + "\n\tTestGen\tT_1\ncontraptions:\n\tA\tB\n", 1, 0},
        {"no end", "contraptions:\n\tTestGen\tTestGen_1", 1, 0},
        {"numbers that do not read", "connections:\n\tA\tx\tB\t0\n\tA\t0\tB\n\tA\t0\tB\t1\n", 0, 1},
        {"empty entries", "contraptions:\n\t\n\t   \nconnections:\n\t\n", 0, 0},
        {"unknown section skipped", "presets:\n\tTestGen\tT_1\ncontraptions:\n\tA\tB\n", 1, 0},
        {"entries before any header", "\tTestGen\tT_1\nend\n", 0, 0},
        {"an unclosed quote", "contraptions:\n\t\"TestGen\tT_1\n", 0, 0},
        {"nothing", "", 0, 0},
    };
    for (const auto& c : cases) {
        const Read r = ReadAll(c.text);
        EXPECT_EQ(r.contraptions.size(), c.contraptions) << c.what;
        EXPECT_EQ(r.connections.size(), c.connections) << c.what;
    }
}
