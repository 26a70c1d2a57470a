#pragma once

#include <QFont>
#include <QString>

#include <utility>

class QComboBox;
class QWidget;

// Captions measured in the font in use. The windows were laid out for one system's 11-pixel font;
// other fonts are wider. A caption that is wider than its room is narrowed, always the same way: a
// condensed stretch of its own font, just enough for the text to fit. UI thread.

// `font` narrowed while `tooWide(font)` holds (hinted widths do not shrink in proportion, so the
// stretch steps down 2 % at a time, to half width at most); unchanged when it does not hold.
template <class TooWide>
QFont KWNarrowedWhile(QFont font, TooWide tooWide)
{
    for (int stretch = 100; stretch > 50 && tooWide(std::as_const(font)); stretch -= 2) font.setStretch(stretch - 2);
    return font;
}

// `font` narrowed (KWNarrowedWhile) until `text` takes at most `room` pixels.
QFont KWNarrowedToFit(QFont font, const QString& text, int room);

// Whether the widget shows a one-line caption that the fitting handles: a label with text (not
// word-wrapped, no picture), a check box or a radio button.
bool KWIsCaption(const QWidget* widget);
// The width the caption needs in the widget's own font: a label's text; a check box's or radio
// button's mark, spacing and text (a mark alone for one without text).
int KWCaptionWidth(const QWidget* widget);
// Narrows the caption's font (KWNarrowedToFit) until the caption needs at most `room` pixels.
void KWFitCaption(QWidget* widget, int room);
// Narrows a drop-down list's font until its widest item fits the list's text field.
void KWFitComboBox(QComboBox* box);
// The width of a drop-down list's text field.
int KWComboBoxTextRoom(const QComboBox* box);

// What the widget covers (parent coordinates) of the rows from `top` to `bottom`: its bounds,
// except for a knob, whose round dial leaves the corners of its square free. Empty when it covers
// nothing there.
QRect KWCoveredInRows(const QWidget* widget, int top, int bottom);
