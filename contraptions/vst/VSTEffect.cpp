/*
 * Wraps one opened plug-in's structure so that every call into it runs inside a floating-point
 * guard, and index arguments are checked against counts read once at construction. ReadCounts
 * clamps what the plug-in reports; GetText, SetParameter and GetParameter refuse indices outside
 * those counts before the plug-in is reached.
 */
#include "VSTEffect.h"

#include <cmath>
#include <cstring>

#include "VSTFloatingPointGuard.h"

VSTEffect::Counts VSTEffect::ReadCounts(const AEffect& effect) noexcept
{
    Counts c;
    // Example: a numParams of -3 reads 0, and 100000 reads 65536.
    c.parameters = effect.numParams < 0 ? 0 : effect.numParams > kMaxParameters ? kMaxParameters : effect.numParams;
    c.inputs = effect.numInputs < 0 ? 0 : effect.numInputs;
    c.outputs = effect.numOutputs < 0 ? 0 : effect.numOutputs;
    return c;
}

VSTEffect::VSTEffect(AEffect* effect_) noexcept : effect(effect_), counts(ReadCounts(*effect_)), flags(effect_->flags)
{
}

intptr_t VSTEffect::Dispatch(int32_t opcode, int32_t index, intptr_t value, void* ptr, float opt) const noexcept
{
    VSTFloatingPointGuard guard;
    return effect->dispatcher(effect, opcode, index, value, ptr, opt);
}

std::string VSTEffect::GetText(int32_t opcode, int index) const
{
    if (index < 0 || index >= counts.parameters) return {};
    char text[kTextBufferSize];
    std::memset(text, 0, sizeof text);
    Dispatch(opcode, index, 0, text);
    // Forcing a terminator in the last byte keeps the copy into std::string inside the buffer even
    // when the plug-in writes no NUL.
    text[kTextBufferSize - 1] = '\0';
    return text;
}

void VSTEffect::SetParameter(int index, float value) const noexcept
{
    if (index < 0 || index >= counts.parameters || !effect->setParameter) return;
    VSTFloatingPointGuard guard;
    effect->setParameter(effect, index, value);
}

float VSTEffect::GetParameter(int index) const noexcept
{
    if (index < 0 || index >= counts.parameters || !effect->getParameter) return 0.0f;
    float value;
    {
        VSTFloatingPointGuard guard;
        value = effect->getParameter(effect, index);
    }
    // The comparison is false for NaN, so NaN reads 0, as do negatives; 1.5 reads 1.
    if (!(value >= 0.0f)) return 0.0f;  // NaN and negatives
    return value > 1.0f ? 1.0f : value;
}

void VSTEffect::Process(float** inputs, float** outputs, int32_t frames) const noexcept
{
    VSTFloatingPointGuard guard;
    if (!Accumulates())
        effect->processReplacing(effect, inputs, outputs, frames);
    else if (effect->process)
        effect->process(effect, inputs, outputs, frames);
}
