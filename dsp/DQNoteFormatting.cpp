/*
 * Turns numbers into display text and converts between note numbers, note names and frequencies,
 * with note 0 at 8.1758 Hz and twelve equal steps per octave.
 */
#include "DQNoteFormatting.h"

#include <algorithm>
#include <array>
#include <climits>
#include <cmath>

#include "DQNumberText.h"

namespace {

constexpr int kSignificantDigits = 10;
constexpr double kNoteZeroFactor = 1.021975;  // 8.1758 Hz = 2^3 * this
constexpr double kLn2 = 0.69314718;
constexpr double kInTuneTolerance = 0.0005;   // relative

constexpr std::array<const char*, 12> kNoteNames = {"c",  "c#", "d",  "d#", "e",  "f",
                                                    "f#", "g",  "g#", "a",  "a#", "b"};

} // namespace

std::string FormatDecimals(double value, int decimals)
{
    if (!std::isfinite(value)) return DQGeneralText(value, kSignificantDigits);

    std::string s = DQGeneralText(value, kSignificantDigits);
    std::string exponent;
    // An exponent part is set aside so that the cut applies to the mantissa only, then appended
    // again.
    if (const auto e = s.find('e'); e != std::string::npos) {
        exponent = s.substr(e);
        s.erase(e);
    }
    if (const auto point = s.find('.'); point != std::string::npos) {
        const std::size_t kept = decimals > 0 ? static_cast<std::size_t>(decimals) : 0;
        // Cut, not rounded; with no decimals the point goes too.
        s.erase(kept == 0 ? point : std::min(s.size(), point + 1 + kept));
    } else {
        // Text with no point gains .00 whatever decimals asks for, so "5" becomes "5.00".
        s += ".00";
    }
    return s + exponent;
}

std::string FormatSeconds(double seconds) { return FormatDecimals(seconds, 2) + " (sec)"; }

std::string NoteNumberToName(int note)
{
    // Floored division, so that negative notes index the table too.
    int octave = note / 12;
    int step = note % 12;
    if (step < 0) {
        step += 12;
        --octave;
    }
    // For example, note -1 gives step 11 and octave -1, "b-1"; note 60 gives "c5".
    return std::string(kNoteNames[static_cast<std::size_t>(step)]) + std::to_string(octave);
}

double NoteNumberToFrequency(int note)
{
    // Note 0 is 2^3 x 1.021975 = 8.1758 Hz; note 69 is 2^8.75 x 1.021975, about 440 Hz.
    return std::pow(2.0, note * (1.0 / 12.0) + 3.0) * kNoteZeroFactor;
}

int FrequencyToNoteNumber(double frequency)
{
    // Zero, negative and NaN frequencies give note 0.
    if (!(frequency > 0.0)) return 0;
    const double n = 12.0 * (std::log(frequency * (1.0 / kNoteZeroFactor)) / kLn2 - 3.0) + 0.5;
    // floor rather than truncation: halves round up below note 0 as well as above it.
    const double rounded = std::floor(n);
    // Results beyond the int range are clamped instead of overflowing the cast.
    if (rounded >= static_cast<double>(INT_MAX)) return INT_MAX;
    if (rounded <= static_cast<double>(INT_MIN)) return INT_MIN;
    return static_cast<int>(rounded);
}

int FrequencyToNearestNote(double frequency, bool& inTune)
{
    const int n = FrequencyToNoteNumber(frequency);
    const double fn = NoteNumberToFrequency(n);
    // In tune means within 0.05% of the frequency of the nearest note.
    inTune = std::fabs(fn - frequency) < kInTuneTolerance * frequency;
    return n;
}
