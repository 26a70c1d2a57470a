#pragma once

#include <QRect>

class QWidget;

// The control keeps its place when FitCaptionsToRoom makes room for a caption beside it (controls
// laid out at a fixed pitch, like a mixer's channel knobs).
void KeepPlaceWhileFitting(QWidget* control);

// Every caption of a window inside the room its neighbours leave it, in the font in use (the
// windows' positions were laid out for a narrower font than most desktops have).
//
// For each caption among the direct children of `container` (labels, check boxes, radio buttons;
// KWIsCaption), its room is the stretch of its row from its anchor (left edge, right edge or
// centre, after its alignment) up to the nearest other child that covers part of the row (a knob's
// round dial only where it reaches), less a gap, and never outside `client` (container
// coordinates). Two captions in one row share the
// space between their texts at its middle. A caption whose text needs more than its room is
// narrowed (KWFitCaption). Its widget keeps its width where nothing is in its way, grows to show
// the whole text, and gives way to its neighbours, so no caption covers one. A drop-down list narrows
// the same way until its widest item fits its text field. Child group boxes and panels get the
// same within their contents. UI thread.
void FitCaptionsToRoom(QWidget* container, const QRect& client);
