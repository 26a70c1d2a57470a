#include "KWCaptionFit.h"

#include <QAbstractButton>
#include <QCheckBox>
#include <QFontMetrics>
#include <QLabel>
#include <QRadioButton>

QFont KWNarrowedToFit(QFont font, const QString& text, int room)
{
    for (int stretch = 100; stretch > 50 && QFontMetrics(font).horizontalAdvance(text) > room; stretch -= 2)
        font.setStretch(stretch - 2);
    return font;
}

bool KWIsCaption(const QWidget* widget)
{
    if (auto* label = qobject_cast<const QLabel*>(widget))
        return !label->text().isEmpty() && !label->wordWrap() && label->pixmap().isNull();
    return qobject_cast<const QCheckBox*>(widget) || qobject_cast<const QRadioButton*>(widget);
}

namespace {

QString CaptionText(const QWidget* widget)
{
    if (auto* label = qobject_cast<const QLabel*>(widget)) return label->text();
    if (auto* button = qobject_cast<const QAbstractButton*>(widget)) return button->text();
    return {};
}

}  // namespace

int KWCaptionWidth(const QWidget* widget)
{
    const int text = widget->fontMetrics().horizontalAdvance(CaptionText(widget));
    if (qobject_cast<const QLabel*>(widget)) return text + 1;
    return widget->sizeHint().width();
}

void KWFitCaption(QWidget* widget, int room)
{
    const int needed = KWCaptionWidth(widget);
    if (needed <= room) return;
    // What the caption needs beside its text (a button's mark) stays as it is.
    const int beside = needed - widget->fontMetrics().horizontalAdvance(CaptionText(widget));
    widget->setFont(KWNarrowedToFit(widget->font(), CaptionText(widget), room - beside));
}
