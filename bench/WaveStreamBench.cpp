// The wave stream's output thread: processing cost of one device buffer on the null device with a
// trivial closure (fill with silence), as measured by the stream around its per-buffer work.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <thread>

#include "KWWaveStream.h"

namespace {

void OutputBuffer(benchmark::State& state)
{
    const int frames = static_cast<int>(state.range(0));
    KWWaveStream stream;
    stream.SetOutputBuffers(4, frames * 4);
    stream.SetOutputDevices(0, static_cast<int>(stream.GetOutputDeviceNames().size()) - 1);
    std::atomic<int> calls{0};
    stream.SetOnProcess([&](KWWaveStream&, int16_t* const*, int16_t* const* out, int n, uint32_t) {
        std::fill(out[0], out[0] + n * 2, int16_t{0});
        ++calls;
    });
    stream.Open();
    for (auto _ : state) {
        // One iteration = one buffer; its time is the stream's own measurement of that buffer.
        const int seen = calls.load();
        while (calls.load() == seen) std::this_thread::sleep_for(std::chrono::microseconds(200));
        std::this_thread::sleep_for(std::chrono::microseconds(200));
        state.SetIterationTime(static_cast<double>(stream.GetLastProcessingNanoseconds()) * 1e-9);
    }
    stream.Close();
}
BENCHMARK(OutputBuffer)->Arg(256)->Arg(4096)->UseManualTime()->Iterations(40)->Unit(benchmark::kMicrosecond);

}  // namespace
