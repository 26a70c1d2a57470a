#pragma once

class QWidget;
class TWinSplit;

// The three panes of the main window's content area and their two splitters: the patcher pane at
// the left, the properties pane filling the rest of the upper part, the automation pane at the
// bottom. Shows and hides panes and shares the room among them when the area changes size; no
// size it computes is ever negative, however small the area. UI thread.
class PXPaneLayout {
public:
    static constexpr int kRoom = 30;  // pixels a splitter always leaves beside its pane

    PXPaneLayout(QWidget* contentArea, QWidget* patcherPane, TWinSplit* patcherSplit, QWidget* propertiesPane,
                 TWinSplit* automationSplit, QWidget* automationPane);

    void ApplyPatcher(bool shown);
    void ApplyProperties(bool shown);
    void ApplyAutomation(bool shown);
    // The content area took a new size; the panes still have the sizes of the old one.
    void ContentAreaResize();

    bool PatcherShown() const;
    bool PropertiesShown() const;
    bool AutomationShown() const;

    // A pane's new size when the room shrinks below the total of the old sizes: its share of the
    // room (as a 32-bit float, truncated), at most room - kRoom, at least 0.
    static int SharedSize(int pane, int total, int room);
    // A pane that would leave less than kRoom beside it takes half the room.
    static int UncrowdedSize(int pane, int room);

private:
    int W() const;
    int H() const;
    void PlaceAutomationAtBottom(int height, int splitTop);
    void Realign();

    QWidget* area;
    QWidget* patcher;
    TWinSplit* split1;
    QWidget* properties;
    TWinSplit* split2;
    QWidget* automation;
};
