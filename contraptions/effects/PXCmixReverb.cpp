#include "PXCmixReverb.h"

#include "DQPropertyUnits.h"
#include "DQWorkingValue.h"
#include "NoiseFloorInput.h"

namespace {

// A reverb time of 0 or less would give the combs a loop gain of 1 or more; a huge one, a gain
// that rounds to 1.
constexpr double kMinReverbTime = 0.001, kMaxReverbTime = 1000.0;  // seconds
constexpr double kDefaultReverbTime = 1.0;

}  // namespace

PXCmixReverb::PXCmixReverb()
    : DQSignalProcessor(nullptr, 1, 2), noise(NoiseGenerator::NoiseFloor())
{
    Reset();  // the first block takes the reverb time at once, as the first after every reset does
}

void PXCmixReverb::Reset() noexcept
{
    reverb.Reset();
    gains = {};
    noise.Restart();
    DQSetChanged(ReverbTime, WetDryMix);
}

DQPropertyTable* PXCmixReverb::GetPropertyTable()
{
    static DQStaticPropertyTable::ClassInfo info;
    return table.Bind(info, [this](DQStaticPropertyTable::ClassInfo& c) {
        c.AddProperty(table, ReverbTime, "ReverbTime", &DQTimeSecondsUnitsInstance, 0.1, 10.0, true);
        c.AddProperty(table, WetDryMix, "WetDryMix", &DQFractionUnitsInstance, 0.0, 1.0, true);
    });
}

void PXCmixReverb::Process() noexcept
{
    const DQSignal& in = InletSignal(0);
    DQSignal& left = OutletBuffer(0);
    DQSignal& right = OutletBuffer(1);

    if (ReverbTime.TakeChanged())
        reverb.SetReverbTime(WorkingValue(ReverbTime.Get(), kMinReverbTime, kMaxReverbTime, kDefaultReverbTime));
    AddNoiseFloor(noise, in, left);
    reverb.Process(left, left, right);
    if (WetDryMix.TakeChanged()) SetWetDryGains(gains, WetDryMix.Get());
    MixWetDryBlock(gains, in, left);
    MixWetDryBlock(gains, in, right);
}
