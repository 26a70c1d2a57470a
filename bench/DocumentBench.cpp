// Reading a document whose connections section repeats one connection N times (the duplicates are
// kept and summed), and clearing it again.
#include <benchmark/benchmark.h>

#include <sstream>
#include <string>

#include "PXContraptionFactory.h"
#include "PXContraptionTypes.h"
#include "PXDocument.h"
#include "PXSilentDocumentDialogs.h"
#include "PXStoredDocAppData.h"

namespace {

void ReadRepeatedConnections(benchmark::State& state)
{
    PXSilentDocumentDialogs dialogs;
    PXStoredDocAppData appData;
    PXContraptionFactory::SetTypeList(PXRegisterContraptionTypes);
    PXDocument::CreateInstance(&dialogs, &appData);
    PXDocument* doc = PXDocument::Instance();
    std::string text = ".pxh 0.6\r\ncontraptions:\r\n\tTestGen\tTestGen_1\t{ 0.5, 440, 1 }\t{ }{ }{ 0 0 F Z Z -1 -1 Z Z Z Z  }\t\r\n"
                       "\tSoundOut\tSoundOut_1\t{ }\t{ }{ }{ 0 0 F Z Z -1 -1 Z Z Z Z  }\t\r\nconnections:\r\n";
    for (int64_t i = 0; i < state.range(0); ++i) text += "\tTestGen_1\t0\tSoundOut_1\t0\r\n";
    text += "controllers:\r\nend\r\n";
    const bool clear = state.range(1) != 0;
    for (auto _ : state) {
        std::istringstream in(text);
        bool changed = false;
        doc->ReadFrom(in, changed);
        if (!clear) state.PauseTiming();
        doc->New();  // every connection is taken down again
        if (!clear) state.ResumeTiming();
    }
    delete doc;
}
// Second argument 1: the clear is measured with the read.
BENCHMARK(ReadRepeatedConnections)
    ->Args({1000, 0})->Args({10000, 0})->Args({100000, 0})->Args({100000, 1})
    ->Unit(benchmark::kMillisecond);

}  // namespace
