#pragma once

#include "DQBlockHelpers.h"
#include "DQDoubleProperty.h"
#include "DQSignalProcessor.h"
#include "DQStaticPropertyTable.h"
#include "NoiseGenerator.h"
#include "ParametricSections.h"

// The MParaEQ contraption's processor, and the base of the stereo one: a four-band equaliser of a
// high shelf, a low shelf and two peaking bands after the input's noise floor and DC blocker.
// Coefficients change at block boundaries without interpolation. One inlet, one outlet.
class PXMonoParametric : public DQSignalProcessor {
public:
    PXMonoParametric();

    // Under the graph lock, any thread. As a new processor: every section and DC blocker silent,
    // the noise at its first value, every setting taken at once by the next block.
    void Reset() noexcept override;
    // Audio thread, under the graph lock.
    void Process() noexcept override;
    // UI thread. One table for both equalisers.
    DQPropertyTable* GetPropertyTable() override;

    DQDoubleProperty HSCutoffFrequency{10000.0};  // Hz, high-shelf corner
    DQDoubleProperty HSGain{0.0};                 // dB
    DQDoubleProperty BP1CenterFrequency{1000.0};  // Hz
    DQDoubleProperty BP1Bandwidth{20.0};          // Hz (below the table's minimum until set)
    DQDoubleProperty BP1Gain{0.0};                // dB
    DQDoubleProperty BP2CenterFrequency{500.0};   // Hz
    DQDoubleProperty BP2Bandwidth{20.0};          // Hz
    DQDoubleProperty BP2Gain{0.0};                // dB
    DQDoubleProperty LSCutoffFrequency{100.0};    // Hz, low-shelf corner
    DQDoubleProperty LSGain{0.0};                 // dB

    // The working range of every frequency and bandwidth: inside (0, Nyquist), where each section
    // stays stable; and of every gain, where the powers stay finite.
    static constexpr double kMinFrequency = 1.0, kMaxFrequency = 22000.0;  // Hz
    static constexpr double kMaxGain = 60.0;                               // dB, either way

protected:
    // The sections and DC blocker of one channel, run per sample in the equaliser's order.
    struct Channel {
        PeakingSection peaking1;
        PeakingSection peaking2;
        ShelfSection lowShelf;
        ShelfSection highShelf;
        DCBlocker dcBlocker;

        float Tick(float x) noexcept
        {
            const double blocked = dcBlocker.Tick(x);
            return static_cast<float>(peaking2.Tick(peaking1.Tick(lowShelf.Tick(highShelf.Tick(blocked)))));
        }
        void CopyCoefficients(const Channel& other) noexcept;
        void KeepFinite() noexcept;
        // The memories of every section and of the DC blocker cleared; the coefficients stay.
        void Silence() noexcept;
    };

    // For the stereo equaliser: the pipe with `channels` inlets and outlets.
    explicit PXMonoParametric(int channels);

    // Takes every changed setting into the first channel's coefficients, in the fixed order;
    // returns whether any changed.
    bool UpdateCoefficients() noexcept;

    const Channel& FirstChannel() const noexcept { return channel; }
    Channel& FirstChannel() noexcept { return channel; }
    NoiseGenerator& Noise() noexcept { return noise; }

private:
    DQStaticPropertyTable table;
    Channel channel;        // the (first) channel's sections and DC blocker
    NoiseGenerator noise;   // the anti-denormal noise floor, shared by both channels of the stereo type
};
