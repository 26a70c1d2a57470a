#pragma once

#include <QColor>
#include <QFont>

class QPainter;
class QPalette;
class QRect;
class QString;

// The look of a small tool window that draws its own frame and caption (a floating toolbar, a popup
// picker), so that all of them look alike.

// Fills r with the button face inside a two-pixel raised edge.
void KWPaintToolWindowEdge(QPainter& p, const QRect& r, const QPalette& pal);
// The caption strip's colour: the highlight while the window is active, else mid grey.
QColor KWToolCaptionColor(const QPalette& pal, bool active);
// Fills `strip` with the caption colour and writes the caption in an 11-pixel font, left-aligned in
// `textStrip` (the strip less a close button); a caption too long for it is cut short before a "...".
void KWPaintToolCaption(QPainter& p, const QRect& strip, const QRect& textStrip, const QString& caption,
                        bool active, const QPalette& pal);
// The font a caption is written in: `font` at 11 pixels.
QFont KWToolCaptionFont(QFont font);
// The text strip's width (as KWPaintToolCaption takes it) that shows `caption` whole, written in
// `font` (the painter's font) narrowed as far as captions are narrowed; 0 for no caption.
int KWToolCaptionNeed(const QFont& font, const QString& caption);
