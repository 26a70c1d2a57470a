#pragma once

#include <QRect>
#include <QWidget>

#include <climits>
#include <functional>
#include <vector>

#include "PXWindowPlacement.h"

class QPlainTextEdit;
class QTextCursor;

// The notes window: free text kept with the document, in a small tool window above the main
// window. Its text, visibility, position and size belong to the document ("notes:"); every user
// change of them marks the document modified. UI thread.
class TNotesForm : public QWidget {
    Q_OBJECT
public:
    static constexpr int kDesignWidth = 308, kDesignHeight = 177;
    static constexpr int kNoPosition = INT_MAX;  // left and top of a window not placed yet
    static constexpr int kMinWidth = 120, kMinHeight = 60;

    explicit TNotesForm(QWidget* mainWindow);
    ~TNotesForm() override;

    QPlainTextEdit* Memo;

    // The notes text. A line longer than kLongLine characters is shown in pieces of kPiece, one
    // paragraph each, so that the memo lays out only the pieces in view and never megabytes at
    // once; Text gives the pieces joined again, so an unedited text comes back as it was set.
    static constexpr int kLongLine = 8192, kPiece = 1024;
    void SetText(const QString& text);
    QString Text() const;

    // The window's bounds as the document keeps them: left and top are kNoPosition until the
    // window was placed. Setting them applies them to the window (size at least the minimum).
    PXWindowBounds Bounds() const { return bounds; }
    void SetBounds(int left, int top, int width, int height);
    bool HasPosition() const { return bounds.left != kNoPosition && bounds.top != kNoPosition; }

    // Told of every change that belongs to the document; and of memo actions that change what
    // Cut, Copy and Paste may do.
    std::function<void()> OnDocumentChange;
    std::function<void()> OnEditStateChange;

    void FormCreate();

protected:
    void hideEvent(QHideEvent* event) override;
    void moveEvent(QMoveEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void FormHide();
    void FormResize();
    void WindowMoved();
    void MemoChange();
    void DocumentChanged();
    void TakeGeometry();

    PXWindowBounds bounds;  // as the document keeps them
    // One cursor on the break before every piece that continues a long line; the memo moves them
    // with the user's edits.
    std::vector<QTextCursor> pieceStarts;
    bool applying = false;  // the program itself is moving or sizing the window
};

// Where the notes window goes when it is shown: within `screen` (the desktop), at least 15 pixels
// of it on the screen; a window without position, or one beyond the screen, goes below and left of
// `anchor` (the properties pane's top-right corner): right edge 5 pixels left of it, top 5 below.
QRect PXNotesWindowPlacement(PXWindowBounds bounds, QRect screen, QPoint anchor);
