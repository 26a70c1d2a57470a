#pragma once

#include <QString>

#include <vector>

class KWQLKnob;
class QLabel;
class TContraptionForm;

// The mixer windows hold the controls of their first channel and build every further channel by
// cloning them, one channel pitch to the right per channel. UI thread.

inline constexpr int kMixerChannelPitch = 45;  // pixels from one channel's controls to the next

// A knob for channel `k` (from 0) cloned from the first channel's `first`: same size, moved right
// by k channel pitches, range 0..1 until `property` is bound to it (the binding takes the
// property's own range).
KWQLKnob* AddChannelKnob(TContraptionForm& form, const KWQLKnob& first, int k, const char* property);
// A label for channel `k` cloned from the first channel's `first` (alignment and size), moved right
// by k channel pitches and showing `caption`.
QLabel* AddChannelLabel(TContraptionForm& form, const QLabel& first, int k, const QString& caption);
// Sizes the window to end one channel pitch after the left edge of its last knob (the window's
// width snaps to the placement grid like every window's). Every knob of the window keeps its place
// when the window's captions are fitted.
void FitMixerWidth(TContraptionForm& form, const KWQLKnob& lastKnob);
// Makes a row of centred channel captions fit their channel pitch: when two neighbours would run
// into each other in the window's font, the whole row takes the narrowing that makes them fit.
void FitChannelCaptions(const std::vector<QLabel*>& captions);
