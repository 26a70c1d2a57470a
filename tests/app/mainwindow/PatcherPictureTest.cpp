// The patcher's picture after the main window rebuilds it from a document, pastes a group into it and
// scrolls it: pixel for pixel what drawing every node and every connection in list order gives. A
// patch opened larger than the window scrolls to its far nodes at once.
#include <gtest/gtest.h>

#include <QApplication>
#include <QDir>
#include <QPainter>
#include <QPixmap>
#include <QScrollBar>
#include <QTest>

#include <fstream>
#include <string>
#include <vector>

#include "KWPatcherConnection.h"
#include "KWPatcherNode.h"
#include "KWPatcherPanel.h"
#include "MainWindowFixture.h"
#include "PXContraption.h"
#include "PXDocument.h"
#include "TempDir.h"

namespace {

// Mixed types with ports of several counts.
const char* const kTypes[] = {"TestGen", "MGain", "SGain", "M4Mixer", "Invert", "SDelay", "S2Mixer", "QGain"};

// Every node, then every connection, drawn on a fresh buffer of the panel's client size: the
// picture with nothing left out.
QImage FullPicture(KWPatcherPanel& panel)
{
    QWidget& client = *panel.viewport();
    const qreal ratio = client.devicePixelRatioF();
    QPixmap picture(client.size() * ratio);
    picture.setDevicePixelRatio(ratio);
    {
        QPainter p(&picture);
        p.setFont(client.font());
        p.fillRect(client.rect(), panel.palette().color(QPalette::Base));
        const bool focused = panel.hasFocus();
        for (int i = 0; i < panel.GetNodeCount(); ++i) panel.GetNode(i)->Draw(p, focused);
        for (int i = 0; i < panel.GetConnectionCount(); ++i) panel.GetConnection(i)->Draw(p, false, focused);
    }
    return picture.toImage().convertToFormat(QImage::Format_RGB32);
}

// What the window shows.
QImage ShownPicture(KWPatcherPanel& panel)
{
    QApplication::processEvents();
    return panel.viewport()->grab().toImage().convertToFormat(QImage::Format_RGB32);
}

int InkedPixels(const QImage& picture, QColor background)
{
    int count = 0;
    for (int y = 0; y < picture.height(); ++y)
        for (int x = 0; x < picture.width(); ++x) count += picture.pixelColor(x, y) != background;
    return count;
}

class PatcherPicture : public MainWindowTest {
protected:
    void SetUp() override
    {
        MainWindowTest::SetUp();
        StartShown();
        panel = form->PatcherPanel;
        // A patcher wide enough to show a good part of the patch, not all of it.
        form->resize(1400, 900);
        panel->setMinimumSize(700, 450);
        QApplication::processEvents();
        form->activateWindow();
        ASSERT_TRUE(QTest::qWaitForWindowActive(form));
        panel->setFocus();
        QApplication::processEvents();
    }

    // A document of `count` contraptions on a grid larger than the window, each wired to the next
    // and every third one also to one far away, so that lines cross the window's edges.
    std::string WriteDocument(int count)
    {
        PXDocument& document = *PXDocument::Instance();
        std::vector<PXContraption*> made;
        for (int i = 0; i < count; ++i) {
            PXContraption* c = document.NewContraption(document.FindMakerIndex(kTypes[i % std::size(kTypes)]));
            if (!c) continue;
            c->SetPosition(10 + (i % 12) * 110, 10 + (i / 12) * 65);
            made.push_back(c);
        }
        for (size_t i = 0; i + 1 < made.size(); ++i) {
            document.Connect(made[i], 0, made[i + 1], 0);
            if (i % 3 == 0 && i + 17 < made.size()) document.Connect(made[i], 0, made[i + 17], 0);
        }
        const std::string path = folder.path() + "/large.pxh";
        std::ofstream out(path, std::ios::binary);
        document.WriteTo(out);
        return path;
    }

    void ExpectFullPicture(const char* when)
    {
        const QImage shown = ShownPicture(*panel);
        const QImage full = FullPicture(*panel);
        ASSERT_EQ(shown.size(), full.size()) << when;
        EXPECT_GT(InkedPixels(shown, panel->palette().color(QPalette::Base)), 2000) << when;
        EXPECT_TRUE(shown == full) << when << ": the window differs from the full picture";
    }

    TempDir folder;
    KWPatcherPanel* panel = nullptr;
};

TEST_F(PatcherPicture, RebuiltPastedAndScrolledPatchesShowEveryNodeAndConnectionInView)
{
    const std::string path = WriteDocument(120);
    {
        MessageBoxAnswer discard(QMessageBox::No);
        form->ReopenItemClick(path);
    }
    // The Edit commands below act on the patcher when it has the focus, as after a click into it.
    form->activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(form));
    panel->setFocus();
    QApplication::processEvents();
    ASSERT_EQ(QApplication::focusWidget(), panel);
    ASSERT_EQ(panel->GetNodeCount(), 120);
    // Part of the patch lies outside the window.
    int outside = 0;
    for (int i = 0; i < panel->GetNodeCount(); ++i)
        outside += !panel->GetNode(i)->Rect().intersects(panel->viewport()->rect());
    EXPECT_GT(outside, 30);
    EXPECT_GE(panel->viewport()->width(), 600);
    ExpectFullPicture("after the rebuild");

    form->SelectAllItemClick();
    ExpectFullPicture("after select all");
    form->CopyItemClick();
    form->PasteItemClick();
    ASSERT_EQ(panel->GetNodeCount(), 240);
    EXPECT_EQ(panel->GetSelectedNodeCount(), 120);
    ExpectFullPicture("after the paste");
#ifdef TESSIVOX_RENDER_DIR
    QDir().mkpath(QStringLiteral(TESSIVOX_RENDER_DIR));
    panel->viewport()->grab().save(QStringLiteral(TESSIVOX_RENDER_DIR "/patcher-after-paste.png"));
#endif

    // A click on a node (its release brings the extent up to date once more), then scrolling.
    for (int i = panel->GetNodeCount() - 1; i >= 0; --i) {
        const QRect r = panel->GetNode(i)->Rect();
        if (!panel->viewport()->rect().contains(r)) continue;
        QTest::mouseClick(panel->viewport(), Qt::LeftButton, {}, r.center());
        break;
    }
    ExpectFullPicture("after a click on a node");
    const int left = panel->GetNode(0)->GetLeft();
    panel->WMHScroll(scPageDown, 0);
    panel->WMVScroll(scPageDown, 0);
    QApplication::processEvents();
    EXPECT_NE(panel->GetNode(0)->GetLeft(), left) << "the patch scrolled";
    ExpectFullPicture("after scrolling");

    form->SelectAllItemClick();
    form->ClearItemClick();
    ASSERT_EQ(panel->GetNodeCount(), 0);
    EXPECT_EQ(PXDocument::Instance()->GetContraptionCount(), 0);
}

}  // namespace

// A patch larger than the window, opened as a user opens it (on the command line at start, or
// from the File menu later), at a desktop size: the scroll bars reach its far nodes at once, with
// no click into the patcher first.
class OpenedLargePatch : public MainWindowTest {
protected:
    // Starts the program on `arguments` in a 1600 x 1000 window.
    void StartAtDesktopSize(const std::vector<std::string>& arguments)
    {
        Start(arguments);
        form->setWindowState(Qt::WindowNoState);
        form->setGeometry(0, 0, 1600, 1000);
        form->show();
        QApplication::processEvents();
        QApplication::processEvents();
        panel = form->PatcherPanel;
    }

    // 400 contraptions, 25 a row 120 pixels apart, 16 rows 70 apart: about 3000 x 1100 pixels.
    std::string WriteDocument()
    {
        PXDocument& document = *PXDocument::Instance();
        document.New();
        for (int i = 0; i < 400; ++i) {
            PXContraption* c = document.NewContraption(document.FindMakerIndex(kTypes[i % std::size(kTypes)]));
            if (c) c->SetPosition(20 + (i % 25) * 120, 20 + (i / 25) * 70);
        }
        const std::string path = folder.path() + "/wide.pxh";
        std::ofstream out(path, std::ios::binary);
        document.WriteTo(out);
        return path;
    }

    // The node furthest right and down.
    KWPatcherNode* FarNode() const
    {
        KWPatcherNode* far = nullptr;
        for (int i = 0; i < panel->GetNodeCount(); ++i) {
            KWPatcherNode* n = panel->GetNode(i);
            if (!far || n->GetLeft() + n->GetTop() > far->GetLeft() + far->GetTop()) far = n;
        }
        return far;
    }

    void ExpectScrollsToTheFarNode(const char* how)
    {
        SCOPED_TRACE(how);
        ASSERT_EQ(panel->GetNodeCount(), 400);
#ifdef TESSIVOX_RENDER_DIR
        QDir().mkpath(QStringLiteral(TESSIVOX_RENDER_DIR));
        form->grab().save(QStringLiteral(TESSIVOX_RENDER_DIR "/patcher-opened-window-") + how + ".png");
#endif
        const QRect view = panel->viewport()->rect();
        EXPECT_GE(view.width(), 600);
        ASSERT_FALSE(FarNode()->Rect().intersects(view)) << "the far node starts out of view";
        QScrollBar* h = panel->horizontalScrollBar();
        QScrollBar* v = panel->verticalScrollBar();
        EXPECT_TRUE(h->isVisible() && h->isEnabled());
        EXPECT_TRUE(v->isVisible() && v->isEnabled());
        EXPECT_GT(h->maximum(), 0);
        EXPECT_GT(v->maximum(), 0);
        const QImage before = ShownPicture(*panel);
        // Both thumbs to the end, as a user drags them.
        h->triggerAction(QAbstractSlider::SliderToMaximum);
        v->triggerAction(QAbstractSlider::SliderToMaximum);
        QApplication::processEvents();
        EXPECT_TRUE(view.contains(FarNode()->Rect())) << "the far node scrolled into view";
        const QImage after = ShownPicture(*panel);
        EXPECT_TRUE(after == FullPicture(*panel)) << "the window differs from the full picture";
#ifdef TESSIVOX_RENDER_DIR
        QDir().mkpath(QStringLiteral(TESSIVOX_RENDER_DIR));
        before.save(QStringLiteral(TESSIVOX_RENDER_DIR "/patcher-opened-") + how + ".png");
        after.save(QStringLiteral(TESSIVOX_RENDER_DIR "/patcher-opened-") + how + "-scrolled.png");
#else
        (void)before;
#endif
    }

    TempDir folder;
    KWPatcherPanel* panel = nullptr;
};

TEST_F(OpenedLargePatch, ScrollsToItsFarNodesWithoutAClickFirst)
{
    // Saved from the window at that size with the patcher pane widened (the splitter dragged), the
    // document keeps the panes' layout a user sees there.
    StartAtDesktopSize({});
    form->SetPatcherPaneWidth(1100);
    QApplication::processEvents();
    const std::string path = WriteDocument();
    {
        MessageBoxAnswer discard(QMessageBox::No);
        form->close();
    }
    DestroyAutoCreatedForms();

    StartAtDesktopSize({path});
    ExpectScrollsToTheFarNode("at-start");

    {
        MessageBoxAnswer discard(QMessageBox::No);
        form->FileNewItemClick();
    }
    QApplication::processEvents();
    EXPECT_EQ(panel->horizontalScrollBar()->maximum(), 0) << "an empty patch has nothing to scroll";
    form->ReopenItemClick(path);
    QApplication::processEvents();
    ExpectScrollsToTheFarNode("reopened");
}
