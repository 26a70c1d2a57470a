// The patcher's picture after the main window rebuilds it from a document, pastes a group into it and
// scrolls it: pixel for pixel what drawing every node and every connection in list order gives.
#include <gtest/gtest.h>

#include <QApplication>
#include <QDir>
#include <QPainter>
#include <QPixmap>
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

    // A click on a node ends with the panel's extent brought up to date, which lets it scroll.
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
