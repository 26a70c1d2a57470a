#pragma once

#include <string>

class TRealTimeEngine;

// A diagnostic for soak runs of the program: when the environment names a file in
// TESSIVOX_TIMING_LOG, the audio thread times every pipe and each Write rewrites that file with the
// engine's buffer timing (worst buffers, lock waits, slowest pipes), the stream's late buffers and
// device run-outs, all since audio was last started, the process's resident memory and the system's
// load average. Nothing otherwise.
// UI thread.
class PXBlockTimingLog {
public:
    explicit PXBlockTimingLog(TRealTimeEngine& engine);
    bool IsOn() const noexcept { return !path.empty(); }
    void Write();

private:
    TRealTimeEngine& engine;
    std::string path;
};
