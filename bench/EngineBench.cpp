// The engine's per-buffer work on the output thread (TRealTimeEngine::ProcessBuffer) for a patch of
// N TestGens summed into SoundOut, with the channel tables Start builds for the null output device.
// The callback is called directly, back to back, with the stream lock it would hold, so that the
// figure is the processing time alone; one iteration is one buffer of 4096 frames (16 blocks).
#include <benchmark/benchmark.h>

#include <optional>
#include <string>
#include <vector>

#include "DQFlushToZeroGuard.h"
#include "KWMillisecondClock.h"
#include "PXContraption.h"
#include "PXContraptionFactory.h"
#include "PXContraptionTypes.h"
#include "PXDocument.h"
#include "PXSilentDocumentDialogs.h"
#include "PXDocumentDialogs.h"
#include "PXStoredDocAppData.h"
#include "PXTestSignalGenerator.h"
#include "TRealTimeEngine.h"

namespace {

using QuietDialogs = PXSilentDocumentDialogs;

void EngineBuffer(benchmark::State& state)
{
    constexpr int kFrames = 4096;
    QuietDialogs dialogs;
    PXStoredDocAppData appData;
    PXContraptionFactory::SetTypeList(PXRegisterContraptionTypes);
    PXDocument::CreateInstance(&dialogs, &appData);
    PXDocument* doc = PXDocument::Instance();
    {
        TRealTimeEngine engine;
        engine.WaveStream.SetOutputBuffers(4, kFrames * 4);
        engine.OutDevice.fill(0);
        engine.InDevice.fill(0);
        engine.OutDevice[0] = static_cast<int>(engine.WaveStream.GetOutputDeviceNames().size()) - 1;
        PXContraption* out = doc->NewContraption("SoundOut", nullptr);
        const int n = static_cast<int>(state.range(0));
        for (int i = 0; i < n; ++i) {
            PXContraption* gen = doc->NewContraption("TestGen", nullptr);
            auto* p = static_cast<PXTestSignalGenerator*>(gen->GetSignalProcessor());
            p->Amplitude.Set(0.5 / n);
            p->Frequency.Set(100.0 + 10.0 * i);
            doc->Connect(gen, 0, out, 0);
            doc->Connect(gen, 0, out, 1);
        }
        engine.Start();
        engine.Stop();  // keeps the tables; the callback runs here instead of on the stream's thread

        std::vector<int16_t> buffer(kFrames * 2);
        int16_t* outputs[8] = {buffer.data()};
        int16_t* inputs[8] = {};
        uint32_t playTime = KWMilliseconds();
        for (auto _ : state) {
            engine.WaveStream.Lock();
            {
                DQFlushToZeroGuard flushToZero;
                engine.ProcessBuffer(engine.WaveStream, inputs, outputs, kFrames, playTime);
            }
            engine.WaveStream.Unlock();
            benchmark::DoNotOptimize(buffer.data());
            playTime += 93;
        }
        state.counters["blocks/buffer"] = kFrames / 256;
    }
    delete doc;
}
BENCHMARK(EngineBuffer)->Arg(1)->Arg(16)->Arg(256)->Unit(benchmark::kMicrosecond);

}  // namespace
