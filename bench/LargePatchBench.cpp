// Editing large patches in the real main window, offscreen: open a document of N contraptions of
// mixed types with connections, select all, copy, paste, delete the pasted group, and open the
// Parameter Modulation dialog on it. Prints the CPU time of the UI thread for each step (until the
// event queue is empty) and the cost per contraption, for N = 125, 250, 500 and 1000. Then opens
// documents of N TestGens with an automated Frequency each into the shown automation pane (one
// row per contraption), and a document whose notes are one line of 50 MB into the shown notes
// window.
//
// Usage: large_patch_bench [largest N, default 1000] [only one part: edit, automation, ring,
// repeated or notes]
#include <QAbstractButton>
#include <QApplication>
#include <QGuiApplication>
#include <QMessageBox>
#include <QPlainTextEdit>
#include <QScrollBar>
#include <QTest>
#include <QTimer>

#include <time.h>

#include <clocale>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "DQPropertyTable.h"
#include "DQSignalProcessor.h"
#include "KWPatcherPanel.h"
#include "PXAutoCreatedForms.h"
#include "PXContraption.h"
#include "PXContraptionFactory.h"
#include "PXContraptionTypes.h"
#include "PXDocument.h"
#include "PXPropertyController.h"
#include "PXPropertyControllerTable.h"
#include "Registry.h"
#include "TAutomationForm.h"
#include "TConfigAutomationForm.h"
#include "TMainForm.h"
#include "TNotesForm.h"

namespace {

// Types with signal ports and light processors, so that the patch is wired everywhere.
const char* const kTypes[] = {"TestGen", "MGain",   "SGain",  "M4Mixer",    "Invert",  "SDelay", "Flanger",
                              "MParaEQ", "Shaper",  "RingAM", "Crossfader", "S2Mixer", "P4Mixer", "QGain"};

double ThreadSeconds()
{
    timespec t{};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &t);
    return static_cast<double>(t.tv_sec) + static_cast<double>(t.tv_nsec) * 1e-9;
}

void Settle()
{
    for (int i = 0; i < 3; ++i) {
        QCoreApplication::sendPostedEvents();
        QApplication::processEvents(QEventLoop::AllEvents);
    }
}

template <typename F>
double Measure(F&& step)
{
    const double t0 = ThreadSeconds();
    step();
    Settle();
    return ThreadSeconds() - t0;
}

// N contraptions on a grid of 25 columns, each one's first outlet wired to the next one's first
// inlet and every fifth one's also to the inlet of the one ten places on.
void WriteDocument(PXDocument& document, int count, const std::filesystem::path& path)
{
    document.New();
    std::vector<PXContraption*> made;
    {
        PXDocument::EditBatch batch(document);
        for (int i = 0; i < count; ++i) {
            const int maker = document.FindMakerIndex(kTypes[i % std::size(kTypes)]);
            PXContraption* c = maker >= 0 ? document.NewContraption(maker) : nullptr;
            if (!c) continue;
            c->SetPosition(20 + (i % 25) * 120, 20 + (i / 25) * 70);
            made.push_back(c);
        }
        const auto wire = [&](size_t from, size_t to) {
            if (to >= made.size()) return;
            if (made[from]->GetOutletCount() > 0 && made[to]->GetInletCount() > 0)
                document.Connect(made[from], 0, made[to], 0);
        };
        for (size_t i = 0; i + 1 < made.size(); ++i) {
            wire(i, i + 1);
            if (i % 5 == 0) wire(i, i + 10);
        }
    }
    std::ofstream out(path, std::ios::binary);
    document.WriteTo(out);
    if (static_cast<int>(made.size()) != count)
        std::printf("only %d of %d contraptions could be made\n", static_cast<int>(made.size()), count);
}

// N SDelays in one feedback ring, each one's first outlet wired to the next one's first inlet.
void WriteDelayRing(PXDocument& document, int count, const std::filesystem::path& path)
{
    document.New();
    std::vector<PXContraption*> ring;
    {
        PXDocument::EditBatch batch(document);
        const int maker = document.FindMakerIndex("SDelay");
        for (int i = 0; i < count; ++i) {
            PXContraption* c = document.NewContraption(maker);
            if (!c) break;
            c->SetPosition(20 + (i % 25) * 120, 20 + (i / 25) * 70);
            ring.push_back(c);
        }
        for (size_t i = 0; i < ring.size(); ++i) document.Connect(ring[i], 0, ring[(i + 1) % ring.size()], 0);
    }
    std::ofstream out(path, std::ios::binary);
    document.WriteTo(out);
}

// Two contraptions and `count` copies of the one connection between them (the copies are kept and
// summed).
void WriteRepeatedConnection(PXDocument& document, int count, const std::filesystem::path& path)
{
    document.New();
    PXContraption* source = document.NewContraption(document.FindMakerIndex("TestGen"));
    PXContraption* target = document.NewContraption(document.FindMakerIndex("MGain"));
    if (source && target) document.Connect(source, 0, target, 0);
    std::ostringstream text;
    document.WriteTo(text);
    std::string repeated = text.str();
    const size_t start = repeated.find("connections:\r\n") + std::string("connections:\r\n").size();
    const size_t end = repeated.find("controllers:", start);
    const std::string line = repeated.substr(start, end - start);
    std::string lines;
    for (int i = 0; i < count; ++i) lines += line;
    repeated.replace(start, end - start, lines);
    std::ofstream(path, std::ios::binary) << repeated;
}

// N TestGens on the grid, each with an automation channel on its Frequency (two points), saved
// with the automation pane shown.
void WriteAutomatedDocument(PXDocument& document, int count, const std::filesystem::path& path)
{
    document.New();
    {
        PXDocument::EditBatch batch(document);
        const int maker = document.FindMakerIndex("TestGen");
        for (int i = 0; i < count; ++i) {
            PXContraption* c = document.NewContraption(maker);
            if (!c) break;
            c->SetPosition(20 + (i % 25) * 120, 20 + (i / 25) * 70);
            DQPropertyTable* properties = c->GetSignalProcessor()->GetPropertyTable();
            PXPropertyController* frequency = c->GetControllerTable().Controller(properties->IndexOf("Frequency"));
            frequency->mode = PXPropertyController::kModePlaying;
            frequency->RecordPoint(0.0);
            frequency->RecordPoint(96.0 * (1 + i % 8));
        }
    }
    std::ofstream out(path, std::ios::binary);
    document.WriteTo(out);
}

// The shortest document with a notes section of one line of `length` letters, the notes window
// shown.
void WriteLongNote(size_t length, const std::filesystem::path& path)
{
    std::ofstream out(path, std::ios::binary);
    out << ".pxh 0.6\r\ncontraptions:\r\nconnections:\r\ncontrollers:\r\nnotes:\r\n\t1 40 40 300 200\r\n\t";
    std::string chunk;
    for (int i = 0; i < 4096; ++i) chunk += static_cast<char>('a' + i % 26);
    for (size_t written = 0; written < length; written += chunk.size())
        out.write(chunk.data(), static_cast<std::streamsize>(std::min(chunk.size(), length - written)));
    out << "\r\nend\r\n";
}

}  // namespace

int main(int argc, char** argv)
{
    const int largest = argc > 1 ? std::atoi(argv[1]) : 1000;
    const std::string only = argc > 2 ? argv[2] : "";
    const auto runs = [&only](const char* part) { return only.empty() || only == part; };
    const std::filesystem::path folder = std::filesystem::temp_directory_path() / "tessivox-large-patch-bench";
    std::filesystem::create_directories(folder / "config");
    setenv("XDG_CONFIG_HOME", (folder / "config").c_str(), 1);
    setenv("QT_QPA_PLATFORM", "offscreen", 1);
    QApplication app(argc, argv);
    std::setlocale(LC_NUMERIC, "C");

    PXContraptionFactory::SetTypeList(PXRegisterContraptionTypes);
    RegistryKey::Open(kNoInitialHelpKey, true);  // no welcome dialog
    CreateAutoCreatedForms({});
    TMainForm* form = MainForm;
    form->setGeometry(100, 100, 1200, 800);
    form->show();
    form->activateWindow();
    if (!QTest::qWaitForWindowActive(form)) std::printf("the main window did not become active\n");
    Settle();
    PXDocument& document = *PXDocument::Instance();

    // Every question (save changes?) is answered No: nothing is written but the generated files.
    // A message (a document that could not be read) is printed and closed.
    QTimer answer;
    QObject::connect(&answer, &QTimer::timeout, [] {
        for (QWidget* w : QApplication::topLevelWidgets())
            if (auto* box = qobject_cast<QMessageBox*>(w); box && box->isVisible()) {
                if (box->button(QMessageBox::No))
                    box->button(QMessageBox::No)->click();
                else if (box->button(QMessageBox::Ok)) {
                    std::printf("message: %s\n", qPrintable(box->text()));
                    box->button(QMessageBox::Ok)->click();
                }
            }
    });
    answer.start(5);

    std::vector<int> sizes;
    for (int n = 125; n <= largest; n *= 2) sizes.push_back(n);
    std::vector<std::filesystem::path> files;
    for (int n : sizes) {
        files.push_back(folder / ("patch-" + std::to_string(n) + ".pxh"));
        WriteDocument(document, n, files.back());
    }
    document.New();
    form->RebuildPatcher();
    Settle();

    if (runs("edit")) {
        std::printf("UI-thread CPU seconds per step (ms per contraption in brackets)\n");
        std::printf("%6s %6s %16s %16s %16s %16s %16s %16s\n", "N", "conns", "open", "select all", "copy", "paste",
                    "delete", "modulation");
    }
    for (size_t s = 0; s < sizes.size() && runs("edit"); ++s) {
        const int n = sizes[s];
        KWPatcherPanel* panel = form->PatcherPanel;
        const double open = Measure([&] { form->ReopenItemClick(files[s].string()); });
        // The Edit commands act on the patcher when it has the focus, as after a click into it.
        form->activateWindow();
        if (!QTest::qWaitForWindowActive(form)) std::printf("the main window did not become active\n");
        panel->setFocus();
        Settle();
        if (QApplication::focusWidget() != panel)
            std::printf("the patcher could not take the focus (visible %d, active %d, focus %s)\n", panel->isVisible(), form->isActiveWindow(), QApplication::focusWidget() ? QApplication::focusWidget()->metaObject()->className() : "none");
        const int nodes = panel->GetNodeCount();
        const int connections = panel->GetConnectionCount();
        const double selectAll = Measure([&] { form->SelectAllItemClick(); });
        const double copy = Measure([&] { form->CopyItemClick(); });
        const double paste = Measure([&] { form->PasteItemClick(); });
        const int afterPaste = panel->GetNodeCount();
        const double remove = Measure([&] { form->ClearItemClick(); });
        const int afterDelete = panel->GetNodeCount();
        const double modulation = Measure([&] {
            ConfigAutomationForm->Preselect(nullptr, -1);
            ConfigAutomationForm->show();
        });
        ConfigAutomationForm->hide();
        Settle();
        const auto cell = [n](double seconds) {
            static char text[8][40];
            static int next = 0;
            char* t = text[next++ % 8];
            std::snprintf(t, 40, "%7.3f (%5.2f)", seconds, seconds * 1000.0 / n);
            return t;
        };
        std::printf("%6d %6d %16s %16s %16s %16s %16s %16s\n", n, connections, cell(open), cell(selectAll),
                    cell(copy), cell(paste), cell(remove), cell(modulation));
        if (nodes != n || afterPaste != 2 * n || afterDelete != n)
            std::printf("       unexpected node counts: %d opened, %d after paste, %d after delete\n", nodes,
                        afterPaste, afterDelete);
        std::fflush(stdout);
    }
    // The automation pane shown, as the documents below were saved with it.
    if (!form->AutomationPaneItem->isChecked()) form->AutomationPaneItemClick();
    Settle();
    std::printf("open N TestGens each with an automation row, the pane shown (ms per row in brackets)\n");
    for (size_t s = 0; s < sizes.size() && runs("automation"); ++s) {
        const int n = sizes[s];
        const std::filesystem::path automatedFile = folder / ("automated-" + std::to_string(n) + ".pxh");
        WriteAutomatedDocument(document, n, automatedFile);
        document.New();
        form->RebuildPatcher();
        Settle();
        const double open = Measure([&] { form->ReopenItemClick(automatedFile.string()); });
        const int rows = AutomationForm ? static_cast<int>(AutomationForm->Rows().size()) : -1;
        const double clear = Measure([&] { form->FileNewItemClick(); });
        std::printf("%6d: open %7.3f (%5.2f), %d rows; New after it %7.3f\n", n, open, open * 1000.0 / n, rows,
                    clear);
        std::fflush(stdout);
    }
    if (runs("ring")) {
        const std::filesystem::path ringFile = folder / "ring.pxh";
        WriteDelayRing(document, largest, ringFile);
        document.New();
        form->RebuildPatcher();
        Settle();
        const double ringOpen = Measure([&] { form->ReopenItemClick(ringFile.string()); });
        std::printf("open %d SDelays in a feedback ring: %.3f s (%d nodes, %d connections)\n", largest, ringOpen,
                    form->PatcherPanel->GetNodeCount(), form->PatcherPanel->GetConnectionCount());
    }
    if (runs("repeated")) {
        const std::filesystem::path repeatedFile = folder / "repeated.pxh";
        WriteRepeatedConnection(document, 32768, repeatedFile);
        document.New();
        form->RebuildPatcher();
        Settle();
        const double repeatedOpen = Measure([&] { form->ReopenItemClick(repeatedFile.string()); });
        std::printf("open 32768 copies of one connection: %.3f s (%d connections)\n", repeatedOpen,
                    form->PatcherPanel->GetConnectionCount());
        const double repeatedNew = Measure([&] { form->FileNewItemClick(); });
        std::printf("and New after it: %.3f s\n", repeatedNew);
    }
    if (runs("notes")) {
        const std::filesystem::path noteFile = folder / "long-note.pxh";
        const size_t noteLength = size_t{50} << 20;
        WriteLongNote(noteLength, noteFile);
        document.New();
        form->RebuildPatcher();
        Settle();
        const double noteOpen = Measure([&] { form->ReopenItemClick(noteFile.string()); });
        const qsizetype shown = NotesForm ? NotesForm->Text().size() : -1;
        std::printf("open a note of one %zu-character line: %.3f s (%lld characters shown, window %s)\n", noteLength,
                    noteOpen, static_cast<long long>(shown), NotesForm && NotesForm->isVisible() ? "shown" : "hidden");
        if (NotesForm) {
            QPlainTextEdit* memo = NotesForm->Memo;
            const double scroll = Measure([&] { memo->verticalScrollBar()->setValue(memo->verticalScrollBar()->maximum()); });
            const double typing = Measure([&] { QTest::keyClicks(memo, "typed"); });
            std::printf("then scroll to its end: %.3f s, type five letters: %.3f s\n", scroll, typing);
        }
        const double noteNew = Measure([&] { form->FileNewItemClick(); });
        std::printf("and New after it: %.3f s\n", noteNew);
    }
    document.New();
    answer.stop();
    DestroyAutoCreatedForms();
    std::filesystem::remove_all(folder);
    return 0;
}
