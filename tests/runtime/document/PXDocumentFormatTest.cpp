// The document text: what a save writes, what a read accepts, refuses and survives.
#include <signal.h>
#include <cmath>
#include <sys/resource.h>

#include "DocumentTestSupport.h"
#include "PXPropertyControllerTable.h"

namespace {

// A new document writes the version header, the tempo, the three pane sections from the
// application's layout, then the three empty patch sections and "end", every line ending in CR LF.
const std::string kEmptyDocument =
    ".pxh 0.6\r\n"
    "tempo:\r\n"
    "\t120\r\n"
    "splitter:\r\n"
    "\t400\r\n"
    "visual1:\r\n"
    "\t400\r\n"
    "\t1\r\n"
    "\t1\r\n"
    "visual2:\r\n"
    "\t200\r\n"
    "\t0\r\n"
    "contraptions:\r\n"
    "connections:\r\n"
    "controllers:\r\n"
    "end\r\n";

// A contraption with no stored presets writes twenty empty brace pairs, separated by commas,
// inside outer braces.
std::string EmptyPresets()
{
    std::string presets = "{ {  }";
    for (int i = 1; i < 20; ++i) presets += ", {  }";
    return presets + " }";
}

// A contraption line of a tone generator as a save writes it, with its values.
std::string ToneLine(const std::string& type, const std::string& name, const std::string& values = "0.5, 440, 1")
{
    // Type, name and value list are separated by tabs; the presets and the block after them are
    // copied as a save writes them.
    return "\t" + type + "\t" + name + "\t{ " + values + " }\t" + EmptyPresets() +
           "{ }{ 0 0 F Z Z -1 -1 Z Z Z Z  }\t\r\n";
}

std::string Document(const std::string& contraptions, const std::string& connections = "",
                     const std::string& controllers = "", const std::string& tempo = "120")
{
    // Only the tempo and the patch sections are written, with no layout sections, so each read
    // from these documents also shows that those sections are not needed.
    return ".pxh 0.6\r\ntempo:\r\n\t" + tempo + "\r\ncontraptions:\r\n" + contraptions + "connections:\r\n" +
           connections + "controllers:\r\n" + controllers + "end\r\n";
}

}  // namespace

// Compared whole, so any change to what a save writes shows up here.
TEST_F(DocumentTest, EmptyDocumentText) { EXPECT_EQ(Text(), kEmptyDocument); }

TEST_F(DocumentTest, PatchRoundTripIsByteIdenticalOnTheSecondSave)
{
    // The tempo is written as 133.333, so the read gives a different value from the one set; that
    // is why the byte comparison is made on the second save.
    doc->SetTempo(133.333333);
    // A null name gives the type name with the next free number; a given name is kept, spaces
    // included.
    PXContraption* tone = doc->NewContraption("TestGen", nullptr);
    PXContraption* lead = doc->NewContraption("TestGen", "Lead Tone_7");
    PXContraption* bank = doc->NewContraption("Tone Bank", nullptr);
    PXContraption* kinds = doc->NewContraption("Kinds", nullptr);
    ASSERT_EQ(Names(), (std::vector<std::string>{"TestGen_1", "Lead Tone_7", "Tone Bank_1", "Kinds_1"}));

    Processor<ToneProcessor>(tone).frequency.Set(1000.0);
    // The preset is stored while the frequency is 1000 and before the volume changes, so the
    // stored preset and the current values differ and both must survive the read.
    tone->StorePreset(3);
    Processor<ToneProcessor>(tone).volume.Set(0.25);
    lead->SetPosition(120, -40);
    // Three connections go into the same inlet in an order that differs from the order the sources
    // were created in; the read must keep the connection order.
    ASSERT_TRUE(doc->Connect(tone, 0, kinds, 0));
    ASSERT_TRUE(doc->Connect(bank, 0, kinds, 0));
    ASSERT_TRUE(doc->Connect(lead, 0, kinds, 0));
    PXPropertyController* level = kinds->GetControllerTable().Controller(2);
    ASSERT_NE(level, nullptr);
    Processor<KindsProcessor>(kinds).level.Set(7.5);
    // The point is recorded at time 48 with the level at 7.5, and the playing mode must also come
    // back from the file.
    level->RecordPoint(48.0);
    level->mode = PXPropertyController::kModePlaying;
    bank->GetControllerTable().PresetController();

    // These layout values live in the application data, not in the patch, yet they go into the
    // same file and must be restored into it.
    appData.layout.patcherWidth = 321;
    appData.layout.propertiesVisible = false;
    appData.layout.automationVisible = true;
    appData.layout.notesVisible = true;
    appData.layout.notesLeft = 10;
    appData.layout.notesTop = 20;
    appData.layout.notesWidth = 300;
    appData.layout.notesHeight = 200;
    appData.layout.notes = {"Bass goes here", "", "then the drums"};

    dialogs.saveName = PathOf("song.pxh");
    ASSERT_TRUE(doc->SaveAs());
    const std::string first = ReadFile(PathOf("song.pxh"));
    EXPECT_NE(first.find("tempo:\r\n\t133.333\r\n"), std::string::npos) << first;
    // A name containing a space is quoted in the file, while a name without one, such as Kinds_1,
    // stays bare.
    EXPECT_NE(first.find("\t\"Lead Tone_7\"\t0\tKinds_1\t0\r\n"), std::string::npos) << first;
    // A type containing a space is quoted as well.
    EXPECT_NE(first.find("\t\"Tone Bank\"\t\"Tone Bank_1\"\t"), std::string::npos) << first;
    // The notes section comes after the pane sections and before the contraptions.
    EXPECT_NE(first.find("notes:\r\n\t1 10 20 300 200\r\n\tBass goes here\r\n\t\r\n\tthen the drums\r\ncontraptions:"),
              std::string::npos)
        << first;

    // The layout fields are changed after New, so the checks below show that the read restores
    // them rather than keeping them.
    ASSERT_TRUE(doc->New());
    appData.layout.patcherWidth = 1;
    appData.layout.propertiesVisible = true;
    ASSERT_EQ(doc->GetContraptionCount(), 0);
    ASSERT_TRUE(doc->OpenFile(PathOf("song.pxh").c_str()));
    EXPECT_TRUE(dialogs.messages.empty());
    // The title is the file name without its extension, and a document just read is not modified.
    EXPECT_STREQ(doc->GetTitle(), "song");
    EXPECT_FALSE(doc->IsModified());

    EXPECT_EQ(Names(), (std::vector<std::string>{"TestGen_1", "Lead Tone_7", "Tone Bank_1", "Kinds_1"}));
    EXPECT_NEAR(doc->GetTempo(), 133.333, 1e-9);
    EXPECT_EQ(Processor<ToneProcessor>(Find("TestGen_1")).volume.Get(), 0.25);
    EXPECT_TRUE(Find("TestGen_1")->IsPresetStored(3));
    int x = 0, y = 0;
    Find("Lead Tone_7")->GetPosition(x, y);
    EXPECT_EQ(std::make_pair(x, y), std::make_pair(120, -40));
    PXContraption* kindsBack = Find("Kinds_1");
    ASSERT_EQ(kindsBack->GetConnectionCount(), 3);
    EXPECT_EQ(kindsBack->GetConnection(0).source, Find("TestGen_1"));
    EXPECT_EQ(kindsBack->GetConnection(1).source, Find("Tone Bank_1"));
    EXPECT_EQ(kindsBack->GetConnection(2).source, Find("Lead Tone_7"));
    PXPropertyController* levelBack = kindsBack->GetControllerTable().ExistingController(2);
    ASSERT_NE(levelBack, nullptr);
    EXPECT_EQ(levelBack->mode, PXPropertyController::kModePlaying);
    EXPECT_EQ(appData.layout.patcherWidth, 321);
    EXPECT_FALSE(appData.layout.propertiesVisible);
    EXPECT_TRUE(appData.layout.notesVisible);
    EXPECT_EQ(appData.layout.notes, (std::vector<std::string>{"Bass goes here", "", "then the drums"}));

    dialogs.saveName = PathOf("again.pxh");
    ASSERT_TRUE(doc->SaveAs());
    // The second save, made from what was read back, gives exactly the bytes of the first.
    EXPECT_EQ(ReadFile(PathOf("again.pxh")), first);
}

TEST_F(DocumentTest, LineFeedsAloneReadLikeCarriageReturnLineFeeds)
{
    // Two contraptions, one connection and tempo 90, after which every CR is removed.
    std::string text = Document(ToneLine("TestGen", "TestGen_1") + ToneLine("Kinds", "Kinds_1", "F, 0, 0, 0.25 0.75, \"\", 2"),
                                "\tTestGen_1\t0\tKinds_1\t0\r\n", "", "90");
    std::string unix;
    for (char c : text)
        if (c != '\r') unix += c;
    // LF alone must work as a line end in the header, the section names and the contraption and
    // connection lines.
    ASSERT_TRUE(doc->OpenFile(WriteFile("unix.pxh", unix).c_str()));
    EXPECT_TRUE(dialogs.messages.empty());
    EXPECT_EQ(Names(), (std::vector<std::string>{"TestGen_1", "Kinds_1"}));
    EXPECT_EQ(Find("Kinds_1")->GetConnectionCount(), 1);
    EXPECT_NEAR(doc->GetTempo(), 90.0, 1e-9);
    EXPECT_STREQ(doc->GetTitle(), "unix");
}

// A refused header leaves the open document as it was, with the matching message.
TEST_F(DocumentTest, RefusedHeadersLeaveTheDocumentUntouched)
{
    struct Case {
        const char* text;
        const char* message;
        const char* caption;
    };
    // The text a user reads, spelt out.
    const char* notADocument = "The specified file is not a Tessivox document.";
    // Versions 0.7 and 1 get the newer-version message; a missing dot, a missing or non-numeric
    // version, an empty file, and an older header with nothing after it get the not-a-document
    // message.
    const Case cases[] = {
        {".pxh 0.7\r\ntempo:\r\n\t99\r\nend\r\n", PXDocument::kNewerVersionMessage, PXDocument::kReadErrorCaption},
        {".pxh 1\r\nend\r\n", PXDocument::kNewerVersionMessage, PXDocument::kReadErrorCaption},
        {"pxh 0.6\r\nend\r\n", notADocument, PXDocument::kReadErrorCaption},
        {".pxh\r\nend\r\n", notADocument, PXDocument::kReadErrorCaption},
        {".pxh x\r\nend\r\n", notADocument, PXDocument::kReadErrorCaption},
        {"", notADocument, PXDocument::kReadErrorCaption},
        {".pxh 0.4\r\n", notADocument, PXDocument::kReadErrorCaption},
    };
    // A good document is opened and then modified, so each refusal can be seen to keep the path,
    // the contraptions, the tempo and the modified flag.
    ASSERT_TRUE(doc->OpenFile(WriteFile("good.pxh", Document(ToneLine("TestGen", "TestGen_1"))).c_str()));
    doc->SetTempo(100.0);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        dialogs.messages.clear();
        // Each refused file gives exactly one message, with the read-error caption.
        EXPECT_FALSE(doc->OpenFile(WriteFile("bad.pxh", c.text).c_str()));
        ASSERT_EQ(dialogs.messages.size(), 1u);
        EXPECT_EQ(dialogs.messages[0].first, c.message);
        EXPECT_EQ(dialogs.messages[0].second, c.caption);
        EXPECT_STREQ(doc->GetPath(), PathOf("good.pxh").c_str());
        EXPECT_EQ(Names(), std::vector<std::string>{"TestGen_1"});
        EXPECT_NEAR(doc->GetTempo(), 100.0, 1e-9);
        EXPECT_TRUE(doc->IsModified());
    }

    dialogs.messages.clear();
    // A missing file, a folder and an endless device each fail to open and add one message each;
    // the first is the open-error message.
    for (const std::string& missing : {PathOf("missing.pxh"), folder.string(), std::string("/dev/zero")}) {
        EXPECT_FALSE(doc->OpenFile(missing.c_str())) << missing;
        EXPECT_EQ(Names(), std::vector<std::string>{"TestGen_1"});
    }
    ASSERT_EQ(dialogs.messages.size(), 3u);
    EXPECT_EQ(dialogs.messages[0], std::make_pair(std::string(PXDocument::kOpenErrorMessage), std::string("Tessivox")));
}

TEST_F(DocumentTest, UnknownTypesAreReportedAndEverythingElseIsRead)
{
    // "VSTFoo" twice and the lowercase "vstfoo" are each unknown, whatever their value lists hold
    // or lack.
    const std::string text = Document(
        ToneLine("TestGen", "TestGen_1") + "\tVSTFoo\tVSTFoo_1\t{ 0.1, 0.2, 0.3, 0.4 }\t{ }{ }{ 0 0 F Z Z -1 -1 Z Z Z Z  }\t\r\n" +
            ToneLine("Kinds", "Kinds_1", "F, 0, 0, 0.25 0.75, \"\", 2") + "\tVSTFoo\tVSTFoo_2\t{ 1 }\r\n" +
            "\tvstfoo\tvstfoo_1\t{ }\r\n",
        "\tVSTFoo_1\t0\tKinds_1\t0\r\n\tTestGen_1\t0\tKinds_1\t0\r\n\tTestGen_1\t0\tVSTFoo_2\t0\r\n",
        "\tVSTFoo_1\t. 0 30 -1 0 { } { 1 2 } \r\n");
    ASSERT_TRUE(doc->OpenFile(WriteFile("plugins.pxh", text).c_str()));
    ASSERT_EQ(dialogs.reports.size(), 1u);
    // The unknown types go into one report, one entry per skipped line, with duplicates and case
    // kept.
    EXPECT_EQ(dialogs.reports[0], (std::vector<std::string>{"VSTFoo", "VSTFoo", "vstfoo"}));
    EXPECT_TRUE(dialogs.messages.empty());
    // Lines that name a skipped contraption are dropped too: the connections to and from it and
    // its controller line; the connection from TestGen_1 into Kinds_1 remains.
    EXPECT_EQ(Names(), (std::vector<std::string>{"TestGen_1", "Kinds_1"}));
    ASSERT_EQ(Find("Kinds_1")->GetConnectionCount(), 1);
    EXPECT_EQ(Find("Kinds_1")->GetConnection(0).source, Find("TestGen_1"));
    // A document with skipped contraptions loses its path but still counts as unmodified.
    EXPECT_EQ(doc->GetPath(), nullptr) << "the document is untitled";
    EXPECT_FALSE(doc->IsModified());
}

// Damaged input: the reading ends, what was read stays, the document is untitled and says so.
TEST_F(DocumentTest, DamagedDocumentsLoadWhatTheyCanUntitled)
{
    const std::string good = Document(ToneLine("TestGen", "TestGen_1") + ToneLine("TestGen", "TestGen_2"),
                                      "\tTestGen_1\t0\tTestGen_2\t0\r\n");
    // Ten characters beyond the reader's line limit.
    const std::string overLong(PXDocumentLineReader::kMaxLineLength + 10, 'x');
    struct Case {
        const char* what;
        std::string text;
        std::vector<std::string> names;
    };
    // In the second case the text stops 14 characters after the start of "TestGen_2", that is,
    // inside its value list, and the contraption is still made; the last case removes the
    // 10-character header from the second document so that only one header remains.
    const Case cases[] = {
        {"ends before end", good.substr(0, good.find("connections:")), {"TestGen_1", "TestGen_2"}},
        {"ends inside a contraption line", good.substr(0, good.find("TestGen_2") + 14), {"TestGen_1", "TestGen_2"}},
        {"ends after the header", ".pxh 0.6", {}},
        {"tempo that is no number", Document(ToneLine("TestGen", "TestGen_1"), "", "", "fast"), {"TestGen_1"}},
        {"tempo section without entry", ".pxh 0.6\r\ntempo:\r\ncontraptions:\r\n" + ToneLine("TestGen", "TestGen_1") + "end\r\n",
         {"TestGen_1"}},
        {"connection with a bad index", Document(ToneLine("TestGen", "TestGen_1"), "\tTestGen_1\tx\tTestGen_1\t0\r\n"),
         {"TestGen_1"}},
        {"contraption line without a type", Document("\t\r\n" + ToneLine("TestGen", "TestGen_1")), {"TestGen_1"}},
        {"over-long contraption line", Document("\t" + overLong + "\r\n" + ToneLine("TestGen", "TestGen_1")),
         {"TestGen_1"}},
        {"over-long section line", ".pxh 0.6\r\n" + overLong + "\r\n\tx\r\n" + Document(ToneLine("TestGen", "TestGen_1")).substr(10),
         {"TestGen_1"}},
    };
    // A good document with a path is opened first, so each damaged read can be seen to replace its
    // contraptions and clear that path.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        ASSERT_TRUE(doc->OpenFile(WriteFile("old.pxh", good).c_str()));
        dialogs.messages.clear();
        // Damage after a valid header still returns true: what was read stays, one open-error
        // message is shown, and no unknown-type report is made.
        EXPECT_TRUE(doc->OpenFile(WriteFile("damaged.pxh", c.text).c_str()));
        EXPECT_EQ(Names(), c.names);
        EXPECT_EQ(doc->GetPath(), nullptr);
        ASSERT_EQ(dialogs.messages.size(), 1u);
        EXPECT_EQ(dialogs.messages[0].first, PXDocument::kOpenErrorMessage);
        EXPECT_TRUE(dialogs.reports.empty());
    }
}

TEST_F(DocumentTest, TheRestOfAContraptionLineIsSkippedHoweverLong)
{
    // Inserts 3 << 20, that is 3,145,728, sevens, then braces and an unmatched quote, just before
    // the line's CR LF.
    std::string tone = ToneLine("TestGen", "TestGen_1");
    tone.insert(tone.size() - 2, std::string(3 << 20, '7') + " { } \" ");
    ASSERT_TRUE(doc->OpenFile(WriteFile("long.pxh", Document(tone + ToneLine("Drums", "Drums_1"))).c_str()));
    // That tail after the known fields is dropped without a message, and the next contraption line
    // is still read.
    EXPECT_TRUE(dialogs.messages.empty());
    EXPECT_EQ(Names(), (std::vector<std::string>{"TestGen_1", "Drums_1"}));
}

TEST_F(DocumentTest, TempoFromAFileIsKeptInItsRange)
{
    // A tempo read from a file is kept within 1 to 999: 0, -40 and 0.01 become 1; 5000 and 1e300
    // become 999; values in range keep their full precision.
    const std::pair<const char*, double> cases[] = {
        {"133.333333", 133.333333}, {"1", 1.0}, {"0", 1.0}, {"-40", 1.0}, {"0.01", 1.0},
        {"999", 999.0},             {"5000", 999.0}, {"1e300", 999.0},
    };
    for (const auto& [text, expected] : cases) {
        SCOPED_TRACE(text);
        ASSERT_TRUE(doc->OpenFile(WriteFile("tempo.pxh", Document("", "", "", text)).c_str()));
        // The tolerance is relative to the expected tempo, and the clock period must stay above
        // zero for each case.
        EXPECT_NEAR(doc->GetTempo(), expected, expected * 1e-12);
        EXPECT_GT(doc->GetClockPeriod(), 0.0);
    }
    // Keeping the tempo in range does not bring up a message.
    EXPECT_TRUE(dialogs.messages.empty());
}

// A save that fails says so and leaves the file that was there whole, with nothing beside it.
TEST_F(DocumentTest, FailedSaveKeepsTheOldFile)
{
    doc->NewContraption("TestGen", nullptr);
    dialogs.saveName = PathOf("song.pxh");
    ASSERT_TRUE(doc->SaveAs());
    const std::string old = ReadFile(PathOf("song.pxh"));
    doc->NewContraption("Drums", nullptr);

    // Writes beyond a small size limit fail, for every user.
    struct rlimit saved {};
    getrlimit(RLIMIT_FSIZE, &saved);
    // Ignoring SIGXFSZ makes a write past the limit fail with an error instead of ending the test
    // process.
    signal(SIGXFSZ, SIG_IGN);
    struct rlimit small = saved;
    // A limit of 100 bytes is smaller than the document text, so the save fails partway through
    // writing.
    small.rlim_cur = 100;
    ASSERT_EQ(setrlimit(RLIMIT_FSIZE, &small), 0);
    const bool saved_ok = doc->Save();
    // The old limit is restored before any check, so a failing check cannot leave the small limit
    // on the rest of the run.
    setrlimit(RLIMIT_FSIZE, &saved);
    EXPECT_FALSE(saved_ok);
    EXPECT_TRUE(doc->IsModified());
    // The existing file is unchanged byte for byte, so the failed write never reached song.pxh.
    EXPECT_EQ(ReadFile(PathOf("song.pxh")), old);
    ASSERT_EQ(dialogs.messages.size(), 1u);
    EXPECT_EQ(dialogs.messages[0], std::make_pair(std::string(PXDocument::kSaveErrorMessage), std::string("Tessivox")));

    // A target whose folder is a file, and a target that is a folder.
    std::filesystem::create_directory(PathOf("folder.pxh"));
    WriteFile("folder.pxh/keep", "kept");
    // The first target has a regular file as its folder; the second is a folder that holds a file.
    // Both fail, and the document keeps song.pxh as its path.
    for (const std::string& target : {PathOf("song.pxh/inside.pxh"), PathOf("folder.pxh")}) {
        dialogs.saveName = target;
        EXPECT_FALSE(doc->SaveAs()) << target;
        EXPECT_STREQ(doc->GetPath(), PathOf("song.pxh").c_str());
    }
    // Three messages in all: one for the size limit and one for each target.
    EXPECT_EQ(dialogs.messages.size(), 3u);
    EXPECT_EQ(ReadFile(PathOf("song.pxh")), old);
    EXPECT_EQ(ReadFile(PathOf("folder.pxh/keep")), "kept");
    // Only song.pxh and folder.pxh remain, so none of the three failed saves left anything behind.
    int files = 0;
    for (const auto& entry : std::filesystem::directory_iterator(folder)) {
        (void)entry;
        ++files;
    }
    EXPECT_EQ(files, 2) << "no temporary file is left";
}

TEST_F(DocumentTest, SaveKeepsTheFilesPermissions)
{
    // The file's text is replaced, but its mode stays 0640.
    const std::string path = WriteFile("shared.pxh", "old");
    std::filesystem::permissions(path, std::filesystem::perms(0640));
    dialogs.saveName = path;
    ASSERT_TRUE(doc->SaveAs());
    EXPECT_EQ(ReadFile(path), kEmptyDocument);
    EXPECT_EQ(std::filesystem::status(path).permissions(), std::filesystem::perms(0640));
}

// A document whose file is marked read-only (its owner may not write it; the folder may be written)
// is not saved over it, by Save or by Save As, directly or through a link: the save says so and
// the file keeps its text and its mode. The owner's write bit decides, for every user, root too.
TEST_F(DocumentTest, ReadOnlyFileIsRefusedAndLeftUntouched)
{
    namespace fs = std::filesystem;
    doc->NewContraption("TestGen", nullptr);
    dialogs.saveName = PathOf("set.pxh");
    ASSERT_TRUE(doc->SaveAs());
    const std::string old = ReadFile(PathOf("set.pxh"));
    doc->NewContraption("Drums", nullptr);
    // The link lets Save As reach the read-only file under another name.
    fs::create_symlink(PathOf("set.pxh"), PathOf("link.pxh"));

    // None of these modes has the owner's write bit; 0464 and 0466 let the group or others write,
    // and they are still refused.
    for (const unsigned mode : {0444u, 0400u, 0555u, 0464u, 0466u}) {
        SCOPED_TRACE(mode);
        fs::permissions(PathOf("set.pxh"), fs::perms(mode));
        dialogs.messages.clear();
        // Save and Save As each fail and add one message, two per mode; the document stays
        // modified and keeps set.pxh as its path.
        EXPECT_FALSE(doc->Save());
        EXPECT_TRUE(doc->IsModified());
        dialogs.saveName = PathOf("link.pxh");
        EXPECT_FALSE(doc->SaveAs());
        EXPECT_STREQ(doc->GetPath(), PathOf("set.pxh").c_str());
        ASSERT_EQ(dialogs.messages.size(), 2u);
        for (const auto& message : dialogs.messages)
            EXPECT_EQ(message, std::make_pair(std::string(PXDocument::kSaveErrorMessage), std::string("Tessivox")));
        EXPECT_EQ(ReadFile(PathOf("set.pxh")), old);
        EXPECT_EQ(fs::status(PathOf("set.pxh")).permissions(), fs::perms(mode));
    }
    int files = 0;
    for (const auto& entry : fs::directory_iterator(folder)) {
        (void)entry;
        ++files;
    }
    // Only set.pxh and link.pxh remain after all the refusals.
    EXPECT_EQ(files, 2) << "no temporary file is left";

    // Writable by its owner again, the file takes the save and keeps its mode.
    fs::permissions(PathOf("set.pxh"), fs::perms(0644));
    dialogs.messages.clear();
    EXPECT_TRUE(doc->Save());
    EXPECT_FALSE(doc->IsModified());
    EXPECT_TRUE(dialogs.messages.empty());
    EXPECT_NE(ReadFile(PathOf("set.pxh")), old);
    EXPECT_EQ(fs::status(PathOf("set.pxh")).permissions(), fs::perms(0644));
}

// Sections the reader does not know, and sections the application declines, are skipped with all
// their entry lines, whatever those look like; older headers before a known one are passed over.
TEST_F(DocumentTest, UnknownSectionsAndOlderHeadersArePassedOver)
{
    const std::string body = Document(ToneLine("TestGen", "TestGen_1") + ToneLine("Kinds", "Kinds_1", "F, 0, 0, 0.25 0.75, \"\", 2"),
                                      "\tTestGen_1\t0\tKinds_1\t0\r\n", "", "90");
    const std::string afterHeader = body.substr(body.find("tempo:"));
    // The unknown section's entries look like a section name, "end", a contraption line and a
    // blank line, all tab-indented, so they are skipped as entries and never taken as sections.
    const std::string strange = "future:\r\n\tcontraptions:\r\n\tend\r\n\t\tTestGen\tTestGen_9\t{ }\r\n\t\r\n";
    struct Case {
        const char* what;
        std::string text;
    };
    // Unknown sections are placed before the tempo, between two known sections, and last with no
    // entries; older headers, one with extra text after the version, come before the current
    // header.
    const Case cases[] = {
        {"unknown section before the tempo", ".pxh 0.6\r\n" + strange + afterHeader},
        {"unknown section between contraptions and connections",
         body.substr(0, body.find("connections:")) + strange + body.substr(body.find("connections:"))},
        {"unknown section without entries before end", body.substr(0, body.find("end\r\n")) + "later:\r\nend\r\n"},
        {"an older header first", ".pxh 0.4\r\n" + body},
        {"two older headers first", ".pxh 0.1 draft\r\n.pxh 0.55\r\n" + body},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        dialogs.messages.clear();
        ASSERT_TRUE(doc->OpenFile(WriteFile("sections.pxh", c.text).c_str()));
        // Passing over these parts brings up no message and no report, and everything else is read
        // as usual.
        EXPECT_TRUE(dialogs.messages.empty());
        EXPECT_TRUE(dialogs.reports.empty());
        EXPECT_EQ(Names(), (std::vector<std::string>{"TestGen_1", "Kinds_1"}));
        EXPECT_EQ(Find("Kinds_1")->GetConnectionCount(), 1);
        EXPECT_NEAR(doc->GetTempo(), 90.0, 1e-9);
        EXPECT_STREQ(doc->GetTitle(), "sections");
    }
}

namespace {

// The table text of `contraption` (of type Kinds) with a point at each of `times` on every
// controller; `tag` marks the values, so that points of equal time show which line they came from.
std::string ControllerText(PXContraption* contraption, const std::vector<double>& times, int tag)
{
    PXPropertyControllerTable& table = contraption->GetControllerTable();
    // Each controller's point vector is taken directly and its contents replaced, so the text
    // depends only on the times and the tag.
    auto& preset = table.PresetController()->points;
    auto& on = dynamic_cast<PXBoolPropertyController&>(*table.Controller(0)).points;
    auto& steps = dynamic_cast<PXIntegerPropertyController&>(*table.Controller(1)).points;
    auto& level = dynamic_cast<PXDoublePropertyController&>(*table.Controller(2)).points;
    auto& band = dynamic_cast<PXRangePropertyController&>(*table.Controller(3)).points;
    // The comma operator clears all five vectors in one statement.
    preset.clear(), on.clear(), steps.clear(), level.clear(), band.clear();
    for (const double t : times) {
        // tag % 20 keeps the preset index between 0 and 19.
        preset.push_back({t, tag % 20});
        on.push_back({t, tag % 2 != 0});
        steps.push_back({t, tag});
        // The level is the tag plus t/1000; for example, tag 1 at time 96 gives 1.096, whose floor
        // gives the tag back.
        level.push_back({t, tag + t / 1000.0});
        band.push_back({t, static_cast<float>(tag), static_cast<float>(tag + 1)});
    }
    // This stream output is used below as the text of a controllers line.
    std::ostringstream out;
    out << table;
    return out.str();
}

std::string TableText(PXContraption* contraption)
{
    std::ostringstream out;
    out << contraption->GetControllerTable();
    return out.str();
}

}  // namespace

// Many lines for one contraption, repeated and interleaved with another's, give the points that
// reading the lines one at a time into a table, each line put in order at once, gives.
TEST_F(DocumentTest, RepeatedAndInterleavedControllerLinesGiveTheSamePointsAsOneLineAtATime)
{
    // This contraption only serves to produce the line texts, and the open replaces it.
    PXContraption* kinds = doc->NewContraption("Kinds", nullptr);
    // Kinds_1 gets five lines, one with no points and one repeating the first; Kinds_2 gets two,
    // placed between them.
    const std::vector<std::pair<std::string, std::string>> lines = {
        {"Kinds_1", ControllerText(kinds, {96, 0, 48}, 1)}, {"Kinds_2", ControllerText(kinds, {24}, 2)},
        {"Kinds_1", ControllerText(kinds, {48, 12}, 3)},    {"Kinds_1", ControllerText(kinds, {96, 0, 48}, 1)},
        {"Kinds_2", ControllerText(kinds, {24, 0}, 4)},     {"Kinds_1", ControllerText(kinds, {}, 5)},
        {"Kinds_1", ControllerText(kinds, {0, 200}, 6)},
    };
    std::string controllers;
    for (const auto& [name, text] : lines) controllers += "\t" + name + "\t" + text + "\r\n";
    const std::string kindsValues = "F, 0, 0, 0.25 0.75, \"\", 2";
    ASSERT_TRUE(doc->OpenFile(WriteFile("many.pxh", Document(ToneLine("Kinds", "Kinds_1", kindsValues) +
                                                                 ToneLine("Kinds", "Kinds_2", kindsValues),
                                                             "", controllers))
                                  .c_str()));
    ASSERT_TRUE(dialogs.messages.empty());
    const std::string first = TableText(Find("Kinds_1")), second = TableText(Find("Kinds_2"));

    auto& level = dynamic_cast<PXDoublePropertyController&>(*Find("Kinds_1")->GetControllerTable().ExistingController(2));
    std::vector<std::pair<double, int>> points;  // time and the tag of the line
    for (const auto& p : level.points) points.emplace_back(p.time, static_cast<int>(std::floor(p.value)));
    // Points are ordered by time, and equal times keep the order of their lines: at 0 come two
    // tag-1 points, then tag 6, and at 48 come tag 1, tag 3, tag 1. The empty tag-5 line adds
    // nothing and clears nothing.
    EXPECT_EQ(points, (std::vector<std::pair<double, int>>{{0, 1}, {0, 1}, {0, 6}, {12, 3}, {48, 1}, {48, 3}, {48, 1},
                                                           {96, 1}, {96, 1}, {200, 6}}));

    ASSERT_TRUE(doc->New());
    PXContraption* oneAtATime[] = {doc->NewContraption("Kinds", "Kinds_1"), doc->NewContraption("Kinds", "Kinds_2")};
    for (const auto& [name, text] : lines) {
        std::istringstream in(text);
        // Reading each line in file order into the matching fresh table gives the reference that
        // the document's tables must print exactly.
        oneAtATime[name == "Kinds_1" ? 0 : 1]->GetControllerTable().Read(in);
    }
    EXPECT_EQ(first, TableText(oneAtATime[0]));
    EXPECT_EQ(second, TableText(oneAtATime[1]));
}
