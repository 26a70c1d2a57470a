#pragma once

// Pieces the benchmark programs share: the 440 Hz source pipe and a small WAVE writer.
#include <cstdint>
#include <fstream>
#include <string>
#include <vector>

#include "DQSignalProcessor.h"
#include "PhasorOscillator.h"

namespace benchsupport {

// A 440 Hz sine on its one outlet, rewritten every block.
struct Sine : DQSignalProcessor {
    explicit Sine(DQDynSigContext* c) : DQSignalProcessor(c, 0, 1)
    {
        phasor.SetStep(2.0f * 3.14159265f * 440.0f / 44100.0f);
        SetOutletsRewrittenEveryBlock();
    }
    void Process() noexcept override { phasor.Process(OutletBuffer(0)); }
    PhasorOscillator phasor;
};

// A mono 16-bit 44.1 kHz WAVE file holding `samples`; false when it could not be written.
inline bool WriteMono16Wave(const std::string& path, const std::vector<int16_t>& samples)
{
    const uint32_t bytes = static_cast<uint32_t>(samples.size() * 2);
    std::ofstream out(path, std::ios::binary);
    const auto u32 = [&out](uint32_t v) { out.write(reinterpret_cast<const char*>(&v), 4); };
    const auto u16 = [&out](uint16_t v) { out.write(reinterpret_cast<const char*>(&v), 2); };
    out.write("RIFF", 4);
    u32(36 + bytes);
    out.write("WAVEfmt ", 8);
    u32(16);
    u16(1);      // PCM
    u16(1);      // mono
    u32(44100);  // frames a second
    u32(88200);  // bytes a second
    u16(2);      // bytes a frame
    u16(16);     // bits a sample
    out.write("data", 4);
    u32(bytes);
    out.write(reinterpret_cast<const char*>(samples.data()), bytes);
    return static_cast<bool>(out);
}

}  // namespace benchsupport
