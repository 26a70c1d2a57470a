/*
 * Writes a plain-text timing report to the file named by TESSIVOX_TIMING_LOG. The constructor
 * reads that name and, when it is set, turns on per-pipe timing. Write gathers the engine's
 * counters, memory and load lines from /proc, and the recorder's description, then replaces the
 * file.
 */
#include "PXBlockTimingLog.h"

#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <string>

#include "TRealTimeEngine.h"

namespace {

std::string FirstLineOf(const char* file, const char* prefix)
{
    std::ifstream in(file);
    std::string line;
    while (std::getline(in, line))
        if (line.rfind(prefix, 0) == 0) return line;
    return {};
}

}  // namespace

PXBlockTimingLog::PXBlockTimingLog(TRealTimeEngine& engine_) : engine(engine_)
{
    if (const char* named = std::getenv("TESSIVOX_TIMING_LOG")) path = named;
    if (IsOn()) engine.BlockTiming().SetPipeDetail(true);
}

void PXBlockTimingLog::Write()
{
    if (!IsOn() || !engine.IsRunning()) return;
    // Everything below counts from the latest start of audio.
    std::string text = "late buffers " + std::to_string(engine.GetLateBuffers()) + ", device run-outs " +
                       std::to_string(engine.GetDeviceRunOuts()) + "\n";
    text += FirstLineOf("/proc/self/status", "VmRSS:") + "\n";
    text += "load average " + FirstLineOf("/proc/loadavg", "") + "\n";
    text += PXBlockTimingRecorder::Describe(engine.BlockTiming().Read());
    // Written beside and renamed over, so that a reader never sees half a report.
    const std::string partial = path + ".part";
    {
        std::ofstream out(partial, std::ios::trunc);
        out << text;
        // A failed write returns before the rename, so the previous report stays in place.
        if (!out) return;
    }
    std::rename(partial.c_str(), path.c_str());
}
