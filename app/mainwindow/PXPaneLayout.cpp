/*
 * Shows and hides the three panes by setting their alignment, geometry and visibility, then
 * realigning the content area. ContentAreaResize keeps each of the two resizable sizes (patcher
 * width, automation height) near its wanted size. It first takes a size changed from outside as
 * the new wanted one (Follow), then fits the wanted size to the new room (FittedSize) and gives
 * the neighbouring pane what is left. The static helpers clamp every result to between 0 and room
 * - kRoom.
 */
#include "PXPaneLayout.h"

#include <QWidget>

#include <algorithm>

#include "ControlAlign.h"
#include "TWinSplit.h"

PXPaneLayout::PXPaneLayout(QWidget* contentArea, QWidget* patcherPane, TWinSplit* patcherSplit,
                           QWidget* propertiesPane, TWinSplit* automationSplit, QWidget* automationPane)
    : area(contentArea), patcher(patcherPane), split1(patcherSplit), properties(propertiesPane),
      split2(automationSplit), automation(automationPane)
{
}

int PXPaneLayout::W() const { return area->contentsRect().width(); }
int PXPaneLayout::H() const { return area->contentsRect().height(); }

bool PXPaneLayout::PatcherShown() const { return !patcher->isHidden(); }
bool PXPaneLayout::PropertiesShown() const { return !properties->isHidden(); }
bool PXPaneLayout::AutomationShown() const { return !automation->isHidden(); }

int PXPaneLayout::SharedSize(int pane, int total, int room)
{
    // With no total, the pane keeps its size, clamped: pane 200 in room 100 gives min(200, 70) =
    // 70.
    if (total <= 0) return std::max(0, std::min(pane, room - kRoom));
    const float share = static_cast<float>(pane) / static_cast<float>(total);
    // Example: pane 200 of total 400 in room 300 gives 0.5 × 300 = 150, below 300 - 30, so 150.
    const int size = static_cast<int>(static_cast<float>(room) * share);
    return std::max(0, std::min(size, room - kRoom));
}

// Room 200, pane 180: 170 <= 180, so 100; pane 100 in the same room stays 100.
int PXPaneLayout::UncrowdedSize(int pane, int room) { return room - kRoom <= pane ? std::max(0, room / 2) : pane; }

int PXPaneLayout::FittedSize(int wanted, int wantedRoom, int room)
{
    // In a smaller room its share; in one at least as large the size itself.
    return SharedSize(wanted, room < wantedRoom ? wantedRoom : 0, room);
}

int PXPaneLayout::ShownSize(int size, int designSize, int room) const
{
    // A size of 0 or less takes the design size, clamped to the room.
    return size > 0 ? UncrowdedSize(size, room) : FittedSize(designSize, 0, room);
}

void PXPaneLayout::Follow(Wanted& wanted, int size, int previousRoom)
{
    // given < 0 means no resize has sized this pane yet, so the design size stays wanted; a size
    // equal to given was set by this layout, not from outside.
    if (wanted.given < 0 || size == wanted.given) return;
    wanted.size = size;
    wanted.room = previousRoom;
    wanted.given = size;
}

void PXPaneLayout::Realign() { AlignControls(area); }

// The automation pane at the bottom with its splitter above it; the splitter's top decides the
// order of the two among the bottom-aligned controls.
void PXPaneLayout::PlaceAutomationAtBottom(int height, int splitTop)
{
    SetControlAlign(automation, alBottom);
    // Clamped at 0 so a pane taller than the area starts at its top.
    automation->setGeometry(automation->x(), std::max(H() - height, 0), automation->width(), height);
    // The splitter goes to splitTop but never lower than just above the automation pane.
    split2->move(split2->x(), std::min(splitTop, automation->y() - split2->height()));
    split2->show();
}

void PXPaneLayout::ApplyPatcher(bool shown)
{
    if (shown) {
        if (PropertiesShown()) {
            // A pane shown already (a document's layout applied again) keeps its size.
            const int width = PatcherShown() && patcher->width() > 0
                                  ? patcher->width()
                                  : ShownSize(patcher->width(), kPatcherDesignWidth, W());
            SetControlAlign(patcher, alLeft);
            patcher->resize(width, patcher->height());
            patcher->show();
            split1->show();
            split1->move(patcher->width(), split1->y());
        } else {
            // Read before the patcher fills the area: the automation pane gets H() - h, at least
            // kRoom.
            const int h = patcher->height();
            SetControlAlign(patcher, alClient);
            patcher->show();
            if (AutomationShown()) PlaceAutomationAtBottom(std::max(kRoom, H() - h), patcher->height());
        }
    } else {
        if (PropertiesShown()) {
            split1->hide();
            patcher->hide();
        } else {
            patcher->hide();
            if (AutomationShown()) {
                split2->hide();
                SetControlAlign(automation, alClient);
            }
        }
    }
    Realign();
}

void PXPaneLayout::ApplyProperties(bool shown)
{
    if (shown) {
        if (PatcherShown()) {
            // When properties were shown already, the patcher keeps its current width.
            const int width = PropertiesShown() ? patcher->width()
                                                : ShownSize(patcher->width(), kPatcherDesignWidth, W());
            SetControlAlign(patcher, alLeft);
            patcher->resize(width, patcher->height());
            split1->show();
            split1->move(patcher->width(), split1->y());
            properties->show();
        } else {
            const int h = properties->height();
            properties->show();
            if (AutomationShown()) PlaceAutomationAtBottom(std::max(kRoom, H() - h), properties->height());
        }
    } else {
        if (PatcherShown()) {
            properties->hide();
            split1->hide();
            SetControlAlign(patcher, alClient);
        } else {
            properties->hide();
            if (AutomationShown()) {
                split2->hide();
                SetControlAlign(automation, alClient);
            }
        }
    }
    Realign();
}

void PXPaneLayout::ApplyAutomation(bool shown)
{
    // With neither upper pane shown, the automation pane fills the area and has no splitter.
    const bool upper = PatcherShown() || PropertiesShown();
    if (shown) {
        if (!upper) {
            SetControlAlign(automation, alClient);
            automation->show();
        } else {
            // A pane shown already (a document's layout applied again) keeps its size.
            const int height = AutomationShown() && automation->height() > 0
                                   ? automation->height()
                                   : ShownSize(automation->height(), kAutomationDesignHeight, H());
            automation->show();
            PlaceAutomationAtBottom(height, PatcherShown() ? patcher->height() : properties->height());
        }
    } else {
        automation->hide();
        // The splitter is shown only beside an upper pane, so it is hidden only then.
        if (upper) split2->hide();
    }
    Realign();
}

void PXPaneLayout::ContentAreaResize()
{
    const int w = W(), h = H();
    if (PatcherShown() && PropertiesShown()) {
        Follow(patcherWanted, patcher->width(), lastW);
        const int width = FittedSize(patcherWanted.size, patcherWanted.room, w);
        // Also resizes when the fitted width is unchanged but the three widths no longer fit in w;
        // properties take the rest.
        if (width != patcher->width() || patcher->width() + split1->width() + properties->width() > w) {
            patcher->resize(width, patcher->height());
            properties->resize(std::max(0, w - (patcher->width() + split1->width())), properties->height());
        }
        // Recorded so that the next Follow can tell a drag from this layout's own resize.
        patcherWanted.given = patcher->width();
    }
    if (AutomationShown() && (PatcherShown() || PropertiesShown())) {
        Follow(automationWanted, automation->height(), lastH);
        const int height = FittedSize(automationWanted.size, automationWanted.room, h);
        const int upper = PatcherShown() ? patcher->height() : properties->height();
        // Same check for the height: the upper panes both get what the automation pane and its
        // splitter leave.
        if (height != automation->height() || split2->height() + upper + automation->height() > h) {
            automation->resize(automation->width(), height);
            const int rest = std::max(0, h - (automation->height() + split2->height()));
            patcher->resize(patcher->width(), rest);
            properties->resize(properties->width(), rest);
        }
        automationWanted.given = automation->height();
    }
    lastW = w;
    lastH = h;
    // A maximum of 0 would mean none: a splitter of a tiny area may still give 1 pixel.
    split1->SetMaxTargetSize(static_cast<unsigned>(std::max(1, w - kRoom)));
    split2->SetMaxTargetSize(static_cast<unsigned>(std::max(1, h - kRoom)));
}

void PXPaneLayout::SetPatcherWidth(int wanted, int size)
{
    patcher->resize(size, patcher->height());
    split1->move(patcher->width(), split1->y());
    // The wanted size is never below the applied one, and it was wanted in the area's current
    // width.
    patcherWanted = {std::max(wanted, size), W(), patcher->width()};
    Realign();
}

void PXPaneLayout::SetAutomationHeight(int wanted, int size)
{
    automation->resize(automation->width(), size);
    automationWanted = {std::max(wanted, size), H(), automation->height()};
    Realign();
}
