#pragma once

#include <cstdint>

#include "DQBlockHelpers.h"
#include "DQCStringProperty.h"
#include "DQDelayLine.h"
#include "DQDoubleProperty.h"
#include "DQFunctionTable.h"
#include "DQSignalProcessor.h"
#include "DQStaticPropertyTable.h"
#include "DQTrigSplinePath.h"
#include "PXPanLookup.h"

// One block read from a delay line at a delay that glides from the last block's to this one's.
struct SpatialDelayTap {
    static constexpr double SecondsPerDistance = 0.0029239766081871343;  // 1 / 342, sound at 342 per second

    DQDelayLine* line;  // the processor's line, not owned
    DQVInterp delay;    // seconds; the first target is taken at once

    // The delay's target for this block: distance x factor / 342 s (0 when that is not a number).
    void Aim(double distance, double factor) noexcept;
    // out[i] = the line read (delays[i] + the samples left in the block) behind its write position,
    // delays[i] being the delay ramp's value after its (i + 1)th step of the block. The block must
    // already be in the line. Audio thread.
    void Read(const double* delays, DQSignal& out) const noexcept;
};

// The "ZIrez" path spatialiser: the mono source (inlet 0) travels around a closed spline drawn by
// the user, and is heard by a listener on the line y = -1 with a distance-dependent delay (Doppler
// shift) and loudness, panned by its lateral position (outlets 0 left and 1 right), plus an
// undelayed reverberation send (outlet 2) that grows with distance. The smoothed distance starts
// at the distance of the source's starting point, in a new processor and after a reset.
class PXSSpat : public DQSignalProcessor {
public:
    static constexpr const char* DefaultPath = "0,0.5, -0.5,-0.2, 0.5,-0.2";
    static constexpr uint32_t PathCapacity = 2048;  // samples of the rendered path
    static constexpr uint32_t PanTableSize = 1024;
    static constexpr double LineSeconds = 1.0;
    static constexpr double DopplerScale = 40.0;       // delay distance per unit of DopplerAmount
    static constexpr double MaxPhaseIncrement = 0.99;  // of the whole curve per block
    // Beyond this distance a source is silent anyway; larger (or infinite) distances from extreme
    // placements are held here so that every delay and gain stays a finite number.
    static constexpr float MaxDistance = 1.0e6f;

    PXSSpat();

    // Under the graph lock, any thread. As a new processor: the line silent, the source back at
    // the curve's start, every property taken at once by the next block, whose delays, gains and
    // smoothed distance start where the source stands.
    void Reset() noexcept override;
    // Audio thread, under the graph lock.
    void Process() noexcept override;
    // UI thread.
    DQPropertyTable* GetPropertyTable() override;

    // Placement of the curve; written by the window only.
    DQCStringProperty PathSegments{DefaultPath};
    DQDoubleProperty PathOriginX{0.0};
    DQDoubleProperty PathOriginY{0.0};
    DQDoubleProperty PathRotation{0.0};  // radians
    DQDoubleProperty PathScale{1.0};
    DQDoubleProperty Velocity{0.5};          // control points per second, negative backwards
    DQDoubleProperty Scale{1.0};             // distance factor, the size of the scene
    DQDoubleProperty DopplerAmount{1.0};     // delay per distance
    DQDoubleProperty AmplitudeAmount{1.0};   // loudness fall-off per distance
    DQDoubleProperty Separation{1.0};        // lateral spread of the panning
    DQDoubleProperty ReverbScaling{1.0};     // steepness of the reverberation send

    // The curve's placement as the processor applies it: the window keeps it within its limits, a
    // document may hold anything, so values that are not finite fall back to the defaults and
    // huge ones are held at a million.
    struct Placement {
        float originX, originY;
        double rotation, scale;
    };
    Placement WorkingPlacement() const noexcept;
    // Places `target` as the processor places its own path.
    void PlacePath(DQTrigSplinePath& target) const noexcept;

    // The distance smoother's pole and state.
    float DistanceSmootherPole() const noexcept { return smoother.b; }
    float SmoothedDistance() const noexcept { return smoother.state; }
    const DQTrigSplinePath& Path() const noexcept { return path; }

private:
    // The travel speed and the distance smoother's corner from Velocity and the point count.
    void UpdateVelocityTerms() noexcept;

    DQStaticPropertyTable table;
    DQTrigSplinePath path{PathCapacity};
    struct Travel {
        float start = 0.0f;
        float span = 1.0f;  // control points of the curve
        float phase = 0.0f;  // 0..1 around the curve
        float increment = 0.01f;  // per block
    } travel;
    DQDelayLine line{LineSeconds};
    SpatialDelayTap direct{&line, {}};
    SpatialDelayTap send{&line, {}};
    DQFunctionTable panTable{PanTableSize};
    PXPanLookup pan{panTable};
    DQVInterp leftGain;
    DQVInterp rightGain;
    struct {
        float blockRate = static_cast<float>(DQSampleRate / DQBlockSize);
        float state = 1.0f;  // smoothed distance
        float a = 0.0f;
        float b = 1.0f;
        float input = 1.0f;  // the last distance fed in
    } smoother;
    bool fresh = true;  // the next block starts the smoothed distance at the distance itself
};
