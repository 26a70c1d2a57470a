#pragma once

#include <string>

// Number and note texts for windows, and conversions between note numbers and frequencies on the
// equal-tempered scale whose note 0 is 8.1758 Hz (note 69 is 440 Hz). Any thread; no state.

// The value with up to `decimals` digits behind the point, cut rather than rounded, from its
// 10-significant-digit text; a text without a point gets ".00". Scientific texts keep their
// exponent; "nan" and "oo" stand as they are.
std::string FormatDecimals(double value, int decimals);

// FormatDecimals(seconds, 2) followed by " (sec)".
std::string FormatSeconds(double seconds);

// "c", "c#", ... "b" for note mod 12, then the octave note div 12: 0 is "c0", 69 is "a5".
// Notes below 0 continue the scale downward (-1 is "b-1").
std::string NoteNumberToName(int note);

double NoteNumberToFrequency(int note);

// The nearest note, halves rounded up. Frequencies that are not positive have no note and give 0;
// results beyond the int range saturate.
int FrequencyToNoteNumber(double frequency);

// The nearest note; inTune is set when its frequency lies within 0.05 % of `frequency`.
int FrequencyToNearestNote(double frequency, bool& inTune);
