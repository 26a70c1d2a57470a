// A plug-in file cut short in a plug-in folder (a partly copied or partly downloaded library), met
// in the real program: chosen under New > VST Plugins while the patch is unsaved, and named by a
// document that is opened. The loader would end the program on such a file (SIGBUS while it maps
// the missing part); the program refuses it as a library that does not load, and the user keeps
// the patch and the rest of the document.
#include <gtest/gtest.h>

#include <X11/keysym.h>

#include <filesystem>
#include <fstream>
#include <map>
#include <string>

#include "DamagedPluginCopies.h"
#include "ProgramDocuments.h"
#include "ProgramSession.h"
#include "TempDir.h"

namespace {

using namespace std::chrono_literals;

constexpr const char* kDamaged = "FakeCutInTheMiddle";     // the fake plug-in, cut halfway through its segments
constexpr QPoint kTestGenNode{76, 101};                    // the document's TestGen node in the main window
constexpr QPoint kEmptyPatcher{150, 270};                   // patcher space below and right of the nodes
constexpr const char* kWelcome = "Welcome to Tessivox";
constexpr const char* kLoadFailure = "bad dll handle";       // its text: the library's path
constexpr const char* kFailure = "Unsupported VST Plugin";  // then this one

class DamagedPlugin : public testing::TestWithParam<bool> {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(folder.isValid());
        // The program's only plug-in folder: the fake plug-in and its damaged copy.
        std::filesystem::create_directories(Plugins());
        std::filesystem::copy_file(FAKE_VST_LIBRARY, Plugins() + "/FakeVST.so");
        ASSERT_TRUE(WriteDamagedPluginCopy(FAKE_VST_LIBRARY, PluginDamage::CutInTheMiddle,
                                           Plugins() + "/" + kDamaged + ".so"));
        document = folder.path() + "/song.pxh";
    }

    std::string Plugins() const { return folder.path() + "/plugins"; }

    // A TestGen playing into a SoundOut, the patcher pane 300 pixels wide, the notes window and the
    // automation pane hidden; with `damaged`, a contraption of the damaged plug-in fed by the TestGen.
    void WriteSong(bool damaged)
    {
        std::ofstream out(document, std::ios::binary);
        out << DocumentHead(120, false) << "notes:\r\n\t0 2147483647 2147483647 308 177\r\n\tA song.\r\n"
            << "contraptions:\r\n"
            << ContraptionLine("TestGen", "TestGen_1", "{ 0.25, 440, 1 }", {40, 40})
            << ContraptionLine("SoundOut", "SoundOut", "{ \"\", 0, 0, 0, 300 }", {40, 150});
        if (damaged) out << ContraptionLine(kDamaged, std::string(kDamaged) + "_1", "{ 0.5, 0.5, 0.2, 0 }", {40, 250});
        out << "connections:\r\n\tTestGen_1\t0\tSoundOut\t0\r\n\tTestGen_1\t0\tSoundOut\t1\r\n";
        if (damaged) out << "\tTestGen_1\t0\t" << kDamaged << "_1\t0\r\n";
        out << "controllers:\r\nend\r\n";
    }

    void Start()
    {
        ProgramOptions options;
        options.windowManager = GetParam();
        options.arguments = {document};
        options.environment = {"TESSIVOX_VST_FOLDERS=" + Plugins()};
        session = std::make_unique<ProgramSession>(options);
        ASSERT_TRUE(session->Started()) << session->Problem();
        ASSERT_TRUE(session->WaitForMainWindow()) << session->Output() << session->Describe();
    }

    ProgramWindow Main()
    {
        const auto main = session->MainWindow();
        return main ? *main : ProgramWindow{};
    }

    // Answers the windows titled as `answers` names, each with its key once it is the topmost of
    // them and has the keyboard focus, in whatever order they come; false when one did not come or
    // did not go.
    bool Answer(std::map<std::string, unsigned long> answers)
    {
        return ProgramSession::WaitUntil(
            [&] {
                if (answers.empty()) return true;
                if (!session->Running()) return true;  // told apart by the caller
                std::optional<ProgramWindow> top;
                for (const ProgramWindow& w : session->Windows())
                    if (answers.count(w.title)) top = w;
                if (!top) return false;
                session->ClickIn(*top, {8, 8});
                if (!session->WaitForFocus(top->title, 3s)) return false;
                session->Key(answers[top->title], top->title == kWelcome ? std::vector<std::string>{"alt"}
                                                                          : std::vector<std::string>{});
                if (session->WaitForWindowGone(top->title, 5s)) answers.erase(top->title);
                return answers.empty();
            },
            60s);
    }

    // Whether the patcher shows something other than its white at the node placed at `node`.
    bool ShowsNodeAt(QPoint node)
    {
        const QImage client = session->Grab(Main());
        const std::optional<QRect> pane = FindPatcherPane(client);
        if (!pane) return false;
        for (int y = 2; y < 18; ++y)
            for (int x = 2; x < 60; ++x)
                if ((client.pixel(pane->topLeft() + node + QPoint(x, y)) & 0xffffff) != 0xffffff) return true;
        return false;
    }

    TempDir folder;
    std::string document;
    std::unique_ptr<ProgramSession> session;
};

// The patch changed (its TestGen moved), then the damaged plug-in chosen with the keyboard from
// the patcher's menu: both messages, and the program goes on; Ctrl+S then saves the change.
TEST_P(DamagedPlugin, ChosenFromTheMenuItIsRefusedAndTheUnsavedPatchIsSaved)
{
    WriteSong(false);
    const std::string original = ReadFile(document);
    Start();
    if (HasFatalFailure()) return;
    ASSERT_TRUE(session->DismissWelcome()) << session->Describe();
    ASSERT_TRUE(session->WaitForWindow("song - Tessivox")) << session->Describe();

    // The TestGen node dragged 100 pixels to the right: the patch is changed and not saved.
    const QPoint node = Main().geometry.topLeft() + kTestGenNode;
    session->Press(node);
    for (int step = 1; step <= 10; ++step) session->Move(node + QPoint(10 * step, 0));
    session->Release(node + QPoint(100, 0));

    // Right click on empty patcher space, then with the pointer along New, its last entry (VST
    // Plugins) and the first plug-in, which is the damaged one; each step once its menu shows.
    // Each menu opens beside the entry that opened it, its first entry on that row.
    size_t shown = session->Popups().size();
    const auto next = [&]() -> std::optional<QRect> {
        if (!ProgramSession::WaitUntil([&] { return session->Popups().size() > shown; }, 5s)) return std::nullopt;
        shown = session->Popups().size();
        return session->Popups().back();
    };
    session->ClickIn(Main(), kEmptyPatcher, 3);
    const std::optional<QRect> patcherMenu = next();
    ASSERT_TRUE(patcherMenu) << "the patcher's menu\n" << session->Describe();
    const QPoint newEntry(patcherMenu->center().x(), patcherMenu->bottom() - 12);  // below Paste
    session->Move(newEntry);
    const std::optional<QRect> newMenu = next();
    ASSERT_TRUE(newMenu) << "New\n" << session->Describe();
    const QPoint pluginsEntry(newMenu->center().x(), newMenu->bottom() - 12);
    session->Move(QPoint(pluginsEntry.x(), newEntry.y()));
    session->Move(pluginsEntry);
    const std::optional<QRect> pluginsMenu = next();
    ASSERT_TRUE(pluginsMenu) << "VST Plugins\n" << session->Describe();
    const QPoint first(pluginsMenu->center().x(), pluginsMenu->top() + 12);
    session->Move(QPoint(first.x(), pluginsEntry.y()));
    session->Move(first);
    session->SaveScreen(GetParam() ? "damaged-plugin-menu-openbox" : "damaged-plugin-menu");
    session->Click(first);
    const std::optional<ProgramWindow> box = session->WaitForWindow(kLoadFailure);
    ASSERT_TRUE(box) << "the program says the library does not load\n" << session->Describe() << session->Output();
    session->SaveScreen(GetParam() ? "damaged-plugin-refused-openbox" : "damaged-plugin-refused");
    ASSERT_TRUE(Answer({{kLoadFailure, XK_Return}, {kFailure, XK_Return}})) << session->Describe();
    ASSERT_TRUE(session->Running()) << session->Output();

    // The change is still there to be saved.
    const std::string title = Main().title;
    if (!ProgramSession::WaitUntil([&] { return session->FocusedTitle() == title; }, 3s))
        session->ClickIn(Main(), {Main().geometry.width() / 2, Main().geometry.height() - 8});
    ASSERT_TRUE(session->WaitForFocus(title)) << session->Describe();
    session->Key(XK_s, {"ctrl"});
    ASSERT_TRUE(ProgramSession::WaitUntil([&] { return ReadFile(document) != original; }))
        << "Ctrl+S saved the patch\n" << session->Describe();
    const std::string saved = ReadFile(document);
    EXPECT_NE(saved.find("\tTestGen\tTestGen_1\t"), std::string::npos) << saved;
    EXPECT_NE(saved.find("{ 140 40 F"), std::string::npos) << "where the node was dragged\n" << saved;
    EXPECT_EQ(saved.find(kDamaged), std::string::npos);
    EXPECT_TRUE(session->Running());
}

// A document naming the damaged plug-in, on the command line: both messages, then the document's
// other contraptions in the patcher, untitled so that a plain Save cannot write it without the
// plug-in's line.
TEST_P(DamagedPlugin, ADocumentNamingItOpensWithItsOtherContraptions)
{
    WriteSong(true);
    const std::string original = ReadFile(document);
    Start();
    if (HasFatalFailure()) return;
    ASSERT_TRUE(session->WaitForWindow(kLoadFailure)) << session->Describe() << session->Output();
    session->SaveScreen(GetParam() ? "damaged-plugin-document-openbox" : "damaged-plugin-document");
    // The welcome dialog comes two seconds after the start, over the messages or after them.
    ASSERT_TRUE(Answer({{kLoadFailure, XK_Return}, {kFailure, XK_Return}, {kWelcome, XK_n}})) << session->Describe();
    ASSERT_TRUE(session->Running()) << session->Output();
    ASSERT_TRUE(session->WaitForWindow("Untitled - Tessivox", 5s)) << session->Describe();
    EXPECT_TRUE(ProgramSession::WaitUntil([&] { return ShowsNodeAt({40, 40}) && ShowsNodeAt({40, 150}); }, 5s))
        << "TestGen and SoundOut in the patcher";
    EXPECT_FALSE(ShowsNodeAt({40, 250})) << "no node where the plug-in's was";
    session->SaveScreen(GetParam() ? "damaged-plugin-document-opened-openbox" : "damaged-plugin-document-opened");
    EXPECT_EQ(ReadFile(document), original) << "the file is left as it was";
}

INSTANTIATE_TEST_SUITE_P(Session, DamagedPlugin, testing::Bool(), WindowManagerCaseName());

}  // namespace
