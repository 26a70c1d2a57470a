#pragma once

#include <QRect>

class QWidget;

// The control keeps its place when FitCaptionsToRoom makes room for a caption beside it (controls
// laid out at a fixed pitch, like a mixer's channel knobs).
void KeepPlaceWhileFitting(QWidget* control);

// Every caption of a window whole in the font in use (the windows' positions were laid out for a
// narrower font than most desktops have), in the window's own face wherever the window has room.
//
// The captions are the direct children of `container` that show one line of text (labels, check
// boxes, radio buttons; KWIsCaption). A caption's text lies where its alignment puts it (its
// anchor: left edge, right edge or centre) and takes the rows its glyphs are drawn in. Its room is
// the stretch of those rows up to the nearest other child that covers part of them (a knob's round
// dial only where it reaches; another caption's text), less a gap, and never outside `client`
// (container coordinates). A caption whose text needs more room than that, in this order:
//  1. moves a few pixels within the free room of its row, together with the captions aligned with
//     it;
//  2. pushes the controls in its way aside, as far as their own rows let them (controls in one
//     column move together, a centred caption with the control it names, and controls that keep
//     their place stay);
//  3. moves up or down a few pixels together with the captions of its row, where the rows above
//     or below are freer;
//  4. is narrowed (KWFitCaption) to the room that is left; two such captions in one row share the
//     space between their texts at its middle.
// A caption's widget keeps its width where nothing is in its way, grows to show the whole text,
// and gives way to its neighbours, so no caption covers one. A drop-down list narrows until its
// widest item fits its text field. Child group boxes and panels get the same within their
// contents. UI thread.
void FitCaptionsToRoom(QWidget* container, const QRect& client);
