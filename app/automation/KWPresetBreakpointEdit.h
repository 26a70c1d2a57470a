#pragma once

#include <cstdint>
#include <vector>

#include "KWFlagBreakpointEdit.h"
#include "PXAutomationPoints.h"

class QEvent;

// The preset in force from song time `t` on, as the preset controller plays it: the preset of the
// last flag at or before t, of the first flag when t lies before every flag, 0 when there are none.
int32_t PresetValueAt(const std::vector<PXPresetTimepoint>& points, double t);

// Edits when a contraption switches to which of its twenty presets: the preset controller's vector
// of {time, preset index 0..19} points, each a flag labelled with the preset's number (index + 1).
// A click on the baseline adds a flag for the preset already in force there (so it changes nothing
// until its number is changed); the number box of a flag, raised while the pointer is over it,
// opens the preset grid, read-only, and the slot picked there becomes the flag's preset.
// User-interface thread.
class KWPresetBreakpointEdit : public KWFlagBreakpointEdit<PXPresetTimepoint> {
    Q_OBJECT
public:
    // DrawFlag states: the number box plain, raised (pointer over it), pressed (grid open).
    enum BoxState : int { bsNormal = 0, bsRaised = 1, bsPressed = 2 };

    explicit KWPresetBreakpointEdit(QWidget* owner = nullptr);
    ~KWPresetBreakpointEdit() override;

    // Time at a column (not clamped) and the preset in force there (the row is ignored); false when
    // the column gives no time at all (not a number).
    bool PixelToPoint(int x, int y, double& time, int32_t& preset) const;

    int GetHoverIndex() const { return hoverIndex; }
    bool IsBoxHighlighted() const { return boxHighlighted; }
    // The flag whose grid is open, or -1.
    int GetMenuIndex() const { return menuIndex; }

protected:
    PXPresetTimepoint NewFlagAt(double time) const override;
    void DrawFlag(QPainter& canvas, int x, int y, const PXPresetTimepoint& point, int state) const override;
    int FlagState(int index) const override;
    void BoxDown() override;
    void Hover(int x, int y) override;
    void ResetPress() override;
    bool viewportEvent(QEvent* event) override;

private:
    // Takes the box highlight off the hovered flag.
    void Unhighlight();
    // Opens the grid under flag `index` and gives the flag the slot picked there.
    void PickPreset(int index);

    int hoverIndex = -1;          // the flag under the pointer while none is pressed
    bool boxHighlighted = false;  // the hovered flag's number box is drawn raised
    int menuIndex = -1;           // the flag whose number box is pressed while the grid is open
};
