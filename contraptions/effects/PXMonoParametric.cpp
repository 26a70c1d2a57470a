/*
 * Turns the ten settings into the coefficients of four filter sections and runs each sample
 * through them. At the top of every block, changed properties are clamped into working ranges and
 * written into the first channel's sections. Each section then updates once, however many of its
 * settings changed. The loop adds the noise floor to the input and passes it through the DC
 * blocker, the high shelf, the low shelf and the two peaking bands, in that order. Reset clears
 * only the memories and marks every setting changed, so the next block recomputes all the
 * coefficients.
 */
#include "PXMonoParametric.h"

#include "DQPropertyUnits.h"
#include "DQWorkingValue.h"

namespace {

// Clamps into [kMinFrequency, kMaxFrequency], with a NaN giving `fallback`. BP1Bandwidth's default
// of 20 Hz lies inside this range, so it is used as it stands, although the window's minimum is
// 85.
double WorkingFrequency(double hz, double fallback) noexcept
{
    return WorkingValue(hz, PXMonoParametric::kMinFrequency, PXMonoParametric::kMaxFrequency, fallback);
}

// A NaN gain gives 0 dB, a flat section.
double WorkingGain(double decibels) noexcept
{
    return WorkingValue(decibels, -PXMonoParametric::kMaxGain, PXMonoParametric::kMaxGain, 0.0);
}

// Takes a changed property into `apply`; true when it had changed.
template <class Apply>
bool Take(DQDoubleProperty& property, Apply apply) noexcept
{
    if (!property.TakeChanged()) return false;
    apply(property.Get());
    return true;
}

// A peaking band's changed settings, centre first; true when any changed.
bool UpdatePeaking(PeakingSection& section, DQDoubleProperty& centre, double defaultCentre,
                   DQDoubleProperty& bandwidth, double defaultBandwidth, DQDoubleProperty& gain) noexcept
{
    bool changed = Take(centre, [&](double v) { section.SetCentre(WorkingFrequency(v, defaultCentre)); });
    // `|=` does not short-circuit, so every property's changed bit is taken even after an earlier
    // one has changed.
    changed |= Take(bandwidth, [&](double v) { section.SetBandwidth(WorkingFrequency(v, defaultBandwidth)); });
    changed |= Take(gain, [&](double v) { section.SetGain(WorkingGain(v)); });
    // Update runs only after all three setters, so the coefficients it computes see every new
    // value of the block together.
    if (changed) section.Update();
    return changed;
}

// A shelf's changed corner and gain; true when either changed.
bool UpdateShelf(ShelfSection& section, bool high, DQDoubleProperty& corner, double defaultCorner,
                 DQDoubleProperty& gain) noexcept
{
    bool changed = Take(corner, [&](double v) { section.SetCorner(WorkingFrequency(v, defaultCorner)); });
    changed |= Take(gain, [&](double v) { section.SetGain(WorkingGain(v)); });
    // The same section type serves both shelves; `high` chooses which response Update computes.
    if (changed) section.Update(high);
    return changed;
}

}  // namespace

// Copies the coefficients of the four sections only. The DC blocker is not copied, and no memories
// are.
void PXMonoParametric::Channel::CopyCoefficients(const Channel& other) noexcept
{
    ::CopyCoefficients(peaking1, other.peaking1);
    ::CopyCoefficients(peaking2, other.peaking2);
    ::CopyCoefficients(lowShelf, other.lowShelf);
    ::CopyCoefficients(highShelf, other.highShelf);
}

void PXMonoParametric::Channel::KeepFinite() noexcept
{
    // Each section's and the DC blocker's state is kept finite.
    KeepStatesFinite(peaking1, peaking2, lowShelf, highShelf, dcBlocker);
}

void PXMonoParametric::Channel::Silence() noexcept
{
    peaking1.m = {};
    peaking2.m = {};
    lowShelf.m = {};
    highShelf.m = {};
    dcBlocker.Reset();
}

// The mono equaliser is the one-channel pipe.
PXMonoParametric::PXMonoParametric() : PXMonoParametric(1) {}

PXMonoParametric::PXMonoParametric(int channels)
    : DQSignalProcessor(nullptr, channels, channels), noise(NoiseGenerator::NoiseFloor())
{
}

// Clears the sections' memories but leaves their coefficients. The marks below make the next block
// recompute every coefficient anyway.
void PXMonoParametric::Reset() noexcept
{
    channel.Silence();
    noise.Restart();
    DQSetChanged(HSCutoffFrequency, HSGain, BP1CenterFrequency, BP1Bandwidth, BP1Gain, BP2CenterFrequency,
                 BP2Bandwidth, BP2Gain, LSCutoffFrequency, LSGain);
}

DQPropertyTable* PXMonoParametric::GetPropertyTable()
{
    // Shared by every instance, and by the stereo type through this method.
    static DQStaticPropertyTable::ClassInfo info;
    return table.Bind(info, [this](DQStaticPropertyTable::ClassInfo& c) {
        const DQPropertyUnits* hz = &DQFrequencyUnitsInstance;
        const DQPropertyUnits* db = &DQDecibelUnitsInstance;
        // These are the window's ranges. The processor clamps more widely, to 1..22000 Hz and ±60
        // dB.
        c.AddProperty(table, HSCutoffFrequency, "HSCutoffFrequency", hz, 500.0, 18000.0, true);
        c.AddProperty(table, HSGain, "HSGain", db, -30.0, 30.0, true);
        c.AddProperty(table, BP1CenterFrequency, "BP1CenterFrequency", hz, 20.0, 18000.0, true);
        c.AddProperty(table, BP1Bandwidth, "BP1Bandwidth", hz, 85.0, 2000.0, true);
        c.AddProperty(table, BP1Gain, "BP1Gain", db, -30.0, 30.0, true);
        c.AddProperty(table, BP2CenterFrequency, "BP2CenterFrequency", hz, 20.0, 18000.0, true);
        c.AddProperty(table, BP2Bandwidth, "BP2Bandwidth", hz, 85.0, 2000.0, true);
        c.AddProperty(table, BP2Gain, "BP2Gain", db, -30.0, 30.0, true);
        c.AddProperty(table, LSCutoffFrequency, "LSCutoffFrequency", hz, 20.0, 10000.0, true);
        c.AddProperty(table, LSGain, "LSGain", db, -30.0, 30.0, true);
    });
}

bool PXMonoParametric::UpdateCoefficients() noexcept
{
    // Each fallback is the same as the property's default.
    bool changed = UpdatePeaking(channel.peaking1, BP1CenterFrequency, 1000.0, BP1Bandwidth, 20.0, BP1Gain);
    changed |= UpdatePeaking(channel.peaking2, BP2CenterFrequency, 500.0, BP2Bandwidth, 20.0, BP2Gain);
    changed |= UpdateShelf(channel.lowShelf, false, LSCutoffFrequency, 100.0, LSGain);
    changed |= UpdateShelf(channel.highShelf, true, HSCutoffFrequency, 10000.0, HSGain);
    return changed;
}

void PXMonoParametric::Process() noexcept
{
    // Coefficients are brought up to date before any sample of the block is filtered. The result
    // is not needed here.
    UpdateCoefficients();
    const DQSignal& in = InletSignal(0);
    DQSignal& out = OutletBuffer(0);
    // The states in registers for the loop: stores to `out` could otherwise alias them.
    Channel c = channel;
    NoiseGenerator n = noise;
    // The noise is added before the DC blocker, so it is filtered along with the signal.
    for (uint32_t i = 0; i < DQBlockSize; ++i) out[i] = c.Tick(n.Next() + in[i]);
    // Runs once per block on the copies, before they are stored back.
    c.KeepFinite();
    channel = c;
    noise = n;
}
