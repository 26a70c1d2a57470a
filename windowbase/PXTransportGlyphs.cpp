/*
 * Draws the transport glyphs and the file icons in code on a 16 x 16 logical canvas, scaled by a
 * device pixel ratio. TransportGlyph renders each glyph at ratios 1 and 2, in the palette's
 * enabled and disabled button-text colours, and puts all four pixmaps into one icon.
 * FileIconPixmap draws a single pixmap at the ratio the caller asks for.
 */
#include "PXTransportGlyphs.h"

#include <QApplication>
#include <QPainter>
#include <QPainterPath>
#include <QPalette>

namespace {

QPixmap Canvas(qreal ratio)
{
    // The pixel size grows with the ratio while painters keep using 16 x 16 logical coordinates.
    // Ratio 2 gives a 32 x 32 bitmap.
    QPixmap pixmap(QSize(16, 16) * ratio);
    pixmap.setDevicePixelRatio(ratio);
    // Starts fully transparent, so only the drawn shape shows and a Blank icon stays empty.
    pixmap.fill(Qt::transparent);
    return pixmap;
}

// `ink` draws the plain glyphs; the record glyphs are red, or in `ink` too when disabled.
QPixmap DrawGlyph(PXTransportGlyph glyph, const QColor& ink, bool enabled, qreal ratio)
{
    QPixmap pixmap = Canvas(ratio);
    QPainter p(&pixmap);
    p.setRenderHint(QPainter::Antialiasing);
    p.setPen(Qt::NoPen);
    // The record glyphs turn grey with the other glyphs when disabled, because they then use the
    // disabled ink.
    const QColor red = enabled ? QColor(0xC8, 0x1E, 0x1E) : ink;
    switch (glyph) {
    case PXTransportGlyph::Play: {
        p.setBrush(ink);
        const QPointF tri[] = {{4.5, 3.0}, {13.0, 8.0}, {4.5, 13.0}};
        p.drawPolygon(tri, 3);
        break;
    }
    case PXTransportGlyph::Pause:
        p.setBrush(ink);
        p.drawRect(QRectF(4.0, 3.5, 3.0, 9.0));
        p.drawRect(QRectF(9.0, 3.5, 3.0, 9.0));
        break;
    case PXTransportGlyph::Stop:
        p.setBrush(ink);
        p.drawRect(QRectF(4.0, 4.0, 8.0, 8.0));
        break;
    case PXTransportGlyph::Record:
        p.setBrush(red);
        p.drawEllipse(QRectF(3.5, 3.5, 9.0, 9.0));
        break;
    case PXTransportGlyph::RecordPaused:
        p.setBrush(Qt::NoBrush);
        // The ring is a pen outline with no fill, and the pen is cleared again so the two bars are
        // filled without an outline.
        p.setPen(QPen(red, 1.5));
        p.drawEllipse(QRectF(4.0, 4.0, 8.0, 8.0));
        p.setPen(Qt::NoPen);
        p.setBrush(red);
        p.drawRect(QRectF(6.0, 6.0, 1.5, 4.0));
        p.drawRect(QRectF(8.5, 6.0, 1.5, 4.0));
        break;
    }
    return pixmap;
}

}  // namespace

QIcon TransportGlyph(PXTransportGlyph glyph)
{
    const QPalette pal = QApplication::palette();
    QIcon icon;
    for (qreal ratio : {1.0, 2.0}) {
        icon.addPixmap(DrawGlyph(glyph, pal.color(QPalette::ButtonText), true, ratio), QIcon::Normal);
        icon.addPixmap(DrawGlyph(glyph, pal.color(QPalette::Disabled, QPalette::ButtonText), false, ratio),
                       QIcon::Disabled);
    }
    return icon;
}

QPixmap FileIconPixmap(PXFileIcon icon, qreal ratio)
{
    QPixmap pixmap = Canvas(ratio);
    // Returns before a painter is created, so a Blank icon is only the cleared canvas.
    if (icon == PXFileIcon::Blank) return pixmap;
    QPainter p(&pixmap);
    p.setRenderHint(QPainter::Antialiasing);
    if (icon == PXFileIcon::Exclamation) {
        p.setPen(QPen(QColor(0x80, 0x60, 0x00), 1.0));
        p.setBrush(QColor(0xF5, 0xC8, 0x1E));
        const QPointF tri[] = {{8.0, 1.5}, {15.0, 14.5}, {1.0, 14.5}};
        p.drawPolygon(tri, 3);
        p.setPen(Qt::NoPen);
        p.setBrush(Qt::black);
        p.drawRect(QRectF(7.25, 5.0, 1.5, 5.5));
        p.drawRect(QRectF(7.25, 11.5, 1.5, 1.5));
        return pixmap;
    }
    // A sheet with a folded corner and a waveform on it.
    QPainterPath sheet;
    sheet.moveTo(2.5, 0.5);
    sheet.lineTo(10.5, 0.5);
    sheet.lineTo(13.5, 3.5);
    sheet.lineTo(13.5, 15.5);
    sheet.lineTo(2.5, 15.5);
    sheet.closeSubpath();
    p.setPen(QPen(QColor(0x50, 0x50, 0x50), 1.0));
    p.setBrush(Qt::white);
    p.drawPath(sheet);
    p.drawLine(QPointF(10.5, 0.5), QPointF(10.5, 3.5));
    p.drawLine(QPointF(10.5, 3.5), QPointF(13.5, 3.5));
    p.setPen(QPen(QColor(0x10, 0x50, 0xB0), 1.2));
    QPainterPath wave;
    wave.moveTo(3.5, 9.0);
    const double heights[] = {0.0, -3.5, 2.5, -4.5, 4.0, -2.0, 3.0, -1.0, 0.0};
    // Nine points, 1.15 apart, run from x 3.5 to x 12.7, inside the sheet's right edge at 13.5.
    // The heights keep y between 4.5 and 13.
    for (int i = 0; i < 9; ++i) wave.lineTo(3.5 + i * 1.15, 9.0 + heights[i]);
    p.setBrush(Qt::NoBrush);
    p.drawPath(wave);
    return pixmap;
}
