#pragma once

#include <QWidget>

#include <array>

class QAction;
class QMenu;

// The grid of a contraption's twenty preset slots that drops down under a window's preset button
// (and serves the automation pane's preset row, read-only): five columns by four rows, stored slots
// in plain text, empty ones embossed in grey, the slot under the mouse highlighted. A left click on
// a stored slot chooses Recall; a right click opens Recall, Store, Clear, Cut, Copy and Paste.
// Popup runs the grid's own event loop until a choice is made or it is dismissed. UI thread.
class TPresetMenuForm : public QWidget {
    Q_OBJECT

public:
    enum ActionCode : signed char { None = 0, Recall = 1, Store = 2, Clear = 3, Cut = 4, Copy = 5, Paste = 6 };
    static constexpr int kSlots = 20;

    explicit TPresetMenuForm(QWidget* parent = nullptr);

    // Shows the grid with its top-left corner at (x, y) on the screen (kept on the screen) and
    // waits; true when an action was chosen: then `action` and `hotSlot` tell which.
    bool Popup(int x, int y, bool readOnly);

    // The slot (1..20) at a point of the grid, or -1.
    int SlotAt(QPoint p) const;
    // The cell of slot 1..20.
    QRect CellRect(int slot) const;
    int CellWidth() const { return cellWidth; }
    int CellHeight() const { return cellHeight; }
    // Where the grid stands for a requested corner on a screen of `screen` (available area).
    static QPoint KeepOnScreen(QPoint corner, QSize size, QRect screen);

    std::array<bool, kSlots + 1> stored{};  // stored[s] for s = 1..20, filled by the caller
    bool canPaste = false;                  // the clipboard holds a preset of the contraption's type
    bool readOnly = false;                  // no context menu
    int hotSlot = 17;                       // under the mouse, 1..20 or -1; kept between popups
    signed char action = None;

    QMenu* PopupMenu;
    QAction* RecalItem;
    QAction* StoreItem;
    QAction* ClearItem;
    QAction* CutItem;
    QAction* CopyItem;
    QAction* PasteItem;

protected:
    void paintEvent(QPaintEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void hideEvent(QHideEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;

private:
    void Choose(ActionCode code);
    void SetHotSlot(int slot);
    void PaintCell(QPainter& p, int slot) const;

    int cellWidth = 0;   // text width of "99  "
    int cellHeight = 0;  // 1.5 text heights
    bool pressedInside = false;  // a press began on the grid (the opening press does not count)
    bool inMenu = false;         // the context menu is open
    class QEventLoop* loop = nullptr;
};

// The one grid of the program, made on first use.
TPresetMenuForm& PresetMenuForm();
