/*
 * Drives one contraption property, or its preset choice, from MIDI values and from automation
 * point lists, and saves each controller as text. Update runs once per block on the audio thread.
 * While the transport runs in playing mode with points, the preset, bool, double and range kinds
 * take their value from the points, and the integer kind never plays points. Otherwise the MIDI
 * handlers set a target, and the integer, double and range kinds approach it step by step with the
 * coefficient b that SetSmoothing derives. A value written to the property by anything else
 * becomes both current and target. Write and Read share one field order; the kinds override the
 * header and AfterBaseFieldsRead.
 */
#include "PXPropertyController.h"

#include <cmath>
#include <istream>
#include <ostream>

#include "DQBoolProperty.h"
#include "DQDoubleProperty.h"
#include "DQIntProperty.h"
#include "DQPropertyInfo.h"
#include "DQRangeProperty.h"
#include "DQSignal.h"
#include "PXContraption.h"
#include "PXPropertyControllerTable.h"
#include "PXTextFormat.h"

// Controller text, in order: header (lower limit, upper limit, smoothing seconds, mapping curve;
// "-1 -1 0 { } " for the preset and bool controllers), the base fields (mode, flag, row height,
// row index), the binding or bindings (status, channel, number), the point list. Every field is
// followed by one blank.

PXPropertyController::PXPropertyController(PXPropertyControllerTable* table_, const DQPropertyInfo* info_) noexcept
    : table(table_), info(info_)
{
}

PXContraption& PXPropertyController::GetContraption() const noexcept { return *table->GetContraption(); }

// The classic number format stays set for the whole write, header and tail included. Read takes
// the fields back in exactly this order.
void PXPropertyController::Write(std::ostream& out) const
{
    PXClassicNumberFormat format(out);
    WriteHeader(out);
    out << static_cast<int>(mode) << " " << (flag ? 1 : 0) << " " << rowHeight << " " << rowIndex << " ";
    WriteTail(out);
}

// Only the low byte of mode is kept (257 gives 1), and any nonzero flag counts as set.
// AfterBaseFieldsRead runs after the limits are read and before the tail, so the kinds can fix
// derived state once the limits are known.
void PXPropertyController::Read(std::istream& in, PXTimepointOrder order)
{
    PXClassicNumberFormat format(in);
    ReadHeader(in);
    int modeRead = 0, flagRead = 0;
    in >> modeRead >> flagRead >> rowHeight >> rowIndex;
    mode = static_cast<uint8_t>(modeRead & 0xFF);
    flag = flagRead != 0;
    AfterBaseFieldsRead();
    ReadTail(in, order);
}

// The placeholder header of the kinds that have no limits, smoothing or curve.
void PXPropertyController::WriteHeader(std::ostream& out) const { out << -1 << " " << -1 << " " << 0 << " { } "; }

// The three numbers are read and dropped; the two PXSkipPunctuation calls stand where a continuous
// controller reads its curve.
void PXPropertyController::ReadHeader(std::istream& in)
{
    double ignored = 0;
    in >> ignored >> ignored >> ignored;
    PXSkipPunctuation(in);
    PXSkipPunctuation(in);
}

// The status goes out as an int, because a uint8_t would be written as a character.
void PXPropertyController::WriteBinding(std::ostream& out, const PXMidiControlClient& client)
{
    out << static_cast<int>(client.GetStatus()) << " " << client.GetChannel() << " " << client.GetNumber() << " ";
}

// If the three numbers cannot be read, the client keeps its binding. The wide integers accept any
// value the text holds. clampWord maps negatives and values above 32 bits to 0xFFFFFFFF, which
// IsRoutable rejects as a channel or number. The status keeps its low byte, so 176 stays 0xB0.
void PXPropertyController::ReadBinding(std::istream& in, PXMidiControlClient& client)
{
    int status = 0;
    long long channel = 0, number = 0;
    if (!(in >> status >> channel >> number)) return;
    // Out-of-range values are kept as read but never routed (see SetBinding).
    const auto clampWord = [](long long v) { return static_cast<uint32_t>(v < 0 ? 0xFFFFFFFFu : v > 0xFFFFFFFFLL ? 0xFFFFFFFFu : v); };
    client.SetBinding(static_cast<uint8_t>(status & 0xFF), clampWord(channel), clampWord(number));
}

// ---------------------------------------------------------------------------------------------
// Preset controller

PXPresetPropertyController::PXPresetPropertyController(PXPropertyControllerTable* table_)
    : PXPropertyControllerKind(table_, nullptr)
{
}

// A preset that is not stored is ignored, and the current one stays.
void PXPresetPropertyController::Choose(int preset) noexcept
{
    PXContraption& c = GetContraption();
    if (!c.IsPresetStored(preset)) return;
    c.RecallPreset(preset);
    c.RequestRefresh(false);
}

// Takes the top seven bits. A program change p arrives as p << 7, so p = 5 comes as 640, and 640
// >> 7 gives 5 again.
void PXPresetPropertyController::OnMidiValue(uint16_t value)
{
    const int p = value >> 7;
    if (p < PXContraption::kPresetCount) Choose(p);
}

// lastTime only advances while playing. After a stop and a restart further back, t is below
// lastTime, and the list's preset at t is chosen.
void PXPresetPropertyController::Update(double t, uint8_t transport) noexcept
{
    if (transport != kTransportRunning || mode != kModePlaying || points.empty()) return;
    const int chosen = PresetPassedBetween(points, lastTime, t);
    if (chosen >= 0) Choose(chosen);
    lastTime = t;
}

// Nothing is recorded while no preset is current (a negative index).
void PXPresetPropertyController::RecordPoint(double t)
{
    const int current = GetContraption().GetCurrentPreset();
    if (current < 0) return;
    InsertTimepoint(points, PXPresetTimepoint{t, current});
}

// ---------------------------------------------------------------------------------------------
// Bool controller

PXBoolPropertyController::PXBoolPropertyController(PXPropertyControllerTable* table_, const DQPropertyInfo* info_,
                                                   int index_, DQBoolProperty* property_)
    : PXPropertyControllerKind(table_, info_), index(index_), property(property_)
{
}

// Stores only on a change, so a held MIDI value or a steady point list writes the property once.
void PXBoolPropertyController::Apply(bool on) noexcept
{
    if (on == property->Get()) return;
    Store(&on);
}

// Switches on from 8192 up: a 7-bit controller value of 64 arrives as 8192 and turns on; 63
// arrives as 8064 and turns off.
void PXBoolPropertyController::OnMidiValue(uint16_t value) { Apply((value >> 7) >= 64); }

void PXBoolPropertyController::Update(double t, uint8_t transport) noexcept
{
    // An emptied channel plays nothing: the property keeps its value, as with the other kinds.
    if (transport != kTransportRunning || mode != kModePlaying || points.empty()) return;
    Apply(BoolValueAt(points, t));
}

void PXBoolPropertyController::RecordPoint(double t) { InsertTimepoint(points, PXBoolTimepoint{t, property->Get()}); }

// ---------------------------------------------------------------------------------------------
// Continuous controllers

PXContinuousPropertyController::PXContinuousPropertyController(PXPropertyControllerTable* table_,
                                                               const DQPropertyInfo* info_) noexcept
    : PXPropertyController(table_, info_)
{
    // The limits start at the property's own range; ReadHeader may replace them.
    lowerLimit = info_->GetMinimum();
    upperLimit = info_->GetMaximum();
}

// b is the pole of a one-pole smoother: each Update sets current to (1 - b) target + b current.
// With an angle w of 1 radian per block, c = 2 - cos 1 = 1.4597 and b = 1.4597 - sqrt(1.4597² -
// 1), about 0.396. Smaller angles, which come from longer times, give b nearer 1. Zero, negative
// or non-finite seconds give b = 0, so the target is reached in one step.
void PXContinuousPropertyController::SetSmoothing(float seconds) noexcept
{
    smoothing = seconds;
    if (seconds > 0.0f && std::isfinite(seconds)) {
        // The angle per block of 1/seconds Hz at the block rate.
        const double w = 2.0 * 3.1415926 * (1.0 / seconds) / (DQSampleRate / DQBlockSize);
        const double c = 2.0 - std::cos(w);
        b.store(c - std::sqrt(c * c - 1.0), std::memory_order_relaxed);
    } else {
        b.store(0.0, std::memory_order_relaxed);
    }
}

// Limits, smoothing and curve take the place of the base placeholder, in the order ReadHeader
// reads them.
void PXContinuousPropertyController::WriteHeader(std::ostream& out) const
{
    out << lowerLimit << " " << upperLimit << " " << static_cast<double>(smoothing) << " ";
    curve.Write(out);
}

void PXContinuousPropertyController::ReadHeader(std::istream& in)
{
    float seconds = 0.0f;
    in >> lowerLimit >> upperLimit >> seconds;
    // If a number could not be read, smoothing falls back to 0, which means no smoothing.
    SetSmoothing(in ? seconds : 0.0f);
    curve.Read(in);
}

void PXContinuousPropertyController::AfterBaseFieldsRead()
{
    // The pair -1, -1, as the base header writes it, takes the property's own range. A non-finite
    // limit is replaced on its own side only.
    if (lowerLimit == -1.0 && upperLimit == -1.0) {
        lowerLimit = GetPropertyInfo()->GetMinimum();
        upperLimit = GetPropertyInfo()->GetMaximum();
    }
    // A limit that is not a number would put NaN into the property for ever.
    if (!std::isfinite(lowerLimit)) lowerLimit = GetPropertyInfo()->GetMinimum();
    if (!std::isfinite(upperLimit)) upperLimit = GetPropertyInfo()->GetMaximum();
}

// Integer -------------------------------------------------------------------------------------

PXIntegerPropertyController::PXIntegerPropertyController(PXPropertyControllerTable* table_,
                                                         const DQPropertyInfo* info_, int index_,
                                                         DQIntProperty* property_)
    : PXPropertyControllerKind(table_, info_),
      target(property_->Get()),
      current(property_->Get()),
      index(index_),
      property(property_)
{
}

// Non-finite input gives 0, and values beyond the int32 range are clamped before the cast, which
// could not represent them. For positive x, a fraction of one half or more rounds up: 2.5 gives 3,
// 2.49 gives 2.
int32_t PXIntegerPropertyController::Round(double x) noexcept
{
    if (!std::isfinite(x)) return 0;
    constexpr double kMin = -2147483648.0, kMax = 2147483647.0;
    if (x <= kMin) return INT32_MIN;
    if (x >= kMax) return INT32_MAX;
    const double fraction = x - std::trunc(x);
    return static_cast<int32_t>(fraction >= 0.5 ? std::ceil(x) : std::floor(x));
}

// Only the target changes; Update moves the property toward it.
void PXIntegerPropertyController::OnMidiValue(uint16_t value) { target = Map(value); }

void PXIntegerPropertyController::Update(double, uint8_t) noexcept
{
    const int32_t p = property->Get();
    // A property that no longer matches the rounded current was written elsewhere; its value
    // becomes current and target, which ends the smoothing.
    if (p != Round(current)) {
        current = target = p;
        return;
    }
    if (current == target) return;
    const double b = GetSmoothingB();
    current = (1.0 - b) * target + b * current;
    const int32_t n = Round(current);
    if (Round(target) == n) current = target;
    Store(&n);
}

// Double --------------------------------------------------------------------------------------

PXDoublePropertyController::PXDoublePropertyController(PXPropertyControllerTable* table_, const DQPropertyInfo* info_,
                                                       int index_, DQDoubleProperty* property_)
    : PXPropertyControllerKind(table_, info_),
      target(property_->Get()),
      current(property_->Get()),
      index(index_),
      property(property_)
{
}

void PXDoublePropertyController::OnMidiValue(uint16_t value) { target = Map(value); }

void PXDoublePropertyController::Update(double t, uint8_t transport) noexcept
{
    // A channel shown with no points (only a damaged document leaves one) plays none: MIDI
    // drives the property as while the clock stands.
    if (transport == kTransportRunning && mode == kModePlaying && !points.empty()) {
        // Stores only on a change. current is left alone here, so the first Update after playing
        // finds the property changed and adopts the played value.
        const double v = DoubleValueAt(points, t);
        if (v != property->Get()) Store(&v);
        return;
    }
    const double p = property->Get();
    if (p != current) {
        // Written by someone else (a control, a preset, the document): that value wins.
        current = target = p;
        return;
    }
    if (current == target) return;
    const double b = GetSmoothingB();
    current = (1.0 - b) * target + b * current;
    // Relative distance to the target. Within 1e-9 of it, current snaps to the target so the steps
    // end instead of creeping on. Example, target 100 from 0 with b = 0.9: 10, 19, 27.1, and so
    // on.
    const double r = (target - current) / target;
    if (r > -1e-9 && r < 1e-9) current = target;
    Store(&current);
}

void PXDoublePropertyController::RecordPoint(double t)
{
    InsertTimepoint(points, PXDoubleBreakpoint{t, property->Get()});
}

// Range ---------------------------------------------------------------------------------------

PXRangePropertyController::PXRangePropertyController(PXPropertyControllerTable* table_, const DQPropertyInfo* info_,
                                                     int index_, DQRangeProperty* property_)
    : PXPropertyControllerKind(table_, info_), index(index_), property(property_)
{
    // The base constructor has already set the limits from the property info, and the centre and
    // width need them.
    CentreAndWidthFromProperty();
    targetLow = currentLow = property->GetLow();
    targetHigh = currentHigh = property->GetHigh();
}

void PXRangePropertyController::CentreAndWidthFromProperty() noexcept
{
    // Centre and width are fractions of the limit span. Example: limits 0..200 with the range
    // 50..150 give 0.25 and 0.75, so width 0.5 and centre 0.5. A zero or non-finite span gives
    // centre 0.5 and width 0.
    const double span = upperLimit - lowerLimit;
    if (span == 0.0 || !std::isfinite(span)) {
        centre = 0.5f;
        width = 0.0f;
        return;
    }
    const float lowF = static_cast<float>((property->GetLow() - lowerLimit) / span);
    const float highF = static_cast<float>((property->GetHigh() - lowerLimit) / span);
    width = highF - lowF;
    centre = lowF + width * 0.5f;
}

void PXRangePropertyController::TargetFromCentreAndWidth() noexcept
{
    // A negative width puts low above high, hence the swap. Clamping to 0..1 keeps the scaled
    // values within 0..16383. Example: centre 0.5 and width 0.5 give 0.25 and 0.75, which scale
    // and truncate to 4095 and 12287.
    float lowF = centre - width * 0.5f;
    float highF = centre + width * 0.5f;
    if (lowF > highF) std::swap(lowF, highF);
    if (lowF < 0.0f) lowF = 0.0f;
    if (highF > 1.0f) highF = 1.0f;
    targetLow = static_cast<float>(Map(static_cast<uint32_t>(lowF * 16383.0f)));
    targetHigh = static_cast<float>(Map(static_cast<uint32_t>(highF * 16383.0f)));
}

void PXRangePropertyController::OnMidiCentre(uint16_t value)
{
    // Full scale 16383 gives exactly 1. Only the targets change; Update moves the property toward
    // them.
    centre = static_cast<float>(value * (1.0 / 16383.0));
    TargetFromCentreAndWidth();
}

void PXRangePropertyController::OnMidiWidth(uint16_t value)
{
    width = static_cast<float>(value * (1.0 / 16383.0));
    TargetFromCentreAndWidth();
}

namespace {
// One smoothing step of a float toward its target; true when it moved.
bool SmoothTowards(float& current, float target, double a, double b) noexcept
{
    // Snaps within a relative 1e-7 of the target, about a float's precision, so the steps stop
    // once they can get no closer. Returns true even when this step snapped.
    if (current == target) return false;
    current = static_cast<float>(a * target + b * current);
    const double r = (static_cast<double>(target) - current) / target;
    if (r > -1e-7 && r < 1e-7) current = target;
    return true;
}
}  // namespace

void PXRangePropertyController::Update(double t, uint8_t transport) noexcept
{
    if (transport == kTransportRunning && mode == kModePlaying && !points.empty()) {
        float low = 0.0f, high = 0.0f;
        RangeValueAt(points, t, low, high);
        // Both bounds are stored together, and only when either one changed.
        if (low != property->GetLow() || high != property->GetHigh()) {
            const float bounds[2] = {low, high};
            Store(bounds);
        }
        return;
    }
    const float low = property->GetLow(), high = property->GetHigh();
    // If either bound was written elsewhere, both of the property's values become current and
    // target.
    if (low != currentLow || high != currentHigh) {
        currentLow = targetLow = low;
        currentHigh = targetHigh = high;
        return;
    }
    const double b = GetSmoothingB();
    const bool movedLow = SmoothTowards(currentLow, targetLow, 1.0 - b, b);
    const bool movedHigh = SmoothTowards(currentHigh, targetHigh, 1.0 - b, b);
    if (movedLow || movedHigh) {
        const float bounds[2] = {currentLow, currentHigh};
        Store(bounds);
    }
}

void PXRangePropertyController::RecordPoint(double t)
{
    InsertTimepoint(points, PXRangeBreakpoint{t, property->GetLow(), property->GetHigh()});
}

void PXRangePropertyController::AfterBaseFieldsRead()
{
    // The base fixes the limits first; centre and width depend on them, so they are recomputed
    // afterwards.
    PXContinuousPropertyController::AfterBaseFieldsRead();
    CentreAndWidthFromProperty();
}
