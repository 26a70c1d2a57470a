/*
 * Sets up the meter and transport toolbars for the dock they are moving to. Before a move, it
 * turns the meters or hides the transport's tempo group, and it holds the dock the bar leaves in
 * BeginUpdate until DockChanged ends it. dockBeingChanged is a QPointer, so a dock destroyed
 * during the move reads as null and is not touched again.
 */
#include "PXToolbarOrientation.h"

#include "KWMeter.h"
#include "TCustomToolWindow.h"
#include "TDock.h"

namespace {

// Length along the bar and thickness across it; a vertical meter swaps the two.
constexpr int kMeterLength = 77, kMeterThickness = 22;

}  // namespace

PXToolbarOrientation::PXToolbarOrientation(TDock* top, TDock* bottom, TDock* left, TDock* right)
    : topDock(top), bottomDock(bottom), leftDock(left), rightDock(right)
{
}

void PXToolbarOrientation::SuspendLeftDock(TCustomToolWindow* bar)
{
    // A second change before the first finished resumes the first dock.
    if (dockBeingChanged) dockBeingChanged->EndUpdate();
    // DockedTo is null for a floating bar, and then no dock is suspended.
    dockBeingChanged = bar->DockedTo();
    if (dockBeingChanged) dockBeingChanged->BeginUpdate();
}

void PXToolbarOrientation::MetersDockChangingHidden(TCustomToolWindow* bar, TDock* dockingTo,
                                                    const std::array<KWMeter*, 8>& meters)
{
    SuspendLeftDock(bar);
    // A null dockingTo (floating) counts as vertical, like the side docks.
    const bool horizontal = dockingTo && (dockingTo == topDock || dockingTo == bottomDock);
    // From the seventh Aux meter down to the first: hidden meters turn too.
    for (auto it = meters.rbegin(); it != meters.rend(); ++it) {
        KWMeter* meter = *it;
        if (horizontal) {
            meter->resize(kMeterLength, kMeterThickness);
            meter->SetOrientation(trHorizontal);
        } else {
            meter->resize(kMeterThickness, kMeterLength);
            meter->SetOrientation(trVertical);
        }
    }
}

void PXToolbarOrientation::TransportDockChangingHidden(TCustomToolWindow* bar, TDock* dockingTo,
                                                       const std::vector<QWidget*>& tempoGroup)
{
    SuspendLeftDock(bar);
    const bool side = dockingTo && (dockingTo == leftDock || dockingTo == rightDock);
    for (QWidget* w : tempoGroup) w->setVisible(!side);
}

void PXToolbarOrientation::DockChanged()
{
    // Cleared before EndUpdate, so a second DockChanged finds nothing to end.
    if (TDock* dock = dockBeingChanged.data()) {
        dockBeingChanged.clear();
        dock->EndUpdate();
    }
}
