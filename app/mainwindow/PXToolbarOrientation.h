#pragma once

#include <QPointer>

#include <array>
#include <vector>

class KWMeter;
class QWidget;
class TCustomToolWindow;
class TDock;

// The meter and transport toolbars follow the place they are docked to: meters lie horizontal in
// the top and bottom docks and stand vertical at the sides and when floating; the transport bar
// drops its tempo group at the sides. The dock a bar leaves stops arranging its bars until the
// move is over. UI thread.
class PXToolbarOrientation {
public:
    PXToolbarOrientation(TDock* top, TDock* bottom, TDock* left, TDock* right);

    // Before a meter toolbar moves to `dockingTo` (null: floating).
    void MetersDockChangingHidden(TCustomToolWindow* bar, TDock* dockingTo, const std::array<KWMeter*, 8>& meters);
    // Before the transport toolbar moves; `tempoGroup`: the controls it shows only when horizontal.
    void TransportDockChangingHidden(TCustomToolWindow* bar, TDock* dockingTo, const std::vector<QWidget*>& tempoGroup);
    // After any of the three moved.
    void DockChanged();

private:
    void SuspendLeftDock(TCustomToolWindow* bar);

    TDock *topDock, *bottomDock, *leftDock, *rightDock;
    QPointer<TDock> dockBeingChanged;
};
