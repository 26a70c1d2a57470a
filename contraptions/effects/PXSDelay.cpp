#include "PXSDelay.h"

#include <cmath>
#include <limits>

#include "DQDynSigContext.h"
#include "DQPropertyUnits.h"
#include "DQWorkingValue.h"
#include "PXGraphLock.h"

namespace {

constexpr double kTicksPerSemiquaver = 6.0;
constexpr double kDefaultSamplesPerTick = DQSampleRate / 48.0;  // 120 beats per minute

// A converted delay, computed in double, as a 32-bit integer (truncated toward zero).
int32_t ToDelay(double value) noexcept
{
    constexpr double kMax = std::numeric_limits<int32_t>::max();
    return static_cast<int32_t>(std::trunc(WorkingValue(value, -kMax, kMax, 0.0)));
}

}  // namespace

PXSDelay::PXSDelay() : DQSignalProcessor(nullptr, 2, 2), noise(NoiseGenerator::NoiseFloor()) {}

void PXSDelay::Reset() noexcept
{
    leftLine.Reset();
    rightLine.Reset();
    gains = {};
    noise.Restart();
    DQSetChanged(DelayUnits, LeftDelay, RightDelay, Feedback, WetDryMix);
}

DQPropertyTable* PXSDelay::GetPropertyTable()
{
    static DQStaticPropertyTable::ClassInfo info;
    return table.Bind(info, [this](DQStaticPropertyTable::ClassInfo& c) {
        c.AddProperty(table, DelayUnits, "DelayUnits", &DQAbstractUnitsInstance, 0.0, 0.0, true);
        c.AddProperty(table, LeftDelay, "LeftDelay", &DQTimeMillisecondsUnitsInstance, 1.0, 2000.0, true);
        c.AddProperty(table, RightDelay, "RightDelay", &DQTimeMillisecondsUnitsInstance, 1.0, 2000.0, true);
        c.AddProperty(table, Feedback, "Feedback", &DQFractionUnitsInstance, 0.0, 1.0, true);
        c.AddProperty(table, WetDryMix, "WetDryMix", &DQFractionUnitsInstance, 0.0, 1.0, true);
    });
}

PXSDelay::Units PXSDelay::GetUnits() const noexcept
{
    return DelayUnits.Get() == Semiquavers ? Semiquavers : Milliseconds;
}

double PXSDelay::SemiquaverMilliseconds() const noexcept
{
    const DQDynSigContext* context = Context();
    const double samplesPerTick = context ? context->samplesPerTick.load() : kDefaultSamplesPerTick;
    return samplesPerTick * kTicksPerSemiquaver / DQSampleRate * 1000.0;
}

PXSDelay::DelayTimes PXSDelay::ChangeUnits(Units units)
{
    DelayTimes times{};
    PXUnderGraphLock(this, [&] {
        times = {LeftDelay.Get(), RightDelay.Get()};
        if (units == GetUnits()) return;
        const double k = SemiquaverMilliseconds();
        if (units == Semiquavers) {
            const auto toSemiquavers = [k](int32_t ms) {
                const int32_t q = ToDelay((static_cast<double>(ms) + 1.0) / k);
                return q < 1 ? 1 : q;
            };
            times = {toSemiquavers(times.left), toSemiquavers(times.right)};
            LeftDelay.Set(times.left);
            RightDelay.Set(times.right);
            DelayUnits.Set(Semiquavers);
        } else {
            times = {ToDelay(times.left * k), ToDelay(times.right * k)};
            DelayUnits.Set(Milliseconds);
            LeftDelay.Set(times.left);
            RightDelay.Set(times.right);
        }
    });
    return times;
}

double PXSDelay::PlayedMilliseconds(int32_t delay, bool semiquavers, double k) const noexcept
{
    double ms = delay;
    if (semiquavers) ms = std::trunc(ms * k);
    return WorkingValue(ms, kMinDelayMs, kMaxDelayMs, kMinDelayMs);
}

void PXSDelay::Process() noexcept
{
    const bool semiquavers = GetUnits() == Semiquavers;
    const double k = semiquavers ? SemiquaverMilliseconds() : 0.0;
    DQSignal& leftOut = OutletBuffer(0);
    DQSignal& rightOut = OutletBuffer(1);
    leftLine.ReadBlock(leftOut, PlayedMilliseconds(LeftDelay.Get(), semiquavers, k) * 0.001);
    rightLine.ReadBlock(rightOut, PlayedMilliseconds(RightDelay.Get(), semiquavers, k) * 0.001);

    const double feedback = WorkingValue(Feedback.Get(), -DQStableFeedbackLimit, DQStableFeedbackLimit, 0.0);
    const DQSignal& leftIn = InletSignal(0);
    const DQSignal& rightIn = InletSignal(1);
    // The stereo path whenever the right inlet has a source, also when the left one has none:
    // a right input alone then crosses to the left output, and its dry part stays on the right.
    // The noise goes into a work block in one vectorised run of the generator (the values its
    // sample-by-sample steps give), and the feeds are then whole-block operations.
    if (&rightIn != &DQSilentSignal) {
        // fed[i] = float(noise + rightOut[i] x Feedback), held in leftInput until it is added to.
        DQSignal& fed = leftInput;
        noise.Process(fed);
        fed.AddSignalTimesDouble(rightOut, feedback);
        rightInput.SetSum(leftIn, fed);
        leftInput.Add(rightIn);
        rightLine.WriteBlock(rightInput);
        leftLine.WriteBlock(leftInput);
        if (WetDryMix.TakeChanged()) SetWetDryGains(gains, WetDryMix.Get());
        MixWetDryBlock(gains, leftIn, leftOut);
        MixWetDryBlock(gains, rightIn, rightOut);
    } else {
        // float(noise + leftIn[i] in float, + rightOut[i] x Feedback in double).
        noise.Process(rightInput);
        rightInput.Add(leftIn).AddSignalTimesDouble(rightOut, feedback);
        rightLine.WriteBlock(rightInput);
        leftLine.WriteBlock(rightInput);
        if (WetDryMix.TakeChanged()) SetWetDryGains(gains, WetDryMix.Get());
        MixWetDryBlock(gains, leftIn, leftOut);
        MixWetDryBlock(gains, leftIn, rightOut);
    }
}
