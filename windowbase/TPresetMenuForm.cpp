/*
 * Runs the preset grid as a popup with its own event loop. Popup resets the choice, places the
 * grid on the screen and blocks in a local QEventLoop. A choice, Escape, a press outside and a
 * release on the grid each hide it, and hideEvent quits that loop unless the context menu is open.
 * Mouse tracking moves hotSlot, repainting only the cells involved. A right press opens the
 * context menu, whose actions call Choose with their code; once the menu's exec returns, the loop
 * is quit if the grid was hidden meanwhile.
 */
#include "TPresetMenuForm.h"

#include <QAction>
#include <QEventLoop>
#include <QGuiApplication>
#include <QKeyEvent>
#include <QMenu>
#include <QMouseEvent>
#include <QPainter>
#include <QPointer>
#include <QScreen>

TPresetMenuForm& PresetMenuForm()
{
    // QPointer becomes null if the grid is deleted, and the next call then makes a new one.
    static QPointer<TPresetMenuForm> form;
    if (!form) form = new TPresetMenuForm;
    return *form;
}

TPresetMenuForm::TPresetMenuForm(QWidget* parent) : QWidget(parent, Qt::Popup | Qt::FramelessWindowHint)
{
    setObjectName(QStringLiteral("PresetMenuForm"));
    setWindowTitle(QStringLiteral("PresetMenuForm"));
    QFont f = font();
    f.setPixelSize(11);
    setFont(f);
    // Tracking lets the highlight follow the mouse with no button held.
    setMouseTracking(true);
    setAttribute(Qt::WA_ShowWithoutActivating);
    const QFontMetrics m(font());
    // A cell is as wide as two digits plus two spaces and 1.5 text heights tall, truncated.
    cellWidth = m.horizontalAdvance(QStringLiteral("99  "));
    cellHeight = static_cast<int>(m.height() * 1.5);
    // Five columns by four rows, plus a 3-pixel border on every side.
    setFixedSize(5 * cellWidth + 6, 4 * cellHeight + 6);

    PopupMenu = new QMenu(this);
    PopupMenu->setObjectName(QStringLiteral("PopupMenu"));
    const auto item = [this](const char* name, const char* caption, ActionCode code) {
        QAction* a = PopupMenu->addAction(QString::fromLatin1(caption));
        a->setObjectName(QString::fromLatin1(name));
        connect(a, &QAction::triggered, this, [this, code] { Choose(code); });
        return a;
    };
    RecalItem = item("RecalItem", "Recall", Recall);
    QFont bold = PopupMenu->font();
    bold.setBold(true);
    RecalItem->setFont(bold);  // the default item
    PopupMenu->addSeparator()->setObjectName(QStringLiteral("N1"));
    StoreItem = item("StoreItem", "Store", Store);
    ClearItem = item("ClearItem", "Clear", Clear);
    PopupMenu->addSeparator()->setObjectName(QStringLiteral("N2"));
    CutItem = item("CutItem", "Cut", Cut);
    CopyItem = item("CopyItem", "Copy", Copy);
    PasteItem = item("PasteItem", "Paste", Paste);
}

QPoint TPresetMenuForm::KeepOnScreen(QPoint corner, QSize size, QRect screen)
{
    int left = corner.x(), top = corner.y();
    // Left and top are fixed first, so a grid larger than the screen keeps its left and top edges
    // on it. For a 1920 x 1080 screen, corner (1900, 50) and size 120 x 80: 1920 < 2020, so left
    // becomes 1800.
    if (left < screen.left())
        left = screen.left();
    else if (screen.x() + screen.width() < left + size.width())
        left = screen.x() + screen.width() - size.width();
    if (top < screen.top())
        top = screen.top();
    else if (screen.y() + screen.height() < top + size.height())
        top = screen.y() + screen.height() - size.height();
    return {left, top};
}

int TPresetMenuForm::SlotAt(QPoint p) const
{
    // Only points strictly inside the 3-pixel border count.
    if (!(3 < p.x() && p.x() < width() - 3 && 3 < p.y() && p.y() < height() - 3)) return -1;
    // For cells of 20 x 19, point (50, 30) gives row 27 / 19 = 1 and column 47 / 20 = 2, so slot 1
    // * 5 + 2 + 1 = 8.
    const int slot = (p.y() - 3) / cellHeight * 5 + (p.x() - 3) / cellWidth + 1;
    return slot >= 1 && slot <= kSlots ? slot : -1;
}

QRect TPresetMenuForm::CellRect(int slot) const
{
    const int column = (slot - 1) % 5;
    const int row = (slot - 1) / 5;
    return QRect(column * cellWidth + 3, row * cellHeight + 3, cellWidth, cellHeight);
}

bool TPresetMenuForm::Popup(int x, int y, bool readOnly_)
{
    readOnly = readOnly_;
    QScreen* screen = QGuiApplication::screenAt(QPoint(x, y));
    if (!screen) screen = QGuiApplication::primaryScreen();
    // With no screen at all, a 65536-pixel square stands in as the area.
    const QRect area = screen ? screen->geometry() : QRect(0, 0, 1 << 16, 1 << 16);
    move(KeepOnScreen(QPoint(x, y), size(), area));
    // The choice is cleared so an old result cannot carry over. pressedInside is cleared so the
    // release of the press that opened the grid chooses nothing.
    action = None;
    pressedInside = false;
    QEventLoop own;
    loop = &own;
    show();
    raise();
    update();
    // If the grid was hidden during show, its quit came before exec and would be lost, so exec is
    // skipped rather than left waiting.
    if (isVisible()) own.exec();
    loop = nullptr;
    // loop is already null, so this hide does not reach the finished loop.
    hide();
    return action != None;
}

void TPresetMenuForm::Choose(ActionCode code)
{
    action = code;
    hide();
}

void TPresetMenuForm::hideEvent(QHideEvent* event)
{
    QWidget::hideEvent(event);
    // While the context menu's exec runs, quitting is left to mousePressEvent after the menu
    // returns.
    if (loop && !inMenu) loop->quit();
}

void TPresetMenuForm::SetHotSlot(int slot)
{
    if (slot == hotSlot) return;
    // Only the old and new cells are repainted; -1 has no cell.
    if (hotSlot >= 1) update(CellRect(hotSlot));
    hotSlot = slot;
    if (hotSlot >= 1) update(CellRect(hotSlot));
}

void TPresetMenuForm::mouseMoveEvent(QMouseEvent* event) { SetHotSlot(SlotAt(event->position().toPoint())); }

void TPresetMenuForm::mousePressEvent(QMouseEvent* event)
{
    const QPoint p = event->position().toPoint();
    // Presses outside the rectangle reach the popup, and they end it without a choice.
    if (!rect().contains(p)) {
        hide();  // a press outside ends the popup without a choice
        return;
    }
    pressedInside = true;
    const int slot = SlotAt(p);
    SetHotSlot(slot);
    // Left presses only mark the press; the choice is made on release. The menu needs a right
    // press on a slot of a grid that is not read-only.
    if (event->button() != Qt::RightButton || readOnly || slot < 1) return;
    const bool full = stored[static_cast<size_t>(slot)];
    // Recall, Clear, Cut and Copy need a stored preset, Store is always enabled, and Paste follows
    // canPaste.
    RecalItem->setEnabled(full);
    ClearItem->setEnabled(full);
    CutItem->setEnabled(full);
    CopyItem->setEnabled(full);
    StoreItem->setEnabled(true);
    PasteItem->setEnabled(canPaste);
    // Cleared so the release that follows the menu chooses nothing.
    pressedInside = false;
    inMenu = true;
    // Blocks in the menu's own loop; a chosen action has already run Choose, and so hidden the
    // grid, when exec returns.
    QAction* chosen = PopupMenu->exec(event->globalPosition().toPoint());
    inMenu = false;
    if (!chosen) {
        // The grid stays open after a dismissed context menu, unless the menu closed it.
        if (!isVisible() && loop) loop->quit();
        return;
    }
    if (loop && !isVisible()) loop->quit();
}

void TPresetMenuForm::mouseReleaseEvent(QMouseEvent* event)
{
    // Only a left release after a press on the grid counts, so the opening click and right
    // releases are ignored.
    if (event->button() != Qt::LeftButton || !pressedInside) return;
    pressedInside = false;
    const QPoint p = event->position().toPoint();
    // A release outside the rectangle leaves the grid open.
    if (!rect().contains(p)) return;
    // The slot under the click itself, whatever was highlighted before.
    const int slot = SlotAt(p);
    SetHotSlot(slot);
    // An empty slot or the border leaves action None, yet the grid still closes, so Popup returns
    // false.
    if (slot >= 1 && stored[static_cast<size_t>(slot)]) action = Recall;
    hide();
}

void TPresetMenuForm::keyPressEvent(QKeyEvent* event)
{
    if (event->key() == Qt::Key_Escape) {
        hide();
        return;
    }
    QWidget::keyPressEvent(event);
}

void TPresetMenuForm::paintEvent(QPaintEvent*)
{
    QPainter p(this);
    const QPalette& pal = palette();
    const int w = width(), h = height();
    // A raised bevel: Light on the left and top one pixel in, then Dark inside and Shadow outside
    // on the right and bottom.
    p.fillRect(rect(), pal.color(QPalette::Button));
    p.setPen(pal.color(QPalette::Light));
    p.drawLine(1, h - 1, 1, 1);
    p.drawLine(1, 1, w - 1, 1);
    p.setPen(pal.color(QPalette::Dark));
    p.drawLine(w - 2, 1, w - 2, h - 2);
    p.drawLine(w - 2, h - 2, 0, h - 2);
    p.setPen(pal.color(QPalette::Shadow));
    p.drawLine(w - 1, 0, w - 1, h - 1);
    p.drawLine(w - 1, h - 1, 0, h - 1);
    for (int s = 1; s <= kSlots; ++s) PaintCell(p, s);
}

void TPresetMenuForm::PaintCell(QPainter& p, int slot) const
{
    const QPalette& pal = palette();
    const QRect cell = CellRect(slot);
    const bool hot = slot == hotSlot;
    const bool full = stored[static_cast<size_t>(slot)];
    p.fillRect(cell, pal.color(hot ? QPalette::Highlight : QPalette::Button));
    const QString text = QString::number(slot);
    const QFontMetrics m(font());
    // The text is centred by its advance across and, down the cell, by putting the baseline one
    // ascent below a centred line.
    const int x = cell.x() + (cellWidth - m.horizontalAdvance(text)) / 2;
    const int y = cell.y() + (cellHeight - m.height()) / 2 + m.ascent();
    if (hot) {
        // On a hot empty slot the number is drawn in Dark over the highlight.
        p.setPen(pal.color(full ? QPalette::HighlightedText : QPalette::Dark));
        p.drawText(x, y, text);
    } else if (full) {
        p.setPen(pal.color(QPalette::ButtonText));
        p.drawText(x, y, text);
    } else {
        // Empty slots look embossed: a Light copy one pixel down and right sits under the Dark
        // text.
        p.setPen(pal.color(QPalette::Light));
        p.drawText(x + 1, y + 1, text);
        p.setPen(pal.color(QPalette::Dark));
        p.drawText(x, y, text);
    }
}
