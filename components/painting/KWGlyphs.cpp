/*
 * Paints the captions of small caption buttons. KWPaintCaption first asks KWIsGlyphFont whether
 * the font belongs to the symbol family. If it does, the rectangle is split into equal columns and
 * each character goes to PaintGlyph, which builds its shape from filled one-pixel runs, with
 * Triangle shared by the arrow letters. Any other font draws the caption as centred single-line
 * text.
 */
#include "KWGlyphs.h"

#include <QPainter>
#include <QPolygon>

#include <algorithm>

bool KWIsGlyphFont(const QFont& font) { return font.family().compare(QLatin1String("Marlett"), Qt::CaseInsensitive) == 0; }

namespace {

// A filled triangle of the given half-width pointing up (dir -1) or down (dir 1) with its base centred
// on (cx, baseY).
void Triangle(QPainter& p, int cx, int baseY, int half, int dir, const QColor& c)
{
    // Row i is 2*(half-i)+1 pixels wide and sits i rows from the base in direction dir, so the
    // rows shrink by two down to a one-pixel tip. With half 2 and dir -1, the widths are 5, 3 and
    // 1 on rows baseY, baseY-1 and baseY-2.
    for (int i = 0; i <= half; ++i) p.fillRect(QRect(cx - half + i, baseY + dir * i, 2 * (half - i) + 1, 1), c);
}

void PaintGlyph(QPainter& p, const QRect& r, QChar g, const QColor& c)
{
    const int cx = r.left() + r.width() / 2;
    const int cy = r.top() + r.height() / 2;
    // The shorter side less 2, never below 3: a 16x14 rectangle gives 12.
    const int size = std::max(3, std::min(r.width(), r.height()) - 2);
    switch (g.toLatin1()) {
    case 'r': {  // close: an X two pixels thick
        // For each row offset i, two 2-pixel runs at cx+i-1 and cx-i-1 trace the two diagonals,
        // which cross on row cy. With size 12, h is 5 and the X spans 11 rows.
        const int h = std::max(2, size / 2 - 1);
        for (int i = -h; i <= h; ++i) {
            p.fillRect(QRect(cx + i - 1, cy + i, 2, 1), c);
            p.fillRect(QRect(cx - i - 1, cy + i, 2, 1), c);
        }
        break;
    }
    case 's': {  // help: a question mark
        QFont f;
        f.setBold(true);
        f.setPixelSize(std::max(6, size + 1));
        p.setFont(f);
        p.setPen(c);
        p.drawText(r, Qt::AlignCenter | Qt::TextSingleLine, QStringLiteral("?"));
        break;
    }
    case 'v': {  // drag up or down: two small triangles
        // The half-width is capped at 3 and kept inside the rectangle: a 6-pixel-wide rectangle
        // gives 2.
        const int half = std::max(1, std::min(r.width() / 2 - 1, 3));
        Triangle(p, cx, cy - 1, half, -1, c);
        Triangle(p, cx, cy + 1, half, 1, c);
        break;
    }
    case 't':
    // The base sits below the centre so the tip rises towards it: with size 12, the base is at
    // cy+3, the half-width is 4 and the tip is at cy-1.
    case '5': Triangle(p, cx, cy + size / 4, std::max(1, size / 3), -1, c); break;
    case 'u':
    case '6': Triangle(p, cx, cy - size / 4, std::max(1, size / 3), 1, c); break;
    case '3':
    case '4': {
        const int half = std::max(1, size / 3);
        // Each step draws a vertical run, 2*(half-i)+1 rows high, one column further in direction
        // dir, so the tip points left for '3' and right for '4'.
        const int dir = g == QLatin1Char('3') ? -1 : 1;
        for (int i = 0; i <= half; ++i)
            p.fillRect(QRect(cx - dir * half / 2 + dir * i, cy - (half - i), 1, 2 * (half - i) + 1), c);
        break;
    }
    default:
        p.setPen(c);
        // Any other letter is written as the character itself.
        p.drawText(r, Qt::AlignCenter | Qt::TextSingleLine, QString(g));
        break;
    }
}

}  // namespace

void KWPaintCaption(QPainter& p, const QRect& r, const QString& caption, const QFont& font, const QColor& color)
{
    if (caption.isEmpty()) return;
    if (KWIsGlyphFont(font)) {
        // Symbols side by side, each in an equal share of the rectangle.
        const int n = static_cast<int>(caption.size());
        // The caption is not empty here, so n is at least 1. The integer share leaves the
        // remainder unpainted at the right: width 20 with 3 characters gives columns at 0, 6 and
        // 12, and the last 2 pixels stay empty. A single character takes the whole width.
        const int w = r.width() / n;
        for (int i = 0; i < n; ++i)
            PaintGlyph(p, QRect(r.left() + i * w, r.top(), n == 1 ? r.width() : w, r.height()), caption[i], color);
        return;
    }
    p.setFont(font);
    p.setPen(color);
    p.drawText(r, Qt::AlignCenter | Qt::TextSingleLine, caption);
}
