/*
 * Helpers the breakpoint editors share: a notify that reports whether the sender survived its
 * handler, the roll-over bookkeeping, and the caption colours, font and watermark drawing. The
 * caption colour is derived from the palette on each call, so an editor that stores it sees a
 * palette change only when it asks again.
 */
#include "KWBreakpointCommon.h"

#include <QFontMetrics>
#include <QPainter>
#include <QPalette>
#include <QPointer>

#include <algorithm>

bool KWNotifyAlive(const KWControlNotify& event, QObject* sender)
{
    if (!event) return true;
    // The QPointer clears itself if a handler deletes the sender, so survival is checked without
    // touching the object.
    const QPointer<QObject> guard(sender);
    event(sender);
    return !guard.isNull();
}

void KWUpdateRollOver(int& rollOverIndex, int h, const KWRollOverEvents& events, QObject* sender)
{
    if (h == rollOverIndex) return;
    // A move from one handle straight to another only sends the roll-off; the next call sends the
    // roll-over.
    if (rollOverIndex == -1) {
        rollOverIndex = h;
        KWNotify(events.OnRollOverHandle, sender);
    } else {
        KWNotify(events.OnRollOffHandle, sender);
        rollOverIndex = -1;
    }
}

QColor KWLightenedColour(const QColor& colour)
{
    const int r = colour.red(), g = colour.green(), b = colour.blue();
    int d = std::min({255 - r, 255 - g, 255 - b});
    // For (255, 200, 100) the headroom is 0, so d becomes -100, h is -50 and the result is (205,
    // 150, 50).
    if (d == 0) d = -std::min({r, g, b});
    const int h = static_cast<int>(d * 0.5);
    return QColor(r + h, g + h, b + h);
}

QColor KWInactiveCaptionColour(const QPalette& palette)
{
    return palette.color(QPalette::Inactive, QPalette::Dark);
}

QColor KWCaptionColour(const QPalette& palette)
{
    return KWLightenedColour(KWInactiveCaptionColour(palette));
}

QFont KWCaptionFont()
{
    QFont font(QStringLiteral("Verdana"));
    font.setStyleHint(QFont::SansSerif);
    font.setPointSize(18);
    font.setBold(true);
    font.setItalic(true);
    return font;
}

void KWDrawCaption(QPainter& canvas, const QString& caption, const QColor& colour)
{
    if (caption.isEmpty()) return;
    const QFont oldFont = canvas.font();
    const QPen oldPen = canvas.pen();
    const QFont font = KWCaptionFont();
    canvas.setFont(font);
    canvas.setPen(colour);
    // The baseline is placed at the font's ascent so the top of the text lands on row 0.
    canvas.drawText(5, QFontMetrics(font, canvas.device()).ascent(), caption);
    canvas.setFont(oldFont);
    canvas.setPen(oldPen);
}
