// The plug-in window on an X server: plug-in editors embedded through X11 window ids (the fake
// plug-in's and a real one packaged by Debian), and the generic grid driven with real input.
#include <gtest/gtest.h>

#include <QApplication>
#include <QDir>
#include <QMenu>
#include <QScreen>
#include <QScrollBar>
#include <QTableWidget>
#include <QTest>
#include <QTimer>

#include <dlfcn.h>

#include <algorithm>
#include <sstream>
#include <string>

#ifdef __SANITIZE_ADDRESS__
#include <sanitizer/lsan_interface.h>
#endif

#include "WindowTestSupport.h"
#include "../contraptions/vst/VSTTestSupport.h"
#include "KWFlatButton.h"
#include "KWQLSlider.h"
#include "TVSTContraptionForm.h"
#include "VSTHostCallback.h"
#include "XTestInput.h"

namespace windowtest {
namespace {

namespace fs = std::filesystem;

constexpr const char* kLspPlugin = "/usr/lib/vst/lsp-plugins/comp-delay-mono.so";
constexpr const char* kLspCore = "/usr/lib/vst/lsp-plugins/lsp-plugins-vst2-1.2.5.so";

void Pump(int ms = 60) { QTest::qWait(ms); }

QPoint Centre(QWidget* w) { return w->mapToGlobal(w->rect().center()); }


class VSTWindowOnXvfbTest : public WindowTest {
protected:
    void SetUp() override
    {
        vsttest::Plugins();  // the scan comes before the factory, as at start-up
        WindowTest::SetUp();
        ASSERT_TRUE(input.IsOpen()) << "no X display";
        PXHost::SetMessageHandler([this](const std::string& text, const std::string&, int) { messages.push_back(text); });
        host->pane.setGeometry(40, 40, 1000, 800);
        host->pane.show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(&host->pane));
    }
    void TearDown() override
    {
        WindowTest::TearDown();
        PXHost::SetMessageHandler(nullptr);
        for (const char* name : {"FakeGrid", "FakeEditor"}) vsttest::ConfigureFake(name, FakeVSTConfig{});
    }
    TVSTContraptionForm* Open(PXContraption* c)
    {
        c->ShowForm();
        Pump(150);
        return dynamic_cast<TVSTContraptionForm*>(c->GetFormState().form);
    }
    static FakeVSTEditorRecord Editor()
    {
        return vsttest::FakeFunction<FakeVSTEditorFunction>("FakeEditor", "FakeVSTEditor")();
    }
    void Click(QPoint at, int button = 1)
    {
        input.Move(at);
        Pump(40);
        input.Press(at, button);
        Pump(40);
        input.Release(at, button);
        Pump(80);
    }
    // A press at `from`, moves by `step` in `steps` steps, a release.
    void Drag(QPoint from, QPoint step, int steps, int ms)
    {
        input.Move(from);
        Pump(ms);
        input.Press(from);
        Pump(ms);
        for (int i = 1; i <= steps; ++i) {
            input.Move(from + step * i);
            Pump(ms);
        }
        input.Release(from + step * steps);
        Pump(200);
    }
    // What the screen shows of a window, foreign child windows included.
    static void Screenshot(QWidget* w, const char* name)
    {
        QDir().mkpath(QStringLiteral(TESSIVOX_RENDER_DIR));
        const QPoint at = w->mapToGlobal(QPoint(0, 0));
        const QPixmap shot = QGuiApplication::primaryScreen()->grabWindow(0, at.x(), at.y(), w->width(), w->height());
        EXPECT_TRUE(shot.save(QStringLiteral(TESSIVOX_RENDER_DIR "/%1.png").arg(QLatin1String(name))));
    }

    XTestInput input;
    std::vector<std::string> messages;
};

// Plug-ins packaged by Debian. What they allocate and never free (their editors' fonts, cairo
// and GL state, kept until the process ends) is not ours to find: the leak checker is off from
// set-up to tear-down. The fake plug-in's tests check the host's own editor handling under it.
class DebianPluginTest : public VSTWindowOnXvfbTest {
protected:
    void SetUp() override
    {
#ifdef __SANITIZE_ADDRESS__
        __lsan_disable();
#endif
        VSTWindowOnXvfbTest::SetUp();
    }
    void TearDown() override
    {
        VSTWindowOnXvfbTest::TearDown();
#ifdef __SANITIZE_ADDRESS__
        __lsan_enable();
#endif
    }
};

TEST_F(VSTWindowOnXvfbTest, EditorIsEmbeddedSizedIdledAndClosedBeforeItsParent)
{
    struct Case {
        bool rectOnlyWhenOpen;
        const char* what;
    };
    for (const Case& k : {Case{false, "rectangle known before opening"}, Case{true, "rectangle known once open"}}) {
        SCOPED_TRACE(k.what);
        FakeVSTConfig config;
        config.numParams = 3;
        config.flags = effFlagsCanReplacing | effFlagsHasEditor;
        config.rectOnlyWhenOpen = k.rectOnlyWhenOpen;
        vsttest::ConfigureFake("FakeEditor", config);
        PXContraption* c = Make("FakeEditor");
        ASSERT_NE(c, nullptr);
        TVSTContraptionForm* f = Open(c);
        ASSERT_NE(f, nullptr);
        ASSERT_TRUE(f->ShowsEditor());

        FakeVSTEditorRecord editor = Editor();
        EXPECT_EQ(editor.opens, 1);
        EXPECT_EQ(editor.parent, static_cast<uintptr_t>(f->Panel1->winId()));
        // 300 x 160 and the frame and header (4 x 21), rounded up to tens; the editor centred.
        EXPECT_EQ(f->size(), QSize(310, 190));
        EXPECT_EQ(f->Panel1->geometry(), QRect(5, 23, 300, 160));
        EXPECT_FALSE(f->ParametersGrid->isVisible());
        EXPECT_FALSE(f->ValueSlider->isVisible());
        const std::vector<unsigned long> children = input.Children(f->Panel1->winId());
        EXPECT_NE(std::find(children.begin(), children.end(), editor.window), children.end())
            << "the editor's window is a child of the panel";
        EXPECT_TRUE(f->VSTIdleTimer->isActive());
        EXPECT_EQ(f->VSTIdleTimer->interval(), 30);
        Pump(400);
        EXPECT_GE(Editor().idles, 5);
        if (!k.rectOnlyWhenOpen) Screenshot(f, "vst-window-fake-editor");

        // Hiding and showing the pane keeps the editor as it is.
        host->pane.hide();
        Pump(100);
        host->pane.show();
        Pump(150);
        EXPECT_EQ(Editor().opens, 1);
        EXPECT_EQ(Editor().window, editor.window);
        EXPECT_TRUE(f->VSTIdleTimer->isActive());

        marks = 0;
        Click(Centre(f->_PXCloseButton));
        Pump(100);
        EXPECT_EQ(c->GetFormState().form, nullptr);
        editor = Editor();
        EXPECT_EQ(editor.closes, 1);
        EXPECT_EQ(editor.parentAliveAtClose, 1) << "the editor closes while its parent window exists";
        EXPECT_GT(marks.load(), 0) << "closing a window marks the document modified";
        const int idles = editor.idles;
        Pump(150);
        EXPECT_EQ(Editor().idles, idles) << "no idle calls after closing";
    }
}

// Editors of plug-ins packaged by Debian: LSP's (X11 and cairo), DPF's and Dragonfly's (X11 and
// OpenGL).
struct DebianEditor {
    const char* path;
    const char* package;
    const char* type;
};

void PrintTo(const DebianEditor& plugin, std::ostream* out) { *out << plugin.type; }

class DebianEditorTest : public DebianPluginTest, public testing::WithParamInterface<DebianEditor> {};

TEST_P(DebianEditorTest, OpensInsideTheWindowAndClosesCleanly)
{
    const DebianEditor& plugin = GetParam();
    if (!fs::exists(plugin.path)) GTEST_SKIP() << plugin.path << " is not installed (Debian package " << plugin.package << ")";
    // LSP's plug-in libraries load a shared core and unload it at exit: what the core still holds
    // then looks leaked. Held here, it stays loaded and its memory reachable.
    if (fs::exists(kLspCore)) dlopen(kLspCore, RTLD_NOW | RTLD_LOCAL);
    PXContraption* c = Make(plugin.type);
    ASSERT_NE(c, nullptr) << (messages.empty() ? "" : messages.front());
    auto& p = *dynamic_cast<VSTSignalProcessor*>(c->GetSignalProcessor());
    ASSERT_TRUE(p.HasEditor());
    for (int round = 0; round < 2; ++round) {
        SCOPED_TRACE(round == 0 ? "first opening" : "opened again");
        TVSTContraptionForm* f = Open(c);
        ASSERT_NE(f, nullptr);
        ASSERT_TRUE(f->ShowsEditor());
        Pump(600);  // the editor draws in its idle calls
        int w = 0, h = 0;
        p.GetEditorSize(w, h);
        ASSERT_GT(w, 0);
        ASSERT_GT(h, 0);
        EXPECT_EQ(f->Panel1->size(), QSize(w, h));
        EXPECT_EQ(f->width(), (w + 4 + 9) / 10 * 10);
        EXPECT_EQ(f->height(), (h + 21 + 9) / 10 * 10);
        EXPECT_FALSE(input.Children(f->Panel1->winId()).empty()) << "the editor made its window in the panel";
        if (round == 0) Screenshot(f, (std::string("vst-window-") + plugin.type).c_str());
        Click(Centre(f->_PXCloseButton));
        Pump(150);
        EXPECT_EQ(c->GetFormState().form, nullptr);
    }
    // Left open: the document deletes it with the contraption (TearDown), the editor first.
    ASSERT_NE(Open(c), nullptr);
    EXPECT_TRUE(messages.empty());
}

INSTANTIATE_TEST_SUITE_P(Plugins, DebianEditorTest,
                         testing::Values(DebianEditor{kLspPlugin, "lsp-plugins-vst", "comp-delay-mono"},
                                         DebianEditor{"/usr/lib/vst/3BandEQ-vst.so", "dpf-plugins-vst", "3BandEQ-vst"},
                                         DebianEditor{"/usr/lib/lxvst/DragonflyRoomReverb-vst.so", "dragonfly-reverb-vst",
                                                      "DragonflyRoomReverb-vst"}),
                         [](const testing::TestParamInfo<DebianEditor>& info) {
                             std::string name = info.param.type;
                             for (char& ch : name)
                                 if (!std::isalnum(static_cast<unsigned char>(ch))) ch = '_';
                             return name;
                         });

// The 3-band equaliser packaged by Debian with its editor open.
class EqualiserEditorTest : public DebianPluginTest {
protected:
    void SetUp() override
    {
        DebianPluginTest::SetUp();
        if (HasFatalFailure()) return;
        constexpr const char* kEqualiser = "/usr/lib/vst/3BandEQ-vst.so";
        if (!fs::exists(kEqualiser)) GTEST_SKIP() << kEqualiser << " is not installed (Debian package dpf-plugins-vst)";
        c = Make("3BandEQ-vst");
        ASSERT_NE(c, nullptr);
        p = dynamic_cast<VSTSignalProcessor*>(c->GetSignalProcessor());
        f = Open(c);
        ASSERT_NE(f, nullptr);
        ASSERT_TRUE(f->ShowsEditor());
        Pump(400);
    }
    // The handle of the "Low" fader at its middle position (0 dB).
    QPoint LowHandle() const { return f->mapToGlobal(QPoint(87, 160)); }

    PXContraption* c = nullptr;
    VSTSignalProcessor* p = nullptr;
    TVSTContraptionForm* f = nullptr;
};

TEST_F(EqualiserEditorTest, DraggingAControlOfTheEditorIsAUserEdit)
{
    VSTSignalProcessor& p = *this->p;
    const double low = p.GetParameterProperty(0).Get();
    c->StorePreset(0);
    marks = 0;
    Drag(LowHandle(), QPoint(0, 5), 8, 60);
    VSTHost::DeliverAutomation();
    EXPECT_LT(p.GetParameterProperty(0).Get(), low) << "the plug-in's edit reached the property";
    EXPECT_EQ(p.GetParameterProperty(0).Get(), p.GetParameterValue(0)) << "the plug-in's own value";
    EXPECT_FALSE(p.GetParameterProperty(0).IsChanged()) << "not sent back to the plug-in";
    EXPECT_GT(marks.load(), 0) << "the document is modified";
    EXPECT_EQ(c->GetCurrentPreset(), -1);
}

// The equaliser's editor reports its faders in decibels, not in 0..1: "Low" dragged up to +10 dB
// in the editor is saved at +10 dB and comes back so.
TEST_F(EqualiserEditorTest, AnEditorEditComesBackFromTheDocument)
{
    VSTSignalProcessor& p = *this->p;
    ASSERT_EQ(p.GetPropertyTable()->IndexOf("Low"), 0);
    const auto decibels = [&] { return std::stod(p.GetParameterDisplay(0)); };
    ASSERT_NEAR(decibels(), 0.0, 0.01);

    // The "Low" fader's handle pushed up a pixel at a time until the plug-in shows +10 dB.
    const QPoint handle = LowHandle();
    input.Move(handle);
    Pump(60);
    input.Press(handle);
    Pump(60);
    int up = 0;
    while (decibels() < 10.0 && up < 200) {
        input.Move(handle - QPoint(0, ++up));
        Pump(30);
    }
    input.Release(handle - QPoint(0, up));
    Pump(200);
    const std::string shown = p.GetParameterDisplay(0);
    ASSERT_GE(decibels(), 10.0);
    EXPECT_LT(decibels(), 10.6) << "one pixel's step past +10 dB";
    VSTHost::DeliverAutomation();
    const float value = p.GetParameterValue(0);
    EXPECT_EQ(p.GetParameterProperty(0).Get(), value);
    EXPECT_GT(value, 0.5f);
    EXPECT_LT(value, 1.0f) << "not the clamped report";

    // Saved, the contraption gone, and read back: a new instance of the plug-in at +10 dB.
    const std::string text = DocumentText();
    {
        std::lock_guard guard(doc->GetContext()->GetLock());
        delete c;
        c = nullptr;
    }
    bool changed = false;
    std::istringstream in(text);
    ASSERT_TRUE(doc->ReadFrom(in, changed));
    ASSERT_EQ(doc->GetContraptionCount(), 1);
    auto& q = *dynamic_cast<VSTSignalProcessor*>(doc->GetContraption(0)->GetSignalProcessor());
    EXPECT_EQ(q.GetParameterValue(0), value);
    EXPECT_EQ(q.GetParameterDisplay(0), shown);
    std::printf("3BandEQ Low dragged to %s dB, read back as %s dB\n", shown.c_str(), q.GetParameterDisplay(0).c_str());
}

TEST_F(VSTWindowOnXvfbTest, GridWithTwentyParametersAsAUserDrivesIt)
{
    FakeVSTConfig config;
    config.numParams = 20;
    vsttest::ConfigureFake("FakeGrid", config);
    PXContraption* c = Make("FakeGrid");
    ASSERT_NE(c, nullptr);
    auto& p = *dynamic_cast<VSTSignalProcessor*>(c->GetSignalProcessor());
    TVSTContraptionForm* f = Open(c);
    ASSERT_NE(f, nullptr);
    EXPECT_FALSE(f->ShowsEditor()) << "a plug-in without an editor gets the grid on X11 too";
    QTableWidget* grid = f->ParametersGrid;
    EXPECT_EQ(grid->rowAt(grid->viewport()->height() - 2), 10) << "11 rows in view";
    EXPECT_TRUE(grid->verticalScrollBar()->isVisible());
    Screenshot(f, "vst-window-grid-x11");

    // A click in the value column of row 5 selects the row's name.
    const QRect cell = grid->visualRect(grid->model()->index(5, 1));
    Click(grid->viewport()->mapToGlobal(cell.center()));
    EXPECT_EQ(f->SelectedRow(), 5);
    EXPECT_EQ(f->NameLabel->text(), QStringLiteral("Param5"));

    // Drag the slider's thumb up by 63 pixels: half the travel.
    marks = 0;
    Drag(Centre(f->ValueSlider), QPoint(0, -9), 7, 30);
    EXPECT_FLOAT_EQ(p.GetParameterValue(5), 1.0f);
    EXPECT_EQ(grid->item(5, 1)->text(), QStringLiteral("1.0000"));
    EXPECT_GT(marks.load(), 0);

    // A right click on row 2 opens the parameter menu for it.
    Click(grid->viewport()->mapToGlobal(grid->visualRect(grid->model()->index(2, 2)).center()), 3);
    auto* menu = qobject_cast<QMenu*>(QApplication::activePopupWidget());
    ASSERT_NE(menu, nullptr);
    EXPECT_EQ(menu, f->ParameterPopupMenu());
    EXPECT_EQ(f->PopupTargetIndex(), 2);
    EXPECT_EQ(f->SelectedRow(), 5);
    menu->hide();
}

}  // namespace
}  // namespace windowtest

namespace windowtest {
namespace {

// Pixels of the fake editor's colour inside `area` (screen coordinates), outside `allowed`.
int EditorPixelsOutside(QRect area, QRect allowed)
{
    const QImage shot = QGuiApplication::primaryScreen()->grabWindow(0, area.x(), area.y(), area.width(), area.height()).toImage();
    int n = 0;
    for (int y = 0; y < shot.height(); ++y)
        for (int x = 0; x < shot.width(); ++x)
            if ((shot.pixel(x, y) & 0xffffff) == 0x2f5f8f && !allowed.contains(area.topLeft() + QPoint(x, y))) ++n;
    return n;
}

// An editor taller than the pane (a multiband processor's 940 x 930 on a smaller screen) opens
// with its header and close button in view; the pane scrolls to the rest.
TEST_F(VSTWindowOnXvfbTest, ATallEditorOpensWithItsHeaderInView)
{
    FakeVSTConfig config;
    config.numParams = 3;
    config.flags = effFlagsCanReplacing | effFlagsHasEditor;
    config.editorWidth = 940;
    config.editorHeight = 930;
    vsttest::ConfigureFake("FakeEditor", config);
    host->pane.setGeometry(40, 40, 1000, 600);
    Pump(100);
    // Scrolled down first, with a window placed further down, as in a working session.
    PXContraption* gen = Make("TestGen");
    gen->GetFormState().left = 0;
    gen->GetFormState().top = 700;
    gen->ShowForm();
    Pump(100);
    PXContraption* c = Make("FakeEditor");
    ASSERT_NE(c, nullptr);
    TVSTContraptionForm* f = Open(c);
    ASSERT_NE(f, nullptr);
    ASSERT_TRUE(f->ShowsEditor());
    EXPECT_EQ(f->Panel1->size(), QSize(940, 930));
    Pump(200);
    QWidget* viewport = host->pane.viewport();
    const QRect view(QPoint(0, 0), viewport->size());
    ASSERT_LT(f->width(), view.width());
    const QRect header(f->mapTo(viewport, QPoint(0, 0)), QSize(f->width(), 21));
    EXPECT_TRUE(view.contains(header)) << "header at " << header.y() << " in a view of " << view.height();
    const QRect close(f->_PXCloseButton->mapTo(viewport, QPoint(0, 0)), f->_PXCloseButton->size());
    EXPECT_TRUE(view.contains(close));
    Screenshot(&host->pane, "vst-window-tall-editor");

    // The rest of the editor is reached by scrolling.
    host->pane.verticalScrollBar()->setValue(host->pane.verticalScrollBar()->maximum());
    Pump(100);
    EXPECT_LE(f->mapTo(viewport, QPoint(0, f->height())).y(), viewport->height());
}

TEST_F(VSTWindowOnXvfbTest, EditorStaysInsideThePaneAndUnderWindowsAboveIt)
{
    FakeVSTConfig config;
    config.numParams = 3;
    config.flags = effFlagsCanReplacing | effFlagsHasEditor;
    vsttest::ConfigureFake("FakeEditor", config);
    host->pane.setGeometry(40, 40, 250, 200);
    Pump(100);
    PXContraption* c = Make("FakeEditor");
    ASSERT_NE(c, nullptr);
    TVSTContraptionForm* f = Open(c);
    ASSERT_NE(f, nullptr);
    ASSERT_TRUE(f->ShowsEditor());
    Pump(200);
    QWidget* viewport = host->pane.viewport();
    const QRect visible(viewport->mapToGlobal(QPoint(0, 0)), viewport->size());
    const QRect around = host->pane.frameGeometry().adjusted(-20, -20, 200, 200);
    Screenshot(&host->pane, "vst-window-pane-clipped");
    EXPECT_EQ(EditorPixelsOutside(around, visible), 0) << "the editor shows only inside the pane's view";

    host->pane.horizontalScrollBar()->setValue(60);
    host->pane.verticalScrollBar()->setValue(40);
    Pump(200);
    EXPECT_EQ(EditorPixelsOutside(around, visible), 0) << "scrolled";

    host->pane.setGeometry(40, 40, 700, 500);
    Pump(200);
    PXContraption* gen = Make("TestGen");
    gen->ShowForm();
    auto* other = dynamic_cast<TContraptionForm*>(gen->GetFormState().form);
    ASSERT_NE(other, nullptr);
    other->SetBounds(f->x() + 40, f->y() + 40, other->width(), other->height());
    other->raise();
    Pump(200);
    const QRect covering(other->mapToGlobal(QPoint(0, 0)), other->size());
    Screenshot(&host->pane, "vst-window-covered");
    EXPECT_EQ(EditorPixelsOutside(covering, QRect()), 0) << "a window raised above the editor covers it";
    f->raise();
    Pump(200);
    EXPECT_GT(EditorPixelsOutside(covering, QRect()), 0) << "raised again, the editor shows";
}

}  // namespace
}  // namespace windowtest
