#include "PXSSpat.h"

#include <cmath>

#include "DQOpt.h"
#include "DQPropertyUnits.h"
#include "PXWorkingValue.h"

namespace {

// The line's sample `delaySeconds` behind its write position, interpolated; any delay (even a
// huge one) is folded into the line.
float ReadDelayLineAt(const DQDelayLine& line, double delaySeconds) noexcept
{
    double position = line.WritePosition() - delaySeconds * DQSampleRate;
    // A position inside the line is its own fold; only others take the call.
    if (!(position >= 0.0 && position < line.Length())) position = line.WrapPosition(position);
    const float p = static_cast<float>(position);
    // Rounding to float may land on the end, which the guard point (a copy of entry 0) serves.
    return _DQInterpLookup(line.Buffer(), p);
}

// A number that is not finite becomes 0, a finite one is kept within plus or minus `limit`.
float Bounded(float x, float limit) noexcept
{
    if (!(x == x)) return 0.0f;
    if (x > limit) return limit;
    return x < -limit ? -limit : x;
}

}  // namespace

void SpatialDelayTap::Process(double distance, double factor, DQSignal& out) noexcept
{
    double target = distance * SecondsPerDistance * factor;
    if (!std::isfinite(target)) target = 0.0;
    delay.SetTarget(target);
    const float inv = static_cast<float>(1.0 / DQSampleRate);
    float t = static_cast<float>(DQBlockSize) * inv;
    for (uint32_t i = 0; i < DQBlockSize; ++i) {
        delay.Step();
        out[i] = ReadDelayLineAt(*line, delay.value + t);
        t -= inv;
    }
}

PXSSpat::PXSSpat() : DQSignalProcessor(nullptr, 1, 3) { panTable.FillPanCurve(); }

DQPropertyTable* PXSSpat::GetPropertyTable()
{
    static DQStaticPropertyTable::ClassInfo info;
    return table.Bind(info, [this](DQStaticPropertyTable::ClassInfo& c) {
        const DQPropertyUnits* units = &DQAbstractUnitsInstance;
        c.AddProperty(table, PathSegments, "PathSegments", units, 0.0, 0.0, true);
        c.AddProperty(table, PathOriginX, "PathOriginX", units, 0.0, 0.0, true);
        c.AddProperty(table, PathOriginY, "PathOriginY", units, 0.0, 0.0, true);
        c.AddProperty(table, PathRotation, "PathRotation", units, 0.0, 0.0, true);
        c.AddProperty(table, PathScale, "PathScale", units, 0.0, 0.0, true);
        c.AddProperty(table, Velocity, "Velocity", units, -3.0, 3.0, true);
        c.AddProperty(table, Scale, "Scale", units, 1.0, 20.0, true);
        c.AddProperty(table, DopplerAmount, "DopplerAmount", units, 0.0, 2.0, true);
        c.AddProperty(table, AmplitudeAmount, "AmplitudeAmount", units, 0.0, 1.0, true);
        c.AddProperty(table, Separation, "Separation", units, 1.0, 10.0, true);
        c.AddProperty(table, ReverbScaling, "ReverbScaling", units, 0.5, 2.0, true);
    });
}

PXSSpat::Placement PXSSpat::WorkingPlacement() const noexcept
{
    constexpr double limit = 1.0e6;
    return {static_cast<float>(PXWorkingValue(PathOriginX.Get(), -limit, limit, 0.0)),
            static_cast<float>(PXWorkingValue(PathOriginY.Get(), -limit, limit, 0.0)),
            PXWorkingValue(PathRotation.Get(), -limit, limit, 0.0), PXWorkingValue(PathScale.Get(), -limit, limit, 1.0)};
}

void PXSSpat::PlacePath(DQTrigSplinePath& target) const noexcept
{
    const Placement placement = WorkingPlacement();
    target.SetOrigin(placement.originX, placement.originY);
    target.SetRotation(placement.rotation);
    target.SetScale(placement.scale);
}

void PXSSpat::UpdateVelocityTerms() noexcept
{
    const double n = path.GetPointCount();
    const double velocity = PXWorkingValue(Velocity.Get(), -3.0, 3.0, 0.0);
    const double blockRate = DQSampleRate / DQBlockSize;
    // Velocity / (n R) of the whole curve per block; 0 when the source stands still.
    float increment = static_cast<float>(velocity / (n * blockRate));
    if (increment > MaxPhaseIncrement) increment = static_cast<float>(MaxPhaseIncrement);
    travel.increment = increment;
    // The distance follows with a corner at 5 n Velocity; standing still (a corner of 0) gives
    // b = 1, a = 0: the distance holds its last value.
    const double corner = 5.0 * n * velocity;
    const double w = 2.0 * 3.1415926 * corner / smoother.blockRate;
    const double c = 2.0 - std::cos(w);
    smoother.b = static_cast<float>(c - std::sqrt(c * c - 1.0));
    smoother.a = 1.0f - smoother.b;
}

void PXSSpat::Process() noexcept
{
    bool velocityTerms = Velocity.TakeChanged();
    if (PathSegments.TakeChanged()) {
        const char* text = PathSegments.Get();
        path.SetPoints(text ? text : "");
        travel.start = 0.0f;
        travel.span = static_cast<float>(path.GetPointCount());
        velocityTerms = true;
    }
    if (velocityTerms) UpdateVelocityTerms();

    PlacePath(path);
    const float scale = static_cast<float>(PXWorkingValue(Scale.Get(), 1.0, 20.0, 1.0));
    const float separation = static_cast<float>(PXWorkingValue(Separation.Get(), 1.0, 10.0, 1.0));
    const float amplitudeAmount = static_cast<float>(PXWorkingValue(AmplitudeAmount.Get(), 0.0, 1.0, 1.0));
    const double dopplerAmount = PXWorkingValue(DopplerAmount.Get(), 0.0, 2.0, 1.0);
    const float reverbScaling = static_cast<float>(PXWorkingValue(ReverbScaling.Get(), 0.5, 2.0, 1.0));

    line.WriteBlock(InletSignal(0));

    // The position before the phase advances; the phase stays within 0..1 both ways.
    const float position = travel.start + travel.phase * travel.span;
    travel.phase += travel.increment;
    if (travel.phase > 1.0f) travel.phase -= 1.0f;
    if (travel.phase < 0.0f) travel.phase += 1.0f;
    float x = 0.0f;
    float y = 0.0f;
    path.GetPoint(position, x, y);

    // The listener stands on the line y = -1; a distant source is drawn towards the centre.
    const float s = separation * 0.5f;
    float depth = y + 1.0f + s;
    if (std::fabs(depth) < 1.0e-6f) depth = std::copysign(1.0e-6f, depth);  // the line y = -1 - s
    const float lateral = Bounded(s / depth * x, MaxDistance);
    const float u = x - lateral;
    const float v = y + 1.0f;
    float distance = std::sqrt(v * v + u * u) * scale;
    if (!(distance <= MaxDistance)) distance = MaxDistance;  // also a distance that is not a number
    smoother.input = distance;
    smoother.state = smoother.a * distance + smoother.b * smoother.state;
    const float smoothed = smoother.state;

    DQSignal& left = OutletBuffer(0);
    DQSignal& right = OutletBuffer(1);
    DQSignal& reverb = OutletBuffer(2);
    send.Process(scale * 3.0, 0.0, reverb);
    const float spread = (2.5f - v) * reverbScaling;
    reverb.Scale(1.0f / (spread * spread + 1.0f));

    const float falloff = smoothed * amplitudeAmount * 2.0f;
    const float gain = 1.0f / (falloff * falloff + 1.0f);
    const float q = (lateral + 1.0f) * 0.5f;
    leftGain.SetTarget(pan(q) * gain);
    rightGain.SetTarget(pan(1.0f - q) * gain);

    direct.Process(smoothed, dopplerAmount * DopplerScale, left);
    for (uint32_t i = 0; i < DQBlockSize; ++i) {
        rightGain.Step();
        right[i] = static_cast<float>(rightGain.value * left[i]);
        leftGain.Step();
        left[i] = static_cast<float>(leftGain.value * left[i]);
    }
}
