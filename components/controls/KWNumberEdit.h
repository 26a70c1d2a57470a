#pragma once

#include <QFont>
#include <QPointer>
#include <QWidget>

#include <functional>
#include <optional>

#include "KWControlEvents.h"

class QLineEdit;
class QMenu;
class KWNumberEdit;

enum KWNumberEditScale { nscLinear, nscLogarithmic, nscOctave };

// The arithmetic of the number edit.

// The step and the decimals shown that follow a range: a 1-2-5 step near a 140th of the range, with
// enough decimals to show it (range 100: 1 with 1 decimal; 1: 0.01 with 3; 1000: 10 with 1; 20: 0.2
// with 2). Nothing for an empty or non-finite range, which keeps the previous precision.
struct KWNumberPrecision {
    double step = 1.0;
    int decimals = 1;
};
std::optional<KWNumberPrecision> KWNumberEditPrecision(double min, double max);
// Decimals shown for a fixed Increment: 1 for a whole number, else as many as the increment needs
// (at most 10).
int KWNumberEditIncrementDecimals(double increment);
// The value's text: "%0.*f" with the given decimals unless the 15-digit general form is shorter, so no
// digits of the value are hidden.
QString KWNumberEditText(double value, int decimals);
// A decimal C floating-point number with nothing but white space around it, always read with ".". Text that is
// not a number, or a number that is not finite ("inf", "nan", an overflow), gives nothing.
std::optional<double> KWParseNumberText(const QString& text);
// The face a number edit shows `text` in, in `room` pixels: `font` narrowed just enough for the whole
// text (KWNarrowedToFit); `font` itself when not even half width would do.
QFont KWNumberEditFace(const QFont& font, const QString& text, int room);
// Whether a typed character may enter the edit.
bool KWNumberEditAccepts(QChar c, bool integersOnly, double min);
// The value after `count` steps of `inc` from `value`: the value first snaps to the nearest multiple of
// |inc| (halves down), an integers-only step is at least 1 and lands on an integer, and the result is
// clamped to min .. max. A zero or non-finite step leaves the value where it is.
double KWNumberEditStepValue(double value, double inc, int count, bool integersOnly, double min, double max);

// The narrow drag button at the right end of a number edit: dragging up steps the value up, one step a
// pixel. Its presses and releases reach the number edit's OnMouseDown and OnMouseUp with the button as
// sender.
class KWEditUpDownButton : public QWidget {
    Q_OBJECT

public:
    explicit KWEditUpDownButton(KWNumberEdit* parent);

    QString GetCaption() const { return m_caption; }
    void SetCaption(const QString& caption);
    bool IsPressedLook() const { return m_pressed; }

protected:
    void paintEvent(QPaintEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void changeEvent(QEvent* event) override;

private:
    KWNumberEdit* m_edit;
    QString m_caption = QStringLiteral("v");
    bool m_pressed = false;  // pressed look
    bool m_dragging = false;
    double m_lastY = 0.0;
    double m_pending = 0.0;  // pixels moved that have not made a whole step yet
};

// A one-line numeric entry field with a range, arrow-key and drag stepping, an integers-only mode and a
// mark that shows whether the typed text is a number and whether it was clamped. OnChange reports the
// user's edits only, never values set by the program.
class KWNumberEdit : public QWidget {
    Q_OBJECT

public:
    // What the text shows.
    enum TextState { TextIsValue = 0, TextNotANumber = 1, TextBelowMin = 2, TextAboveMax = 3 };

    explicit KWNumberEdit(QWidget* parent = nullptr);

    double GetValue() const { return m_value; }
    void SetValue(double v);  // clamped to Min .. Max; rewrites the text; fires nothing
    // Shows `text`, a number within Min .. Max, and takes it as the value: a value written with
    // the decimals another text of it shows. False (nothing changed) for other text. Fires nothing.
    bool SetValueText(const QString& text);
    // Shows no number (a control with nothing to show); the value stays, the next SetValue shows
    // it again. Fires nothing.
    void ShowNoValue();
    double GetMin() const { return m_min; }
    void SetMin(double v);  // raises Max and Value to it when they are below
    // A word shown in place of the number while the value is at Min, and taken as Min when typed
    // (in any letter case, blanks around it): "-oo" for silence in decibels. Empty, the default:
    // Min shows as a number.
    QString GetMinText() const { return m_minText; }
    void SetMinText(const QString& text);
    double GetMax() const { return m_max; }
    void SetMax(double v);  // lowers Min and Value to it when they are above
    double GetIncrement() const { return m_increment; }
    void SetIncrement(double v);
    bool GetAutoIncrement() const { return m_autoIncrement; }
    void SetAutoIncrement(bool b);
    bool GetIntegersOnly() const { return m_integersOnly; }
    void SetIntegersOnly(bool b);  // switching on floors the value
    bool GetEditTabStop() const;
    void SetEditTabStop(bool b);
    KWNumberEditScale GetScale() const { return m_scale; }
    void SetScale(KWNumberEditScale s) { m_scale = s; }

    // Steps `count` times the current step (a tenth when fine) and reports a change.
    void Step(int count, bool fine);
    // Rewrites the text from the value and clears the mark.
    void UpdateText();
    // Shows the start of the text (a long value's first digits), as the edit does without the focus.
    // The face is the one that fits the text (KWNumberEditFace) whatever holds the focus and
    // however the text came, fitted again at every change of text, size or font: one value looks
    // the same in every edit of one size.
    void ShowTextStart();

    double AutomaticStep() const { return m_autoStep; }
    int AutomaticDecimals() const { return m_autoDecimals; }
    int FixedDecimals() const { return m_fixedDecimals; }
    TextState GetTextState() const { return m_textState; }
    QLineEdit* Editor() const { return m_edit; }
    KWEditUpDownButton* DragButton() const { return m_button; }
    // The strip that shows the mark, in the control's coordinates.
    QRect MarkRect() const;

    std::function<void(QObject* sender, double val)> OnChange;
    KWControlMouse OnMouseDown;
    KWControlMouse OnMouseUp;
    QPointer<QMenu> PopupMenu;

    QSize sizeHint() const override { return {64, kHeight}; }
    static constexpr int kHeight = 21;  // the control is always this high

protected:
    void paintEvent(QPaintEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void contextMenuEvent(QContextMenuEvent* event) override;
    void changeEvent(QEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void UpdatePrecision();
    void TextChanged();
    void FitFace();
    void SetTextState(TextState s);
    // The value is at Min and a word stands for it (SetMinText): the word is shown.
    bool ShowsMinText() const;
    // The number `text` gives: Min for the word for Min (SetMinText), else KWParseNumberText's.
    std::optional<double> ParseText(const QString& text) const;
    void Layout();
    QRect ClientRect() const;

    double m_value = 0.0;
    double m_min = 0.0;
    double m_max = 100.0;
    double m_increment = 1.0;
    int m_fixedDecimals = 1;  // decimals shown when AutoIncrement is off
    bool m_autoIncrement = true;
    double m_autoStep = 1.0;
    int m_autoDecimals = 1;
    bool m_integersOnly = false;
    KWNumberEditScale m_scale = nscLinear;  // stored only
    QString m_minText;  // shown for Min in place of its number; empty for none
    QLineEdit* m_edit;
    bool m_programmatic = false;  // set while the control writes the edit's text
    KWEditUpDownButton* m_button;
    TextState m_textState = TextIsValue;
};
