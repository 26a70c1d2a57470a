/*
 * Saves and restores the main window's rectangle, maximized state, status bar and meter visibility
 * under registry keys. PXPlacedMainWindow is pure: it takes the stored bounds, the union of the
 * available screen areas and the screen list, limits the size, recentres an edge lying off the
 * desktop, and moves a window whose top strip touches no screen onto the first screen.
 * PXWhenMainWindowSized holds a step back until a maximized window has taken its screen-sized
 * geometry. Meter visibility is stored as one bit per meter.
 */
#include "PXWindowPlacement.h"

#include <QEvent>
#include <QGuiApplication>
#include <QResizeEvent>
#include <QScreen>
#include <QWidget>
#include <QWindow>

#include <algorithm>

#include "KWMeter.h"
#include "KWWindowPlace.h"
#include "PXWindowGuards.h"
#include "Registry.h"

namespace {

constexpr const char* kMainWindowKey = "Main Window";
constexpr const char* kMetersKey = "Meters";
constexpr int kTitleHeight = 10;  // pixels of a window's top edge that must lie on a screen

std::vector<QRect> ScreenRects()
{
    std::vector<QRect> rects;
    for (QScreen* s : QGuiApplication::screens()) rects.push_back(s->availableGeometry());
    return rects;
}

QRect Desktop(const std::vector<QRect>& screens)
{
    QRect desktop;
    for (const QRect& r : screens) desktop = desktop.united(r);
    // With no screens the union is empty, and a 1024×768 desktop at the origin stands in.
    return desktop.isEmpty() ? QRect(0, 0, 1024, 768) : desktop;
}

}  // namespace

QRect PXPlacedMainWindow(PXWindowBounds stored, QRect desktop, const std::vector<QRect>& screens, QSize minimum)
{
    const int sw = desktop.width(), sh = desktop.height();
    int left = stored.left, top = stored.top, width = stored.width, height = stored.height;
    // The tolerance is 10 pixels: on a 1920-wide desktop, a width of 1925 is kept and 2000 becomes
    // 1920.
    if (width > sw + 10) width = sw;
    if (height > sh + 10) height = sh;
    // The minimum size applies, but never beyond the desktop.
    width = std::max(width, std::min(minimum.width(), sw));
    height = std::max(height, std::min(minimum.height(), sh));
    // Compared in 64 bits: a damaged value near the integer limits must not wrap.
    if (int64_t{left} > desktop.left() + int64_t{sw} || int64_t{left} + width < desktop.left() + 10)
        left = desktop.left() + (sw - width) / 2;
    // Unlike left, a top edge even one pixel above the desktop is recentred.
    if (int64_t{top} > desktop.top() + int64_t{sh} || top < desktop.top()) top = desktop.top() + (sh - height) / 2;
    QRect placed(left, top, width, height);
    // On a desktop of several screens the bounding rectangle has holes: the top edge must touch a screen.
    const QRect title(placed.left(), placed.top(), placed.width(), kTitleHeight);
    // At least 10 pixels of the top strip must lie on some screen; an empty screen list accepts
    // the rectangle as it is.
    const bool reachable = screens.empty() || std::any_of(screens.begin(), screens.end(), [&](const QRect& s) {
                               return s.intersected(title).width() >= 10;
                           });
    if (!reachable) {
        const QRect& first = screens.front();
        // screens cannot be empty here, because an empty list counted as reachable; the window is
        // shrunk to the first screen and centred on it.
        placed.setSize(placed.size().boundedTo(first.size()));
        placed.moveTopLeft(first.topLeft() + QPoint((first.width() - placed.width()) / 2,
                                                    (first.height() - placed.height()) / 2));
    }
    return placed;
}

void RestoreMainWindowPlacement(QWidget* mainWindow, QWidget* statusBar)
{
    auto key = RegistryKey::Open(kMainWindowKey, false);
    // When the key does not open, the window starts maximized and nothing else is read.
    if (!key) {
        mainWindow->setWindowState(mainWindow->windowState() | Qt::WindowMaximized);
        return;
    }
    const QRect current = KWWindowPlace(*mainWindow);
    // Each missing value falls back to the window's current place.
    const PXWindowBounds stored{key->ReadInteger("Left").value_or(current.x()), key->ReadInteger("Top").value_or(current.y()),
                                key->ReadInteger("Width").value_or(current.width()),
                                key->ReadInteger("Height").value_or(current.height())};
    const auto screens = ScreenRects();
    KWSetWindowPlace(*mainWindow, PXPlacedMainWindow(stored, Desktop(screens), screens,
                                                     QSize(kMinMainWindowWidth, kMinMainWindowHeight)));
    if (key->ReadInteger("Maximized").value_or(0) != 0)
        mainWindow->setWindowState(mainWindow->windowState() | Qt::WindowMaximized);
    else
        mainWindow->setWindowState(mainWindow->windowState() & ~Qt::WindowMaximized);
    // The status bar changes only when a value is stored.
    if (auto shown = key->ReadInteger("StatusBar")) statusBar->setVisible(*shown != 0);
}

void SaveMainWindowPlacement(QWidget* mainWindow, QWidget* statusBar)
{
    auto key = RegistryKey::Open(kMainWindowKey, true);
    if (!key) return;
    // normalGeometry is the rectangle outside the maximized state; when it is invalid, the current
    // geometry is saved instead.
    const QRect normal = mainWindow->normalGeometry().isValid() ? mainWindow->normalGeometry() : mainWindow->geometry();
    key->WriteInteger("Maximized", mainWindow->isMaximized() ? 1 : 0);
    key->WriteInteger("Left", normal.x());
    key->WriteInteger("Top", normal.y());
    key->WriteInteger("Width", normal.width());
    key->WriteInteger("Height", normal.height());
    key->WriteInteger("StatusBar", statusBar->isHidden() ? 0 : 1);
    key->Flush();
}

namespace {

// How long the main window may take to be given its size before the step runs all the same.
constexpr int kSizeGiveUpMs = 2000;

}  // namespace

void PXWhenMainWindowSized(QWidget* mainWindow, std::function<void()> step)
{
    if (!mainWindow) return;
    // The size at the time of the call, compared later to tell whether the window has been resized
    // since.
    const QSize shownAt = mainWindow->size();
    PXWhenFirstExposed(mainWindow, [mainWindow, shownAt, step = std::move(step)]() mutable {
        const QRect area = KWScreenArea(*mainWindow);
        // The step runs at once when the window is not maximized, has already been resized, the
        // screen area is unknown or already matches, or there is no platform window.
        if (!mainWindow->isMaximized() || mainWindow->size() != shownAt || area.isEmpty() || area.size() == shownAt ||
            !mainWindow->windowHandle()) {
            step();
            return;
        }
        const QSize wanted = area.size();
        PXWhenEventArrives(
            mainWindow, mainWindow,
            [wanted](const QEvent& event) {
                // Only a resize to exactly the area's size counts; after kSizeGiveUpMs without
                // one, the step runs anyway.
                return event.type() == QEvent::Resize && static_cast<const QResizeEvent&>(event).size() == wanted;
            },
            std::move(step), kSizeGiveUpMs);
        // Through the platform window, as a window manager would size it: the widget keeps its
        // maximized state and the normal rectangle it had.
        mainWindow->windowHandle()->setGeometry(area);
    });
}

uint8_t MeterMask(const std::array<KWMeter*, 8>& meters)
{
    uint8_t mask = 0;
    for (size_t k = 0; k < meters.size(); ++k)
        if (!meters[k]->isHidden()) mask |= static_cast<uint8_t>(1u << k);
    return mask;
}

void ApplyMeterMask(const std::array<KWMeter*, 8>& meters, uint32_t mask)
{
    // Bits above the eighth are ignored: a mask of 5 shows meters 0 and 2 and hides the rest.
    for (size_t k = 0; k < meters.size(); ++k) meters[k]->setVisible((mask >> k) & 1u);
}

void RestoreMeterVisibility(const std::array<KWMeter*, 8>& inputMeters, const std::array<KWMeter*, 8>& outputMeters)
{
    auto key = RegistryKey::Open(kMetersKey, false);
    if (!key) return;
    // Each mask is applied only when it was stored.
    if (auto mask = key->ReadInteger("InputMeters")) ApplyMeterMask(inputMeters, static_cast<uint32_t>(*mask));
    if (auto mask = key->ReadInteger("OutputMeters")) ApplyMeterMask(outputMeters, static_cast<uint32_t>(*mask));
}

void SaveMeterVisibility(const std::array<KWMeter*, 8>& inputMeters, const std::array<KWMeter*, 8>& outputMeters)
{
    auto key = RegistryKey::Open(kMetersKey, true);
    if (!key) return;
    key->WriteInteger("InputMeters", MeterMask(inputMeters));
    key->WriteInteger("OutputMeters", MeterMask(outputMeters));
    key->Flush();
}
