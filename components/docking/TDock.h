#pragma once

#include "ControlAlign.h"
#include "DockTypes.h"

#include <QList>
#include <QPixmap>
#include <QWidget>

#include <functional>
#include <optional>
#include <string_view>
#include <vector>

class QMenu;
class TCustomToolWindow;

// The container along one edge of a form into which tool windows dock. It keeps its docked bars
// in numbered rows, places each bar at its position along its row, and grows or shrinks across
// its edge to fit the rows. UI thread only.
class TDock : public QWidget {
    Q_OBJECT
    friend class TCustomToolWindow;

public:
    // Throws EInvalidOperation when `parent` is a tool window or another dock.
    explicit TDock(QWidget* parent, TDockPosition position = dpTop);
    ~TDock() override;

    // Gives the dock a new parent; a tool window or another dock is refused with EInvalidOperation.
    void SetParent(QWidget* parent);

    bool AllowDrag() const { return FAllowDrag; }
    void SetAllowDrag(bool value);
    const QPixmap& Background() const { return FBackground; }
    void SetBackground(const QPixmap& value);
    bool BackgroundOnToolbars() const { return FBackgroundOnToolbars; }
    void SetBackgroundOnToolbars(bool value);
    bool BackgroundTransparent() const { return FBackgroundTransparent; }
    void SetBackgroundTransparent(bool value);
    TDockBoundLines BoundLines() const { return FBoundLines; }
    void SetBoundLines(TDockBoundLines value);
    QColor Color() const;  // the button face of the palette unless set
    void SetColor(const QColor& value);
    bool FixAlign() const { return FFixAlign; }
    void SetFixAlign(bool value);
    bool LimitToOneRow = false;  // every docked bar is forced onto row 0 at each arrangement
    QMenu* PopupMenu = nullptr;
    TDockPosition Position() const { return FPosition; }
    // Throws EInvalidOperation when the dock already holds controls.
    void SetPosition(TDockPosition value);
    TAlign Align() const { return GetControlAlign(this); }
    TDockAxis Axis() const { return DockAxisOf(FPosition); }

    std::function<void(TDock* Sender, bool Inserting, TCustomToolWindow* Bar)> OnInsertRemoveBar;
    std::function<void(TDock* Sender, TCustomToolWindow* Bar, bool& Accept)> OnRequestDock;
    std::function<void(TDock* Sender)> OnResize;

    void BeginUpdate();
    void EndUpdate();
    void ArrangeToolbars();
    void AddRemoveDockedBar(bool Insert, TCustomToolWindow* Bar, bool Visible);

    const QList<TCustomToolWindow*>& DockedBars() const { return FDockedBars; }
    int HighestRowIndex() const;
    int CountBarsOnRow(int Row, const TCustomToolWindow* Except) const;
    int RowThickness(int Row, const TCustomToolWindow* Bar) const;
    void RebuildRowSizes();
    int RowAtPosition(int Pos, bool& Before) const;
    void OpenRowBefore(int Row);
    const std::vector<int>& RowThicknesses() const { return FRowThicknesses; }

    bool HasBackground() const { return FBackground.width() > 0 && FBackground.height() > 0; }
    // Tiles the background over DrawRect (whose origin is the client origin of the dock's parent
    // in the painted widget's coordinates), clipped to ClipRect and without ExcludeRect.
    void PaintBackgroundTiles(QPainter& painter, const QRect& ClipRect, const QRect* ExcludeRect,
                              const QRect& DrawRect);
    // The draw rectangle to hand to PaintBackgroundTiles when painting `widget`.
    QRect BackgroundDrawRect(const QWidget* widget) const;
    void RepaintBackgrounds();
    void DiscardBackgroundCache();

    // Arrangements that ran (for tests: suspended requests collapse into one).
    int ArrangementCount() const { return FArrangementCount; }
    // The dock's client rectangle within its own widget (less the bound lines).
    QRect ClientRect() const { return contentsRect(); }

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;

protected:
    void paintEvent(QPaintEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    void moveEvent(QMoveEvent* event) override;
    void changeEvent(QEvent* event) override;
    void contextMenuEvent(QContextMenuEvent* event) override;

private:
    void UpdateMargins();
    void ResizeToContents(int clientWidth, int clientHeight, bool addBorder);
    const QPixmap& TileSource();

    bool FAllowDrag = true;
    QPixmap FBackground;
    bool FBackgroundOnToolbars = true;
    bool FBackgroundTransparent = false;
    TDockBoundLines FBoundLines = 0;
    std::optional<QColor> FColor;
    bool FFixAlign = false;
    TDockPosition FPosition = dpTop;

    int FUpdateCount = 0;             // 0 = arrangements not suspended
    bool FArrangePending = false;
    QList<TCustomToolWindow*> FDockedBars;  // in the order of the last arrangement
    std::vector<int> FRowThicknesses;       // content thickness of each row
    std::optional<QPixmap> FTransparentCopy;
    int FArrangementCount = 0;
};

// The first dock among Form's descendants whose name equals Name exactly; null if none.
TDock* FindDockByName(QWidget* Form, std::string_view Name);
