// The file sequences of a document: questions asked, paths adopted, titles.
#include <thread>

#include "DocumentTestSupport.h"

using Answer = FakeDocumentDialogs::Answer;

// The title runs from after the last '/' up to the last '.' after it. A dot before that slash does
// not count, and a name such as ".pxh" whose only dot comes first keeps it whole.
TEST(KWDocumentTitle, LastDotAfterTheLastSlashEndsTheTitle)
{
    const std::pair<const char*, const char*> cases[] = {
        {"/home/me/Live set.w2.pxh", "Live set.w2"},
        {"/home/me/.pxh", ".pxh"},
        {"song.pxh", "song"},
        {"/a.b/noext", "noext"},
        {"/music/.hidden.pxh", ".hidden"},
        {"relative/dir/x.", "x"},
    };
    for (const auto& [path, title] : cases) EXPECT_EQ(KWDocument::TitleOf(path), title) << path;
}

// An unmodified document makes New ask nothing.
TEST_F(DocumentTest, NewOnAnUnmodifiedDocumentAsksNothing)
{
    EXPECT_TRUE(doc->New());
    EXPECT_EQ(dialogs.saveQueries, 0);
    EXPECT_EQ(doc->GetPath(), nullptr);
    EXPECT_EQ(doc->GetTitle(), nullptr);
    EXPECT_FALSE(doc->IsModified());
    bool canSave = false, canRevert = true;
    doc->GetCommandStates(canSave, canRevert);
    // An untitled document can always be saved but never reverted.
    EXPECT_TRUE(canSave) << "untitled";
    EXPECT_FALSE(canRevert);
}

TEST_F(DocumentTest, OpenOnAModifiedDocumentFollowsTheAnswer)
{
    const std::string other = PathOf("other.pxh");
    dialogs.saveName = other;
    // An empty document is written to other.pxh for the opens below.
    ASSERT_TRUE(doc->SaveAs());  // an empty document to open
    dialogs.saveDialogStart.clear();

    doc->NewContraption("TestGen", nullptr);
    // Cancel at the save question stops Open before any open dialog is shown.
    dialogs.saveAnswer = Answer::Cancel;
    dialogs.openName = other;
    EXPECT_FALSE(doc->Open());
    EXPECT_EQ(dialogs.openDialogs, 0);
    EXPECT_EQ(doc->GetContraptionCount(), 1);
    EXPECT_TRUE(doc->IsModified());

    // A cancelled open dialog leaves the contents as they are, yet Open still returns true.
    dialogs.openName.reset();  // the open dialog is cancelled
    dialogs.saveAnswer = Answer::No;
    EXPECT_TRUE(doc->Open());
    EXPECT_EQ(dialogs.openDialogs, 1);
    EXPECT_EQ(doc->GetContraptionCount(), 1);

    dialogs.openName = other;
    EXPECT_TRUE(doc->Open());
    EXPECT_EQ(doc->GetContraptionCount(), 0) << "changes are lost";
    EXPECT_STREQ(doc->GetPath(), other.c_str());
    EXPECT_FALSE(doc->IsModified());

    // Yes saves first (over the open file), then opens.
    doc->NewContraption("Drums", nullptr);
    dialogs.saveAnswer = Answer::Yes;
    // Yes saves the Drums edit over other.pxh without a dialog, and then opens that same file
    // back.
    EXPECT_TRUE(doc->OpenFile(other.c_str()));
    EXPECT_EQ(Names(), std::vector<std::string>{"Drums_1"});
    EXPECT_TRUE(dialogs.saveDialogStart.empty()) << "a titled document saves without a dialog";
    // Four questions were asked, one for each open tried on a modified document.
    EXPECT_EQ(dialogs.saveQueries, 4);
}

TEST_F(DocumentTest, SaveAsAdoptsTheNameAndSaveReusesIt)
{
    doc->NewContraption("TestGen", nullptr);
    dialogs.saveName.reset();
    // Saving an untitled document shows the save dialog, and a cancelled dialog leaves it
    // modified.
    EXPECT_FALSE(doc->Save()) << "untitled: the dialog is cancelled";
    EXPECT_TRUE(doc->IsModified());

    dialogs.saveName = PathOf("Live set.w2.pxh");
    EXPECT_TRUE(doc->Save());
    EXPECT_STREQ(doc->GetTitle(), "Live set.w2");
    EXPECT_FALSE(doc->IsModified());
    bool canSave = true, canRevert = true;
    doc->GetCommandStates(canSave, canRevert);
    EXPECT_FALSE(canSave);
    EXPECT_FALSE(canRevert);

    doc->NewContraption("Drums", nullptr);
    doc->GetCommandStates(canSave, canRevert);
    EXPECT_TRUE(canSave);
    EXPECT_TRUE(canRevert);
    dialogs.saveName = PathOf("renamed.pxh");
    EXPECT_TRUE(doc->SaveAs());
    // The first two save dialogs start empty because the document was untitled. SaveAs then starts
    // from the current path.
    EXPECT_EQ(dialogs.saveDialogStart, (std::vector<std::string>{"", "", PathOf("Live set.w2.pxh")}));
    EXPECT_STREQ(doc->GetTitle(), "renamed");
    EXPECT_TRUE(doc->Save());
    // After SaveAs, Save uses the new path without showing another dialog.
    EXPECT_EQ(dialogs.saveDialogStart.size(), 3u);
}

TEST_F(DocumentTest, RevertRereadsTheFileAfterConfirmation)
{
    // Revert of an untitled document fails without asking.
    EXPECT_FALSE(doc->Revert()) << "untitled";
    EXPECT_EQ(dialogs.revertQueries, 0);

    doc->NewContraption("TestGen", nullptr);
    dialogs.saveName = PathOf("a.pxh");
    ASSERT_TRUE(doc->SaveAs());
    doc->NewContraption("Drums", nullptr);

    dialogs.revertAnswer = false;
    // A refused confirmation keeps both contraptions.
    EXPECT_FALSE(doc->Revert());
    EXPECT_EQ(doc->GetContraptionCount(), 2);

    dialogs.revertAnswer = true;
    EXPECT_TRUE(doc->Revert());
    EXPECT_EQ(Names(), std::vector<std::string>{"TestGen_1"});
    EXPECT_FALSE(doc->IsModified());
    EXPECT_STREQ(doc->GetPath(), PathOf("a.pxh").c_str());

    // The file has become unreadable: nothing changes.
    std::filesystem::remove(PathOf("a.pxh"));
    // A missing file makes Revert fail and keeps the path.
    EXPECT_FALSE(doc->Revert());
    EXPECT_STREQ(doc->GetPath(), PathOf("a.pxh").c_str());
}

TEST_F(DocumentTest, QueryCloseAsksOnlyWhenModified)
{
    EXPECT_TRUE(doc->QueryClose());
    EXPECT_EQ(dialogs.saveQueries, 0);
    // Setting the tempo marks the document modified.
    doc->SetTempo(90.0);
    dialogs.saveAnswer = Answer::Cancel;
    EXPECT_FALSE(doc->QueryClose());
    dialogs.saveAnswer = Answer::No;
    EXPECT_TRUE(doc->QueryClose());
    // Only the two queries while modified asked anything.
    EXPECT_EQ(dialogs.saveQueries, 2);
}

// Contraptions mark the document through the host; a MIDI preset recall does so on the audio thread.
TEST_F(DocumentTest, EditsAndOtherThreadsMarkTheDocumentModified)
{
    PXContraption* tone = doc->NewContraption("TestGen", nullptr);
    dialogs.saveName = PathOf("x.pxh");
    ASSERT_TRUE(doc->SaveAs());
    // Storing a preset reaches the document through the host.
    tone->StorePreset(0);
    EXPECT_TRUE(doc->IsModified());
    ASSERT_TRUE(doc->Save());
    // Marking the document modified from another thread still takes effect once that thread has
    // joined.
    std::thread audio([] { PXHost::MarkDocumentModified(); });
    audio.join();
    EXPECT_TRUE(doc->IsModified());
}

// Revert of a file that now reads only in part replaces the contents and leaves the document
// untitled and unmodified; a file that is refused at once leaves everything as it was.
TEST_F(DocumentTest, RevertToAFileThatNoLongerReadsWhole)
{
    struct Case {
        const char* what;
        std::string text;
        bool result;
        std::vector<std::string> names;
        bool titled;
    };
    // The file names a type with no registered maker.
    const std::string unknown = ".pxh 0.6\r\ntempo:\r\n\t120\r\ncontraptions:\r\n\tVSTGone\tVSTGone_1\t{ }\r\n"
                                "connections:\r\ncontrollers:\r\nend\r\n";
    const Case cases[] = {
        {"a type without maker", unknown, true, {}, false},
        {"a newer version", ".pxh 0.7\r\nend\r\n", false, {"TestGen_1", "Drums_1"}, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        ASSERT_TRUE(doc->New());
        doc->NewContraption("TestGen", nullptr);
        dialogs.saveName = PathOf("r.pxh");
        ASSERT_TRUE(doc->SaveAs());
        ASSERT_STREQ(doc->GetTitle(), "r");
        doc->NewContraption("Drums", nullptr);
        WriteFile("r.pxh", c.text);

        EXPECT_EQ(doc->Revert(), c.result);
        EXPECT_EQ(Names(), c.names);
        EXPECT_EQ(doc->GetPath() != nullptr, c.titled);
        EXPECT_EQ(doc->GetTitle() != nullptr, c.titled);
        // A partial read leaves the document unmodified, while a refused file keeps the earlier
        // edit's modified state.
        EXPECT_EQ(doc->IsModified(), !c.result);
        // No lets the next round's New discard the pending edit without saving.
        dialogs.saveAnswer = Answer::No;
    }
}
