// Version 0.5 documents: the three rewritten property lists, and reading through a temporary file.
#include <cstdlib>

#include "DocumentTestSupport.h"
#include "PXOldDocumentUpgrade.h"

namespace {

// Builds a presets list of twenty brace groups, `first` followed by 19 copies of `rest`, so a case
// can check the rewrite of the first preset apart from the others.
std::string Presets(const std::string& first, const std::string& rest)
{
    std::string presets = "{ " + first;
    for (int i = 1; i < 20; ++i) presets += ", " + rest;
    return presets + " }";
}

// The fields after the presets, which every case expects to come through unchanged.
const std::string kTail = "{ }{ 10 20 F Z Z -1 -1 Z Z Z Z  }\t";

}  // namespace

TEST(OldDocumentUpgrade, ContraptionLines)
{
    struct Case {
        const char* what;
        std::string old, upgraded;
    };
    // SDelay's last value moves to the front, e.g. { 250, 375, 0.5, 0.7, 1 } becomes { 1, 250,
    // 375, 0.5, 0.7 }. Flanger and Phaser join their first two values into one space-separated
    // range followed by a doubled separator, with six significant digits, so 12345.678 is written
    // 12345.7. Empty lists gain a second space. Unknown types, an SDelay list of two values and a
    // line without tabs come back as they were.
    const Case cases[] = {
        {"delay units move first",
         "SDelay\tSDelay_1\t{ 250, 375, 0.5, 0.7, 1 }\t" + Presets("{ 10, 20, 0.25, 1, 0 }", "{ }") + kTail,
         "SDelay\tSDelay_1\t{ 1, 250, 375, 0.5, 0.7 }\t" + Presets("{ 0, 10, 20, 0.25, 1 }", "{  }") + kTail},
        {"flanger range joins its bounds",
         "Flanger\tFlanger_2\t{ 100, 2000, 0.3, 0.5, 0.8 }\t" + Presets("{ }", "{ 1.5, 3, 7, 8 }") + kTail,
         "Flanger\tFlanger_2\t{ 100 2000,  0.3, 0.5, 0.8 }\t" + Presets("{  }", "{ 1.5 3,  7, 8 }") + kTail},
        {"phaser likewise, float bounds at six digits",
         "Phaser\tPhaser_1\t{ 0.1, 12345.678, 4, 0 }\t" + Presets("{ }", "{ }") + kTail,
         "Phaser\tPhaser_1\t{ 0.1 12345.7,  4, 0 }\t" + Presets("{  }", "{  }") + kTail},
        {"empty property list", "SDelay\tSDelay_3\t{ }\t" + Presets("{ }", "{ }") + kTail,
         "SDelay\tSDelay_3\t{  }\t" + Presets("{  }", "{  }") + kTail},
        {"other types are copied", "Flangerette\tF_1\t{ 1, 2, 3 }\t{ }{ }{ 0 0 F }  x", "Flangerette\tF_1\t{ 1, 2, 3 }\t{ }{ }{ 0 0 F }  x"},
        {"a list that cannot be read is copied", "SDelay\tSDelay_1\t{ 250, 375 }\t{ }", "SDelay\tSDelay_1\t{ 250, 375 }\t{ }"},
        {"a line without tabs", "SDelay", "SDelay"},
    };
    for (const Case& c : cases) EXPECT_EQ(UpgradeOldContraptionLine(c.old), c.upgraded) << c.what;
}

TEST(OldDocumentUpgrade, OtherSectionsAreCopiedAndTruncationStopsTheCopy)
{
    // The body has no version line, mixes \n and \r\n endings, and has a line with inner and
    // trailing spaces that must survive.
    const std::string body =
        "tempo:\n\t97.5\nnotes:\r\n\t1 2 3 4 5\r\n\t  spaced  \r\ncontraptions:\n"
        "\tSDelay\tSDelay_1\t{ 250, 375, 0.5, 0.7, 1 }\t{ }{ }{ 0 0 F Z Z -1 -1 Z Z Z Z  }\t\n"
        "connections:\n\tA_1\t0\tB_1\t1\ncontrollers:\nend\n";
    std::istringstream in(body);
    std::ostringstream out;
    EXPECT_TRUE(UpgradeOldDocument(in, out));
    // The output gains a ".pxh 0.6" line, every line ends in \r\n, and only the contraptions line
    // is rewritten.
    EXPECT_EQ(out.str(),
              ".pxh 0.6\r\ntempo:\r\n\t97.5\r\nnotes:\r\n\t1 2 3 4 5\r\n\t  spaced  \r\ncontraptions:\r\n"
              "\tSDelay\tSDelay_1\t{ 1, 250, 375, 0.5, 0.7 }\t{ }{ }{ 0 0 F Z Z -1 -1 Z Z Z Z  }\t\r\n"
              "connections:\r\n\tA_1\t0\tB_1\t1\r\ncontrollers:\r\nend\r\n");

    // Cuts: empty input, inside the first section, just before connections, and with the last two
    // characters of "end\n" gone. Each must fail, and "end\r\n" must never appear, so a truncated
    // copy never looks complete.
    for (size_t cut : {size_t{0}, size_t{7}, body.find("connections"), body.size() - 2}) {
        std::istringstream truncated(body.substr(0, cut));
        std::ostringstream partial;
        EXPECT_FALSE(UpgradeOldDocument(truncated, partial)) << cut;
        EXPECT_EQ(partial.str().find("end\r\n"), std::string::npos) << cut;
    }
}

// The conversion goes through a temporary file that is gone once the document is read, also
// when the old document is damaged.
TEST_F(DocumentTest, OldDocumentsReadThroughATemporaryFileThatIsRemoved)
{
    // Points TMPDIR at an empty folder, so that the test can see whether the temporary file is
    // left behind; the old value is kept for the end of the test.
    const std::filesystem::path temporary = folder / "tmp";
    std::filesystem::create_directory(temporary);
    const char* oldTmp = std::getenv("TMPDIR");
    const std::string savedTmp = oldTmp ? oldTmp : "";
    setenv("TMPDIR", temporary.c_str(), 1);

    const std::string old = ".pxh 0.5\r\ntempo:\r\n\t97.5\r\ncontraptions:\r\n"
                            "\tTestGen\tTestGen_4\t{ 0.25, 220, 2 }\t{ }{ }{ 10 20 F Z Z -1 -1 Z Z Z Z  }\t\r\n"
                            "connections:\r\ncontrollers:\r\nend\r\n";
    // A whole 0.5 document opens without a message, takes its title from the file name and reads
    // 220 as the TestGen's frequency.
    EXPECT_TRUE(doc->OpenFile(WriteFile("old.pxh", old).c_str()));
    EXPECT_TRUE(dialogs.messages.empty());
    EXPECT_STREQ(doc->GetTitle(), "old");
    EXPECT_EQ(Names(), std::vector<std::string>{"TestGen_4"});
    EXPECT_EQ(Processor<ToneProcessor>(Find("TestGen_4")).frequency.Get(), 220.0);
    EXPECT_NEAR(doc->GetTempo(), 97.5, 1e-9);
    EXPECT_TRUE(std::filesystem::is_empty(temporary));

    // Cut before connections, OpenFile still returns true, but the path becomes null, the earlier
    // patch stays and one open error is shown; the temporary folder is empty in this case too.
    EXPECT_TRUE(doc->OpenFile(WriteFile("cut.pxh", old.substr(0, old.find("connections:"))).c_str()));
    EXPECT_EQ(doc->GetPath(), nullptr);
    EXPECT_EQ(Names(), std::vector<std::string>{"TestGen_4"});
    ASSERT_EQ(dialogs.messages.size(), 1u);
    EXPECT_EQ(dialogs.messages[0].first, PXDocument::kOpenErrorMessage);
    EXPECT_TRUE(std::filesystem::is_empty(temporary));

    // Restores or removes TMPDIR so later tests see the environment as it was.
    if (oldTmp)
        setenv("TMPDIR", savedTmp.c_str(), 1);
    else
        unsetenv("TMPDIR");
}
