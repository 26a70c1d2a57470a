#pragma once

class QWidget;
class TWinSplit;

// The three panes of the main window's content area and their two splitters: the patcher pane at
// the left, the properties pane filling the rest of the upper part, the automation pane at the
// bottom. Shows and hides panes and shares the room among them when the area changes size; no
// size it computes is ever negative, however small the area. UI thread.
//
// The patcher's width and the automation pane's height each have a wanted size: the design size
// at first, then what a document, a splitter drag or a pane toggle gave. A smaller area shrinks a
// pane in proportion; a larger one gives it back its wanted size, so that the sizes the area had
// before the window reached its real size (while it was built, before a window manager maximised
// it) leave no trace.
class PXPaneLayout {
public:
    static constexpr int kRoom = 30;  // pixels a splitter always leaves beside its pane
    static constexpr int kPatcherDesignWidth = 180;
    static constexpr int kAutomationDesignHeight = 109;

    PXPaneLayout(QWidget* contentArea, QWidget* patcherPane, TWinSplit* patcherSplit, QWidget* propertiesPane,
                 TWinSplit* automationSplit, QWidget* automationPane);

    void ApplyPatcher(bool shown);
    void ApplyProperties(bool shown);
    void ApplyAutomation(bool shown);
    // The content area took a new size; the panes still have the sizes of the old one.
    void ContentAreaResize();
    // A size from a document: `size` (what the area allows now) is applied and `wanted` is kept
    // for a larger area.
    void SetPatcherWidth(int wanted, int size);
    void SetAutomationHeight(int wanted, int size);

    bool PatcherShown() const;
    bool PropertiesShown() const;
    bool AutomationShown() const;

    // A pane's new size when the room shrinks below the total of the old sizes: its share of the
    // room (as a 32-bit float, truncated), at most room - kRoom, at least 0.
    static int SharedSize(int pane, int total, int room);
    // A pane that would leave less than kRoom beside it takes half the room.
    static int UncrowdedSize(int pane, int room);
    // A pane's size in `room` when it wants `wanted` pixels in a room of `wantedRoom` (0: in any
    // room): the wanted size where the room is at least as large, else its share; at most
    // room - kRoom, at least 0.
    static int FittedSize(int wanted, int wantedRoom, int room);

    // What a pane wants, and the room it was wanted in.
    struct Wanted {
        int size;
        int room = 0;
        int given = -1;  // the size this layout gave the pane last; another size was set from outside
    };

private:
    int W() const;
    int H() const;
    void PlaceAutomationAtBottom(int height, int splitTop);
    void Realign();
    // A pane being shown: one without size gets its design size.
    int ShownSize(int size, int designSize, int room) const;
    // Takes a size set from outside (a drag, a toggle) as the new wanted one; the room it was set in
    // is the area's size before this resize.
    static void Follow(Wanted& wanted, int size, int previousRoom);

    QWidget* area;
    QWidget* patcher;
    TWinSplit* split1;
    QWidget* properties;
    TWinSplit* split2;
    QWidget* automation;
    Wanted patcherWanted{kPatcherDesignWidth};
    Wanted automationWanted{kAutomationDesignHeight};
    int lastW = 0, lastH = 0;  // the area's size at the last resize
};
