#pragma once

#include <QStringList>
#include <QWidget>

// The small tip beside a knob or slider that shows the parameter's formatted value while the
// mouse button is held on it. A tooltip window: never activated, transparent to the mouse, in the
// tooltip palette and font, kept on the control's own screen. One per contraption window. UI thread.
class PXValueHintWindow : public QWidget {
    Q_OBJECT

public:
    explicit PXValueHintWindow(QWidget* parent = nullptr);

    // Shows `text` (lines separated by CR LF or LF; at most two are shown, each of any length)
    // beside `control` (screen coordinates), `textWidth` pixels wide.
    void ShowText(const QString& text, const QRect& control, int textWidth);
    // New text in the same place and size; shown only while the hint is visible.
    void SetText(const QString& text);
    void HideHint();
    // Pixel width of `text` in the hint's font.
    int TextWidth(const QString& text) const;

    const QStringList& Lines() const { return lines; }
    int LineHeight() const { return lineHeight; }

    static constexpr int kMaxLines = 2;

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    void SplitLines(const QString& text);

    QStringList lines;   // at most kMaxLines
    int lineHeight = 0;  // pixels
};
