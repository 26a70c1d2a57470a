#pragma once

#include "KWControlEvents.h"
#include "TButtonGlyph.h"
#include "TImageList.h"
#include "ToolbarHooks.h"

#include <QImage>
#include <QPixmap>
#include <QPointer>
#include <QWidget>

#include <array>
#include <functional>
#include <optional>

#include <QMenu>
class QShortcut;
class QTimer;

enum TButtonDisplayMode { dmBoth, dmGlyphOnly, dmTextOnly };
enum TButtonLayout { blGlyphLeft, blGlyphRight, blGlyphTop, blGlyphBottom };
// The images of a glyph strip, in this order.
enum TButtonDrawState : int { dsUp = 0, dsDisabled = 1, dsDown = 2, dsExclusive = 3, dsHot = 4 };

// Positions of glyph, caption and dropdown arrow inside a button's content rectangle of
// ContentSize (every division rounds towards 0). Sizes of absent parts are (0, 0).
struct TButtonContentLayout {
    QPoint GlyphPos, TextPos, ArrowPos;
};
TButtonContentLayout LayoutButtonContent(QSize ContentSize, QSize GlyphSize, QSize TextSize, QSize ArrowSize,
                                         TButtonLayout Layout, int Margin, int Spacing);

// The image of one drawing state from a glyph strip of NumGlyphs images (with an optional mask
// strip whose white pixels are transparent). The disabled image is one pixel wider and higher:
// the strip's second image recoloured, or, with a single image, an embossed picture of its ink.
QImage ButtonGlyphImage(const QImage& Glyph, const QImage& GlyphMask, int NumGlyphs, TButtonDrawState State,
                        bool OldDisabledStyle, const QPalette& Palette);

// A flat push button with a glyph and/or a caption: drawn flat until the pointer is over it,
// a toggle in a group of mutually exclusive sibling buttons, repeating while held, or a dropdown
// that opens a menu. UI thread.
class TToolbarButton : public QWidget {
    Q_OBJECT

public:
    using TNotifyEvent = std::function<void(TToolbarButton* Sender)>;
    using TButtonDropdownEvent = std::function<void(TToolbarButton* Sender, bool& ShowMenu, bool& RemoveClicks)>;

    explicit TToolbarButton(QWidget* parent = nullptr);
    ~TToolbarButton() override;

    Qt::Alignment Alignment() const { return FAlignment; }
    void SetAlignment(Qt::Alignment value);
    bool AllowAllUp() const { return FAllowAllUp; }
    void SetAllowAllUp(bool value);
    QString Caption() const { return FCaption; }
    void SetCaption(const QString& value);
    // Esc (Cancel) or Enter (Default) without Shift, Ctrl or Alt in the button's window clicks it,
    // when no control with the focus took the key.
    bool Cancel = false;
    bool Default = false;
    QColor Color() const;
    void SetColor(const QColor& value);
    TButtonDisplayMode DisplayMode() const { return FDisplayMode; }
    void SetDisplayMode(TButtonDisplayMode value);
    bool Down() const { return FDown; }
    void SetDown(bool value);
    bool DropdownAlways() const { return FDropdownAlways; }
    void SetDropdownAlways(bool value);
    bool DropdownArrow() const { return FDropdownArrow; }
    void SetDropdownArrow(bool value);
    bool DropdownCombo() const { return FDropdownCombo; }
    void SetDropdownCombo(bool value);
    QMenu* DropdownMenu() const { return FDropdownMenu; }
    void SetDropdownMenu(QMenu* value);
    bool Flat() const { return FFlat; }
    void SetFlat(bool value);
    const QImage& Glyph() const { return FGlyph; }
    void SetGlyph(const QImage& value);
    const QImage& GlyphMask() const { return FGlyphMask; }
    void SetGlyphMask(const QImage& value);
    // The glyph taken from an image list instead of Glyph, when ImageIndex names one of its images.
    TImageList* Images() const { return FImageList; }
    void SetImages(TImageList* value);
    int ImageIndex() const { return FImageIndex; }
    void SetImageIndex(int value);
    int GroupIndex() const { return FGroupIndex; }
    void SetGroupIndex(int value);
    TButtonLayout Layout() const { return FLayout; }
    void SetLayout(TButtonLayout value);
    int Margin() const { return FMargin; }
    void SetMargin(int value);
    int ModalResult = 0;  // given to a dialog that holds the button when it is clicked
    bool NoBorder() const { return FNoBorder; }
    void SetNoBorder(bool value);
    int NumGlyphs() const { return FNumGlyphs; }
    void SetNumGlyphs(int value);
    bool OldDisabledStyle() const { return FOldDisabledStyle; }
    void SetOldDisabledStyle(bool value);
    bool Opaque() const { return FOpaque; }
    void SetOpaque(bool value);
    bool Repeating = false;
    int RepeatDelay = 400;     // milliseconds before the first repeat
    int RepeatInterval = 100;  // milliseconds between repeats
    bool ShowBorderWhenInactive = false;
    int Spacing() const { return FSpacing; }
    void SetSpacing(int value);
    bool WordWrap() const { return FWordWrap; }
    void SetWordWrap(bool value);

    TNotifyEvent OnClick, OnDblClick, OnMouseEnter, OnMouseExit;
    TButtonDropdownEvent OnDropdown;
    KWControlMouse OnMouseDown, OnMouseMove, OnMouseUp;

    TButtonDrawState State() const { return FState; }
    bool MouseInControl() const { return FMouseInControl; }
    static TToolbarButton* HotButton();
    // Runs a click as the user's would.
    void Click();
    // The letter after the first single "&" of a caption ("&&" is a literal "&"), upper case; a
    // null character when there is none.
    static QChar CaptionAccelerator(const QString& caption);
    // Where the cached glyph pictures are (tests).
    const TButtonGlyph& ButtonGlyph() const { return FButtonGlyph; }

    QSize sizeHint() const override { return QSize(23, 22); }

protected:
    void paintEvent(QPaintEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void mouseDoubleClickEvent(QMouseEvent* event) override;
    void enterEvent(QEnterEvent* event) override;
    void leaveEvent(QEvent* event) override;
    void changeEvent(QEvent* event) override;
    bool event(QEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    friend void ToolbarButtonHookProc(THookCode, QWidget*, intptr_t, intptr_t);
    void UpdateExclusive();
    void MouseEntered();
    void MouseLeft();
    bool UsesDropdown() const { return FDropdownAlways || FDropdownMenu; }
    void RepeatTimerExpired();
    void StopRepeat();
    void PressButton(QMouseEvent* event);
    void RaiseMouse(const KWControlMouse& handler, QMouseEvent* event);
    void DropImageCache();
    bool UsesImageList() const;
    TButtonGlyph::TSource GlyphSource() const;
    QSize GlyphSize() const;
    // Dialog keys and caption accelerators reach the button through its window.
    void WatchWindow();
    // Ends a press that the window system took away (the window lost activation).
    void CancelMode();
    void UpdateAcceleratorShortcut();
    bool CanActOnKey() const;
    bool DialogKey(QKeyEvent* event);

    Qt::Alignment FAlignment = Qt::AlignHCenter;
    bool FAllowAllUp = false;
    QString FCaption;
    std::optional<QColor> FColor;
    TButtonDisplayMode FDisplayMode = dmBoth;
    bool FDown = false;
    bool FDropdownAlways = false;
    bool FDropdownArrow = true;
    bool FDropdownCombo = false;
    QPointer<QMenu> FDropdownMenu;
    bool FFlat = true;
    QImage FGlyph, FGlyphMask;
    int FGroupIndex = 0;
    TButtonLayout FLayout = blGlyphLeft;
    int FMargin = -1;
    bool FNoBorder = false;
    int FNumGlyphs = 1;
    bool FOldDisabledStyle = false;
    bool FOpaque = true;
    int FSpacing = 4;
    bool FWordWrap = false;

    bool FInClick = false;
    bool FMouseInControl = false;
    bool FMouseIsDown = false;
    bool FMenuIsDown = false;  // pressed in the dropdown arrow
    bool FSwallowPress = false;
    bool FPressedInside = true;  // the pointer is over the pressed button
    QTimer* FRepeatTimer = nullptr;
    TButtonDrawState FState = dsUp;
    TButtonGlyph FButtonGlyph;
    QPointer<TImageList> FImageList;
    QMetaObject::Connection FImageListLink;
    int FImageIndex = -1;
    QPointer<QWidget> FWatchedWindow;
    QShortcut* FAcceleratorShortcut = nullptr;
};
