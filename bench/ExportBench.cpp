// Offline export speed as a multiple of real time, for N TestGens summed by fan-in into SoundOut:
// the render alone (blocks to 16-bit frames) and a whole export into a temporary WAVE file.
#include <benchmark/benchmark.h>
#include <stdlib.h>

#include <filesystem>
#include <string>
#include <vector>

#include "PXContraption.h"
#include "PXContraptionFactory.h"
#include "PXDocument.h"
#include "PXSilentDocumentDialogs.h"
#include "PXIOContraptions.h"
#include "PXOfflineExport.h"
#include "PXSilentExportProgress.h"
#include "PXTestSignalGenerator.h"

namespace {

using SilentDialogs = PXSilentDocumentDialogs;

PXFormlessContraptionMakerTemplate<PXTestSignalGenerator> benchTestGenMaker("TestGen", "Signal Generators", 1002);
PXSoundOutMaker benchSoundOutMaker;

void RegisterBenchTypes(PXContraptionFactory& f)
{
    f.RegisterMaker(&benchTestGenMaker);
    f.RegisterMaker(&benchSoundOutMaker);
}

// A document of `generators` sine TestGens, each into both inlets of the SoundOut.
PXDocument& MakeFanIn(SilentDialogs& dialogs, int generators)
{
    // The type list is installed before CreateInstance, and the new document is then asked for
    // contraptions by exactly these two registered names.
    PXContraptionFactory::SetTypeList(RegisterBenchTypes);
    PXDocument::CreateInstance(&dialogs, nullptr);
    PXDocument& doc = *PXDocument::Instance();
    PXContraption* out = doc.NewContraption("SoundOut", nullptr);
    for (int i = 0; i < generators; ++i) {
        PXContraption* gen = doc.NewContraption("TestGen", nullptr);
        auto* tone = static_cast<PXTestGen*>(gen->GetSignalProcessor());
        // Each amplitude is 0.5 divided by the generator count, so the fan-in sum stays within 0.5
        // on each inlet; with 16 generators each gets 0.03125.
        tone->Amplitude.Set(0.5 / generators);
        tone->Frequency.Set(110.0 + 7.0 * i);
        // Wiring the same outlet into inlets 0 and 1 feeds both sides of the SoundOut with the
        // same sum.
        doc.Connect(gen, 0, out, 0);
        doc.Connect(gen, 0, out, 1);
    }
    return doc;
}

void SetRealTimeCounter(benchmark::State& state, double framesPerIteration)
{
    // Seconds of audio per second of work.
    state.counters["x_realtime"] =
        benchmark::Counter(framesPerIteration / 44100.0 * static_cast<double>(state.iterations()),
                           benchmark::Counter::kIsRate);
}

void Render(benchmark::State& state)
{
    SilentDialogs dialogs;
    PXDocument& doc = MakeFanIn(dialogs, static_cast<int>(state.range(0)));
    // Two 16-bit samples per frame, one chunk of frames, which is what each RenderExportFrames
    // call fills.
    std::vector<int16_t> buffer(static_cast<size_t>(kPXExportChunkFrames) * 2);
    // Processors are reset and the clock started once before timing, so every iteration renders
    // the next chunk of one continuous run.
    doc.ResetProcessors();
    doc.StartClock();
    for (auto _ : state) {
        RenderExportFrames(doc, buffer.data(), kPXExportChunkFrames);
        benchmark::DoNotOptimize(buffer.data());
    }
    SetRealTimeCounter(state, kPXExportChunkFrames);
    delete &doc;
}

void WholeExport(benchmark::State& state)
{
    SilentDialogs dialogs;
    PXDocument& doc = MakeFanIn(dialogs, static_cast<int>(state.range(0)));
    std::string folder = (std::filesystem::temp_directory_path() / "pxexportbenchXXXXXX").string();
    // mkdtemp rewrites the trailing XXXXXX of the string in place, so folder then names the
    // created directory.
    if (!mkdtemp(folder.data())) {
        state.SkipWithError("no temporary folder");
        delete &doc;
        return;
    }
    PXSilentExportProgress progress;
    const double seconds = 10.0;
    for (auto _ : state) {
        PXOfflineExport exporter(doc, progress);
        const PXExportResult result =
            exporter.Run({PXExportKind::TimedSegment, {0.0, seconds, false}, folder + "/bench.wav"});
        if (result != PXExportResult::Completed) state.SkipWithError("export failed");
    }
    // Each iteration exports the whole ten-second segment, 441000 frames.
    SetRealTimeCounter(state, seconds * 44100.0);
    std::filesystem::remove_all(folder);
    delete &doc;
}

}  // namespace

// The argument is the number of generators in the fan-in.
BENCHMARK(Render)->Arg(1)->Arg(16)->Arg(256)->Unit(benchmark::kMillisecond);
BENCHMARK(WholeExport)->Arg(1)->Arg(16)->Unit(benchmark::kMillisecond);
