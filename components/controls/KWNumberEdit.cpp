/*
 * Holds the number edit's arithmetic as free functions (automatic step and decimals, text
 * formatting, parsing, key filtering, stepping), then the drag button and the edit control that
 * use them. The control owns a frameless QLineEdit and a KWEditUpDownButton and keeps m_value as
 * the value; UpdateText writes the text from it with m_programmatic set, so TextChanged ignores
 * the control's own writes. Typing reaches TextChanged through textChanged, which parses, clamps,
 * fires OnChange and sets the mark that paintEvent draws. Arrow keys, caught in eventFilter, and
 * button drags both end in Step. The range setters call UpdatePrecision to refresh the automatic
 * step and decimals.
 */
#include "KWNumberEdit.h"

#include <QContextMenuEvent>
#include <QFontMetrics>
#include <QKeyEvent>
#include <QLineEdit>
#include <QMenu>
#include <QMouseEvent>
#include <QPainter>

#include <algorithm>
#include <clocale>
#include <cmath>
#include <cstdlib>
#include <locale.h>

#include "KWBevel.h"
#include "KWCaptionFit.h"
#include "KWGlyphs.h"
#include "KWPixelLines.h"

std::optional<KWNumberPrecision> KWNumberEditPrecision(double min, double max)
{
    // The raw step is a 140th of the range; for range 50 it is 0.357, which gives step 0.5 with 2
    // decimals.
    double step = (max - min) / 140.0;
    // Written as !(step > 0.0) so a zero, negative or NaN range also returns nothing.
    if (!(step > 0.0) || !std::isfinite(step)) return std::nullopt;
    int decimals = 1;
    double scale = 1.0;
    // For a step above 1, scale shrinks by tenths until step * scale is at most 1; decimals stay
    // at 1.
    if (step > 1.0) {
        while (step * scale > 1.0) scale *= 0.1;
        const double m = step * scale;
        // Rounds the step up to 0.2, 0.5 or 1 of its decade, then undoes the scaling.
        step = (m < 0.2 ? 0.2 : m < 0.5 ? 0.5 : 1.0) / scale;
    } else {
        // Terminates: scale grows tenfold each pass (to infinity at worst, which ends the loop).
        while (step * scale < 0.1) {
            scale *= 10.0;
            ++decimals;
        }
        const double m = step * scale;
        // A 0.2 step needs one more decimal than its decade shows, e.g. range 20 gives 0.2 shown
        // as "0.20".
        if (m < 0.5) ++decimals;
        step = (m < 0.2 ? 0.2 : m < 0.5 ? 0.5 : 1.0) / scale;
    }
    return KWNumberPrecision{step, decimals};
}

// For 0.25: 2.5 after one multiply is not whole, 25 after two is, so 2 decimals.
int KWNumberEditIncrementDecimals(double increment)
{
    const double a = std::fabs(increment);
    // Non-finite and whole increments, zero included, show 1 decimal.
    if (!std::isfinite(a) || a == std::floor(a)) return 1;
    double scaled = a;
    for (int d = 1; d < 10; ++d) {
        scaled *= 10.0;
        // The relative tolerance absorbs rounding error from the repeated multiplication by ten.
        if (std::fabs(scaled - std::round(scaled)) <= 1e-9 * std::max(1.0, scaled)) return d;
    }
    return 10;
}

QString KWNumberEditText(double value, int decimals)
{
    const QString fixed = QString::number(value, 'f', std::max(0, decimals));
    const QString general = QString::number(value, 'g', 15);
    // On a tie the fixed form wins; value 5 with 1 decimal gives "5.0" (3 characters) against "5"
    // (1), so "5" is shown.
    return fixed.size() >= general.size() ? fixed : general;
}

std::optional<double> KWParseNumberText(const QString& text)
{
    // Built once; parsing under the C locale always reads "." as the decimal point, whatever the
    // process locale.
    static const locale_t cLocale = newlocale(LC_ALL_MASK, "C", locale_t(0));
    // Only decimal numbers: strtod would also read hexadecimal ones.
    if (text.contains(QLatin1Char('x'), Qt::CaseInsensitive)) return std::nullopt;
    const QByteArray bytes = text.toUtf8();
    const char* begin = bytes.constData();
    char* end = nullptr;
    const double v = strtod_l(begin, &end, cLocale);
    // Nothing consumed means no number at the start of the text.
    if (end == begin) return std::nullopt;
    // strtod skips leading white space itself; only white space may follow the number.
    for (const char* c = end; *c; ++c)
        if (!std::isspace(static_cast<unsigned char>(*c))) return std::nullopt;
    // Rejects "inf", "nan" and overflows, which strtod returns as infinite.
    if (!std::isfinite(v)) return std::nullopt;
    return v;
}

bool KWNumberEditAccepts(QChar c, bool integersOnly, double min)
{
    // QChar(8) is backspace.
    if (c == QChar(8) || (c >= QLatin1Char('0') && c <= QLatin1Char('9'))) return true;
    if (c == QLatin1Char('.')) return !integersOnly;
    // Signs are only accepted when the range reaches below zero.
    if (c == QLatin1Char('+') || c == QLatin1Char('-')) return min < 0.0;
    return false;
}

double KWNumberEditStepValue(double value, double inc, int count, bool integersOnly, double min, double max)
{
    if (integersOnly) {
        // Any integers-only step smaller than 1 in size, zero included, becomes 1 with its sign
        // kept.
        if (inc > -1.0 && inc < 0.0) inc = -1.0;
        else if (inc >= 0.0 && inc < 1.0) inc = 1.0;
    }
    const double a = std::fabs(inc);
    if (!(a > 0.0) || !std::isfinite(a)) return value;
    // Snaps to the nearest multiple of |inc|: value 7.3, inc 0.5 gives base 7.0, then 0.3 > 0.25
    // moves it to 7.5; two steps give 8.5. Value 7.25 stays at 7.0.
    double base = std::floor(value / a) * a;
    if (value - base > a / 2.0) base += a;
    double v = base + count * inc;
    if (integersOnly) v = std::floor(v);
    // std::clamp needs min <= max, which SetMin and SetMax keep.
    return std::clamp(v, min, max);
}

// ---------------------------------------------------------------------------------------------------

KWEditUpDownButton::KWEditUpDownButton(KWNumberEdit* parent) : QWidget(parent), m_edit(parent)
{
    // paintEvent fills the whole rectangle, so Qt need not clear the background first.
    setAttribute(Qt::WA_OpaquePaintEvent);
    QFont f = font();
    f.setFamily(QStringLiteral("Marlett"));
    setFont(f);
    // A starting size; KWNumberEdit::Layout sets the real geometry.
    setGeometry(0, 0, 25, 25);
}

void KWEditUpDownButton::SetCaption(const QString& caption)
{
    if (caption == m_caption) return;
    m_caption = caption;
    update();
}

void KWEditUpDownButton::paintEvent(QPaintEvent*)
{
    QPainter p(this);
    const QPalette& pal = palette();
    const int w = width(), h = height();
    p.fillRect(rect(), pal.color(QPalette::Button));
    if (m_pressed) {
        KWDrawBevel(p, rect(), pal.color(QPalette::Mid), pal.color(QPalette::Mid));  // flat pressed frame
    } else {
        // Raised: the dark shadow on the right and bottom, inside it highlight and shadow.
        KWDrawBevel(p, rect(), pal.color(QPalette::Light), pal.color(QPalette::Shadow));
        // The inner bevel is one pixel smaller so the outer shadow line stays visible.
        KWDrawBevel(p, QRect(0, 0, w - 1, h - 1), pal.color(QPalette::Light), pal.color(QPalette::Mid));
    }
    QRect text = rect().adjusted(2, 2, -2, -2);
    if (m_pressed) text.translate(1, 1);
    if (isEnabled()) {
        KWPaintCaption(p, text, m_caption, font(), pal.color(QPalette::ButtonText));
    } else {
        // Disabled text is drawn twice, a light copy offset by one pixel under the mid-coloured
        // one, for an engraved look.
        KWPaintCaption(p, text.translated(1, 1), m_caption, font(), pal.color(QPalette::Light));
        KWPaintCaption(p, text, m_caption, font(), pal.color(QPalette::Mid));
    }
}

void KWEditUpDownButton::mousePressEvent(QMouseEvent* event)
{
    if (event->button() == Qt::LeftButton && isEnabled()) {
        m_dragging = true;
        m_lastY = event->position().y();
        m_pending = 0.0;
        m_pressed = true;
        update();
        setCursor(Qt::SizeVerCursor);
        // Restores the text from the value and clears the mark before dragging starts.
        m_edit->UpdateText();
        m_edit->setFocus(Qt::MouseFocusReason);
    }
    // Raised for every press, not only left presses that start a drag.
    KWRaiseMouse(m_edit->OnMouseDown, this, event);
}

void KWEditUpDownButton::mouseMoveEvent(QMouseEvent* event)
{
    if (!m_dragging) return;
    // Screen y grows downward, so moving up adds positive pixels and steps the value up.
    m_pending += m_lastY - event->position().y();
    m_lastY = event->position().y();
    // Moves of 0.6 and 0.7 pixels leave 1.3 pending: one step, 0.3 kept; -1.4 gives -1 and keeps
    // -0.4.
    const int steps = static_cast<int>(m_pending);  // whole pixels, toward zero
    if (steps == 0) return;
    m_pending -= steps;
    m_edit->Step(steps, event->modifiers() & Qt::ShiftModifier);
}

void KWEditUpDownButton::mouseReleaseEvent(QMouseEvent* event)
{
    if (event->button() == Qt::LeftButton && m_dragging) {
        m_dragging = false;
        m_pressed = false;
        update();
        unsetCursor();
        // Returns the focus to the line edit so typing can continue after a drag.
        m_edit->Editor()->setFocus(Qt::MouseFocusReason);
    }
    KWRaiseMouse(m_edit->OnMouseUp, this, event);
}

void KWEditUpDownButton::changeEvent(QEvent* event)
{
    // The button's painting depends on its enabled state, font and palette.
    if (event->type() == QEvent::EnabledChange || event->type() == QEvent::FontChange ||
        event->type() == QEvent::PaletteChange)
        update();
    QWidget::changeEvent(event);
}

// ---------------------------------------------------------------------------------------------------

KWNumberEdit::KWNumberEdit(QWidget* parent)
    : QWidget(parent), m_edit(new QLineEdit(this)), m_button(new KWEditUpDownButton(this))
{
    setAttribute(Qt::WA_OpaquePaintEvent);
    setFixedHeight(kHeight);
    resize(64, kHeight);
    // Runs before the first text is written so the automatic decimals match the default range.
    UpdatePrecision();
    m_edit->setFrame(false);
    // Adding 0.0 turns -0.0 into 0.0, so "-0" is never shown.
    m_edit->setText(QString::number(std::trunc(m_value) + 0.0, 'f', 0));
    // ClickFocus keeps the edit out of the tab order until SetEditTabStop(true).
    m_edit->setFocusPolicy(Qt::ClickFocus);
    // The filter catches the edit's keys, mouse, focus-out and context-menu events.
    m_edit->installEventFilter(this);
    connect(m_edit, &QLineEdit::textChanged, this, [this] {
        FitFace();
        TextChanged();
    });
    setFocusProxy(m_edit);
    Layout();
}

QRect KWNumberEdit::ClientRect() const { return rect().adjusted(2, 2, -2, -2); }

QRect KWNumberEdit::MarkRect() const
{
    const QRect c = ClientRect();
    // A 10-pixel strip between the line edit and the 13-pixel button; paintEvent draws the mark at
    // its centre.
    return {c.left() + c.width() - 23, c.top(), 10, c.height()};
}

void KWNumberEdit::Layout()
{
    const QRect c = ClientRect();
    m_edit->setGeometry(c.left() + 1, c.top() + 1, std::max(0, c.width() - 23), std::max(0, c.height() - 1));
    m_button->setGeometry(c.left() + c.width() - 13, c.top(), 13, std::max(0, c.height()));
}

void KWNumberEdit::resizeEvent(QResizeEvent* event)
{
    Layout();
    FitFace();
    // Without the focus, the first digits of a long value stay visible after a resize.
    if (!m_edit->hasFocus()) ShowTextStart();
    QWidget::resizeEvent(event);
}

void KWNumberEdit::changeEvent(QEvent* event)
{
    // The face follows the control's own font wherever that comes from (the window's, set or
    // inherited before or after this control was shown).
    if (event->type() == QEvent::FontChange) FitFace();
    QWidget::changeEvent(event);
}

void KWNumberEdit::UpdatePrecision()
{
    // A range of zero width keeps the previous step and decimals.
    if (const auto precision = KWNumberEditPrecision(m_min, m_max)) {
        m_autoStep = precision->step;
        m_autoDecimals = precision->decimals;
    }
}

void KWNumberEdit::UpdateText()
{
    // setText still emits textChanged, so FitFace runs, but TextChanged returns at once.
    m_programmatic = true;
    if (ShowsMinText())
        m_edit->setText(m_minText);
    else if (m_integersOnly)
        m_edit->setText(QString::number(std::trunc(m_value) + 0.0, 'f', 0));
    else
        m_edit->setText(KWNumberEditText(m_value, m_autoIncrement ? m_autoDecimals : m_fixedDecimals));
    m_programmatic = false;
    // Set directly, with only the mark repainted below, since the text now matches the value.
    m_textState = TextIsValue;
    if (!m_edit->hasFocus()) ShowTextStart();
    update(MarkRect());
}

QFont KWNumberEditFace(const QFont& font, const QString& text, int room)
{
    const QFont narrowed = KWNarrowedToFit(font, text, room);
    // A value that not even the narrowest face would show whole keeps the plain face.
    return QFontMetrics(narrowed).horizontalAdvance(text) <= room ? narrowed : font;
}

void KWNumberEdit::FitFace()
{
    // The line edit keeps a 2-pixel margin at each side and a pixel for its cursor.
    const QFont face = KWNumberEditFace(font(), m_edit->text(), m_edit->width() - 5);
    if (face != m_edit->font()) m_edit->setFont(face);
}

void KWNumberEdit::ShowTextStart() { m_edit->setCursorPosition(0); }

void KWNumberEdit::SetValue(double v)
{
    if (std::isnan(v)) return;
    v = std::clamp(v, m_min, m_max);
    // Equal values still rewrite an empty text, so a SetValue after ShowNoValue shows the number
    // again.
    if (v == m_value && !m_edit->text().isEmpty()) return;
    m_value = v;
    UpdateText();
}

void KWNumberEdit::ShowNoValue()
{
    m_programmatic = true;
    m_edit->clear();
    m_programmatic = false;
    // Repaints the mark only if it was showing.
    SetTextState(TextIsValue);
}

bool KWNumberEdit::SetValueText(const QString& text)
{
    const std::optional<double> parsed = ParseText(text);
    if (!parsed || *parsed < m_min || *parsed > m_max) return false;
    // Integers-only rejects a fractional number rather than rounding it.
    if (m_integersOnly && *parsed != std::trunc(*parsed)) return false;
    m_value = *parsed;
    m_programmatic = true;
    // The text is kept as given, e.g. "2.50", not reformatted.
    m_edit->setText(text);
    m_programmatic = false;
    m_textState = TextIsValue;
    if (!m_edit->hasFocus()) ShowTextStart();
    update(MarkRect());
    return true;
}

void KWNumberEdit::SetMin(double v)
{
    if (std::isnan(v) || v == m_min) return;
    // Read before the change: with word "-oo", value 0 and Min 0, SetMin(-10) leaves the value off
    // Min, so the word gives way to "0".
    const bool wordShown = ShowsMinText();
    if (m_max < v) m_max = v;
    const bool raised = m_value < v;
    if (raised) m_value = v;
    m_min = v;
    // The value reached Min, or left it: its text changes to or from the word.
    if (raised || wordShown != ShowsMinText()) UpdateText();
    UpdatePrecision();
}

void KWNumberEdit::SetMinText(const QString& text)
{
    if (text == m_minText) return;
    m_minText = text;
    if (m_value == m_min) UpdateText();
}

bool KWNumberEdit::ShowsMinText() const { return !m_minText.isEmpty() && m_value == m_min; }

std::optional<double> KWNumberEdit::ParseText(const QString& text) const
{
    if (!m_minText.isEmpty() && text.trimmed().compare(m_minText, Qt::CaseInsensitive) == 0) return m_min;
    return KWParseNumberText(text);
}

void KWNumberEdit::SetMax(double v)
{
    if (std::isnan(v) || v == m_max) return;
    const bool wordShown = ShowsMinText();
    if (m_min > v) m_min = v;
    const bool lowered = m_value > v;
    if (lowered) m_value = v;
    m_max = v;
    if (lowered || wordShown != ShowsMinText()) UpdateText();
    UpdatePrecision();
}

void KWNumberEdit::SetIncrement(double v)
{
    if (v == m_increment) return;
    m_increment = v;
    // Takes effect at the next UpdateText; the current text is not rewritten.
    m_fixedDecimals = KWNumberEditIncrementDecimals(v);
}

void KWNumberEdit::SetAutoIncrement(bool b)
{
    if (b == m_autoIncrement) return;
    m_autoIncrement = b;
}

void KWNumberEdit::SetIntegersOnly(bool b)
{
    if (b == m_integersOnly) return;
    m_integersOnly = b;
    // Floors toward minus infinity (-2.5 becomes -3), while the shown text truncates.
    if (b) m_value = std::floor(m_value);
    UpdateText();
}

bool KWNumberEdit::GetEditTabStop() const { return m_edit->focusPolicy() == Qt::StrongFocus; }

void KWNumberEdit::SetEditTabStop(bool b) { m_edit->setFocusPolicy(b ? Qt::StrongFocus : Qt::ClickFocus); }

void KWNumberEdit::Step(int count, bool fine)
{
    double inc = m_autoIncrement ? m_autoStep : m_increment;
    // Shift gives a tenth of the step; integers-only still raises it to 1.
    if (fine) inc *= 0.1;
    const double v = KWNumberEditStepValue(m_value, inc, count, m_integersOnly, m_min, m_max);
    if (v == m_value) return;
    m_value = v;
    UpdateText();
    // Selecting all lets the next typed character replace the stepped value.
    m_edit->selectAll();
    if (OnChange) OnChange(this, m_value);
}

void KWNumberEdit::TextChanged()
{
    if (m_programmatic) return;
    TextState state = TextIsValue;
    const std::optional<double> parsed = ParseText(m_edit->text());
    if (!parsed) {
        state = TextNotANumber;
    } else {
        double n = *parsed;
        // An out-of-range number is clamped into the value while the typed text stays, with a mark
        // shown.
        if (n > m_max) {
            state = TextAboveMax;
            n = m_max;
        } else if (n < m_min) {
            state = TextBelowMin;
            n = m_min;
        }
        // Text that is not a number keeps the last value; OnChange fires only when the value
        // changes.
        if (n != m_value) {
            m_value = n;
            if (OnChange) OnChange(this, m_value);
        }
    }
    SetTextState(state);
}

void KWNumberEdit::SetTextState(TextState s)
{
    if (s == m_textState) return;
    m_textState = s;
    update(MarkRect());
}

bool KWNumberEdit::eventFilter(QObject* watched, QEvent* event)
{
    if (watched != m_edit) return QWidget::eventFilter(watched, event);
    switch (event->type()) {
    case QEvent::KeyPress: {
        auto* key = static_cast<QKeyEvent*>(event);
        if (key->key() == Qt::Key_Up || key->key() == Qt::Key_Down) {
            // While a mark shows, the first arrow press only restores the text from the value
            // instead of stepping.
            if (m_textState == TextIsValue)
                Step(key->key() == Qt::Key_Up ? 1 : -1, key->modifiers() & Qt::ShiftModifier);
            else
                UpdateText();
            return true;
        }
        // Characters are filtered; editing keys and shortcuts pass.
        const QString text = key->text();
        // Printable single characters typed without Control or Meta are swallowed unless they are
        // accepted or appear in the word for Min, in any letter case.
        if (text.size() == 1 && text[0].isPrint() && !(key->modifiers() & (Qt::ControlModifier | Qt::MetaModifier)) &&
            !KWNumberEditAccepts(text[0], m_integersOnly, m_min) && !m_minText.contains(text[0], Qt::CaseInsensitive))
            return true;
        break;
    }
    case QEvent::MouseButtonPress:
    case QEvent::MouseButtonRelease: {
        const KWControlMouse& handler = event->type() == QEvent::MouseButtonPress ? OnMouseDown : OnMouseUp;
        // The event goes on to the line edit after the handler runs, since the case breaks rather
        // than returning true.
        KWRaiseMouse(handler, m_edit, static_cast<QMouseEvent*>(event));
        break;
    }
    case QEvent::FocusOut: ShowTextStart(); break;
    case QEvent::ContextMenu:
        if (PopupMenu) {
            // The control's own menu replaces the line edit's built-in one.
            PopupMenu->popup(static_cast<QContextMenuEvent*>(event)->globalPos());
            return true;
        }
        break;
    default: break;
    }
    return false;
}

void KWNumberEdit::paintEvent(QPaintEvent*)
{
    QPainter p(this);
    const QPalette& pal = palette();
    p.fillRect(rect(), pal.color(QPalette::Base));
    // The single border of an edit box: a two-pixel sunken edge.
    KWDrawBevel(p, rect(), pal.color(QPalette::Mid), pal.color(QPalette::Light));
    KWDrawBevel(p, rect().adjusted(1, 1, -1, -1), pal.color(QPalette::Shadow), pal.color(QPalette::Button));
    const QRect mark = MarkRect();
    p.fillRect(mark, pal.color(QPalette::Base));
    const QColor c = isEnabled() ? QColor(Qt::red) : pal.color(QPalette::Disabled, QPalette::Text);
    const QRect client = ClientRect();
    // cx is the centre of MarkRect's strip, 18 pixels in from the client's right edge.
    const int cx = client.left() + client.width() - 18;
    const int cy = client.top() + client.height() / 2;
    switch (m_textState) {
    case TextNotANumber:
        // A cross two pixels wide, five pixels each way, for text that is not a number.
        for (int i = 0; i < 5; ++i) {
            KWPixel(p, cx - 3 + i, cy - 2 + i, c);
            KWPixel(p, cx - 2 + i, cy - 2 + i, c);
            KWPixel(p, cx - 3 + i, cy + 2 - i, c);
            KWPixel(p, cx - 2 + i, cy + 2 - i, c);
        }
        break;
    case TextAboveMax:
        // A vertical bar that falls through to the horizontal one forms a plus for above Max;
        // below Min shows only the minus.
        p.fillRect(QRect(cx - 1, cy - 2, 2, 4), c);
        [[fallthrough]];
    case TextBelowMin: p.fillRect(QRect(cx - 2, cy - 1, 4, 2), c); break;
    case TextIsValue: break;
    }
}

void KWNumberEdit::mousePressEvent(QMouseEvent* event)
{
    if (isEnabled()) {
        // A click on the frame or mark area acts like one in the text: the text is restored and
        // the edit takes the focus.
        UpdateText();
        m_edit->setFocus(Qt::MouseFocusReason);
    }
    KWRaiseMouse(OnMouseDown, this, event);
}

void KWNumberEdit::mouseReleaseEvent(QMouseEvent* event)
{
    KWRaiseMouse(OnMouseUp, this, event);
}

void KWNumberEdit::contextMenuEvent(QContextMenuEvent* event)
{
    KWShowPopupMenu(PopupMenu, event);
}
