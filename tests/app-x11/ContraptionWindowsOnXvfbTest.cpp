// Contraption windows in the main window as a user meets them, on an X server with real input: the
// program started with fresh settings on a document, windows opened by double-clicking their nodes.
// Tab and Shift+Tab go through every window's controls and the panes, each showing that it has the
// focus and taking keys; number edits show one value in one face whichever has the focus; and every
// window's captions keep the window's face wherever the window has room for them.
#include <gtest/gtest.h>

#include <QAbstractButton>
#include <QApplication>
#include <QFontInfo>
#include <QLabel>
#include <QLineEdit>
#include <QPainter>
#include <QProcess>
#include <QRadioButton>
#include <QScreen>
#include <QStandardPaths>
#include <QTest>

#include <fstream>
#include <map>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "KWCaptionFit.h"
#include "KWNumberEdit.h"
#include "KWPatcherNode.h"
#include "KWPatcherPanel.h"
#include "MainWindowOnXvfbSupport.h"
#include "PXAutoCreatedForms.h"
#include "PXContraption.h"
#include "PXContraptionFactory.h"
#include "PXContraptionMaker.h"
#include "PXContraptionTypes.h"
#include "PXDocument.h"
#include "PXKeyboardFocusOrder.h"
#include "PXPatcherSync.h"
#include "PXTestSignalGenerator.h"
#include "TContraptionForm.h"
#include "TContraptionFormState.h"
#include "TMainForm.h"
#include "TTestGenForm.h"
#include "TempDir.h"
#include "TestWindowManager.h"
#include "XTestInput.h"

// Last: the X headers define macros (None, Bool, Status ...) that clash with names above.
#include <X11/Xatom.h>
#include <X11/Xlib.h>
#include <X11/keysym.h>
#undef None
#undef Bool
#undef Status

namespace {

class ContraptionWindowsOnXvfb : public testing::TestWithParam<WindowManager> {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(x.IsOpen()) << "no X display with the XTest extension";
        ASSERT_TRUE(folder.isValid());
        std::string problem;
        ASSERT_TRUE(manager.Start(GetParam(), problem)) << problem;
    }

    void TearDown() override
    {
        CloseMainWindowWithoutSaving();
        PXContraptionFactory::SetTypeList(PXRegisterContraptionTypes);
        manager.Stop();
    }

    // The program started afresh on a document holding one contraption of each of `types` (windows
    // closed), their nodes in rows of `perRow` in a patcher pane `patcherWidth` pixels wide, as a
    // user starts it with the document on the command line.
    void StartOn(const std::vector<std::string>& types, int perRow = 1, int patcherWidth = 260)
    {
        ShowFreshMainWindow(PXRegisterContraptionTypes, 900);
        if (testing::Test::HasFatalFailure()) return;
        PXDocument* doc = PXDocument::Instance();
        for (size_t i = 0; i < types.size(); ++i) {
            PXContraption* c = doc->NewContraption(types[i], nullptr);
            ASSERT_NE(c, nullptr) << types[i];
            c->SetPosition(10 + 320 * static_cast<int>(i % perRow), 10 + 26 * static_cast<int>(i / perRow));
        }
        MainForm->SetPatcherPaneWidth(patcherWidth);
        std::ostringstream text;
        ASSERT_TRUE(doc->WriteTo(text));
        CloseMainWindowWithoutSaving();

        const std::string path = folder.path() + "/windows.pxh";
        std::ofstream(path, std::ios::binary) << text.str();
        RegistryKey::DeleteKey("Main Window");
        RegistryKey::DeleteKey("Toolbars");
        CreateAutoCreatedForms({path});
        MainForm->setWindowState(Qt::WindowNoState);
        MainForm->setGeometry(20, 20, 1000, 900);
        MainForm->show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(MainForm));
        // The document is opened after the first show.
        ASSERT_TRUE(QTest::qWaitFor([&] { return PXDocument::Instance()->GetContraptionCount() == static_cast<int>(types.size()); }, 5000));
        QTest::qWait(200);
    }

    PXContraption* Named(const std::string& name) const
    {
        PXDocument* doc = PXDocument::Instance();
        for (int i = 0; i < doc->GetContraptionCount(); ++i)
            if (doc->GetContraption(i)->GetName() == name) return doc->GetContraption(i);
        return nullptr;
    }

    void Click(QPoint at)
    {
        x.Move(at);
        QTest::qWait(40);
        x.Click(at);
        QTest::qWait(120);
    }

    // Double-clicks the contraption's node and waits for its window.
    template <class Form = TContraptionForm>
    Form* OpenWindow(PXContraption* c)
    {
        KWPatcherNode* node = MainForm->Patcher().NodeOf(c);
        if (!node) return nullptr;
        const QPoint at = MainForm->PatcherPanel->viewport()->mapToGlobal(QPoint(node->GetLeft() + 10, node->GetTop() + 9));
        x.Move(at);
        QTest::qWait(40);
        x.Click(at);
        QTest::qWait(30);
        x.Click(at);
        if (!QTest::qWaitFor([c] { return c->GetFormState().form != nullptr; }, 3000)) return nullptr;
        QTest::qWait(150);
        return dynamic_cast<Form*>(c->GetFormState().form);
    }

    void Key(unsigned long keysym, unsigned long modifier = 0)
    {
        if (modifier) x.Key(modifier, true);
        x.KeyClick(keysym);
        if (modifier) x.Key(modifier, false);
        QTest::qWait(60);
    }

    void Type(const std::string& text)
    {
        for (char ch : text) Key(ch == '.' ? XK_period : static_cast<unsigned long>(ch));
        QTest::qWait(100);
    }

    // The main window's pixels as the X server has them, all or within `w` (the rest left blank).
    static QImage Screen(const QWidget* w = nullptr)
    {
        if (!w) return MainForm->screen()->grabWindow(MainForm->winId()).toImage();
        const QRect r(w->mapTo(MainForm, QPoint(0, 0)), w->size());
        QImage all(MainForm->size(), QImage::Format_RGB32);
        all.fill(Qt::black);
        QPainter(&all).drawPixmap(r.topLeft(), MainForm->screen()->grabWindow(MainForm->winId(), r.x(), r.y(), r.width(), r.height()));
        return all;
    }

    // How many pixels of `w`'s area (and two pixels around it) differ between two pictures.
    static int Changed(const QImage& before, const QImage& after, const QWidget* w)
    {
        const QRect area = QRect(w->mapTo(MainForm, QPoint(0, 0)), w->size()).adjusted(-2, -2, 2, 2) & after.rect();
        int changed = 0;
        for (int y = area.top(); y <= area.bottom(); ++y)
            for (int x = area.left(); x <= area.right(); ++x) changed += before.pixel(x, y) != after.pixel(x, y);
        return changed;
    }

    XTestInput x;
    TempDir folder;
    TestWindowManager manager;
};

// Tab from a TestGen window's frequency edit goes on to the next window's controls, to the patcher,
// and round again; every stop shows the focus on the screen and takes keys; Shift+Tab goes back.
TEST_P(ContraptionWindowsOnXvfb, TabGoesThroughEveryWindowAndPaneVisibly)
{
    StartOn({"TestGen", "TestGen"});
    PXContraption* gen1 = Named("TestGen_1");
    PXContraption* gen2 = Named("TestGen_2");
    ASSERT_NE(gen1, nullptr);
    ASSERT_NE(gen2, nullptr);
    auto* first = OpenWindow<TTestGenForm>(gen1);
    auto* second = OpenWindow<TTestGenForm>(gen2);
    ASSERT_NE(first, nullptr);
    ASSERT_NE(second, nullptr);
    ASSERT_LT(first->x(), second->x()) << "the second window opens beside the first";

    Click(first->FrequencyEdit->Editor()->mapToGlobal(first->FrequencyEdit->Editor()->rect().center()));
    ASSERT_TRUE(first->FrequencyEdit->Editor()->hasFocus());

    // The window's controls in its tab order (a radio group is one stop: its checked button), the
    // next window's, the patcher, and round again.
    const std::vector<QWidget*> round = {second->SineRadioButton, second->FrequencyEdit->Editor(), MainForm->PatcherPanel,
                                         first->SineRadioButton,  first->FrequencyEdit->Editor()};
    const auto name = [](const QWidget* w) {
        if (!w) return std::string("nothing");
        std::string n = w->metaObject()->className();
        for (const QWidget* p = w; p; p = p->parentWidget())
            if (!p->objectName().isEmpty()) return n + " " + p->objectName().toStdString() + " of " + p->window()->objectName().toStdString();
        return n;
    };
    const auto step = [&](bool forward, QWidget* expected) {
        QWidget* before = QApplication::focusWidget();
        const QImage was = Screen();
        Key(XK_Tab, forward ? 0 : XK_Shift_L);
        const bool moved = QTest::qWaitFor([before] { return QApplication::focusWidget() != before; }, 1000);
        EXPECT_TRUE(moved) << "Tab moved the focus from " << name(before);
        QTest::qWait(150);
        QWidget* now = QApplication::focusWidget();
        EXPECT_EQ(now, expected) << "focus on " << name(now) << ", expected " << name(expected);
        if (now) {
            EXPECT_GT(Changed(was, Screen(), now), 8) << name(now) << " shows no focus";
        }
    };
    for (int lap = 0; lap < 2; ++lap)
        for (QWidget* expected : round) step(true, expected);
    for (int i = static_cast<int>(round.size()) - 2; i >= 0; --i) step(false, round[static_cast<size_t>(i)]);
    step(false, round.back());  // back round the end

    // Keys act on what has the focus: the radio group's arrow keys, digits in the edit, the
    // patcher's Select All.
    ASSERT_EQ(QApplication::focusWidget(), first->FrequencyEdit->Editor());
    auto& generator = *static_cast<PXTestSignalGenerator*>(gen1->GetSignalProcessor());
    Key(XK_Tab, XK_Shift_L);
    ASSERT_EQ(QApplication::focusWidget(), first->SineRadioButton);
    Key(XK_Down);
    EXPECT_TRUE(first->NoiseRadioButton->isChecked());
    EXPECT_EQ(generator.Waveform.Get(), 0);
    Key(XK_Tab);
    ASSERT_EQ(QApplication::focusWidget(), first->FrequencyEdit->Editor());
    Type("880");
    Key(XK_Return);  // typed text counts once it is entered
    EXPECT_DOUBLE_EQ(generator.Frequency.Get(), 880.0);
    Key(XK_Tab);
    Key(XK_Tab);
    Key(XK_Tab);
    ASSERT_EQ(QApplication::focusWidget(), MainForm->PatcherPanel);
    Key(XK_a, XK_Control_L);
    EXPECT_EQ(MainForm->PatcherPanel->GetSelectedNodeCount(), 2);
}

// The same value shows in the same face in every TestGen window, whichever edit holds the focus:
// the first window opened after the start, whose edit the user typed into last, shows all of
// "12907.3" like the second.
TEST_P(ContraptionWindowsOnXvfb, NumberEditsShowOneValueInOneFace)
{
    StartOn({"TestGen", "TestGen"});
    auto* first = OpenWindow<TTestGenForm>(Named("TestGen_1"));
    auto* second = OpenWindow<TTestGenForm>(Named("TestGen_2"));
    ASSERT_NE(first, nullptr);
    ASSERT_NE(second, nullptr);
    for (TTestGenForm* f : {second, first}) {
        QLineEdit* edit = f->FrequencyEdit->Editor();
        Click(edit->mapToGlobal(edit->rect().center()));
        ASSERT_TRUE(edit->hasFocus());
        Key(XK_a, XK_Control_L);
        Type("12907.3");
        EXPECT_EQ(edit->text(), QStringLiteral("12907.3"));
    }
    const QLineEdit* focused = first->FrequencyEdit->Editor();
    const QLineEdit* other = second->FrequencyEdit->Editor();
    ASSERT_TRUE(focused->hasFocus());
    EXPECT_EQ(focused->font(), other->font()) << focused->font().toString().toStdString() << " beside "
                                              << other->font().toString().toStdString();
    for (const QLineEdit* edit : {focused, other}) {
        // The whole value within the edit's text area (its frame and cursor take 5 pixels).
        EXPECT_LE(edit->fontMetrics().horizontalAdvance(edit->text()), edit->width() - 5);
    }
    // What is drawn: the two edits' text areas look alike apart from the cursor.
    const QImage screen = Screen();
    const auto picture = [&screen](const QLineEdit* edit) {
        return screen.copy(QRect(edit->mapTo(MainForm, QPoint(0, 0)), edit->size()));
    };
    const QImage a = picture(focused), b = picture(other);
    ASSERT_EQ(a.size(), b.size());
    int differing = 0;
    for (int y = 0; y < a.height(); ++y)
        for (int x = 0; x < a.width(); ++x) differing += a.pixel(x, y) != b.pixel(x, y);
    EXPECT_LE(differing, a.height() + 2) << "only the cursor's column differs";
}

// The captions each window's own layout leaves too little room for in DejaVu Sans at 11 pixels,
// the face the windows take from this desktop: every other caption keeps the window's face, its
// text within the window, after moving it or its neighbours where the window has room.
const std::map<std::string, std::set<std::string>>& NarrowedCaptions()
{
    static const std::map<std::string, std::set<std::string>> table = {
        {"TestGen", {"SineRadioButton"}},  // its row holds the edit, "(Hz)" and "Volume" too
        {"SoundIn", {}},
        {"SoundOut", {}},
        {"Drums", {}},
        {"Bassline", {"RowLabel2"}},
        {"10Duzuzadiz", {}},
        {"LoopPlayer", {}},
        {"Arpeggiator", {}},
        {"VaziraDezavu", {}},
        {"RissetTones", {}},
        {"M2Mixer", {}},
        {"M3Mixer", {}},
        {"M4Mixer", {}},
        {"M6Mixer", {}},
        {"M8Mixer", {}},
        {"M12Mixer", {}},
        {"S2Mixer", {}},
        {"S3Mixer", {}},
        {"S4Mixer", {}},
        {"S6Mixer", {}},
        // Pairs of two-digit channels at the channel pitch: the whole row narrows alike.
        {"S8Mixer", {"Label1", "Label1_1", "Label1_2", "Label1_3", "Label1_4", "Label1_5", "Label1_6", "Label1_7"}},
        {"S12Mixer",
         {"Label1", "Label1_1", "Label1_2", "Label1_3", "Label1_4", "Label1_5", "Label1_6", "Label1_7", "Label1_8",
          "Label1_9", "Label1_10", "Label1_11"}},
        {"P2Mixer", {}},
        {"P3Mixer", {}},
        {"P4Mixer", {}},
        {"P6Mixer", {}},
        {"P8Mixer", {}},
        {"P12Mixer", {}},
        {"Crossfader", {}},
        {"4x4Matrix", {}},
        {"8x8Matrix", {"Label11"}},
        {"MGain", {}},
        {"SGain", {}},
        {"QGain", {}},
        {"OGain", {}},
        // Sliders against the right edge, captions at the left: rows of the effect windows.
        {"VizodEruzir", {"Label1", "Label2"}},
        {"Flanger", {"Label4"}},
        {"Phaser", {}},
        {"5Zerad", {}},
        {"RingAM", {}},
        {"SDelay", {"Label4"}},
        {"ZIrez", {}},
        {"Shaper", {}},
        {"DediDiravo", {}},
        {"MParaEQ", {}},
        {"SParaEQ", {}},
        {"DUVozevuvuro", {}},
        {"RissetFilters", {}},
        {"Zezezorev", {}},
    };
    return table;
}

bool Narrowed(const QWidget* caption)
{
    const int stretch = caption->font().stretch();
    return stretch != 0 && stretch != 100;
}

// Every caption among the children of `container` (and of its panels): whole, within `area`, and
// in the window's face unless the table lets it narrow.
void CheckCaptions(const QWidget* container, const QRect& area, const std::set<std::string>& mayNarrow,
                   std::vector<std::string>& faults)
{
    for (const QWidget* w : container->findChildren<QWidget*>(QString(), Qt::FindDirectChildrenOnly)) {
        if (w->isWindow() || !w->isVisibleTo(container)) continue;
        const std::string name = w->objectName().toStdString();
        if (KWIsCaption(w)) {
            if (KWCaptionWidth(w) > w->width()) faults.push_back(name + " cuts its caption");
            // Where the text lies in its widget, after the widget's alignment.
            const int need = std::min(KWCaptionWidth(w), w->width());
            int left = w->x();
            if (auto* label = qobject_cast<const QLabel*>(w)) {
                if (label->alignment() & Qt::AlignRight) left = w->x() + w->width() - need;
                else if (label->alignment() & Qt::AlignHCenter) left = w->x() + (w->width() - need) / 2;
            }
            if (left < area.left() || left + need > area.left() + area.width())
                faults.push_back(name + " reaches past the window's client area");
            if (Narrowed(w) && !mayNarrow.count(name)) faults.push_back(name + " is narrowed");
            if (!Narrowed(w) && mayNarrow.count(name)) faults.push_back(name + " has room now: take it off the table");
        }
        if (qobject_cast<const QFrame*>(w) || qstrcmp(w->metaObject()->className(), "QWidget") == 0 ||
            qstrcmp(w->metaObject()->className(), "QGroupBox") == 0)
            CheckCaptions(w, w->rect(), mayNarrow, faults);
    }
}

// Every type of the program's type list that has a window, but plug-ins, whose windows depend on
// the plug-ins installed.
std::vector<std::string> TypesWithWindows()
{
    std::vector<std::string> types;
    PXContraptionFactory::SetTypeList(PXRegisterContraptionTypes);
    PXContraptionFactory& factory = PXContraptionFactory::Instance();
    for (int i = 0; i < factory.GetMakerCount(); ++i) {
        const PXContraptionMaker* maker = factory.GetMaker(i);
        if (maker->HasForm() && std::string(maker->GetCategory()) != "VST Plugins") types.push_back(maker->GetTypeName());
    }
    return types;
}

PXContraption* OfType(const std::string& type)
{
    PXDocument* doc = PXDocument::Instance();
    for (int i = 0; i < doc->GetContraptionCount(); ++i)
        if (doc->GetContraption(i)->GetMaker()->GetTypeName() == type) return doc->GetContraption(i);
    return nullptr;
}

// Every window of the type list, opened from its node: its captions whole, inside the window and in
// the window's face wherever it has room (the table above); and Tab from the patcher goes through
// the window's controls in the window's own order, each showing on the screen that it has the
// focus, and back out to the patcher.
// The layout does not depend on a window manager: one run, without.
class EveryContraptionWindowOnXvfb : public ContraptionWindowsOnXvfb {};

TEST_P(EveryContraptionWindowOnXvfb, KeepsItsFaceAndShowsWhereTabGoes)
{
    const std::vector<std::string> types = TypesWithWindows();
    StartOn(types, 2, 660);

    const bool dejaVu = QFontInfo(MainForm->font()).family() == QStringLiteral("DejaVu Sans");
    if (!dejaVu) std::cout << "the desktop's face is not DejaVu Sans: which captions narrow is not checked\n";
    std::set<std::string> seen;
    int reached = 0;
    for (const std::string& type : types) {
        SCOPED_TRACE(type);
        PXContraption* c = OfType(type);
        ASSERT_NE(c, nullptr);
        TContraptionForm* form = OpenWindow(c);
        ASSERT_NE(form, nullptr);
        seen.insert(type);

        const auto row = NarrowedCaptions().find(type);
        EXPECT_NE(row, NarrowedCaptions().end()) << "a window the table does not know";
        const std::set<std::string> none;
        std::vector<std::string> faults;
        CheckCaptions(form, form->LayoutArea(), row == NarrowedCaptions().end() || !dejaVu ? none : row->second, faults);
        if (!dejaVu)
            std::erase_if(faults, [](const std::string& f) { return f.ends_with("narrowed") || f.ends_with("table"); });
        for (const std::string& fault : faults) ADD_FAILURE() << fault;

        // From the patcher, with the mouse, as a user starts. A window of knobs and sliders only
        // is the mouse's.
        Click(MainForm->PatcherPanel->viewport()->mapToGlobal(QPoint(MainForm->PatcherPanel->viewport()->width() - 20,
                                                                    MainForm->PatcherPanel->viewport()->height() - 20)));
        ASSERT_EQ(QApplication::focusWidget(), MainForm->PatcherPanel);
        int lastPlace = -1;
        for (int step = 0; step < 60 && !TabStopsOf(form).empty(); ++step) {
            QWidget* before = QApplication::focusWidget();
            const QImage was = Screen(form);
            Key(XK_Tab);
            if (!QTest::qWaitFor([before] { return QApplication::focusWidget() != before; }, 1000)) break;
            QTest::qWait(80);
            QWidget* now = QApplication::focusWidget();
            ASSERT_NE(now, nullptr);
            if (!form->isAncestorOf(now)) {
                EXPECT_EQ(now, MainForm->PatcherPanel) << "after the window's last control";
                break;
            }
            ++reached;
            const std::vector<QWidget*> stops = TabStopsOf(form);
            const auto place = std::find(stops.begin(), stops.end(), now);
            ASSERT_NE(place, stops.end()) << now->objectName().toStdString() << " is no stop of the window";
            EXPECT_GT(place - stops.begin(), lastPlace) << now->objectName().toStdString() << " comes out of order";
            lastPlace = static_cast<int>(place - stops.begin());
            EXPECT_GT(Changed(was, Screen(form), now), 8)
                << now->metaObject()->className() << " " << now->objectName().toStdString() << " shows no focus";
        }
        c->GetFormState().CloseForm();
        QTest::qWait(50);
    }
    EXPECT_EQ(seen.size(), NarrowedCaptions().size());
    EXPECT_GT(reached, 40) << "controls reached by Tab in all windows";
}

INSTANTIATE_TEST_SUITE_P(WithAndWithoutWindowManager, ContraptionWindowsOnXvfb,
                         testing::Values(WindowManager::Absent, WindowManager::Openbox),
                         [](const testing::TestParamInfo<WindowManager>& info) { return WindowManagerName(info.param); });

}  // namespace

INSTANTIATE_TEST_SUITE_P(WithoutWindowManager, EveryContraptionWindowOnXvfb, testing::Values(WindowManager::Absent),
                         [](const testing::TestParamInfo<WindowManager>& info) { return WindowManagerName(info.param); });
