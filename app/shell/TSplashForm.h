#pragma once

#include <QWidget>

class QLabel;
class QTimer;

// The picture shown while the program starts: borderless, on top of the other windows, centred on
// the screen. Its timer removes it 2000 ms after it was made, whatever else happens meanwhile.
class TSplashForm : public QWidget {
    Q_OBJECT
public:
    static constexpr int kClientWidth = 565, kClientHeight = 297;
    static constexpr int kHideInterval = 2000;  // ms

    TSplashForm();

    // Shows the splash and paints it at once, before the other windows are made.
    void ShowAndPaint();
    // Keeps the splash above `window` until it goes: raised again whenever that window is shown,
    // activated, moved or resized (a window manager maximising it, or the X server stacking a newly
    // mapped window on top).
    void StayAbove(QWidget* window);

    QWidget* Panel1;          // the raised white panel filling the window
    QLabel* Image1;           // the 550 by 280 picture, centred
    QLabel* VersionLabel;     // bottom left
    QTimer* HideSplashTimer;  // enabled at creation

    // Runs when the timer fires (set by the start-up; the default does nothing).
    void (*OnHide)() = nullptr;

private:
    void HideSplashTimerTimer();
};
