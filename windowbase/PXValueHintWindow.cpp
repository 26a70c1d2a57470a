/*
 * A frameless tooltip-style window that shows a few lines of text in the tooltip palette and font
 * beside a control. ShowText splits the text, sizes the window to the caller's width and the line
 * count, and places it with ValueHintGeometry on the control's screen. SetText only replaces the
 * lines of a window already shown, keeping its size.
 */
#include "PXValueHintWindow.h"

#include <QGuiApplication>
#include <QPainter>
#include <QScreen>
#include <QToolTip>

#include "TContraptionFormGeometry.h"

PXValueHintWindow::PXValueHintWindow(QWidget* parent) : QWidget(parent, Qt::ToolTip | Qt::FramelessWindowHint)
{
    // Showing it never activates it, and mouse events pass through it, so the control beneath
    // keeps its focus and its drag.
    setAttribute(Qt::WA_ShowWithoutActivating);
    setAttribute(Qt::WA_TransparentForMouseEvents);
    setFocusPolicy(Qt::NoFocus);
    setPalette(QToolTip::palette());
    setFont(QToolTip::font());
    // Recomputed in ShowText as well, so a later change of font takes effect.
    lineHeight = fontMetrics().height();
}

int PXValueHintWindow::TextWidth(const QString& text) const { return fontMetrics().horizontalAdvance(text); }

void PXValueHintWindow::SplitLines(const QString& text)
{
    QString unified = text;
    // "\r\n" is replaced first so it counts as one line break, not two.
    unified.replace(QStringLiteral("\r\n"), QStringLiteral("\n"));
    unified.replace('\r', '\n');
    lines = unified.split('\n');
    while (lines.size() > kMaxLines) lines.removeLast();
}

void PXValueHintWindow::ShowText(const QString& text, const QRect& control, int textWidth)
{
    SplitLines(text);
    lineHeight = fontMetrics().height();
    // Three pixels of margin on each side horizontally and two vertically. Example: two lines at a
    // line height of 16 give a height of 36.
    const QSize size(textWidth + 6, static_cast<int>(lines.size()) * lineHeight + 4);
    QScreen* screen = QGuiApplication::screenAt(control.center());
    if (!screen) screen = QGuiApplication::primaryScreen();
    // With no screen at all, a 65536-pixel square stands in as the area for placement.
    const QRect area = screen ? screen->geometry() : QRect(0, 0, 1 << 16, 1 << 16);
    setGeometry(ValueHintGeometry(control, size, area));
    show();
    raise();
    update();
}

void PXValueHintWindow::SetText(const QString& text)
{
    // A hidden window ignores new text, so only ShowText can bring one up.
    if (!isVisible()) return;
    SplitLines(text);
    update();
}

void PXValueHintWindow::HideHint() { hide(); }

void PXValueHintWindow::paintEvent(QPaintEvent*)
{
    QPainter p(this);
    const QPalette& pal = palette();
    p.fillRect(rect(), pal.color(QPalette::ToolTipBase));
    p.setPen(pal.color(QPalette::ToolTipText));
    for (int i = 0; i < lines.size(); ++i) {
        const QRect row(2, 2 + i * lineHeight, width() - 4, lineHeight);
        p.drawText(row, Qt::AlignLeft | Qt::AlignVCenter | Qt::TextSingleLine, lines[i]);
    }
    p.setPen(pal.color(QPalette::ToolTipText));
    p.setBrush(Qt::NoBrush);
    // The rectangle is shrunk by one pixel so the border's right and bottom edges fall inside the
    // widget.
    p.drawRect(rect().adjusted(0, 0, -1, -1));
}
