#include "DQCmixReverb.h"

#include <cmath>

namespace {

constexpr double kSpareDelay = 0.1;         // seconds of buffer beyond each loop time
constexpr float kOutputSpread = 1.01f;      // the right output allpass's loop time factor
constexpr float kCombSumScale = 0.25f;      // the four combs' sum, scaled before the outputs

// An allpass at the loop frequency f whose coefficient falls by 60 dB in 1 / decayReciprocal s.
void TuneAllpass(DQAllpass& allpass, double frequency, double decayReciprocal) noexcept
{
    allpass.SetFrequency(frequency);
    allpass.feedback.SetTarget(std::pow(0.001, (1.0 / frequency) * decayReciprocal));
}

}  // namespace

DQCmixReverb::DQCmixReverb()
    : comb{DQComb(kCombLoopTimes[0] + kSpareDelay), DQComb(kCombLoopTimes[1] + kSpareDelay),
           DQComb(kCombLoopTimes[2] + kSpareDelay), DQComb(kCombLoopTimes[3] + kSpareDelay)},
      allpass{DQAllpass(kSeriesLoopTime + kSpareDelay), DQAllpass(kOutputLoopTime + kSpareDelay),
              DQAllpass(kOutputLoopTime + kSpareDelay)}
{
    for (int i = 0; i < kCombCount; ++i) comb[i].SetFrequency(1.0 / kCombLoopTimes[i]);
    TuneAllpass(allpass[0], 1.0 / kSeriesLoopTime, kSeriesDecayReciprocal);
    TuneAllpass(allpass[1], 1.0 / kOutputLoopTime, kOutputDecayReciprocal);
    TuneAllpass(allpass[2], 1.0 / (kOutputLoopTime * kOutputSpread), kOutputDecayReciprocal);
    SetReverbTime(1.0);
}

void DQCmixReverb::SetReverbTime(double seconds) noexcept
{
    for (DQComb& c : comb) c.SetReverbTime(seconds);
}

void DQCmixReverb::Reset() noexcept
{
    for (DQComb& c : comb) {
        c.Reset();
        c.feedback.Reset();
    }
    for (DQAllpass& a : allpass) a.Reset();
    dcBlocker.Reset();
}

void DQCmixReverb::Process(const DQSignal& in, DQSignal& outL, DQSignal& outR) noexcept
{
    dcBlocker.ProcessBlock(in, a);
    comb[0].ProcessFixedDelay(a, c);
    for (int i = 1; i < kCombCount; ++i) {
        comb[i].ProcessFixedDelay(a, b);
        c.Add(b);
    }
    allpass[0].ProcessFixedDelay(c, b);
    b.Scale(kCombSumScale);
    allpass[1].ProcessFixedDelay(b, outL);
    allpass[2].ProcessFixedDelay(b, outR);
}
