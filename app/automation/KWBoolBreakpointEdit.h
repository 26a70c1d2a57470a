#pragma once

#include <QColor>

#include <vector>

#include "KWFlagBreakpointEdit.h"
#include "PXAutomationPoints.h"

// The value in force from song time `t` on, as the bool controller plays it: the value of the last
// flag at or before t, of the first flag when t lies before every flag, false when there are none.
bool BoolValueInForceAt(const std::vector<PXBoolTimepoint>& points, double t);

// Edits when a bool property switches on or off: the bool controller's vector of {time, value}
// points, each a flag carrying a check box, with a bar over the baseline wherever the value is on.
// A click on the baseline adds a switch to the other state; pressing a flag's check box and
// releasing it there toggles that flag. User-interface thread.
class KWBoolBreakpointEdit : public KWFlagBreakpointEdit<PXBoolTimepoint> {
    Q_OBJECT
public:
    static constexpr int BarRow = 33;  // centre row of the on bars

    explicit KWBoolBreakpointEdit(QWidget* owner = nullptr);
    ~KWBoolBreakpointEdit() override;

    // Time at a column (not clamped) and the value in force there (the row is ignored); false when
    // the column gives no time at all (not a number).
    bool PixelToPoint(int x, int y, double& time, bool& value) const;

    // The pressed check box is drawn pushed (the pointer is still on it).
    bool IsBoxPressed() const { return dragIndex != -1 && !dragging && boxPressed; }

protected:
    PXBoolTimepoint NewFlagAt(double time) const override;
    void DrawFlag(QPainter& canvas, int x, int y, const PXBoolTimepoint& point, int state) const override;
    int FlagState(int index) const override;
    void DrawUnderFlags(QPainter& canvas) const override;
    void BoxDown() override;
    void BoxMove(int x, int y) override;
    void BoxUp(int x, int y) override;
    bool RendersAllAfter(bool orderChanged) const override { return orderChanged; }
    void ResetPress() override { boxPressed = false; }
    void RenderContents() override;

private:
    bool boxPressed = false;  // the pressed check box is drawn pushed
    QColor onColour;          // the on bars, taken at each full render
};
