/*
 * Measures one-line captions and drop-down lists in their current font and narrows the font's
 * stretch until the text fits a given width. KWCaptionWidth is the measure that KWFitCaption
 * checks after each narrowing. KWFitComboBox fits the widest item to the text field the style
 * gives the box. KWCoveredInRows reports which part of a band of rows a widget occupies, and
 * treats a knob's dial as a circle.
 */
#include "KWCaptionFit.h"

#include <QAbstractButton>
#include <QCheckBox>
#include <QComboBox>
#include <QFontMetrics>
#include <QLabel>
#include <QRadioButton>
#include <QStyle>
#include <QStyleOptionButton>
#include <QStyleOptionComboBox>

#include <algorithm>
#include <cmath>

#include "KWQLKnob.h"

QFont KWNarrowedToFit(QFont font, const QString& text, int room)
{
    // The predicate measures the text's advance in each candidate font. A room of zero or less
    // keeps narrowing down to the half-width floor.
    return KWNarrowedWhile(std::move(font), [&](const QFont& f) { return QFontMetrics(f).horizontalAdvance(text) > room; });
}

bool KWIsCaption(const QWidget* widget)
{
    // A label counts only when it has text, no word wrap and no pixmap. Other button kinds, such
    // as push buttons, are not captions.
    if (auto* label = qobject_cast<const QLabel*>(widget))
        return !label->text().isEmpty() && !label->wordWrap() && label->pixmap().isNull();
    return qobject_cast<const QCheckBox*>(widget) || qobject_cast<const QRadioButton*>(widget);
}

namespace {

QString CaptionText(const QWidget* widget)
{
    // The label test comes first; check boxes and radio buttons both pass as QAbstractButton. Any
    // other widget gives an empty text.
    if (auto* label = qobject_cast<const QLabel*>(widget)) return label->text();
    if (auto* button = qobject_cast<const QAbstractButton*>(widget)) return button->text();
    return {};
}

}  // namespace

int KWCaptionWidth(const QWidget* widget)
{
    const int text = widget->fontMetrics().horizontalAdvance(CaptionText(widget));
    // A label needs its text plus one pixel.
    if (qobject_cast<const QLabel*>(widget)) return text + 1;
    const auto* button = qobject_cast<const QAbstractButton*>(widget);
    // A non-button, or a button without text, falls back on the size hint, which stands for the
    // mark alone.
    if (!button || button->text().isEmpty()) return widget->sizeHint().width();
    // The mark and the spacing before the text as the style lays them out, then the text. (The
    // focus frame around the text may reach into the gap beside it.)
    QStyleOptionButton option;
    option.initFrom(button);
    option.text = button->text();
    const bool radio = qobject_cast<const QRadioButton*>(widget) != nullptr;
    const QRect contents = button->style()->subElementRect(
        radio ? QStyle::SE_RadioButtonContents : QStyle::SE_CheckBoxContents, &option, button);
    // For example, contents starting 18 pixels into the option rectangle with a 40-pixel text give
    // 18 + 40 + 1 = 59.
    return contents.left() - option.rect.left() + text + 1;
}

void KWFitCaption(QWidget* widget, int room)
{
    // What the caption needs beside its text (a button's mark) stays as it is; a button's size
    // rounds on its own, so the narrowing goes on until the whole caption fits.
    for (int squeeze = 0; squeeze < 8 && KWCaptionWidth(widget) > room; ++squeeze) {
        // Each round, `beside` is what the caption needs beyond its text. The target shrinks by
        // one more pixel per round (`squeeze`) to absorb rounding in the button's size, for at
        // most 8 rounds.
        const int beside = KWCaptionWidth(widget) - widget->fontMetrics().horizontalAdvance(CaptionText(widget));
        const QFont narrowed = KWNarrowedToFit(widget->font(), CaptionText(widget), room - beside - squeeze);
        // Stops early once the font can be narrowed no further or already fits the target.
        if (narrowed == widget->font()) break;
        widget->setFont(narrowed);
    }
}

int KWComboBoxTextRoom(const QComboBox* box)
{
    QStyleOptionComboBox option;
    option.initFrom(box);
    // The editable flag changes the field's rectangle, so it must match the box.
    option.editable = box->isEditable();
    return box->style()->subControlRect(QStyle::CC_ComboBox, &option, QStyle::SC_ComboBoxEditField, box).width();
}

void KWFitComboBox(QComboBox* box)
{
    QString widest;
    // Compares pixel advances, not character counts, and ties keep the first item. With no items
    // the empty string fits any room that is not negative, so the font stays.
    for (int i = 0; i < box->count(); ++i)
        if (box->fontMetrics().horizontalAdvance(box->itemText(i)) > box->fontMetrics().horizontalAdvance(widest))
            widest = box->itemText(i);
    const QFont narrowed = KWNarrowedToFit(box->font(), widest, KWComboBoxTextRoom(box));
    // Sets the font only when it changed, so an unchanged box gets no font change.
    if (narrowed != box->font()) box->setFont(narrowed);
}

QRect KWCoveredInRows(const QWidget* widget, int top, int bottom)
{
    const QRect g = widget->geometry();
    // Clips the band to the widget. QRect's bottom is inclusive, so a one-row overlap gives from
    // == to.
    const int from = std::max(top, g.top()), to = std::min(bottom, g.bottom());
    if (from > to) return {};
    // Any widget but a knob covers its full width over the overlapping rows.
    if (!qobject_cast<const KWQLKnob*>(widget)) return {g.left(), from, g.width(), to - from + 1};
    // The dial's circle: its widest chord within the rows.
    const QRectF dial = QRectF(KWKnobSquareBox(g.width(), g.height())).translated(g.topLeft());
    const double cy = dial.center().y(), r = dial.width() / 2.0;
    // dy is the distance from the centre to the nearest edge of the band, counting to + 1 as the
    // band's lower boundary. It is zero when the band spans the centre.
    const double dy = (from <= cy && cy <= to) ? 0.0 : std::min(std::abs(from - cy), std::abs(to + 1 - cy));
    // A band wholly above or below the circle covers nothing.
    if (dy >= r) return {};
    // The half chord, by Pythagoras: r = 10 and dy = 6 give 8, so a 16-pixel span around the
    // centre.
    const double half = std::sqrt(r * r - dy * dy);
    // floor and ceil round outward, so the rectangle covers the whole chord.
    const int left = static_cast<int>(std::floor(dial.center().x() - half));
    const int right = static_cast<int>(std::ceil(dial.center().x() + half));
    return {left, from, right - left, to - from + 1};
}
