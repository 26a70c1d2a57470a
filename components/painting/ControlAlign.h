#pragma once

class QWidget;

// Edge alignment of child controls, as docks, splitters and panes use it: top controls stack
// downwards from the parent's top edge, bottom ones upwards from its bottom, then left and right
// ones fill the remaining height from the sides, and a client control takes what is left.
enum TAlign { alNone, alTop, alBottom, alLeft, alRight, alClient };

void SetControlAlign(QWidget* control, TAlign align);
TAlign GetControlAlign(const QWidget* control);

// Places the parent's visible aligned children by the rule above. Within one alignment the
// children keep their current order along the edge (ties in child order).
void AlignControls(QWidget* parent);

// Makes the parent realign its children whenever it is resized, shown or asked to lay out.
void EnableAlignControls(QWidget* parent);

// Realigns the parent of `control` when that parent has aligning enabled; called by controls
// that change their own size or visibility.
void RealignParent(QWidget* control);
