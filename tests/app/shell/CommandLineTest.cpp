/*
 * Checks the command-line handling through its free functions. ParseCommandLine fills a
 * PXCommandLineOptions and calls back for an argument it rejects. CommandLineErrorText builds the
 * message for such a report, and ReportCommandLineError shows that message in a box.
 * ExpandLongPathName turns a path into its absolute normal form. The parse cases sit in one table,
 * and each row is checked field by field and against at most one report.
 */
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <optional>
#include <string>
#include <vector>

#include <QAbstractButton>
#include <QApplication>
#include <QMessageBox>
#include <QTimer>

#include "PXCommandLine.h"
#include "TempDir.h"

namespace {

// One call of the parse's report callback: the argument's number, counted from 1, and the argument
// as it was given.
struct Report {
    int number;
    std::string argument;
};

struct Parsed {
    PXCommandLineOptions options;
    std::vector<Report> reports;
};

// Collects every report in order, so a case can check both how many came and which one.
Parsed Parse(const std::vector<std::string>& arguments)
{
    Parsed p;
    ParseCommandLine(p.options, arguments, [&p](int n, const std::string& a) { p.reports.push_back({n, a}); });
    return p;
}

}  // namespace

TEST(CommandLine, SwitchesAndDocuments)
{
    struct Case {
        const char* what;
        std::vector<std::string> arguments;
        std::optional<std::string> path;
        bool audio, inputs, clock;
        int reportedNumber;  // 0: no report
    };
    // Switches match in any case and in any place, and an unknown word after a slash is taken as a
    // path. In these rows /STARTCLOCK and /STARTADCS are stored only where /STARTDACS is given
    // too. A second document is reported and nothing after it is applied: /STARTDACS after b.pxh
    // is not stored, and neither is /STARTCLOCK in the row after it.
    const Case cases[] = {
        {"nothing", {}, std::nullopt, false, false, false, 0},
        {"document alone", {"missing.pxh"}, "missing.pxh", false, false, false, 0},
        {"all switches", {"a.pxh", "/STARTDACS", "/STARTADCS", "/STARTCLOCK"}, "a.pxh", true, true, true, 0},
        {"any case", {"/startdacs", "/StartClock", "a.pxh"}, "a.pxh", true, false, true, 0},
        {"STARTCLOCK alone stores nothing", {"a.pxh", "/STARTCLOCK"}, "a.pxh", false, false, false, 0},
        {"STARTADCS alone stores nothing", {"a.pxh", "/STARTADCS"}, "a.pxh", false, false, false, 0},
        {"STARTDACS without a document", {"/STARTDACS"}, std::nullopt, true, false, false, 0},
        {"two documents", {"a.pxh", "b.pxh", "/STARTDACS"}, "a.pxh", false, false, false, 2},
        {"two documents after a switch", {"/STARTDACS", "a.pxh", "b.pxh", "/STARTCLOCK"}, "a.pxh", true, false, false, 3},
        {"an absolute path is a document", {"/tmp/no-such-dir/x.pxh"}, "/tmp/no-such-dir/x.pxh", false, false, false, 0},
        {"an unknown word after / is a path", {"/STARTDAC"}, "/STARTDAC", false, false, false, 0},
    };
    for (const Case& c : cases) {
        const Parsed p = Parse(c.arguments);
        EXPECT_EQ(p.options.documentPath, c.path) << c.what;
        EXPECT_EQ(p.options.startAudio, c.audio) << c.what;
        EXPECT_EQ(p.options.startInputs, c.inputs) << c.what;
        EXPECT_EQ(p.options.startClock, c.clock) << c.what;
        if (c.reportedNumber == 0) {
            EXPECT_TRUE(p.reports.empty()) << c.what;
        } else {
            ASSERT_EQ(p.reports.size(), 1u) << c.what;
            EXPECT_EQ(p.reports[0].number, c.reportedNumber) << c.what;
            // The number picks the reported argument counting from 1: "two documents after a
            // switch" reports 3, which is arguments[2], "b.pxh".
            EXPECT_EQ(p.reports[0].argument, c.arguments[static_cast<size_t>(c.reportedNumber - 1)]) << c.what;
        }
    }
}

TEST(CommandLine, ErrorText)
{
    // The number is printed as given and the argument goes inside double quotes, blanks kept.
    EXPECT_EQ(CommandLineErrorText(2, "b.pxh"), "Bad command line parameter number 2: \"b.pxh\"");
    EXPECT_EQ(CommandLineErrorText(12, "with blank.pxh"), "Bad command line parameter number 12: \"with blank.pxh\"");
}

// A real file is made under a folder name with a blank, because only a path that exists is
// resolved.
TEST(CommandLine, ExpandLongPathNameGivesTheAbsoluteNormalForm)
{
    TempDir dir;
    ASSERT_TRUE(dir.isValid());
    std::filesystem::create_directories(dir.path() + "/Long Folder Name/sub");
    const std::string file = dir.path() + "/Long Folder Name/sub/My Patch.pxh";
    std::ofstream(file) << ".pxh 0.6\r\nend\r\n";

    // The "." and "sub/.." segments drop out and give the same file.
    EXPECT_EQ(ExpandLongPathName(dir.path() + "/Long Folder Name/./sub/../sub/My Patch.pxh"), file);
    EXPECT_EQ(ExpandLongPathName(dir.path() + "/Long Folder Name/sub/"), dir.path() + "/Long Folder Name/sub");
    const auto cwd = std::filesystem::current_path();
    // A relative path resolves against the current directory, which is put back afterwards so
    // later tests do not run elsewhere.
    std::filesystem::current_path(dir.path() + "/Long Folder Name");
    EXPECT_EQ(ExpandLongPathName("sub/My Patch.pxh"), file);
    std::filesystem::current_path(cwd);
    // What does not exist comes back as it was given.
    EXPECT_EQ(ExpandLongPathName("no/such/../file.pxh"), "no/such/../file.pxh");
    EXPECT_EQ(ExpandLongPathName(""), "");
}

// The test reads the caption and text only after ReportCommandLineError has returned. So a timer
// looks among the top-level widgets every 5 ms, takes the visible message box's title and text,
// checks that it has no parent, and presses Ok.
TEST(CommandLine, ErrorBoxNeedsNoWindow)
{
    QString caption, text;
    QTimer answer;
    QObject::connect(&answer, &QTimer::timeout, [&] {
        for (QWidget* w : QApplication::topLevelWidgets())
            if (auto* box = qobject_cast<QMessageBox*>(w); box && box->isVisible()) {
                caption = box->windowTitle();
                text = box->text();
                EXPECT_EQ(box->parentWidget(), nullptr);
                box->button(QMessageBox::Ok)->click();
            }
    });
    answer.start(5);
    ReportCommandLineError(2, "second.pxh");
    EXPECT_EQ(caption, "Tessivox Command Line Error");
    EXPECT_EQ(text, "Bad command line parameter number 2: \"second.pxh\"");
}
