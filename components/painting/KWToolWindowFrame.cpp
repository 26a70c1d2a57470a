#include "KWToolWindowFrame.h"

#include <QFontMetrics>
#include <QPainter>
#include <QPalette>
#include <QRect>
#include <QString>

#include "KWBevel.h"
#include "KWCaptionFit.h"

namespace {
constexpr int kCaptionPadding = 4;  // the text starts 2 pixels into its strip and keeps 2 free at its end
}

QFont KWToolCaptionFont(QFont font)
{
    font.setPixelSize(11);
    return font;
}

int KWToolCaptionNeed(const QFont& font, const QString& caption)
{
    if (caption.isEmpty()) return 0;
    const QFont narrowest = KWNarrowedToFit(KWToolCaptionFont(font), caption, 0);
    return QFontMetrics(narrowest).horizontalAdvance(caption) + kCaptionPadding;
}

void KWPaintToolWindowEdge(QPainter& p, const QRect& r, const QPalette& pal)
{
    p.fillRect(r, pal.color(QPalette::Button));
    KWDrawBevel(p, r, pal.color(QPalette::Midlight), pal.color(QPalette::Shadow));
    KWDrawBevel(p, r.adjusted(1, 1, -1, -1), pal.color(QPalette::Light), pal.color(QPalette::Dark));
}

QColor KWToolCaptionColor(const QPalette& pal, bool active)
{
    return active ? pal.color(QPalette::Active, QPalette::Highlight) : pal.color(QPalette::Mid);
}

void KWPaintToolCaption(QPainter& p, const QRect& strip, const QRect& textStrip, const QString& caption,
                        bool active, const QPalette& pal)
{
    const QColor textColor = active ? pal.color(QPalette::Active, QPalette::HighlightedText) : pal.color(QPalette::Light);
    p.fillRect(strip, KWToolCaptionColor(pal, active));
    QFont font = KWToolCaptionFont(p.font());
    const int room = textStrip.width() - kCaptionPadding;
    // A caption wider than the strip is first narrowed, as every caption is (KWNarrowedToFit); only
    // what even that cannot fit is shortened, by deleting the character before a "..." suffix.
    font = KWNarrowedToFit(font, caption, room);
    p.setFont(font);
    const QFontMetrics fm(font);
    QString text = caption;
    if (fm.horizontalAdvance(text) > room) {
        text += QStringLiteral("...");
        while (text.size() >= 5 && fm.horizontalAdvance(text) > room) text.remove(text.size() - 4, 1);
    }
    p.setPen(textColor);
    p.drawText(textStrip.adjusted(2, 0, 0, 0), Qt::AlignVCenter | Qt::AlignLeft | Qt::TextSingleLine, text);
}
