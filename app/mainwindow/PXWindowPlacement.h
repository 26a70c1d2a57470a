#pragma once

#include <QRect>

#include <array>
#include <cstdint>
#include <functional>
#include <vector>

class KWMeter;
class QWidget;

// The "Main Window" record (placement and status bar) and the "Meters" masks. Values from the
// settings store are brought back onto the screens that exist and to a usable size, so a damaged
// or outdated value never leaves a window out of reach. UI thread.

// A window's left, top, width and height as the settings and documents keep them: any values, also
// ones no QRect can hold (a left of INT_MAX means "not placed yet").
struct PXWindowBounds {
    int left = 0, top = 0, width = 0, height = 0;
    bool operator==(const PXWindowBounds&) const = default;
};

// The smallest main window a stored placement can give.
inline constexpr int kMinMainWindowWidth = 320;
inline constexpr int kMinMainWindowHeight = 200;

// A stored normal rectangle brought onto `desktop` (the bounding rectangle of all screens):
// no wider or higher than the desktop (up to 10 pixels more are kept), at least the minimum size;
// a window whose left lies beyond the right edge or that shows less than 10 pixels, or whose top
// is beyond the bottom or above the top, is centred in that direction. `screens` are the screens'
// own rectangles: a title bar that would lie on none of them is centred on the first.
QRect PXPlacedMainWindow(PXWindowBounds stored, QRect desktop, const std::vector<QRect>& screens, QSize minimum);

// First start (no record): maximized. The normal rectangle is kept as the window's client area
// (KWWindowPlace), read back in the same kind.
void RestoreMainWindowPlacement(QWidget* mainWindow, QWidget* statusBar);
void SaveMainWindowPlacement(QWidget* mainWindow, QWidget* statusBar);

// Runs `step` once, from the event loop, when the main window (being shown now) has its real size
// on the screen: after it is first exposed (a window manager sizes a window before it maps it) and,
// for a window that asks to be maximized but still has the size it was shown at (no window manager
// maximizes it), after it has taken the available area of its screen itself. It stays maximized
// for the program (the placement saved keeps its normal rectangle). If the window system never
// gives it that size, the step runs a moment later all the same.
void PXWhenMainWindowSized(QWidget* mainWindow, std::function<void()> step);

// Bit k of a mask: meter k (0 SoundIn or SoundOut, 1..7 the Aux meters) is shown. Only the low
// eight bits count. A missing key leaves the meters as they are.
void RestoreMeterVisibility(const std::array<KWMeter*, 8>& inputMeters, const std::array<KWMeter*, 8>& outputMeters);
void SaveMeterVisibility(const std::array<KWMeter*, 8>& inputMeters, const std::array<KWMeter*, 8>& outputMeters);
uint8_t MeterMask(const std::array<KWMeter*, 8>& meters);
void ApplyMeterMask(const std::array<KWMeter*, 8>& meters, uint32_t mask);
