#pragma once

#include <array>
#include <atomic>
#include <cstdint>
#include <memory>

class DQSignal;
class PXAuxIn;
class PXAuxOut;
class PXSoundIn;
class PXSoundOut;

// The sixteen fixed device channels of a patch: input channels 0 (SoundIn) and 1..7 (AuxIn c),
// output channels 0 (SoundOut) and 1..7 (AuxOut c). The pool owns each channel's processor, made
// on first use, and lends it to at most one contraption at a time; a released processor stays in
// the pool, so the next contraption of that channel gets the same object. The aux operations take
// the aux index c - 1 (0..6).
//
// Acquire and release run on the UI thread under the graph lock (the document holds it while it
// makes or deletes contraptions); the engine's queries run on the audio thread under the same
// lock. The in-use flags are atomics so that the UI thread may also read them without it.
class PXIOContraptionPool {
public:
    static constexpr int kChannelCount = 8;
    static constexpr int kAuxCount = 7;

    // Created on the first call. UI thread.
    static PXIOContraptionPool& Instance();
    // The pool when it exists, else null; never creates it. Any thread.
    static PXIOContraptionPool* Existing() noexcept;
    // Deletes the pool and every processor it made: the document's destructor calls it after every
    // contraption and the graph context are gone. UI thread.
    static void DeleteInstance();

    PXIOContraptionPool(const PXIOContraptionPool&) = delete;
    PXIOContraptionPool& operator=(const PXIOContraptionPool&) = delete;
    ~PXIOContraptionPool();

    // Channel 0..7; false for any other channel.
    bool IsInputInUse(int channel) const noexcept;
    bool IsOutputInUse(int channel) const noexcept;
    // Lent out and in the graph's current evaluation order (it feeds something that is processed).
    bool IsInputActive(int channel) const noexcept;

    // The engine's sets of used channels, bit c for channel c: an output channel whose processor is
    // lent out; an input channel 1..7 likewise, and input channel 0 when the SoundIn is lent out
    // and takes the device input ("UseADC").
    uint8_t GetUsedInputChannels() const noexcept;
    uint8_t GetUsedOutputChannels() const noexcept;

    // The processor when lent out, else null.
    PXSoundIn* GetSoundIn() const noexcept;
    PXSoundOut* GetSoundOut() const noexcept;

    // When the input channel is active: the two signals the engine fills before each block.
    bool GetInputBuffers(int channel, DQSignal*& left, DQSignal*& right) const noexcept;
    // When the output channel is lent out: the two signals the engine reads after each block.
    bool GetOutputBuffers(int channel, const DQSignal*& left, const DQSignal*& right) const noexcept;

    // The channel's processor, made on first use, or null while it is lent out.
    PXSoundIn* AcquireSoundIn();
    PXSoundOut* AcquireSoundOut();
    PXAuxIn* AcquireAuxIn(int auxIndex);
    PXAuxOut* AcquireAuxOut(int auxIndex);

    // Marks the processor free, takes it out of its graph (disconnecting it) and, for SoundIn and
    // SoundOut, restores its property defaults.
    void ReleaseSoundIn();
    void ReleaseSoundOut();
    void ReleaseAuxIn(int auxIndex);
    void ReleaseAuxOut(int auxIndex);

private:
    PXIOContraptionPool() = default;

    struct InputBuffers {
        DQSignal* left = nullptr;
        DQSignal* right = nullptr;
    };

    std::unique_ptr<PXSoundIn> soundIn;                      // input channel 0
    std::atomic<bool> soundInInUse{false};
    std::array<std::unique_ptr<PXAuxIn>, kAuxCount> auxIn;   // input channels 1..7
    std::array<std::atomic<bool>, kAuxCount> auxInInUse{};
    std::array<InputBuffers, kChannelCount> inputBuffers;    // per input channel, set when its processor is made
    std::unique_ptr<PXSoundOut> soundOut;                    // output channel 0
    std::atomic<bool> soundOutInUse{false};
    std::array<std::unique_ptr<PXAuxOut>, kAuxCount> auxOut; // output channels 1..7
    std::array<std::atomic<bool>, kAuxCount> auxOutInUse{};
};
