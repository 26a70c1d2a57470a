/*
 * The toolbar button widget and its free helpers for laying out and rendering button content. A
 * single global hot button, kept up to date by enter and leave events, mouse moves and a thread
 * hook, decides which button shows its hover border. Mouse presses drive FState through up, hot,
 * down and exclusive, and every route ends in Click, which toggles grouped buttons, runs OnClick,
 * closes a dialog or opens the dropdown menu. Keys come from an event filter on the button's
 * window and from an Alt shortcut, and painting measures the caption, places it with
 * LayoutButtonContent and draws the glyph through FButtonGlyph.
 */
#include "TToolbarButton.h"

#include "KWBevel.h"
#include "TDock.h"
#include "TCustomToolWindow.h"

#include <QApplication>
#include <QDialog>
#include <QKeyEvent>
#include <QShortcut>
#include <QMenu>
#include <QMouseEvent>
#include <QPainter>
#include <QTimer>

#include <algorithm>

namespace {

// The one button shown hot across the application. MouseEntered sets it, and MouseLeft, disabling
// and the destructor clear it, so the hook never reaches a destroyed button.
TToolbarButton* gHotButton = nullptr;
// Width of the split arrow part on the right of a dropdown-combo button. SetDropdownCombo adds it
// to the width or takes it away, presses at or right of width - 11 open the menu, and releases
// there do not click.
constexpr int kComboArrowWidth = 11;

// Compares the colour bits only and ignores the alpha byte, so a pixel read from an ARGB32 image
// can match a plain RGB constant such as 0xFFFFFF.
bool SameRgb(QRgb a, QRgb b) { return (a & 0xFFFFFF) == (b & 0xFFFFFF); }

// The exclusive (held down) background: button face with every pixel whose x and y have equal
// parity in the highlight colour.
QPixmap ExclusivePattern(const QPalette& pal)
{
    // An 8 x 8 checker tile that a brush repeats over the content rect. The alternating Light and
    // Button pixels give a dithered look.
    QImage img(8, 8, QImage::Format_RGB32);
    for (int y = 0; y < 8; ++y)
        for (int x = 0; x < 8; ++x)
            img.setPixel(x, y, ((x & 1) == (y & 1)) ? pal.color(QPalette::Light).rgb() : pal.color(QPalette::Button).rgb());
    return QPixmap::fromImage(img);
}

}  // namespace

// Catches the cases where no leave event arrives. A mouse move over any other widget makes the hot
// button leave. App deactivation with wParam 0 does too, unless the button is held or
// ShowBorderWhenInactive is set.
void ToolbarButtonHookProc(THookCode code, QWidget* wnd, intptr_t wParam, intptr_t)
{
    TToolbarButton* hot = gHotButton;
    if (!hot) return;
    if (code == hcMouseMove && wnd != hot)
        hot->MouseLeft();
    else if (code == hcActivateApp && wParam == 0 && !hot->FMouseIsDown && !hot->ShowBorderWhenInactive)
        hot->MouseLeft();
}

// Positions are relative to the content rect's top-left corner. A Margin or Spacing of -1 means
// automatic. Example, glyph left: CW 40, GW 16, TW 12, no arrow, Spacing 4, Margin -1 gives free =
// 40 - 32 = 8 and M = 4, so the glyph sits at x 4 and the text at x 24.
TButtonContentLayout LayoutButtonContent(QSize ContentSize, QSize GlyphSize, QSize TextSize, QSize ArrowSize,
                                         TButtonLayout Layout, int Margin, int Spacing)
{
    const int CW = ContentSize.width(), CH = ContentSize.height();
    const int GW = GlyphSize.width(), GH = GlyphSize.height();
    const int TW = TextSize.width(), TH = TextSize.height();
    const int AW = ArrowSize.width(), AH = ArrowSize.height();
    const bool hasGlyph = GW > 0 && GH > 0;
    // Without a glyph, a top or bottom layout falls back to left so the text is still centred
    // along the row.
    if ((Layout == blGlyphTop || Layout == blGlyphBottom) && !hasGlyph) Layout = blGlyphLeft;
    const bool leftRight = Layout == blGlyphLeft || Layout == blGlyphRight;
    TButtonContentLayout r;
    if (leftRight) {
        // The +1 puts an odd leftover pixel above the content. For example, CH 21 and GH 16 give y
        // 3, while CH 20 gives y 2.
        r.GlyphPos.setY((CH - GH + 1) / 2);
        r.TextPos.setY((CH - TH + 1) / 2);
    } else {
        // In top and bottom layouts the glyph and arrow are centred together as one block, with
        // the arrow right after the glyph.
        r.GlyphPos.setX((CW - GW - AW + 1) / 2);
        r.TextPos.setX((CW - TW + 1) / 2);
        r.ArrowPos.setX(r.GlyphPos.x() + GW);
    }
    int S = Spacing, M = Margin;
    // No gap when either the text or the glyph is missing.
    if (TW == 0 || TH == 0 || !hasGlyph) S = 0;
    if (M == -1) {
        // With spacing fixed, the whole group is centred. With both automatic, the free space is
        // split into three, and margin and spacing each take a third: free 9 gives M = S = 3.
        if (S != -1) {
            const int free = leftRight ? CW - (GW + S + TW + AW) : CH - (GH + S + TH);
            M = (free + 1) / 2;
        } else {
            const int free = leftRight ? CW - (GW + TW + AW) : CH - (GH + TH);
            M = S = free / 3;
        }
    } else if (S == -1) {
        // Fixed margin with automatic spacing: the spacing is half of what is left. Example: CW
        // 40, M 2, GW 16, TW 12, no arrow gives (40 - 2 - 16 - 12) / 2 = 5.
        S = leftRight ? (CW - M - GW - AW - TW) / 2 : (CH - M - GH - TH) / 2;
    }
    switch (Layout) {
    case blGlyphLeft:
        r.GlyphPos.setX(M);
        r.TextPos.setX(M + GW + S);
        r.ArrowPos.setX(r.TextPos.x() + TW);
        break;
    case blGlyphRight:
        // The right layout is built from the right edge inward: the arrow at the margin, the glyph
        // just left of it, then the text one spacing further left.
        r.ArrowPos.setX(CW - M - AW);
        r.GlyphPos.setX(r.ArrowPos.x() - GW);
        r.TextPos.setX(r.GlyphPos.x() - S - TW);
        break;
    case blGlyphTop:
        r.GlyphPos.setY(M);
        r.TextPos.setY(M + GH + S);
        break;
    case blGlyphBottom:
        r.GlyphPos.setY(CH - M - GH);
        r.TextPos.setY(r.GlyphPos.y() - S - TH);
        break;
    }
    // The arrow is centred vertically on the glyph, or on the text when there is no glyph.
    r.ArrowPos.setY(hasGlyph ? r.GlyphPos.y() + (GH - AH) / 2 : r.TextPos.y() + (TH - AH) / 2);
    return r;
}

// The strip is split into NumGlyphs equal slices, one per draw state. A pixel is transparent when
// the mask is white there or, without a mask, when it has the strip's bottom-left colour.
// Transparent output pixels have alpha 0.
QImage ButtonGlyphImage(const QImage& Glyph, const QImage& GlyphMask, int NumGlyphs, TButtonDrawState State,
                        bool OldDisabledStyle, const QPalette& Palette)
{
    if (Glyph.isNull() || NumGlyphs < 1) return QImage();
    const int W = Glyph.width() / NumGlyphs, H = Glyph.height();
    if (W <= 0 || H <= 0) return QImage();
    const QImage glyph = Glyph.convertToFormat(QImage::Format_ARGB32);
    const bool hasMask = !GlyphMask.isNull();
    const QImage mask = hasMask ? GlyphMask.convertToFormat(QImage::Format_RGB32) : QImage();
    const QRgb transparent = glyph.pixel(0, H - 1);
    auto opaqueAt = [&](int slice, int x, int y) {
        const int gx = slice * W + x;
        if (hasMask) {
            // Pixels outside the mask's size count as opaque.
            return !(gx < mask.width() && y < mask.height() && SameRgb(mask.pixel(gx, y), 0xFFFFFF));
        }
        return !SameRgb(glyph.pixel(gx, y), transparent);
    };
    if (State != dsDisabled) {
        // The state's numeric value picks the slice. States beyond the strip use slice 0, so a
        // one-image strip serves every state.
        const int slice = static_cast<int>(State) < NumGlyphs ? static_cast<int>(State) : 0;
        QImage out(W, H, QImage::Format_ARGB32);
        for (int y = 0; y < H; ++y)
            for (int x = 0; x < W; ++x)
                out.setPixel(x, y, opaqueAt(slice, x, y) ? (glyph.pixel(slice * W + x, y) | 0xFF000000u) : 0u);
        return out;
    }
    // One pixel wider and taller than a slice, to leave room for the embossed highlight shifted by
    // (1, 1).
    QImage out(W + 1, H + 1, QImage::Format_ARGB32);
    out.fill(0u);
    const QRgb highlight = Palette.color(QPalette::Light).rgb();
    const QRgb shadow = Palette.color(QPalette::Dark).rgb();
    // With a second slice, that slice is the disabled image. Its white pixels become Light and its
    // 0x808080 pixels become Dark.
    if (NumGlyphs >= 2) {
        for (int y = 0; y < H; ++y)
            for (int x = 0; x < W; ++x) {
                if (!opaqueAt(1, x, y)) continue;
                QRgb c = glyph.pixel(W + x, y);
                if (SameRgb(c, 0xFFFFFF))
                    c = highlight;
                else if (SameRgb(c, 0x808080))
                    c = shadow;
                out.setPixel(x, y, c | 0xFF000000u);
            }
        return out;
    }
    // One image: emboss its ink, highlight shifted by (1, 1) under shadow.
    auto ink = [&](int x, int y) {
        const QRgb c = glyph.pixel(x, y);
        if (OldDisabledStyle) {
            if (hasMask && !opaqueAt(0, x, y)) return false;
            return SameRgb(c, 0x000000);
        }
        if (hasMask) return opaqueAt(0, x, y) && !SameRgb(c, 0xFFFFFF) && !SameRgb(c, 0xC0C0C0);
        return !SameRgb(c, 0xFFFFFF) && !SameRgb(c, 0xC0C0C0) && !SameRgb(c, transparent);
    };
    // Highlight first, then shadow, so the shadow wins where both cover a pixel.
    for (int y = 0; y < H; ++y)
        for (int x = 0; x < W; ++x)
            if (ink(x, y)) out.setPixel(x + 1, y + 1, highlight | 0xFF000000u);
    for (int y = 0; y < H; ++y)
        for (int x = 0; x < W; ++x)
            if (ink(x, y)) out.setPixel(x, y, shadow | 0xFF000000u);
    return out;
}

// Mouse tracking delivers moves without a pressed button, which hover needs. The hook and the
// window filter are set up here so that keys and app deactivation reach the button from the start.
TToolbarButton::TToolbarButton(QWidget* parent) : QWidget(parent)
{
    resize(23, 22);
    setMouseTracking(true);
    setAttribute(Qt::WA_OpaquePaintEvent, true);
    AddThreadHook(ToolbarButtonHookProc, HookCodeBit(hcActivateApp) | HookCodeBit(hcMouseMove), false);
    WatchWindow();
}

// Clears the global first, so the hook cannot call into this button while it is being destroyed.
TToolbarButton::~TToolbarButton()
{
    if (gHotButton == this) gHotButton = nullptr;
    RemoveThreadHook(ToolbarButtonHookProc);
}

TToolbarButton* TToolbarButton::HotButton() { return gHotButton; }

// FColor is optional. When unset, the palette's Button colour fills the background.
QColor TToolbarButton::Color() const { return FColor ? *FColor : palette().color(QPalette::Button); }

void TToolbarButton::SetColor(const QColor& value)
{
    if (FColor && *FColor == value) return;
    FColor = value;
    update();
}

// Setters for properties that only affect painting: equal values are ignored and the cached glyph
// is kept.
#define TB_SETTER(Name, Type, Field)     \
    void TToolbarButton::Set##Name(Type value) \
    {                                    \
        if (Field == value) return;      \
        Field = value;                   \
        update();                        \
    }
TB_SETTER(Alignment, Qt::Alignment, FAlignment)
TB_SETTER(DisplayMode, TButtonDisplayMode, FDisplayMode)
TB_SETTER(DropdownArrow, bool, FDropdownArrow)
TB_SETTER(Layout, TButtonLayout, FLayout)
TB_SETTER(Spacing, int, FSpacing)
TB_SETTER(WordWrap, bool, FWordWrap)
TB_SETTER(NoBorder, bool, FNoBorder)
#undef TB_SETTER

void TToolbarButton::SetCaption(const QString& value)
{
    if (FCaption == value) return;
    FCaption = value;
    // A new caption can change the accelerator letter, so the shortcut is rebuilt.
    UpdateAcceleratorShortcut();
    update();
}

void TToolbarButton::UpdateAcceleratorShortcut()
{
    // Alt + the caption's accelerator letter anywhere in the button's window, ahead of the
    // control with the focus (as the window's shortcut). A plain letter is only acted on when
    // it reaches the window unhandled (eventFilter).
    const QChar accel = CaptionAccelerator(FCaption);
    // No accelerator letter means no shortcut object at all.
    if (accel.isNull()) {
        delete FAcceleratorShortcut;
        FAcceleratorShortcut = nullptr;
        return;
    }
    // The letter comes upper-cased from CaptionAccelerator, so its code point serves as the key.
    const QKeySequence sequence(QKeyCombination(Qt::AltModifier, static_cast<Qt::Key>(accel.unicode())));
    if (!FAcceleratorShortcut) {
        FAcceleratorShortcut = new QShortcut(this);
        FAcceleratorShortcut->setContext(Qt::WindowShortcut);
        auto act = [this] {
            if (CanActOnKey() && FDisplayMode != dmGlyphOnly) Click();
        };
        connect(FAcceleratorShortcut, &QShortcut::activated, this, act);
        // Also clicks when another shortcut in the window has the same key.
        connect(FAcceleratorShortcut, &QShortcut::activatedAmbiguously, this, act);
    }
    FAcceleratorShortcut->setKey(sequence);
}

void TToolbarButton::SetMargin(int value)
{
    // Values below -1 are ignored. -1 means an automatic margin in LayoutButtonContent.
    if (value < -1 || FMargin == value) return;
    FMargin = value;
    update();
}

void TToolbarButton::SetNumGlyphs(int value)
{
    // A button fed by an image list always has one slice. Otherwise the count is kept within 1 to
    // 5.
    value = FImageList ? 1 : std::clamp(value, 1, 5);
    if (FNumGlyphs == value) return;
    FNumGlyphs = value;
    DropImageCache();
    update();
}

void TToolbarButton::SetGlyph(const QImage& value)
{
    FGlyph = value;
    DropImageCache();
    // A strip whose width is a multiple of its height is read as square images: 64 x 16 gives 4,
    // and 96 x 16 gives 6, which falls back to 1. A null glyph keeps the current count.
    if (!value.isNull() && value.height() > 0 && value.width() % value.height() == 0) {
        const int n = value.width() / value.height();
        FNumGlyphs = (n >= 1 && n <= 5) ? n : 1;
    } else if (!value.isNull()) {
        FNumGlyphs = 1;
    }
    update();
}

void TToolbarButton::SetGlyphMask(const QImage& value)
{
    FGlyphMask = value;
    DropImageCache();
    update();
}

void TToolbarButton::SetOldDisabledStyle(bool value)
{
    if (FOldDisabledStyle == value) return;
    FOldDisabledStyle = value;
    DropImageCache();
    update();
}

void TToolbarButton::SetFlat(bool value)
{
    if (FFlat == value) return;
    FFlat = value;
    // The opaque-paint attribute is set only when paintEvent fills the whole rect, which is the
    // same FOpaque or not FFlat test.
    setAttribute(Qt::WA_OpaquePaintEvent, FOpaque || !FFlat);
    update();
}

void TToolbarButton::SetOpaque(bool value)
{
    if (FOpaque == value) return;
    FOpaque = value;
    setAttribute(Qt::WA_OpaquePaintEvent, FOpaque || !FFlat);
    update();
}

void TToolbarButton::SetDropdownCombo(bool value)
{
    if (FDropdownCombo == value) return;
    FDropdownCombo = value;
    // The arrow part widens the button by its own width and shrinks it back, never below 1.
    resize(value ? width() + kComboArrowWidth : std::max(1, width() - kComboArrowWidth), height());
    update();
}

void TToolbarButton::SetDropdownMenu(QMenu* value)
{
    if (FDropdownMenu == value) return;
    FDropdownMenu = value;
    update();
}

void TToolbarButton::SetDropdownAlways(bool value)
{
    if (FDropdownAlways == value) return;
    FDropdownAlways = value;
    update();
}

void TToolbarButton::SetImages(TImageList* value)
{
    if (FImageList == value) return;
    // Drops the link to the previous list before linking the new one.
    disconnect(FImageListLink);
    FImageList = value;
    if (value) {
        // The change link: a changed list redraws the button; a freed one is dropped (QPointer).
        FImageListLink = connect(value, &TImageList::Changed, this, [this] {
            DropImageCache();
            update();
        });
        // List images are single images, so the slice count is reset.
        FNumGlyphs = 1;
    }
    DropImageCache();
    update();
}

void TToolbarButton::SetImageIndex(int value)
{
    if (FImageIndex == value) return;
    FImageIndex = value;
    DropImageCache();
    update();
}

// Called whenever the source image, mask, slice count, disabled style or palette changes, so
// FButtonGlyph rebuilds its cached pictures.
void TToolbarButton::DropImageCache() { FButtonGlyph.Invalidate(); }

bool TToolbarButton::UsesImageList() const
{
    // An index outside the list makes the button fall back to FGlyph.
    return FImageList && FImageIndex >= 0 && FImageIndex < FImageList->Count();
}

TButtonGlyph::TSource TToolbarButton::GlyphSource() const
{
    TButtonGlyph::TSource s;
    if (UsesImageList()) {
        // The list image as a one-image strip with its own mask (white = transparent).
        const QImage image = FImageList->Image(FImageIndex);
        s.Glyph = image.convertToFormat(QImage::Format_RGB32);
        s.GlyphMask = QImage(image.size(), QImage::Format_RGB32);
        for (int y = 0; y < image.height(); ++y)
            for (int x = 0; x < image.width(); ++x)
                s.GlyphMask.setPixel(x, y, qAlpha(image.pixel(x, y)) == 0 ? 0xFFFFFFFFu : 0xFF000000u);
        s.NumGlyphs = 1;
    } else {
        s.Glyph = FGlyph;
        s.GlyphMask = FGlyphMask;
        s.NumGlyphs = FNumGlyphs;
    }
    s.OldDisabledStyle = FOldDisabledStyle;
    return s;
}

QSize TToolbarButton::GlyphSize() const
{
    // Text-only mode reports no glyph, which makes paintEvent skip the glyph and lay out the text
    // alone.
    if (FDisplayMode == dmTextOnly) return QSize(0, 0);
    if (UsesImageList()) return QSize(FImageList->Width(), FImageList->Height());
    if (FGlyph.isNull()) return QSize(0, 0);
    // The width of one slice of the strip.
    return QSize(FGlyph.width() / FNumGlyphs, FGlyph.height());
}

// The letter after a single "&", upper-cased. "&&" is a literal ampersand and is skipped, and a
// trailing "&" is ignored: "Save &as" gives 'A', "A&&B" gives none.
QChar TToolbarButton::CaptionAccelerator(const QString& caption)
{
    for (qsizetype i = 0; i + 1 < caption.size(); ++i) {
        if (caption[i] != QLatin1Char('&')) continue;
        if (caption[i + 1] == QLatin1Char('&')) {
            ++i;
            continue;
        }
        return caption[i + 1].toUpper();
    }
    return QChar();
}

void TToolbarButton::WatchWindow()
{
    // Runs again on ParentChange because reparenting can move the button to another window.
    QWidget* w = window();
    if (w == FWatchedWindow) return;
    if (FWatchedWindow) FWatchedWindow->removeEventFilter(this);
    FWatchedWindow = w;
    // A button that is its own window has nothing to watch: its own key events arrive directly.
    if (w && w != this) w->installEventFilter(this);
}

bool TToolbarButton::CanActOnKey() const
{
    // Keys act only on a visible, enabled button whose parent is visible.
    return parentWidget() && parentWidget()->isVisible() && isEnabled() && isVisible();
}

bool TToolbarButton::DialogKey(QKeyEvent* event)
{
    if (!CanActOnKey()) return false;
    // Dropping the keypad modifier lets keypad Enter count as Enter.
    const Qt::KeyboardModifiers mods = event->modifiers() & ~Qt::KeypadModifier;
    const int key = event->key();
    // A Default button answers Return or Enter, and a Cancel button answers Escape, both only
    // without modifiers.
    if (mods == Qt::NoModifier && ((Default && (key == Qt::Key_Return || key == Qt::Key_Enter)) ||
                                   (Cancel && key == Qt::Key_Escape))) {
        Click();
        return true;
    }
    // Glyph-only buttons show no letter, so they take no accelerator, and only a plain or Alt-held
    // key can match.
    if (FDisplayMode == dmGlyphOnly || (mods != Qt::NoModifier && mods != Qt::AltModifier)) return false;
    const QChar accel = CaptionAccelerator(FCaption);
    if (accel.isNull()) return false;
    // Matches by key code for printable ASCII, and otherwise by the event's upper-cased text,
    // which covers letters outside ASCII.
    const bool match = (key == accel.unicode() && key >= 0x20 && key < 0x7F) ||
                       (!event->text().isEmpty() && event->text().toUpper() == QString(accel));
    if (!match) return false;
    Click();
    return true;
}

bool TToolbarButton::eventFilter(QObject* watched, QEvent* event)
{
    // Keys reach the window when the control with the focus (if any) did not take them.
    if (watched == FWatchedWindow && event->type() == QEvent::KeyPress) {
        // A key that clicked the button is consumed so the window does nothing more with it.
        if (DialogKey(static_cast<QKeyEvent*>(event))) {
            event->accept();
            return true;
        }
    }
    return QWidget::eventFilter(watched, event);
}

bool TToolbarButton::event(QEvent* event)
{
    // ParentChange can move the button to another window.
    if (event->type() == QEvent::ParentChange) WatchWindow();
    // The window losing activation, or the button being hidden, while it is held ends the press.
    if ((event->type() == QEvent::WindowDeactivate || event->type() == QEvent::Hide) && FMouseIsDown) CancelMode();
    return QWidget::event(event);
}

// Ends a press: drops the repeat timer and the press flags, and resets FPressedInside to its idle
// value true. A dsDown button returns to exclusive or up, and hover ends unless the cursor is
// still over a visible button.
void TToolbarButton::CancelMode()
{
    delete FRepeatTimer;
    FRepeatTimer = nullptr;
    FMouseIsDown = false;
    FMenuIsDown = false;
    FPressedInside = true;
    if (FState == dsDown) FState = (FDown && FGroupIndex != 0) ? dsExclusive : dsUp;
    update();
    if (!isVisible() || !rect().contains(mapFromGlobal(QCursor::pos()))) MouseLeft();
}

void TToolbarButton::SetDown(bool value)
{
    // Only grouped buttons can be down.
    if (FGroupIndex == 0) value = false;
    if (value == FDown) return;
    // A down button in a group that forbids all-up cannot be raised here. It only goes up when
    // UpdateExclusive raises it because another group member went down.
    if (FDown && !FAllowAllUp) return;
    FDown = value;
    FState = !isEnabled() ? dsDisabled : FDown ? dsExclusive : dsUp;
    update();
    // After going down, the other group members are raised.
    if (value) UpdateExclusive();
}

void TToolbarButton::SetGroupIndex(int value)
{
    if (FGroupIndex == value) return;
    FGroupIndex = value;
    UpdateExclusive();
}

void TToolbarButton::SetAllowAllUp(bool value)
{
    if (FAllowAllUp == value) return;
    FAllowAllUp = value;
    UpdateExclusive();
}

// Group members are direct children of the same parent with the same group index. They all share
// this button's AllowAllUp, and when this one is down every other down member is raised.
void TToolbarButton::UpdateExclusive()
{
    if (FGroupIndex == 0 || !parentWidget()) return;
    for (QObject* o : parentWidget()->children()) {
        auto* b = qobject_cast<TToolbarButton*>(o);
        if (!b || b == this || b->FGroupIndex != FGroupIndex) continue;
        b->FAllowAllUp = FAllowAllUp;
        if (FDown && b->FDown) {
            b->FDown = false;
            b->FState = b->isEnabled() ? dsUp : dsDisabled;
            b->update();
        }
    }
}

void TToolbarButton::MouseEntered()
{
    if (!isEnabled() || gHotButton == this) return;
    // The previous hot button leaves first, so at most one button is hot. With no active window
    // and ShowBorderWhenInactive off, this button does not become hot.
    if (gHotButton) gHotButton->MouseLeft();
    if (!ShowBorderWhenInactive && !AppHasActiveWindow()) return;
    gHotButton = this;
    FMouseInControl = true;
    if (FState == dsUp) FState = dsHot;
    if (OnMouseEnter) OnMouseEnter(this);
    update();
}

void TToolbarButton::MouseLeft()
{
    // A held button stays hot until release, even when the cursor leaves.
    if (FMouseIsDown) return;
    if (gHotButton == this) gHotButton = nullptr;
    if (!FMouseInControl) return;
    FMouseInControl = false;
    // A dsDown button goes back up unless Click is running, because Click restores the state
    // itself afterwards.
    if (FState == dsHot || (FState == dsDown && !FInClick)) FState = (FDown && FGroupIndex != 0) ? dsExclusive : dsUp;
    update();
    if (OnMouseExit) OnMouseExit(this);
}

void TToolbarButton::enterEvent(QEnterEvent* event)
{
    QWidget::enterEvent(event);
    MouseEntered();
}

void TToolbarButton::leaveEvent(QEvent* event)
{
    QWidget::leaveEvent(event);
    MouseLeft();
}

void TToolbarButton::changeEvent(QEvent* event)
{
    if (event->type() == QEvent::EnabledChange) {
        // Disabling ends any press, repeat and hover.
        if (!isEnabled()) {
            FState = dsDisabled;
            FMouseIsDown = false;
            FMenuIsDown = false;
            StopRepeat();
            if (gHotButton == this) gHotButton = nullptr;
            FMouseInControl = false;
        } else if (FState == dsDisabled) {
            FState = (FDown && FGroupIndex != 0) ? dsExclusive : dsUp;
        }
        update();
    } else if (event->type() == QEvent::PaletteChange) {
        DropImageCache();
        update();
    } else if (event->type() == QEvent::FontChange) {
        update();
    }
    QWidget::changeEvent(event);
}

void TToolbarButton::RaiseMouse(const KWControlMouse& handler, QMouseEvent* event)
{
    if (!handler) return;
    // The handler receives widget-local coordinates.
    const QPoint p = event->position().toPoint();
    handler(this, event->button(), event->modifiers(), p.x(), p.y());
}

void TToolbarButton::mousePressEvent(QMouseEvent* event)
{
    RaiseMouse(OnMouseDown, event);
    PressButton(event);
}

void TToolbarButton::PressButton(QMouseEvent* event)
{
    // Other buttons and disabled buttons get the base handling.
    if (event->button() != Qt::LeftButton || !isEnabled()) {
        QWidget::mousePressEvent(event);
        return;
    }
    // Swallows the press that closed the dropdown menu. Click clears the flag on the next
    // event-loop pass.
    if (FSwallowPress) {
        event->accept();
        return;
    }
    const int x = event->position().toPoint().x();
    // On a combo only the arrow part opens the menu: width 34 gives x at least 23. A plain
    // dropdown opens the menu on any press.
    FMenuIsDown = UsesDropdown() && (!FDropdownCombo || x >= width() - kComboArrowWidth);
    if (FState == dsUp || FState == dsHot) {
        FState = dsDown;
        update();
    }
    // Menus open on press, not release. FMouseIsDown stays false, so the matching release does
    // nothing.
    if (FMenuIsDown) {
        Click();
        FMenuIsDown = false;
        return;
    }
    FMouseIsDown = true;
    // A repeating button clicks at once, then again after RepeatDelay and afterwards every
    // RepeatInterval.
    if (Repeating) {
        Click();
        if (!FRepeatTimer) {
            FRepeatTimer = new QTimer(this);
            connect(FRepeatTimer, &QTimer::timeout, this, [this] { RepeatTimerExpired(); });
        }
        FRepeatTimer->start(RepeatDelay);
    }
}

void TToolbarButton::RepeatTimerExpired()
{
    // Changing the interval of a running timer restarts it, so only the first expiry waits
    // RepeatDelay.
    FRepeatTimer->setInterval(RepeatInterval);
    if (FMouseIsDown && FPressedInside)
        Click();
}

void TToolbarButton::StopRepeat()
{
    if (FRepeatTimer) FRepeatTimer->stop();
}

void TToolbarButton::mouseMoveEvent(QMouseEvent* event)
{
    RaiseMouse(OnMouseMove, event);
    const bool inside = rect().contains(event->position().toPoint());
    if (!FMouseIsDown) {
        if (inside) MouseEntered();
        QWidget::mouseMoveEvent(event);
        return;
    }
    // While held, the look follows the cursor: outside it shows up or exclusive and repeating
    // pauses, and back inside repeating restarts at RepeatInterval.
    FPressedInside = inside;
    const TButtonDrawState s = inside ? dsDown : (FDown ? dsExclusive : dsUp);
    if (s != FState) {
        FState = s;
        update();
    }
    if (Repeating && FRepeatTimer) {
        if (!inside)
            FRepeatTimer->stop();
        else if (!FRepeatTimer->isActive())
            FRepeatTimer->start(RepeatInterval);
    }
}

void TToolbarButton::mouseReleaseEvent(QMouseEvent* event)
{
    RaiseMouse(OnMouseUp, event);
    // A right-button release only ends the held state.
    if (event->button() == Qt::RightButton) {
        FMouseIsDown = false;
        QWidget::mouseReleaseEvent(event);
        return;
    }
    if (event->button() != Qt::LeftButton || !FMouseIsDown) {
        QWidget::mouseReleaseEvent(event);
        return;
    }
    FMouseIsDown = false;
    FPressedInside = true;
    StopRepeat();
    const QPoint p = event->position().toPoint();
    QRect clickArea = rect();
    // On a combo the arrow part does not click: width 34 gives a click area ending at x 22.
    if (FDropdownCombo && UsesDropdown()) clickArea.setRight(width() - kComboArrowWidth - 1);
    const bool inside = rect().contains(p);
    // A repeating button has already clicked on press and on its timer, so release does not click
    // it again.
    if (clickArea.contains(p) && !Repeating) {
        Click();
        return;
    }
    // No click happened, so the state is recomputed from the group, the cursor and whether the
    // button is enabled.
    FState = (FDown && FGroupIndex != 0) ? dsExclusive : (inside && isEnabled() ? dsHot : dsUp);
    if (!inside) MouseLeft();
    update();
}

void TToolbarButton::mouseDoubleClickEvent(QMouseEvent* event)
{
    // A second press in quick succession counts as a press; a down button also gets its
    // double-click.
    RaiseMouse(OnMouseDown, event);
    PressButton(event);
    if (FDown && OnDblClick) OnDblClick(this);
}

void TToolbarButton::Click()
{
    // Repeated clicks only run OnClick: no group toggling and no state change.
    if (Repeating && !FMenuIsDown) {
        if (OnClick) OnClick(this);
        return;
    }
    FInClick = true;
    // OnClick, OnDropdown or the menu may delete the button, so each later step checks this guard.
    QPointer<TToolbarButton> self(this);
    // Grouped buttons toggle, and going down raises their group siblings.
    if (FGroupIndex != 0) SetDown(!FDown);
    if (FState == dsUp || FState == dsHot) {
        FState = dsDown;
        update();
    }
    // A plain button, or a combo's main part, runs the normal click. A nonzero ModalResult first
    // ends the dialog that holds the button.
    if (!UsesDropdown() || (FDropdownCombo && !FMenuIsDown)) {
        if (ModalResult != 0)
            if (auto* dialog = qobject_cast<QDialog*>(window())) dialog->done(ModalResult);
        if (OnClick) OnClick(this);
    } else {
        // A plain dropdown button still runs OnClick before its menu; a combo's arrow part does
        // not.
        if (!FDropdownCombo && OnClick) OnClick(this);
        if (!self) return;
        // Paints the pressed look right away, because the menu's exec blocks the event loop.
        repaint();
        bool showMenu = FDropdownMenu != nullptr, removeClicks = true;
        // OnDropdown can stop the menu or let the closing press through.
        if (OnDropdown) OnDropdown(this, showMenu, removeClicks);
        if (self && showMenu && FDropdownMenu) {
            QPoint at = mapToGlobal(QPoint(0, height()));
            auto* bar = qobject_cast<TCustomToolWindow*>(parentWidget());
            TDock* dock = bar ? bar->DockedTo() : nullptr;
            // Beside a left dock the menu opens to the right of the button. Beside a right dock it
            // opens to the left, offset by its hinted width.
            if (dock && dock->Position() == dpLeft)
                at = mapToGlobal(QPoint(width(), 0));
            else if (dock && dock->Position() == dpRight)
                at = mapToGlobal(QPoint(0, 0)) - QPoint(FDropdownMenu->sizeHint().width(), 0);
            // Blocks until the menu closes.
            FDropdownMenu->exec(at);
            if (self && removeClicks) {
                // The press that closed the menu must not open it again.
                FSwallowPress = true;
                QTimer::singleShot(0, this, [this] { FSwallowPress = false; });
            }
        }
    }
    if (!self) return;
    FInClick = false;
    // After the click the button returns to up, or to hot when the cursor is still over it.
    if (FState == dsDown) FState = dsUp;
    if (rect().contains(mapFromGlobal(QCursor::pos())) && isEnabled() && FState == dsUp && FMouseInControl) FState = dsHot;
    update();
}

void TToolbarButton::paintEvent(QPaintEvent*)
{
    QPainter p(this);
    const QPalette& pal = palette();
    const QRect r = rect();
    // A flat, non-opaque button leaves the parent's background visible behind it.
    if (FOpaque || !FFlat) p.fillRect(r, Color());
    const bool down = FState == dsDown || FState == dsExclusive;
    const bool combo = FDropdownCombo && UsesDropdown();
    QRect main = r;
    if (combo) main.setRight(r.right() - kComboArrowWidth);
    // A flat button shows its border only when down or hovered while enabled.
    const bool border = !FNoBorder && (!FFlat || down || (FMouseInControl && isEnabled()));
    if (border) {
        // When the arrow part is pressed, the main part keeps its raised look.
        const bool mainDown = down && !FMenuIsDown;
        if (FFlat) {
            KWDrawBevel(p, main, mainDown ? pal.color(QPalette::Dark) : pal.color(QPalette::Light),
                 mainDown ? pal.color(QPalette::Light) : pal.color(QPalette::Dark));
        } else {
            // A non-flat border is two bevels: Shadow and Light outside, Dark and Midlight inside.
            KWDrawBevel(p, main, mainDown ? pal.color(QPalette::Shadow) : pal.color(QPalette::Light),
                 mainDown ? pal.color(QPalette::Light) : pal.color(QPalette::Shadow));
            KWDrawBevel(p, main.adjusted(1, 1, -1, -1), mainDown ? pal.color(QPalette::Dark) : pal.color(QPalette::Midlight),
                 mainDown ? pal.color(QPalette::Midlight) : pal.color(QPalette::Dark));
        }
        if (combo) {
            // The arrow part's bevel begins at the split and is 10 pixels wide.
            const QRect arrowPart(r.right() - kComboArrowWidth + 1, 0, kComboArrowWidth - 2 + 1, r.height());
            KWDrawBevel(p, arrowPart, FMenuIsDown ? pal.color(QPalette::Dark) : pal.color(QPalette::Light),
                 FMenuIsDown ? pal.color(QPalette::Light) : pal.color(QPalette::Dark));
        }
    }
    // Content starts inside the border, whose thickness is 0, 1 or 2 pixels.
    const int inset = FNoBorder ? 0 : FFlat ? 1 : 2;
    QRect content = main.adjusted(inset, inset, -inset, -inset);
    QPoint offset(0, 0);
    if (down && !FMenuIsDown) {
        // A down or exclusive button shifts its content by (1, 1). An exclusive one also gets the
        // checker fill, except when it is flat and hovered.
        if (FState == dsExclusive && !(FFlat && FMouseInControl)) p.fillRect(content, QBrush(ExclusivePattern(pal)));
        offset = QPoint(1, 1);
    }
    const QSize gs = GlyphSize();
    const bool plainDropdown = UsesDropdown() && FDropdownArrow && !FDropdownCombo;
    // The 9 x 3 box holds the plain dropdown arrow's triangle.
    const QSize arrow = plainDropdown ? QSize(9, 3) : QSize(0, 0);
    QSize ts(0, 0);
    const bool leftRight = FLayout == blGlyphLeft || FLayout == blGlyphRight || gs.isEmpty();
    // "&" marks the accelerator: the letter after it is underlined, "&&" shows one "&".
    int textFlags = Qt::TextSingleLine | Qt::TextShowMnemonic;
    if (!FCaption.isEmpty() && FDisplayMode != dmGlyphOnly) {
        // Space for wrapped text: the content width minus the arrow, the glyph with its spacing (4
        // when automatic) and two margins. Width 60, a 16-pixel glyph and both values automatic
        // give 60 - 20 - 8 = 32.
        int w = content.width() - (leftRight ? arrow.width() : 0);
        if (FWordWrap) {
            textFlags = Qt::TextWordWrap | Qt::TextShowMnemonic;
            if (leftRight && !gs.isEmpty()) w -= gs.width() + (FSpacing == -1 ? 4 : FSpacing);
            w -= 2 * (FMargin != -1 ? FMargin : FSpacing != -1 ? FSpacing : 4);
        }
        // The height of 10000 leaves wrapping unbounded, and the measured size becomes the text
        // block LayoutButtonContent places.
        ts = p.fontMetrics().boundingRect(QRect(0, 0, std::max(1, w), 10000), textFlags | Qt::AlignLeft, FCaption).size();
    }
    const TButtonContentLayout lay = LayoutButtonContent(content.size(), gs, ts, arrow, FLayout, FMargin, FSpacing);
    const QPoint origin = content.topLeft() + offset;
    // A disabled button draws its glyph with the disabled state whatever FState holds.
    if (!gs.isEmpty()) FButtonGlyph.Draw(p, origin + lay.GlyphPos, isEnabled() ? FState : dsDisabled, GlyphSource(), pal);
    const QColor textColor = pal.color(QPalette::ButtonText);
    if (ts.width() > 0) {
        const QRect tr(origin + lay.TextPos, ts);
        // Left or right alignment when asked for, otherwise centred.
        const int align = (FAlignment & Qt::AlignLeft) ? Qt::AlignLeft : (FAlignment & Qt::AlignRight) ? Qt::AlignRight : Qt::AlignHCenter;
        // Disabled text is embossed: Light one pixel down and right, then Dark on top.
        if (!isEnabled()) {
            p.setPen(pal.color(QPalette::Light));
            p.drawText(tr.translated(1, 1), textFlags | align | Qt::AlignVCenter, FCaption);
            p.setPen(pal.color(QPalette::Dark));
        } else {
            p.setPen(textColor);
        }
        p.drawText(tr, textFlags | align | Qt::AlignVCenter, FCaption);
    }
    auto drawArrow = [&](QPoint at) {
        auto tri = [&](QPoint o, const QColor& c) {
            // A 5 x 3 triangle with its tip at (6, 2), inside the 9 x 3 arrow box.
            const QPoint pts[3] = {o + QPoint(4, 0), o + QPoint(8, 0), o + QPoint(6, 2)};
            p.setPen(c);
            p.setBrush(c);
            p.drawPolygon(pts, 3);
        };
        if (!isEnabled()) {
            tri(at + QPoint(1, 1), pal.color(QPalette::Light));
            tri(at, pal.color(QPalette::Dark));
        } else {
            tri(at, textColor);
        }
    };
    if (plainDropdown) drawArrow(origin + lay.ArrowPos);
    // The combo arrow is drawn at a fixed place in the arrow part, spanning x from width - 9 to
    // width - 5.
    if (combo) drawArrow(QPoint(width() - 13, height() / 2 - 1));
}
