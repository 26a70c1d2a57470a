// Reading documents that grow by one kind of line: one connection repeated N times (the duplicates
// are kept and summed), one controllers line repeated N times (its points add up), and N SDelays in
// a feedback ring; and a document whose notes are one line of N MiB.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <cstddef>
#include <sstream>
#include <string>
#include <vector>

#include "PXContraption.h"
#include "PXContraptionFactory.h"
#include "PXContraptionTypes.h"
#include "PXDocument.h"
#include "PXPropertyController.h"
#include "PXPropertyControllerTable.h"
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
    ->Args({1000, 0})->Args({10000, 0})->Args({32768, 0})->Args({100000, 0})->Args({100000, 1})
    ->Unit(benchmark::kMillisecond);

// The single document over the program's types, taken down at the end of the benchmark.
class BenchDocument {
public:
    BenchDocument()
    {
        PXContraptionFactory::SetTypeList(PXRegisterContraptionTypes);
        PXDocument::CreateInstance(&dialogs, &appData);
    }
    ~BenchDocument() { delete PXDocument::Instance(); }
    PXDocument& operator*() const { return *PXDocument::Instance(); }
    PXDocument* operator->() const { return PXDocument::Instance(); }

    // The document's text as a save writes it.
    std::string Text() const
    {
        std::ostringstream out;
        PXDocument::Instance()->WriteTo(out);
        return out.str();
    }

    // Reads `text` (and leaves the document empty again, outside the timing).
    void Read(benchmark::State& state, const std::string& text) const
    {
        for (auto _ : state) {
            std::istringstream in(text);
            bool changed = false;
            PXDocument::Instance()->ReadFrom(in, changed);
            state.PauseTiming();
            PXDocument::Instance()->New();
            state.ResumeTiming();
        }
    }

private:
    PXSilentDocumentDialogs dialogs;
    PXStoredDocAppData appData;
};

void ReadRepeatedControllerLine(benchmark::State& state)
{
    BenchDocument doc;
    PXContraption* tone = doc->NewContraption("TestGen", nullptr);
    PXPropertyController* controller = tone->GetControllerTable().Controller(1);
    for (const double time : {96.0, 0.0, 48.0}) controller->RecordPoint(time);
    const std::string text = doc.Text();
    const std::string marker = "controllers:\r\n";
    const size_t lineStart = text.find(marker) + marker.size();
    const std::string line = text.substr(lineStart, text.find("end\r\n", lineStart) - lineStart);
    std::string repeated = text.substr(0, lineStart);
    for (int64_t i = 0; i < state.range(0); ++i) repeated += line;
    repeated += "end\r\n";
    doc->New();
    doc.Read(state, repeated);
}
BENCHMARK(ReadRepeatedControllerLine)->Arg(16384)->Arg(65536)->Unit(benchmark::kMillisecond);

void ReadDelayRing(benchmark::State& state)
{
    BenchDocument doc;
    std::vector<PXContraption*> ring;
    for (int64_t i = 0; i < state.range(0); ++i) ring.push_back(doc->NewContraption("SDelay", nullptr));
    for (size_t i = 0; i < ring.size(); ++i) doc->Connect(ring[i], 0, ring[(i + 1) % ring.size()], 0);
    const std::string text = doc.Text();
    const size_t connections = text.find("connections:"), controllers = text.find("controllers:");
    state.counters["connection lines"] = static_cast<double>(
        std::count(text.begin() + static_cast<std::ptrdiff_t>(connections),
                   text.begin() + static_cast<std::ptrdiff_t>(controllers), '\n') - 1);
    doc->New();
    doc.Read(state, text);
}
BENCHMARK(ReadDelayRing)->Arg(250)->Arg(500)->Arg(1000)->Unit(benchmark::kMillisecond)->Iterations(1);

// A document whose notes are one line of N MiB (a pasted text), read into the stored layout and
// written again.
void ReadAndWriteLongNote(benchmark::State& state)
{
    std::string note(static_cast<size_t>(state.range(0)) << 20, ' ');
    for (size_t i = 0; i < note.size(); ++i) note[i] = static_cast<char>('a' + i % 26);
    const std::string text = ".pxh 0.6\r\ncontraptions:\r\nconnections:\r\ncontrollers:\r\nnotes:\r\n\t0 0 0 0 0\r\n\t" +
                             note + "\r\nend\r\n";
    BenchDocument doc;
    for (auto _ : state) {
        std::istringstream in(text);
        bool changed = false;
        if (!doc->ReadFrom(in, changed)) state.SkipWithError("the note was not read whole");
        if (doc.Text().size() < note.size()) state.SkipWithError("the note was not written");
    }
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) * static_cast<int64_t>(text.size()));
}
BENCHMARK(ReadAndWriteLongNote)->Arg(10)->Arg(50)->Unit(benchmark::kMillisecond)->Iterations(3);

}  // namespace
