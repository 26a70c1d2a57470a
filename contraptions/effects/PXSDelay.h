#pragma once

#include <cstdint>

#include "DQDelayLine.h"
#include "DQDoubleProperty.h"
#include "DQIntProperty.h"
#include "DQSignalProcessor.h"
#include "DQStaticPropertyTable.h"
#include "NoiseGenerator.h"
#include "WetDryGains.h"

// The SDelay contraption's processor: two feedback delay lines with separate left and right times,
// given in milliseconds or in semiquavers of the song clock (which then follow the tempo), one
// feedback amount taken from the right output, and an equal-power wet/dry mix. Inlet 0 left (or
// mono), inlet 1 right (optional); outlets 0 left and 1 right. With two inputs, the left input is
// heard on the right output and the right input on the left output; a left input alone feeds
// both lines. A right input alone takes the two-input path with a silent left input: it is heard
// delayed on the left output only, and its dry part on the right output.
class PXSDelay : public DQSignalProcessor {
public:
    enum Units : int32_t { Milliseconds = 0, Semiquavers = 1 };

    PXSDelay();

    // Under the graph lock, any thread. As a new processor: both lines silent, the noise at its
    // first value, the mix taken at once by the next block.
    void Reset() noexcept override;
    // Audio thread, under the graph lock.
    void Process() noexcept override;
    // UI thread.
    DQPropertyTable* GetPropertyTable() override;

    DQIntProperty DelayUnits{Milliseconds};  // see GetUnits
    DQIntProperty LeftDelay{200};            // left line's delay, in DelayUnits
    DQIntProperty RightDelay{200};           // right line's delay, in DelayUnits
    DQDoubleProperty Feedback{0.3};          // gain of the right output fed back into both lines; read every block
    DQDoubleProperty WetDryMix{1.0};         // 0 dry only .. 1 delayed only

    // The unit the delays are in: Semiquavers when DelayUnits holds 1, Milliseconds for any other
    // value (documents may hold anything there). Any thread.
    Units GetUnits() const noexcept;
    // Length of a semiquaver (six clock ticks) in milliseconds at the song clock's current tempo
    // (120 beats per minute while the processor belongs to no graph). Any thread.
    double SemiquaverMilliseconds() const noexcept;

    // The delays a units change leaves, for the window's edits to show.
    struct DelayTimes {
        int32_t left;
        int32_t right;
    };
    // UI thread, the window's units choice. Converts both delay times to `units` at the current
    // tempo and writes them and DelayUnits under the graph lock, so that no block plays a
    // half-changed delay. Milliseconds to semiquavers: trunc((ms + 1) / k), at least 1;
    // semiquavers to milliseconds: trunc(count x k), with k = SemiquaverMilliseconds(). A choice
    // equal to the current unit changes nothing and returns the delays as they are.
    DelayTimes ChangeUnits(Units units);

    // The played range of a delay: shorter ones play as 20 ms, longer ones as 2000 ms.
    static constexpr double kMinDelayMs = 20.0, kMaxDelayMs = 2000.0;
    static constexpr double kLineSeconds = 2.1;

private:
    // A delay property's time in milliseconds for this block, computed in double and limited to
    // the played range before it becomes a number of samples.
    double PlayedMilliseconds(int32_t delay, bool semiquavers, double k) const noexcept;

    DQStaticPropertyTable table;
    DQSignal rightInput;             // S1: the block written into the right line (both lines when mono)
    DQSignal leftInput;              // S2: the block written into the left line (stereo only)
    DQDelayLine leftLine{kLineSeconds};
    DQDelayLine rightLine{kLineSeconds};
    WetDryGains gains;               // from WetDryMix
    NoiseGenerator noise;            // the anti-denormal noise floor, in the fed-back signal
};
