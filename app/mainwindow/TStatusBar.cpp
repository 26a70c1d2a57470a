/*
 * Builds a status bar out of fixed-width child panels that AddPanel appends in order. Each panel
 * keeps its position in the bar's vector, so the index that OnDrawPanel receives is the same one
 * PanelText, SetPanelText and PanelWidget take. A plain panel paints its text inside a sunken
 * frame. An owner-drawn panel paints only the frame and hands the inner rectangle to OnDrawPanel.
 * The accessors check the index and give an empty string, nullptr or no action when it is out of
 * range.
 */
#include "TStatusBar.h"

#include <QPainter>
#include <qdrawutil.h>
#include <QStyle>
#include <QStyleOption>

class TStatusBar::Panel : public QWidget {
public:
    Panel(TStatusBar* bar, int index, int width, bool ownerDraw)
        : QWidget(bar), bar(bar), index(index), ownerDraw(ownerDraw)
    {
        setFixedWidth(width);
        // Font height plus 4 leaves room for the 1-pixel frame on each side and one spare pixel
        // above and below the text.
        setMinimumHeight(fontMetrics().height() + 4);
    }
    QString text;

protected:
    void paintEvent(QPaintEvent*) override
    {
        QPainter p(this);
        qDrawShadePanel(&p, rect(), palette(), true, 1);
        // The inner rectangle excludes the 1-pixel frame drawn just above, so owner drawing and
        // text never paint over it.
        const QRect inner = rect().adjusted(1, 1, -1, -1);
        if (ownerDraw) {
            // An owner-drawn panel with no OnDrawPanel set shows only its empty frame.
            if (bar->OnDrawPanel) bar->OnDrawPanel(bar, index, p, inner);
            return;
        }
        p.setPen(palette().color(QPalette::WindowText));
        p.drawText(inner.adjusted(2, 0, -2, 0), Qt::AlignVCenter | Qt::AlignLeft, text);
    }

private:
    TStatusBar* bar;
    int index;
    bool ownerDraw;
};

TStatusBar::TStatusBar(QWidget* parent) : QStatusBar(parent) { setSizeGripEnabled(true); }

void TStatusBar::AddPanel(int width, bool ownerDraw)
{
    // The index is the vector size before the push, so the new panel ends up at panels[index].
    auto* panel = new Panel(this, static_cast<int>(panels.size()), width, ownerDraw);
    panels.push_back(panel);
    addWidget(panel);
}

QString TStatusBar::PanelText(int index) const
{
    return index >= 0 && index < PanelCount() ? panels[static_cast<size_t>(index)]->text : QString();
}

void TStatusBar::SetPanelText(int index, const QString& text)
{
    if (index < 0 || index >= PanelCount()) return;
    Panel* panel = panels[static_cast<size_t>(index)];
    // Setting the same text again returns early and skips the repaint.
    if (panel->text == text) return;
    panel->text = text;
    panel->update();
}

QWidget* TStatusBar::PanelWidget(int index) const
{
    return index >= 0 && index < PanelCount() ? panels[static_cast<size_t>(index)] : nullptr;
}
