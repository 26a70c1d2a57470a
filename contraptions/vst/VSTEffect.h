#pragma once

#include <cstdint>
#include <string>

#include "VSTPluginInterface.h"

// One opened plug-in instance, seen through checks: the counts it reported once, validated, and
// every call into it made with the host's floating-point environment saved and restored. Texts
// the plug-in writes land in a zeroed buffer far larger than the interface's limits, with a
// terminator forced at its end. Index arguments are checked against the validated counts before
// they reach the plug-in.
class VSTEffect {
public:
    static constexpr int kMaxChannels = 32;          // inputs or outputs the host hands over
    static constexpr int kMaxParameters = 65536;     // more are not reached
    static constexpr size_t kTextBufferSize = 512;   // for texts limited to 8 to 64 characters

    // The counts as the plug-in gives them, made safe: negative counts read as 0, a parameter
    // count above kMaxParameters as kMaxParameters. Channel counts are kept as given (clamped at
    // 0) so that ChannelsFit can refuse a plug-in that wants more than the host passes.
    struct Counts {
        int parameters = 0;
        int inputs = 0;
        int outputs = 0;
        bool operator==(const Counts&) const = default;
    };
    static Counts ReadCounts(const AEffect& effect) noexcept;
    static bool ChannelsFit(const Counts& counts) noexcept
    {
        return counts.inputs <= kMaxChannels && counts.outputs <= kMaxChannels;
    }

    // `effect` must have passed the maker's checks (dispatcher present, right magic) and have
    // counts that fit. Not owned: the processor closes it.
    explicit VSTEffect(AEffect* effect) noexcept;

    AEffect* Get() const noexcept { return effect; }
    const Counts& GetCounts() const noexcept { return counts; }
    int ParameterCount() const noexcept { return counts.parameters; }
    int InputCount() const noexcept { return counts.inputs; }
    int OutputCount() const noexcept { return counts.outputs; }
    bool HasEditor() const noexcept { return (flags & effFlagsHasEditor) != 0; }
    bool CanReplace() const noexcept { return (flags & effFlagsCanReplacing) != 0; }

    // Any opcode; the caller owns the meaning of `ptr`.
    intptr_t Dispatch(int32_t opcode, int32_t index = 0, intptr_t value = 0, void* ptr = nullptr,
                      float opt = 0.0f) const noexcept;
    // A text the plug-in writes for `opcode` (effGetParamName, effGetParamDisplay,
    // effGetParamLabel) about parameter `index`; empty for an index outside the count.
    std::string GetText(int32_t opcode, int index) const;
    // Does nothing for an index outside the count.
    void SetParameter(int index, float value) const noexcept;
    // The plug-in's value, brought to finite 0..1 (NaN reads 0); 0 outside the count.
    float GetParameter(int index) const noexcept;
    // Whether the plug-in answers GetParameter (it gave a getParameter operation).
    bool CanGetParameters() const noexcept { return effect->getParameter != nullptr; }
    // One call of the plug-in's replacing process, or of its accumulating one when it cannot
    // replace (the caller clears the outputs first). Entries beyond the counts must be null.
    void Process(float** inputs, float** outputs, int32_t frames) const noexcept;
    // Whether Process uses the accumulating call.
    bool Accumulates() const noexcept { return !CanReplace() || !effect->processReplacing; }

private:
    AEffect* effect;  // the plug-in's structure; never written by the host
    Counts counts;    // as validated at construction
    int32_t flags;    // as read at construction
};
