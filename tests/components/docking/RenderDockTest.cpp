// Renders a window with a dock of two toolbars and a floating toolbar to dock-window.png in the
// build tree, so that the look can be inspected, and checks what the picture must show.
#include "ControlAlign.h"
#include "TDock.h"
#include "TToolbar.h"
#include "TToolbarButton.h"
#include "TToolbarSep.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QDir>
#include <QPainter>

namespace {

// A stand-in for a level meter: two bars of lit segments.
class MeterStandIn : public QWidget {
public:
    using QWidget::QWidget;

protected:
    // Paints two rows of 14 segments, 5 pixels apart and 4 × 7 each, on black; the first row
    // lights 9 segments green and the second 6, then dim yellow up to segment 12 and dim red
    // after.
    void paintEvent(QPaintEvent*) override
    {
        QPainter p(this);
        p.fillRect(rect(), Qt::black);
        for (int ch = 0; ch < 2; ++ch)
            for (int s = 0; s < 14; ++s)
                p.fillRect(2 + s * 5, 3 + ch * 9, 4, 7, s < 9 - 3 * ch ? QColor(0, 200, 0) : s < 12 ? QColor(70, 70, 0) : QColor(80, 0, 0));
    }
};

// Draws one of four 16 × 16 button pictures, chosen by kind modulo 4, onto a magenta background.
QImage Glyph(int kind)
{
    QImage g(16, 16, QImage::Format_RGB32);
    g.fill(qRgb(255, 0, 255));
    QPainter p(&g);
    p.setPen(Qt::black);
    switch (kind % 4) {
    case 0: p.setBrush(Qt::white); p.drawRect(3, 1, 9, 13); break;                                   // page
    case 1: p.setBrush(QColor(255, 220, 0)); p.drawRect(1, 4, 13, 9); break;                         // folder
    case 2: p.setBrush(QColor(0, 0, 160)); p.drawRect(2, 2, 11, 11); break;                          // disk
    default: p.setBrush(QColor(0, 140, 0)); { const QPoint t[] = {{4, 2}, {13, 8}, {4, 14}}; p.drawPolygon(t, 3); } break;  // play
    }
    return g;
}

TEST(RenderDock, WindowWithDockedAndFloatingToolbars)
{
    QWidget form;
    form.setWindowTitle("Docking toolbars");
    form.setGeometry(100, 100, 420, 220);
    auto* top = new TDock(&form, dpTop);
    top->setObjectName("TopDock");
    top->SetBoundLines(blTop | blBottom);
    auto* content = new QWidget(&form);
    content->setAutoFillBackground(true);
    QPalette pal = content->palette();
    pal.setColor(QPalette::Window, Qt::white);
    content->setPalette(pal);
    SetControlAlign(content, alClient);

    auto* standard = new TToolbar(top);
    standard->setObjectName("StandardToolbar");
    for (int i = 0; i < 5; ++i) {
        // The separator is added before the fourth button, and the fifth button is disabled so
        // both states appear.
        if (i == 3) new TToolbarSep(standard);
        auto* b = new TToolbarButton(standard);
        b->SetGlyph(Glyph(i));
        b->SetDisplayMode(dmGlyphOnly);
        if (i == 4) b->setEnabled(false);
    }
    auto* meters = new TToolbar(top);
    meters->setObjectName("InputMetersToolbar");
    meters->SetDockPos(200);
    auto* play = new TToolbarButton(meters);
    play->SetGlyph(Glyph(3));
    // The play button is shown held down.
    play->SetGroupIndex(1);
    play->SetAllowAllUp(true);
    play->SetDown(true);
    new TToolbarSep(meters);
    auto* meter = new MeterStandIn(meters);
    meter->resize(77, 22);
    meters->RelayoutBar();
    standard->RelayoutBar();
    EnableAlignControls(&form);
    form.show();

    // Parented to the form rather than a dock, this bar floats in its own window, placed 150, 90
    // from the form's corner in screen coordinates.
    auto* floating = new TToolbar(&form);
    floating->setObjectName("TransportToolbar");
    floating->SetCaption("Transport");
    floating->SetHideWhenInactive(false);
    for (int i = 0; i < 4; ++i) {
        auto* b = new TToolbarButton(floating);
        b->SetGlyph(Glyph(i + 1));
    }
    floating->SetBounds(form.x() + 150, form.y() + 90, floating->width(), floating->height());
    floating->RefreshFloatingVisibility();
    // Events are processed so the floating window is shown before the checks.
    QApplication::processEvents();

    ASSERT_TRUE(floating->Floating());
    ASSERT_TRUE(floating->FloatParent()->isVisible());
    EXPECT_EQ(top->DockedBars().size(), 2);
    EXPECT_EQ(meters->x(), 200);
    // One 26-pixel row plus the two bound lines.
    EXPECT_EQ(top->height(), 26 + 2);

    // The floating window is separate from the form, so its grab is painted over the form's grab
    // at its offset from the form; dark grey fills what neither covers.
    QImage picture(form.size(), QImage::Format_RGB32);
    picture.fill(Qt::darkGray);
    {
        QPainter p(&picture);
        p.drawImage(0, 0, form.grab().toImage());
        const QPoint at = floating->FloatParent()->pos() - form.pos();
        p.drawImage(at, floating->FloatParent()->grab().toImage());
    }
    // The output directory comes from a build-time define and is created if absent.
    QDir().mkpath(QStringLiteral(TESSIVOX_RENDER_DIR));
    const QString path = QStringLiteral(TESSIVOX_RENDER_DIR "/dock-window.png");
    ASSERT_TRUE(picture.save(path));

    // The caption strip of the floating bar is drawn in the highlight colour.
    const QPoint caption = floating->FloatParent()->pos() - form.pos() + QPoint(10, 6);
    EXPECT_EQ(picture.pixelColor(caption), form.palette().color(QPalette::Active, QPalette::Highlight));
    // The meter stand-in sits centred in its docked row.
    const QPoint meterAt = meter->mapTo(&form, QPoint(3, 4));
    // Local (3, 4) falls in the first segment of the first row, x 2..5 and y 3..9, which is lit
    // green.
    EXPECT_EQ(picture.pixelColor(meterAt), QColor(0, 200, 0));
}

}  // namespace
