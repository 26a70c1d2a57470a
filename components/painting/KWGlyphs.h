#pragma once

#include <QColor>
#include <QFont>
#include <QRect>
#include <QString>

class QPainter;

// Captions of the small caption buttons. A caption in the window-glyph font family "Marlett" names a
// symbol by a letter ("r" close, "s" help, "v" up and down, "t"/"5" up, "u"/"6" down, "3" left,
// "4" right); those are drawn as shapes, since that font is not installed here. Other captions are
// drawn as text in the given font. The caption is centred in r on one line.
bool KWIsGlyphFont(const QFont& font);
void KWPaintCaption(QPainter& p, const QRect& r, const QString& caption, const QFont& font, const QColor& color);
