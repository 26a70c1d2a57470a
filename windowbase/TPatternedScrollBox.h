#pragma once

#include <QPixmap>
#include <QPoint>
#include <QScrollArea>
#include <QSize>

#include <vector>

// Where the tiles of a row-shifted pattern go in a client area of `client` pixels, for tiles of
// `tile` pixels whose pattern origin (the contents' top-left corner) stands at `origin` (negative
// once the contents are scrolled). Each row starts `shiftPercent` of a tile width further right
// than the row above, wrapped into one tile width, like courses of bricks; rows scrolled out of
// sight keep their shift, so the pattern stays fixed to the contents. Empty for an empty tile.
std::vector<QPoint> PatternTilePositions(QPoint origin, QSize tile, float shiftPercent, QSize client);

// The scroll box of the properties pane: a scroll area whose contents (the contraption windows)
// lie on a tiled, row-shifted background that scrolls with them. Child windows are placed in
// Contents(), in content coordinates; the contents grow to hold every child and always cover the
// visible area. UI thread.
class TPatternedScrollBox : public QScrollArea {
    Q_OBJECT

public:
    explicit TPatternedScrollBox(QWidget* parent = nullptr);
    // Closes every contraption window still open in the box through its state first, so that no
    // window is destroyed while still attached to its contraption.
    ~TPatternedScrollBox() override;

    // The parent of the windows shown in the box.
    QWidget* Contents() const { return contents; }
    // The scroll positions: how far the contents are scrolled right and down.
    int HorzPosition() const;
    int VertPosition() const;

    const QPixmap& Tile() const { return tile; }
    void SetTile(const QPixmap& picture);
    float TileShiftPercent() const { return tileShiftPercent; }
    void SetTileShiftPercent(float percent);  // repaints

    // Scrolls so that `child` (a widget in Contents()) is in view; a child wider or taller than
    // the view shows its left or top edge (where its header and buttons are), the rest scrolled to.
    void ScrollInView(QWidget* child);
    // Grows the contents to hold every child (called when a child moves or resizes).
    void UpdateContentsSize();

    // The program's own tile: a quiet woven pattern in the palette's window colours.
    static QPixmap DefaultTile(const QPalette& palette);

protected:
    void paintEvent(QPaintEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    QWidget* contents;
    QPixmap tile;                  // empty: the plain window colour
    float tileShiftPercent = 23.0f;
};
