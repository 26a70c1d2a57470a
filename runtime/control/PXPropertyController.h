#pragma once

#include <array>
#include <atomic>
#include <cstdint>
#include <iosfwd>
#include <limits>
#include <memory>
#include <tuple>
#include <vector>

#include "PXAutomationPoints.h"
#include "PXMIDIMappingCurve.h"
#include "PXMidiControlClient.h"

class DQBoolProperty;
class DQDoubleProperty;
class DQIntProperty;
class DQPropertyInfo;
class DQRangeProperty;
class PXContraption;
class PXPropertyControllerTable;

// What drives one property of a contraption from outside its window: MIDI bindings with limits,
// a mapping curve and smoothing, and automation points on the song clock.
//
// Update and the MIDI handlers run on the audio thread (under the graph lock; the handlers also
// under the MIDI control server's lock). Bindings, limits, curve and smoothing change on the UI
// thread under the server's lock; mode and points under the graph lock. The mode is atomic as well,
// so that a reader outside the lock (a window asking whether a channel exists) never races.
class PXPropertyController {
public:
    // Transport state passed to Update while the song clock runs.
    static constexpr uint8_t kTransportRunning = 2;
    // Modes: 0 no automation channel, 2 playing, 3 muted, 4 armed, 5 muted and armed.
    static constexpr uint8_t kModePlaying = 2;

    PXPropertyController(PXPropertyControllerTable* table, const DQPropertyInfo* info) noexcept;
    PXPropertyController(const PXPropertyController&) = delete;
    PXPropertyController& operator=(const PXPropertyController&) = delete;
    virtual ~PXPropertyController() = default;

    virtual PXMidiControlClient* GetPrimaryMidiClient() { return nullptr; }
    virtual PXMidiControlClient* GetSecondaryMidiClient() { return nullptr; }
    // Mode 0 and no points.
    virtual void ClearAutomation() = 0;
    // Once per block: `time` in ticks, `transport` kTransportRunning while the clock runs.
    virtual void Update(double time, uint8_t transport) noexcept = 0;
    // Inserts a point holding the property's present value. UI thread.
    virtual void RecordPoint(double time) = 0;
    // The controller's text (see the .cpp). Read expects a stream that holds the text; with
    // PXTimepointOrder::Later the points read are appended as they come and OrderPoints must follow.
    void Read(std::istream& in, PXTimepointOrder order = PXTimepointOrder::Now);
    // Puts the point list in time order (equal times keep their order).
    virtual void OrderPoints() = 0;
    void Write(std::ostream& out) const;

    PXContraption& GetContraption() const noexcept;
    PXPropertyControllerTable* GetTable() const noexcept { return table; }
    const DQPropertyInfo* GetPropertyInfo() const noexcept { return info; }

    std::atomic<uint8_t> mode{0};  // automation channel state, see above
    bool flag = false;        // kept with the controller, used by nothing here
    int32_t rowHeight = 30;   // automation row height, pixels
    int32_t rowIndex = -1;    // automation row position, -1 = none yet

protected:
    // The parts of the text around the base fields.
    virtual void WriteHeader(std::ostream& out) const;
    virtual void ReadHeader(std::istream& in);
    virtual void AfterBaseFieldsRead() {}
    virtual void WriteTail(std::ostream& out) const = 0;  // bindings and points
    virtual void ReadTail(std::istream& in, PXTimepointOrder order) = 0;

    static void WriteBinding(std::ostream& out, const PXMidiControlClient& client);
    static void ReadBinding(std::istream& in, PXMidiControlClient& client);

private:
    PXPropertyControllerTable* table;  // owner
    const DQPropertyInfo* info;        // null for the preset controller
};

// What the five kinds have in common, written once: the kind's point list, cleared with the mode and
// saved after the bindings, and the MIDI clients. Derived declares its clients last, as
// `std::array<PXMidiControlCallback<Derived>, N> clients` (the primary first), so that they
// unregister before anything their handlers read is gone; property kinds name their property and
// its index as `property` and `index`.
template <class Derived, class Base, class Point>
class PXPropertyControllerKind : public Base {
public:
    PXMidiControlClient* GetPrimaryMidiClient() override { return &Self().clients[0]; }
    PXMidiControlClient* GetSecondaryMidiClient() override
    {
        if constexpr (std::tuple_size_v<decltype(Derived::clients)> > 1) return &Self().clients[1];
        else return nullptr;
    }
    void ClearAutomation() override
    {
        this->mode = 0;
        points.clear();
    }
    void OrderPoints() override { OrderTimepoints(points); }

    std::vector<Point> points;

protected:
    using Base::Base;

    void WriteTail(std::ostream& out) const override
    {
        for (const PXMidiControlClient& c : Self().clients) PXPropertyController::WriteBinding(out, c);
        WriteTimepoints(out, points);
    }
    void ReadTail(std::istream& in, PXTimepointOrder order) override
    {
        for (PXMidiControlClient& c : Self().clients) PXPropertyController::ReadBinding(in, c);
        ReadTimepoints(in, points, order);
    }

    // Writes the property and tells the contraption, so that an open window shows the value. Audio
    // thread.
    template <class Value>
    void Store(const Value* value) noexcept
    {
        Self().property->SetFromValue(value);
        this->GetContraption().PropertyChanged(Self().index, false);
    }

private:
    Derived& Self() noexcept { return static_cast<Derived&>(*this); }
    const Derived& Self() const noexcept { return static_cast<const Derived&>(*this); }
};

// Drives the contraption's preset selection.
class PXPresetPropertyController final
    : public PXPropertyControllerKind<PXPresetPropertyController, PXPropertyController, PXPresetTimepoint> {
public:
    explicit PXPresetPropertyController(PXPropertyControllerTable* table);
    void Update(double time, uint8_t transport) noexcept override;
    void RecordPoint(double time) override;
    void OnMidiValue(uint16_t value);

private:
    friend PXPropertyControllerKind;
    void Choose(int preset) noexcept;

    // Song time of the previous playing update, ticks; before the first, none: a point at the
    // song's start must not look passed already.
    double lastTime = -std::numeric_limits<double>::infinity();
    std::array<PXMidiControlCallback<PXPresetPropertyController>, 1> clients{
        {{this, &PXPresetPropertyController::OnMidiValue}}};
};

class PXBoolPropertyController final
    : public PXPropertyControllerKind<PXBoolPropertyController, PXPropertyController, PXBoolTimepoint> {
public:
    PXBoolPropertyController(PXPropertyControllerTable* table, const DQPropertyInfo* info, int index,
                             DQBoolProperty* property);
    void Update(double time, uint8_t transport) noexcept override;
    void RecordPoint(double time) override;
    void OnMidiValue(uint16_t value);

private:
    friend PXPropertyControllerKind;
    void Apply(bool on) noexcept;

    int index;
    DQBoolProperty* property;
    std::array<PXMidiControlCallback<PXBoolPropertyController>, 1> clients{
        {{this, &PXBoolPropertyController::OnMidiValue}}};
};

// Base of the controllers whose property takes a continuous range of values.
class PXContinuousPropertyController : public PXPropertyController {
public:
    PXContinuousPropertyController(PXPropertyControllerTable* table, const DQPropertyInfo* info) noexcept;

    // One-pole smoothing of the per-block value with its corner at 1/seconds Hz; 0 or less: none.
    // UI thread, under the server's lock.
    void SetSmoothing(float seconds) noexcept;
    float GetSmoothing() const noexcept { return smoothing; }
    // The per-block weights of the target (a) and of the previous value (b); a + b = 1. Any thread.
    double GetSmoothingA() const noexcept { return 1.0 - GetSmoothingB(); }
    double GetSmoothingB() const noexcept { return b.load(std::memory_order_relaxed); }

    double lowerLimit = -1.0;  // property value for curve output 0
    double upperLimit = -1.0;  // property value for curve output 1 (may lie below lowerLimit)
    PXMIDIMappingCurve curve;

protected:
    // The property value a 14-bit MIDI value maps to.
    double Map(uint32_t value) const noexcept { return curve.Evaluate(static_cast<int32_t>(value)) * (upperLimit - lowerLimit) + lowerLimit; }
    void WriteHeader(std::ostream& out) const override;
    void ReadHeader(std::istream& in) override;
    void AfterBaseFieldsRead() override;

    float smoothing = 0.0f;        // seconds
    std::atomic<double> b{0.0};    // weight of the previous value; the target's is 1 - b. Set on
                                   // the UI thread, read by Update on the audio thread
};

class PXIntegerPropertyController final
    : public PXPropertyControllerKind<PXIntegerPropertyController, PXContinuousPropertyController,
                                      PXIntegerBreakpoint> {
public:
    PXIntegerPropertyController(PXPropertyControllerTable* table, const DQPropertyInfo* info, int index,
                                DQIntProperty* property);
    void Update(double time, uint8_t transport) noexcept override;
    void RecordPoint(double) override {}  // integer properties are never played from points
    void OnMidiValue(uint16_t value);

    // Rounds halves up and every other fraction down: 2.5 -> 3, 2.4 -> 2, -2.3 -> -3.
    static int32_t Round(double x) noexcept;

    double target;   // value MIDI asked for
    double current;  // smoothed value last written

private:
    friend PXPropertyControllerKind;

    int index;
    DQIntProperty* property;
    std::array<PXMidiControlCallback<PXIntegerPropertyController>, 1> clients{
        {{this, &PXIntegerPropertyController::OnMidiValue}}};
};

class PXDoublePropertyController final
    : public PXPropertyControllerKind<PXDoublePropertyController, PXContinuousPropertyController,
                                      PXDoubleBreakpoint> {
public:
    PXDoublePropertyController(PXPropertyControllerTable* table, const DQPropertyInfo* info, int index,
                               DQDoubleProperty* property);
    void Update(double time, uint8_t transport) noexcept override;
    void RecordPoint(double time) override;
    void OnMidiValue(uint16_t value);

    double target;
    double current;

private:
    friend PXPropertyControllerKind;

    int index;
    DQDoubleProperty* property;
    std::array<PXMidiControlCallback<PXDoublePropertyController>, 1> clients{
        {{this, &PXDoublePropertyController::OnMidiValue}}};
};

// A range is driven by two bindings: its centre (the primary) and its width, as fractions of the
// limits' span.
class PXRangePropertyController final
    : public PXPropertyControllerKind<PXRangePropertyController, PXContinuousPropertyController,
                                      PXRangeBreakpoint> {
public:
    PXRangePropertyController(PXPropertyControllerTable* table, const DQPropertyInfo* info, int index,
                              DQRangeProperty* property);
    void Update(double time, uint8_t transport) noexcept override;
    void RecordPoint(double time) override;
    void OnMidiCentre(uint16_t value);
    void OnMidiWidth(uint16_t value);

    float centre = 0.0f;  // fraction of the limits' span
    float width = 0.0f;
    float targetLow, targetHigh;
    float currentLow, currentHigh;

protected:
    void AfterBaseFieldsRead() override;

private:
    friend PXPropertyControllerKind;
    void CentreAndWidthFromProperty() noexcept;
    void TargetFromCentreAndWidth() noexcept;

    int index;
    DQRangeProperty* property;
    std::array<PXMidiControlCallback<PXRangePropertyController>, 2> clients{
        {{this, &PXRangePropertyController::OnMidiCentre}, {this, &PXRangePropertyController::OnMidiWidth}}};
};
