#pragma once

#include <QDialog>

#include <vector>

class QFrame;
class QLabel;
class QPushButton;
class QRect;
class TAnimate;

// The blocks of the progress bar for a paint box of `width` x `height` pixels: 6 pixels wide and
// height - 2 high, the first at x = 1 and each next one 8 pixels further, as many as the index i
// satisfies i < (width div 8) x progress.
std::vector<QRect> ProgressBlocks(int width, int height, double progress);

// The progress window of a long operation run on the user-interface thread (the offline export):
// two lines of text, a bar of blocks, a playing clip and a Cancel button. The caller fills the
// caption and the labels, calls Start, SetProgress after each piece of work (letting the
// application handle its events in between) and reads CancelRequested, and ends with Finish.
// Closing the window by its frame also asks to cancel; the window stays until Finish. UI thread.
class TProgressForm : public QDialog {
    Q_OBJECT

public:
    explicit TProgressForm(QWidget* parent = nullptr);

    // Progress 0, cancel cleared; the window is shown and painted at once, once the window system
    // has given it the keyboard (two seconds at most); the clip plays.
    void Start();
    // Stores the fraction (0..1) and redraws the bar while the window is visible; at 1 or more
    // the clip stops.
    void SetProgress(float fraction);
    // Stops the clip and hides the window.
    void Finish();

    float GetProgress() const { return progress; }
    bool CancelRequested() const { return cancelRequested; }

    QLabel* Label1;
    QLabel* Label2;
    QPushButton* Button1;
    QFrame* ProgressBarPanel;
    QWidget* PaintBox1;
    TAnimate* Animate1;

protected:
    void closeEvent(QCloseEvent* event) override;
    void reject() override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    // Handles the window system's events until the X server has given the window the keyboard.
    void WaitUntilFocused();
    void Button1Click();
    void PaintBox1Paint();

    float progress = 0.0f;         // 0..1
    bool cancelRequested = false;  // set by Cancel and by closing the window
};
