#include "PXSSpat.h"

#include <algorithm>
#include <cmath>

#include "DQOpt.h"
#include "DQPropertyUnits.h"
#include "DQSimd.h"
#include "PXWorkingValue.h"

namespace {

// Seconds of the block left before each of its samples, as the taps count them: a block's length,
// then one sample less each time, in float.
struct BlockTimes {
    float seconds[DQBlockSize];
};
constexpr BlockTimes MakeBlockTimes() noexcept
{
    BlockTimes b{};
    const float inv = static_cast<float>(1.0 / DQSampleRate);
    float t = static_cast<float>(DQBlockSize) * inv;
    for (uint32_t i = 0; i < DQBlockSize; ++i) {
        b.seconds[i] = t;
        t -= inv;
    }
    return b;
}
constexpr BlockTimes kBlockTimes = MakeBlockTimes();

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

typedef double Quad __attribute__((vector_size(4 * sizeof(double))));
typedef int64_t QuadL __attribute__((vector_size(4 * sizeof(int64_t))));
typedef int64_t PairL __attribute__((vector_size(2 * sizeof(int64_t))));
typedef float QuadF __attribute__((vector_size(4 * sizeof(float))));
typedef int32_t QuadI __attribute__((vector_size(4 * sizeof(int32_t))));
typedef double QuadU __attribute__((vector_size(4 * sizeof(double)), aligned(8), may_alias));
typedef float QuadFU __attribute__((vector_size(4 * sizeof(float)), aligned(4), may_alias));
typedef float PairFU __attribute__((vector_size(2 * sizeof(float)), aligned(4), may_alias));

// Whether any lane of a comparison's result is set.
[[gnu::always_inline]] inline bool Any(QuadL mask) noexcept
{
    const PairL half = __builtin_shufflevector(mask, mask, 0, 1) | __builtin_shufflevector(mask, mask, 2, 3);
    return (half[0] | half[1]) != 0;
}

// ReadDelayLineAt at delays[i] + kBlockTimes.seconds[i], four samples at a time: the positions,
// their fold into the line (DQDelayLine::WrapPosition for a position less than one line length
// before its start: the position plus the length, 0 where that rounds to the length) and the
// interpolation run as vectors, each lane computing what ReadDelayLineAt computes. Four samples
// with a position farther outside, not a number, or rounded onto the line's last point (the guard
// point, whose next point the vector load would pass) take ReadDelayLineAt itself.
DQ_MULTIVERSION void ReadDelayLineBlock(const DQDelayLine& line, const double* delays, float* out) noexcept
{
    const double write = line.WritePosition();
    const double length = line.Length();
    const float* b = line.Buffer();
    for (uint32_t i = 0; i < DQBlockSize; i += 4) {
        const Quad delay = *reinterpret_cast<const QuadU*>(delays + i) +
                           __builtin_convertvector(*reinterpret_cast<const QuadFU*>(kBlockTimes.seconds + i), Quad);
        Quad position = write - delay * DQSampleRate;
        Quad wrapped = position + length;
        wrapped = wrapped >= length ? Quad{} : wrapped;
        position = position < 0.0 && position > -length ? wrapped : position;
        const QuadF p = __builtin_convertvector(position, QuadF);
        if (Any(!(position >= 0.0 && __builtin_convertvector(p, Quad) < length))) {
            for (uint32_t k = i; k < i + 4; ++k) out[k] = ReadDelayLineAt(line, delays[k] + kBlockTimes.seconds[k]);
            continue;
        }
        const QuadI index = __builtin_convertvector(p, QuadI);
        const QuadF fraction = p - __builtin_convertvector(index, QuadF);
        // Each lane's point and the next, loaded as a pair.
        const QuadF pairs01 = __builtin_shufflevector(*reinterpret_cast<const PairFU*>(b + index[0]),
                                                      *reinterpret_cast<const PairFU*>(b + index[1]), 0, 1, 2, 3);
        const QuadF pairs23 = __builtin_shufflevector(*reinterpret_cast<const PairFU*>(b + index[2]),
                                                      *reinterpret_cast<const PairFU*>(b + index[3]), 0, 1, 2, 3);
        const QuadF here = __builtin_shufflevector(pairs01, pairs23, 0, 2, 4, 6);
        const QuadF next = __builtin_shufflevector(pairs01, pairs23, 1, 3, 5, 7);
        const QuadF between = here + (next - here) * fraction;
        *reinterpret_cast<QuadFU*>(out + i) = fraction == 0.0f ? here : between;
    }
}

// right[i] = rightGains[i] x left[i], then left[i] = leftGains[i] x left[i], each product in double
// rounded to float.
DQ_MULTIVERSION void PanBlock(const double* leftGains, const double* rightGains, float* left, float* right) noexcept
{
    for (uint32_t i = 0; i < DQBlockSize; i += 4) {
        const Quad x = __builtin_convertvector(*reinterpret_cast<const QuadFU*>(left + i), Quad);
        *reinterpret_cast<QuadFU*>(right + i) = __builtin_convertvector(*reinterpret_cast<const QuadU*>(rightGains + i) * x, QuadF);
        *reinterpret_cast<QuadFU*>(left + i) = __builtin_convertvector(*reinterpret_cast<const QuadU*>(leftGains + i) * x, QuadF);
    }
}

// The values of N ramps over the block, values[r][i] after the (i + 1)th DQVInterp::Step of ramp
// r; the ramps are left as the block's steps leave them. The ramps' sums are serial chains, run
// side by side.
template <int N>
void StepRamps(DQVInterp* const (&ramps)[N], double (&values)[N][DQBlockSize]) noexcept
{
    double value[N], increment[N];
    uint32_t steps[N];
    for (int r = 0; r < N; ++r) {
        value[r] = ramps[r]->value;
        increment[r] = ramps[r]->increment;
        steps[r] = ramps[r]->steps <= 0 ? 0u : std::min(static_cast<uint32_t>(ramps[r]->steps), DQBlockSize);
    }
    const uint32_t common = *std::min_element(steps, steps + N);
    uint32_t i = 0;
    for (; i < common; ++i) {  // every ramp steps
#pragma GCC unroll 4
        for (int r = 0; r < N; ++r) {
            value[r] += increment[r];
            values[r][i] = value[r];
        }
    }
    for (; i < DQBlockSize; ++i) {
#pragma GCC unroll 4
        for (int r = 0; r < N; ++r) {
            if (i < steps[r]) value[r] += increment[r];
            values[r][i] = value[r];
        }
    }
    for (int r = 0; r < N; ++r) {
        ramps[r]->value = value[r];
        ramps[r]->steps -= static_cast<int32_t>(steps[r]);
    }
}

// A number that is not finite becomes 0, a finite one is kept within plus or minus `limit`.
float Bounded(float x, float limit) noexcept
{
    if (!(x == x)) return 0.0f;
    if (x > limit) return limit;
    return x < -limit ? -limit : x;
}

}  // namespace

void SpatialDelayTap::Aim(double distance, double factor) noexcept
{
    double target = distance * SecondsPerDistance * factor;
    if (!std::isfinite(target)) target = 0.0;
    delay.SetTarget(target);
}

void SpatialDelayTap::Read(const double* delays, DQSignal& out) const noexcept
{
    ReadDelayLineBlock(*line, delays, out.Samples());
}

PXSSpat::PXSSpat() : DQSignalProcessor(nullptr, 1, 3) { panTable.FillPanCurve(); }

void PXSSpat::Reset() noexcept
{
    line.Reset();
    travel = Travel{};
    for (DQVInterp* ramp : {&direct.delay, &send.delay, &leftGain, &rightGain}) ramp->Reset();
    fresh = true;
    DQSetChanged(PathSegments, PathOriginX, PathOriginY, PathRotation, PathScale, Velocity, Scale, DopplerAmount,
                 AmplitudeAmount, Separation, ReverbScaling);
}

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
    smoother.state = fresh ? distance : smoother.a * distance + smoother.b * smoother.state;
    fresh = false;
    const float smoothed = smoother.state;

    DQSignal& left = OutletBuffer(0);
    DQSignal& right = OutletBuffer(1);
    DQSignal& reverb = OutletBuffer(2);
    send.Aim(scale * 3.0, 0.0);
    const float falloff = smoothed * amplitudeAmount * 2.0f;
    const float gain = 1.0f / (falloff * falloff + 1.0f);
    const float q = (lateral + 1.0f) * 0.5f;
    leftGain.SetTarget(pan(q) * gain);
    rightGain.SetTarget(pan(1.0f - q) * gain);
    direct.Aim(smoothed, dopplerAmount * DopplerScale);

    // The four ramps' values over the block, then the block's reads and gains as vector loops.
    double ramps[4][DQBlockSize];
    StepRamps({&send.delay, &direct.delay, &leftGain, &rightGain}, ramps);
    send.Read(ramps[0], reverb);
    const float spread = (2.5f - v) * reverbScaling;
    reverb.Scale(1.0f / (spread * spread + 1.0f));
    direct.Read(ramps[1], left);
    PanBlock(ramps[2], ramps[3], left.Samples(), right.Samples());
}
