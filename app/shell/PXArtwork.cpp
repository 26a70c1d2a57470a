/*
 * Paints the program's artwork with QPainter into images: the program icon at any size and a
 * multi-size QIcon of it, the notes icon, the splash picture, a tile for the properties
 * background, and the 16×16 toolbar glyphs. They share one palette of colour constants and the
 * helpers Blank, DrawModule, DrawCable and Sine. Icon geometry is given as fractions of the
 * requested size. The splash and the glyphs use fixed pixel coordinates. Every call paints a fresh
 * image, and nothing is cached.
 */
#include "PXArtwork.h"

#include <QFont>
#include <QLinearGradient>
#include <QPainter>
#include <QPainterPath>
#include <QRadialGradient>

#include <cmath>
#include <numbers>

namespace PXArtwork {

namespace {

const QColor kInk(0x22, 0x2b, 0x38);        // glyph outlines
const QColor kNight(0x17, 0x24, 0x3a);      // icon and splash ground
const QColor kDusk(0x2c, 0x4a, 0x72);
const QColor kAmber(0xf2, 0xa5, 0x3a);      // cables and the signal
const QColor kTeal(0x4f, 0xc3, 0xc0);       // module bodies
const QColor kPaper(0xfb, 0xfa, 0xf5);

QImage Blank(int w, int h)
{
    // Premultiplied ARGB filled with transparency, so any pixel the caller leaves unpainted, such
    // as the corners of a rounded icon, stays see-through.
    QImage image(w, h, QImage::Format_ARGB32_Premultiplied);
    image.fill(Qt::transparent);
    return image;
}

// A module of the icon's patch: a rounded body with an outlet tab below.
void DrawModule(QPainter& p, const QRectF& r, const QColor& body)
{
    p.setPen(Qt::NoPen);
    p.setBrush(body);
    // The corner radius is 22% of the height: a body 30 pixels high gets a radius of 6.6.
    p.drawRoundedRect(r, r.height() * 0.22, r.height() * 0.22);
    p.setBrush(body.darker(160));
    const double tab = r.height() * 0.28;
    // The tab is 28% of the body height wide and 45% of that tall, and it ends on the body's
    // bottom edge. For a height of 30 that is 8.4 by 3.78, drawn in a darker shade over the body.
    p.drawRect(QRectF(r.center().x() - tab / 2, r.bottom() - tab * 0.45, tab, tab * 0.45));
}

void DrawCable(QPainter& p, QPointF from, QPointF to, double width, const QColor& colour)
{
    QPainterPath path(from);
    // The control points sit 60% of the vertical gap beyond each end, so the cable leaves and
    // enters vertically. The extra pixel keeps a bend when both ends are level. From y 64 to y
    // 112, dy is 48 × 0.6 + 1 = 29.8.
    const double dy = std::abs(to.y() - from.y()) * 0.6 + 1.0;
    path.cubicTo(from + QPointF(0, dy), to - QPointF(0, dy), to);
    p.setBrush(Qt::NoBrush);
    p.setPen(QPen(colour, width, Qt::SolidLine, Qt::RoundCap));
    p.drawPath(path);
}

// A sine from x0 to x1 around y with amplitude a, `cycles` periods.
QPainterPath Sine(double x0, double x1, double y, double a, double cycles)
{
    QPainterPath path(QPointF(x0, y));
    // 96 straight segments approximate the curve. The loop starts at 1 because the path already
    // begins at x0.
    const int steps = 96;
    for (int i = 1; i <= steps; ++i) {
        const double t = static_cast<double>(i) / steps;
        // Subtracting the sine makes a positive amplitude rise first on screen, where y grows
        // downward. With 2.5 cycles, t = 0.1 gives sin(π/2) = 1, a peak at y − a.
        path.lineTo(x0 + (x1 - x0) * t, y - a * std::sin(2.0 * std::numbers::pi * cycles * t));
    }
    return path;
}

}  // namespace

QImage ProgramIcon(int size)
{
    QImage image = Blank(size, size);
    QPainter p(&image);
    p.setRenderHint(QPainter::Antialiasing);
    // Every coordinate below is a fraction of s, so one drawing serves every size.
    const double s = size;
    QLinearGradient ground(0, 0, 0, s);
    ground.setColorAt(0, kDusk);
    ground.setColorAt(1, kNight);
    p.setPen(Qt::NoPen);
    p.setBrush(ground);
    // The ground is inset 3% on each side with a 20% corner radius. At 256 pixels that is a 7.68
    // margin, a 240.64 square and a radius of 51.2.
    p.drawRoundedRect(QRectF(s * 0.03, s * 0.03, s * 0.94, s * 0.94), s * 0.2, s * 0.2);
    // A source patched into a sink below it, and the sound leaving the sink.
    const QRectF source(s * 0.12, s * 0.14, s * 0.42, s * 0.2), sink(s * 0.46, s * 0.5, s * 0.42, s * 0.2);
    // At least one pixel wide: at size 16, 6% would be only 0.96.
    const double cable = std::max(1.0, s * 0.06);
    // The cable is drawn before the modules so their bodies cover its ends.
    DrawCable(p, QPointF(source.center().x(), source.bottom()), QPointF(sink.center().x(), sink.top()), cable, kAmber);
    DrawModule(p, source, kTeal);
    DrawModule(p, sink, kPaper);
    // The wave appears only from 24 pixels up. At 256 it runs from x 35.84 to 220.16 around y
    // 215.04 with an amplitude of 14.08.
    if (size >= 24) {
        p.setPen(QPen(kAmber, std::max(1.0, s * 0.045), Qt::SolidLine, Qt::RoundCap));
        p.setBrush(Qt::NoBrush);
        p.drawPath(Sine(s * 0.14, s * 0.86, s * 0.84, s * 0.055, 2.5));
    }
    return image;
}

QIcon ProgramIconSet()
{
    QIcon icon;
    // Each size is painted on its own rather than scaled from one image, and QIcon picks the
    // pixmap whose size best matches the request.
    for (int size : {16, 22, 24, 32, 48, 64, 128, 256}) icon.addPixmap(QPixmap::fromImage(ProgramIcon(size)));
    return icon;
}

QImage NotesIcon(int size)
{
    QImage image = Blank(size, size);
    QPainter p(&image);
    p.setRenderHint(QPainter::Antialiasing);
    const double s = size;
    // The sheet is 64% wide and 84% tall. At 32 pixels it is 20.48 by 26.88 at (5.76, 2.56).
    const QRectF sheet(s * 0.18, s * 0.08, s * 0.64, s * 0.84);
    // The pen is size/16 wide but at least 1, which gives 2 at 32 pixels.
    p.setPen(QPen(kInk, std::max(1.0, s / 16)));
    p.setBrush(QColor(0xff, 0xf3, 0xa8));
    p.drawRect(sheet);
    p.setPen(QPen(kInk.lighter(180), std::max(1.0, s / 20)));
    for (int i = 1; i <= 4; ++i) {
        // Dividing by 5.5 rather than 5 places the four rules at about 18%, 36%, 55% and 73% of
        // the sheet height, leaving blank room at the bottom. Each rule is inset 10% of the size
        // from both sides.
        const double y = sheet.top() + sheet.height() * i / 5.5;
        p.drawLine(QPointF(sheet.left() + s * 0.1, y), QPointF(sheet.right() - s * 0.1, y));
    }
    return image;
}

QImage SplashPicture()
{
    constexpr int w = 550, h = 280;
    // The image is not cleared. The gradient fill just below covers every pixel before anything
    // else is drawn.
    QImage image(w, h, QImage::Format_ARGB32_Premultiplied);
    QPainter p(&image);
    p.setRenderHint(QPainter::Antialiasing);
    // The gradient runs diagonally from the top-left to the bottom-right corner.
    QLinearGradient ground(0, 0, w, h);
    ground.setColorAt(0, kDusk);
    ground.setColorAt(1, kNight);
    p.fillRect(image.rect(), ground);
    // A faint grid like the patcher's.
    p.setPen(QColor(255, 255, 255, 14));
    // Lines every 20 pixels give 28 vertical and 14 horizontal lines. An alpha of 14 out of 255 is
    // about 5% white.
    for (int x = 0; x < w; x += 20) p.drawLine(x, 0, x, h);
    for (int y = 0; y < h; y += 20) p.drawLine(0, y, w, y);
    // A small patch on the right: two generators, an effect, the output.
    const QRectF gen1(330, 34, 74, 30), gen2(440, 34, 74, 30), fx(385, 112, 74, 30), out(385, 190, 74, 30);
    // Both generator cables land on the effect's top 22 pixels in from its edges, at x 407 and x
    // 437, so they stay apart.
    DrawCable(p, QPointF(gen1.center().x(), gen1.bottom()), QPointF(fx.left() + 22, fx.top()), 4, kAmber);
    DrawCable(p, QPointF(gen2.center().x(), gen2.bottom()), QPointF(fx.right() - 22, fx.top()), 4, kAmber);
    DrawCable(p, QPointF(fx.center().x(), fx.bottom()), QPointF(out.center().x(), out.top()), 4, kAmber);
    // The modules go on after the cables so the bodies hide the cable ends.
    DrawModule(p, gen1, kTeal);
    DrawModule(p, gen2, kTeal);
    DrawModule(p, fx, kTeal.lighter(125));
    DrawModule(p, out, kPaper);
    // The signal leaving the output.
    p.setPen(QPen(kAmber, 2.5, Qt::SolidLine, Qt::RoundCap));
    p.setBrush(Qt::NoBrush);
    // Five cycles over 240 pixels make each cycle 48 pixels wide, with 10 pixels of amplitude
    // around y 250.
    p.drawPath(Sine(300, 540, 250, 10, 5.0));
    // The name and what it is.
    QFont title("DejaVu Sans");
    // A pixel size keeps the text fitted to this fixed 550×280 image whatever the screen's
    // resolution.
    title.setPixelSize(54);
    title.setBold(true);
    p.setFont(title);
    p.setPen(kPaper);
    p.drawText(QRect(30, 70, 300, 70), Qt::AlignLeft | Qt::AlignVCenter, "Tessivox");
    QFont subtitle("DejaVu Sans");
    subtitle.setPixelSize(15);
    p.setFont(subtitle);
    p.setPen(kPaper.darker(115));
    // The subtitle wraps inside a 300-pixel-wide box.
    p.drawText(QRect(32, 140, 300, 44), Qt::AlignLeft | Qt::TextWordWrap,
               "Modular real-time audio environment");
    p.setPen(QPen(kAmber, 3));
    // A short rule from x 33 to 120 under the subtitle.
    p.drawLine(33, 196, 120, 196);
    return image;
}

QImage PropertiesTile()
{
    constexpr int w = 48, h = 24;
    // An opaque format, fully filled, so the tile has no transparent pixels.
    QImage image(w, h, QImage::Format_RGB32);
    image.fill(QColor(0xf4, 0xf5, 0xf7));
    QPainter p(&image);
    p.setRenderHint(QPainter::Antialiasing);
    // A brick outline and a small jack socket per brick: quiet enough for windows to sit on.
    p.setPen(QColor(0xe3, 0xe6, 0xeb));
    p.drawLine(0, h - 1, w - 1, h - 1);
    // Only the bottom row and the right column get a line. Laid edge to edge, each tile adds one
    // border, and neighbouring tiles form a grid of single-pixel lines.
    p.drawLine(w - 1, 0, w - 1, h - 1);
    p.setPen(QPen(QColor(0xdb, 0xdf, 0xe6), 1.2));
    p.setBrush(QColor(0xee, 0xf0, 0xf3));
    // The socket is centred at (24, 12) with a radius of 3.5.
    p.drawEllipse(QPointF(w / 2.0, h / 2.0), 3.5, 3.5);
    return image;
}

QImage ToolbarGlyph(Glyph glyph)
{
    QImage image = Blank(16, 16);
    QPainter p(&image);
    p.setRenderHint(QPainter::Antialiasing);
    // The half-pixel shift puts integer coordinates on pixel centres, so 1-pixel lines stay sharp
    // under antialiasing.
    p.translate(0.5, 0.5);
    const QPen ink(kInk, 1.0, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin);
    const QColor page(Qt::white), folder(0xf0, 0xc8, 0x50), accent(0x2f, 0x6f, 0xb8), record(0xd0, 0x30, 0x30);
    // A page with its top-right corner cut 3 pixels diagonally, plus two lines marking the fold.
    // sheet(3, 1, 10, 13) cuts from (10, 1) to (13, 4).
    auto sheet = [&](double x, double y, double w, double h) {
        QPainterPath path;
        path.moveTo(x, y);
        path.lineTo(x + w - 3, y);
        path.lineTo(x + w, y + 3);
        path.lineTo(x + w, y + h);
        path.lineTo(x, y + h);
        path.closeSubpath();
        p.setPen(ink);
        p.setBrush(page);
        p.drawPath(path);
        p.drawLine(QPointF(x + w - 3, y), QPointF(x + w - 3, y + 3));
        p.drawLine(QPointF(x + w - 3, y + 3), QPointF(x + w, y + 3));
    };
    // The apex points right at half height when right is true, and left otherwise. The lambda sets
    // its own thinner pen and accent fill each time.
    auto triangle = [&](double x, double y, double w, double h, bool right) {
        QPainterPath path;
        if (right) {
            path.moveTo(x, y);
            path.lineTo(x + w, y + h / 2);
            path.lineTo(x, y + h);
        } else {
            path.moveTo(x + w, y);
            path.lineTo(x, y + h / 2);
            path.lineTo(x + w, y + h);
        }
        path.closeSubpath();
        p.setPen(QPen(kInk, 0.8, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
        p.setBrush(accent);
        p.drawPath(path);
    };
    auto arrow = [&](bool clockwise) {
        p.setPen(QPen(accent, 1.6, Qt::SolidLine, Qt::RoundCap));
        p.setBrush(Qt::NoBrush);
        QPainterPath path;
        if (clockwise) {
            path.moveTo(3, 11);
            path.cubicTo(3, 4, 11, 3, 12, 8);
        } else {
            path.moveTo(12, 11);
            path.cubicTo(12, 4, 4, 3, 3, 8);
        }
        p.drawPath(path);
        p.setBrush(accent);
        p.setPen(Qt::NoPen);
        const QPointF tip = clockwise ? QPointF(12, 10) : QPointF(3, 10);
        // d mirrors the arrowhead. Clockwise, the head is (12, 10), (8.5, 6.5), (14.5, 6.5): a
        // triangle pointing down at the tip where the curve ends.
        const double d = clockwise ? 1 : -1;
        const QPointF head[] = {tip, tip + QPointF(-3.5 * d, -3.5), tip + QPointF(2.5 * d, -3.5)};
        p.drawPolygon(head, 3);
    };
    // Each case paints only its own glyph. A value that no case handles returns the image still
    // transparent.
    switch (glyph) {
    case Glyph::New:
        sheet(3, 1, 10, 13);
        break;
    case Glyph::Open: {
        p.setPen(ink);
        p.setBrush(folder.darker(115));
        // The back of the folder is drawn darker first. The lighter front is drawn afterwards and
        // overlaps it.
        p.drawRect(QRectF(1, 3, 12, 10));
        p.setBrush(folder);
        const QPointF front[] = {{1, 13}, {4, 6}, {15, 6}, {12, 13}};
        p.drawPolygon(front, 4);
        break;
    }
    case Glyph::Save:
        p.setPen(ink);
        p.setBrush(accent);
        p.drawRoundedRect(QRectF(1, 1, 13, 13), 1.5, 1.5);
        p.setBrush(page);
        p.drawRect(QRectF(4, 1, 7, 5));
        p.setBrush(kInk);
        p.drawRect(QRectF(4, 9, 7, 5));
        break;
    case Glyph::Cut:
        p.setPen(QPen(kInk, 1.2));
        p.drawLine(QPointF(4, 1), QPointF(10, 10));
        p.drawLine(QPointF(11, 1), QPointF(5, 10));
        p.setBrush(Qt::NoBrush);
        p.setPen(QPen(record, 1.4));
        p.drawEllipse(QPointF(4, 12), 2.4, 2.4);
        p.drawEllipse(QPointF(11, 12), 2.4, 2.4);
        break;
    case Glyph::Copy:
        sheet(1, 1, 8, 10);
        // The second sheet is drawn later, so it overlaps the first, lower right.
        sheet(6, 4, 8, 10);
        break;
    case Glyph::Paste:
        p.setPen(ink);
        p.setBrush(folder.darker(130));
        p.drawRoundedRect(QRectF(1, 2, 10, 12), 1, 1);
        p.setBrush(QColor(0xa0, 0xa0, 0xa0));
        // A grey clip sits on the board's top edge. The sheet drawn after it overlaps the board's
        // lower right.
        p.drawRect(QRectF(4, 1, 4, 2.5));
        sheet(6, 6, 8, 8);
        break;
    case Glyph::Undo:
        arrow(false);
        break;
    case Glyph::Redo:
        arrow(true);
        break;
    case Glyph::PlayFromStart:
        p.setPen(Qt::NoPen);
        p.setBrush(kInk);
        p.drawRect(QRectF(2, 3, 2, 9));
        triangle(6, 3, 8, 9, true);
        break;
    case Glyph::Play:
        triangle(4, 2, 9, 11, true);
        break;
    case Glyph::Stop:
        p.setPen(QPen(kInk, 0.8));
        p.setBrush(accent);
        p.drawRect(QRectF(3, 3, 9, 9));
        break;
    case Glyph::Record:
        p.setPen(QPen(record.darker(150), 0.8));
        p.setBrush(record);
        p.drawEllipse(QPointF(7.5, 7.5), 4.5, 4.5);
        break;
    case Glyph::GoToStart:
        p.setPen(Qt::NoPen);
        p.setBrush(kInk);
        p.drawRect(QRectF(1, 3, 2, 9));
        triangle(3, 3, 6, 9, false);
        // The two left-pointing triangles span x 3–9 and 8–14, so they overlap by one pixel.
        triangle(8, 3, 6, 9, false);
        break;
    case Glyph::GoToEnd:
        triangle(1, 3, 6, 9, true);
        triangle(6, 3, 6, 9, true);
        p.setPen(Qt::NoPen);
        p.setBrush(kInk);
        p.drawRect(QRectF(12, 3, 2, 9));
        break;
    case Glyph::Loop: {
        p.setPen(QPen(accent, 1.6, Qt::SolidLine, Qt::RoundCap));
        p.setBrush(Qt::NoBrush);
        p.drawRoundedRect(QRectF(2, 4, 11, 7), 3, 3);
        p.setPen(Qt::NoPen);
        p.setBrush(accent);
        // The arrowhead sits at the right end of the loop's top edge and points right.
        const QPointF head[] = {{10, 1.5}, {13, 4}, {10, 6.5}};
        p.drawPolygon(head, 3);
        break;
    }
    case Glyph::EnableAudio: {
        p.setPen(ink);
        p.setBrush(QColor(0x60, 0x68, 0x78));
        const QPointF cone[] = {{1, 5.5}, {4, 5.5}, {8, 2}, {8, 13}, {4, 9.5}, {1, 9.5}};
        p.drawPolygon(cone, 6);
        p.setBrush(Qt::NoBrush);
        p.setPen(QPen(accent, 1.3, Qt::SolidLine, Qt::RoundCap));
        // Arc angles are in sixteenths of a degree. Each call draws from −60° through 120°, ending
        // at +60°, giving two right-facing concentric waves.
        p.drawArc(QRectF(6, 4.5, 5, 6), -60 * 16, 120 * 16);
        p.drawArc(QRectF(6, 2, 9, 11), -60 * 16, 120 * 16);
        break;
    }
    case Glyph::EnableMidi:
        p.setPen(QPen(kInk, 1.2));
        p.setBrush(QColor(0x60, 0x68, 0x78));
        p.drawEllipse(QPointF(7.5, 7.5), 6.5, 6.5);
        p.setPen(Qt::NoPen);
        p.setBrush(Qt::white);
        for (int i = 0; i < 5; ++i) {
            // The angles run from π for i = 0 to 2π for i = 4. Because y subtracts the sine, i = 2
            // (3π/2) lands at (7.5, 11.3), below the centre.
            const double a = std::numbers::pi * (1.0 + i / 4.0);
            p.drawEllipse(QPointF(7.5 + 3.8 * std::cos(a), 7.5 - 3.8 * std::sin(a) + 0.0), 1.1, 1.1);
        }
        p.drawRect(QRectF(6.5, 11.5, 2, 1.5));
        break;
    case Glyph::Tempo: {
        p.setPen(ink);
        p.setBrush(QColor(0xc8, 0x8a, 0x4a));
        const QPointF body[] = {{5, 1}, {10, 1}, {13, 14}, {2, 14}};
        // The body is narrow at the top and wide at the base. The line drawn next is the slanted
        // arm.
        p.drawPolygon(body, 4);
        p.setPen(QPen(kInk, 1.3, Qt::SolidLine, Qt::RoundCap));
        p.drawLine(QPointF(7.5, 11), QPointF(11, 3));
        break;
    }
    }
    return image;
}

}  // namespace PXArtwork
