// Renders N contraptions of one registered type offline, as fast as it can, for the comparison
// with Pure Data (bench/compare-with-puredata.sh): every inlet of every contraption reads one
// 440 Hz sine, every outlet j of every contraption is summed into inlet j of a terminal pipe, the
// song clock runs at 120 bpm, for the given seconds of audio. The whole process is timed from
// outside; a run with N = 0 gives the start-up and source cost to subtract.
// Usage: type_render <type> <instances> <seconds> [Property=value ...]
//        type_render --write-sample <file.wav>   (a one-second 16-bit drum sound for the Drums)
//        type_render --list                      (the registered types, one a line)
//        type_render --channels <type>           (the larger of its inlet and outlet counts)
#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <thread>
#include <vector>

#include "DQCStringProperty.h"
#include "DQDoubleProperty.h"
#include "DQDynSigContext.h"
#include "DQFlushToZeroGuard.h"
#include "DQIntProperty.h"
#include "DQBoolProperty.h"
#include "DQPropertyTable.h"
#include "DQSignalProcessor.h"
#include "PXContraption.h"
#include "PXContraptionFactory.h"
#include "PXContraptionMaker.h"
#include "PXContraptionTypes.h"
#include "PXDrums.h"
#include "PXIOContraptionPool.h"
#include "BenchSupport.h"

namespace {

using benchsupport::Sine;

struct Out : DQSignalProcessor {
    Out(DQDynSigContext* c, int inlets) : DQSignalProcessor(c, inlets, 0) {}
    void Process() noexcept override
    {
        for (int j = 0; j < InletCount(); ++j) sum += InletSignal(j)[0];
    }
    double sum = 0.0;
};

// Name=value onto the property of that name; false when there is none or the value does not fit.
bool Apply(DQPropertyTable* table, const std::string& setting)
{
    const size_t eq = setting.find('=');
    if (!table || eq == std::string::npos) return false;
    const std::string name = setting.substr(0, eq), value = setting.substr(eq + 1);
    DQProperty* p = table->FindProperty(name.c_str());
    if (auto* d = dynamic_cast<DQDoubleProperty*>(p)) d->Set(std::atof(value.c_str()));
    else if (auto* i = dynamic_cast<DQIntProperty*>(p)) i->Set(static_cast<int32_t>(std::strtoll(value.c_str(), nullptr, 0)));
    else if (auto* b = dynamic_cast<DQBoolProperty*>(p)) b->Set(value == "1" || value == "true");
    else if (auto* s = dynamic_cast<DQCStringProperty*>(p)) s->Set(value.c_str());
    else return false;
    return true;
}

// A decaying 180 Hz tone with a click, one second, mono, 16-bit, 44.1 kHz.
bool WriteSample(const char* path)
{
    const uint32_t frames = 44100;
    std::vector<int16_t> s(frames);
    for (uint32_t n = 0; n < frames; ++n)
        s[n] = static_cast<int16_t>(30000.0 * std::exp(-n / 8000.0) * std::sin(2.0 * 3.14159265 * 180.0 * n / 44100.0 + 0.3));
    return benchsupport::WriteMono16Wave(path, s);
}

// Drums load their files outside the block work; waits (a bounded while) until every named voice has its sample.
void AwaitDrumSamples(DQDynSigContext& graph, const std::vector<DQSignalProcessor*>& processors)
{
    const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(10);
    for (;;) {
        bool loaded = true;
        for (DQSignalProcessor* p : processors)
            if (auto* drums = dynamic_cast<PXDrums*>(p))
                for (int n = 0; n < PXDrums::kVoiceCount; ++n)
                    if (const char* file = drums->File[n].Get(); file && *file && drums->GetVoice(n).end == 0)
                        loaded = false;
        if (loaded || std::chrono::steady_clock::now() > until) return;
        graph.Process();
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
}

}  // namespace

int main(int argc, char** argv)
{
    if (argc == 3 && std::strcmp(argv[1], "--write-sample") == 0) return WriteSample(argv[2]) ? 0 : 1;
    if (argc == 2 && std::strcmp(argv[1], "--list") == 0) {
        PXContraptionFactory::SetTypeList(PXRegisterContraptionTypes);
        PXContraptionFactory& factory = PXContraptionFactory::Instance();
        for (int i = 0; i < factory.GetMakerCount(); ++i) std::printf("%s\n", factory.GetMaker(i)->GetTypeName());
        PXIOContraptionPool::DeleteInstance();
        PXContraptionFactory::DeleteInstance();
        return 0;
    }
    if (argc == 3 && std::strcmp(argv[1], "--channels") == 0) {
        PXContraptionFactory::SetTypeList(PXRegisterContraptionTypes);
        PXContraptionFactory& factory = PXContraptionFactory::Instance();
        PXContraption* c = factory.Create(argv[2], nullptr);
        const DQSignalProcessor* p = c ? c->GetSignalProcessor() : nullptr;
        if (p) std::printf("%d\n", std::max(p->InletCount(), p->OutletCount()));
        delete c;
        PXIOContraptionPool::DeleteInstance();
        PXContraptionFactory::DeleteInstance();
        return p ? 0 : 1;
    }
    if (argc < 4) {
        std::fprintf(stderr, "usage: %s <type> <instances> <seconds> [Property=value ...]\n", argv[0]);
        return 2;
    }
    PXContraptionFactory::SetTypeList(PXRegisterContraptionTypes);
    PXContraptionFactory& factory = PXContraptionFactory::Instance();
    const PXContraptionMaker* maker = factory.FindMaker(argv[1]);
    if (!maker) {
        std::fprintf(stderr, "type_render: no type %s\n", argv[1]);
        return 2;
    }
    const int instances = std::atoi(argv[2]);
    const double seconds = std::atof(argv[3]);

    DQFlushToZeroGuard flushToZero;
    std::vector<PXContraption*> contraptions;
    std::vector<DQSignalProcessor*> processors;
    int outlets = 0;
    {
        DQDynSigContext graph;
        graph.samplesPerTick = DQSampleRate / (120.0 / 60.0 * 24.0);
        graph.running = true;
        auto* sine = new Sine(&graph);
        // A throwaway contraption tells the outlet count, so that N = 0 builds the same sink.
        if (PXContraption* probe = factory.CreateByIndex(maker->GetIndex(), nullptr)) {
            outlets = probe->GetSignalProcessor() ? probe->GetSignalProcessor()->OutletCount() : 0;
            delete probe;
        }
        auto* out = new Out(&graph, outlets);
        for (int k = 0; k < instances; ++k) {
            PXContraption* c = factory.CreateByIndex(maker->GetIndex(), nullptr);
            DQSignalProcessor* p = c ? c->GetSignalProcessor() : nullptr;
            if (!p) {
                std::fprintf(stderr, "type_render: %s cannot be made %d times\n", argv[1], k + 1);
                return 1;
            }
            contraptions.push_back(c);
            processors.push_back(p);
            p->SetContext(&graph);
            for (int a = 4; a < argc; ++a)
                if (!Apply(p->GetPropertyTable(), argv[a])) {
                    std::fprintf(stderr, "type_render: %s has no setting %s\n", argv[1], argv[a]);
                    return 2;
                }
            for (int i = 0; i < p->InletCount(); ++i) graph.Connect(sine, 0, p, i);
            for (int j = 0; j < p->OutletCount(); ++j) graph.Connect(p, j, out, j);
        }
        AwaitDrumSamples(graph, processors);
        graph.clockPosition = 0.0;
        const long blocks = static_cast<long>(seconds * DQSampleRate / DQBlockSize);
        for (long b = 0; b < blocks; ++b) graph.Process();
        if (std::getenv("TYPE_RENDER_PRINT")) std::printf("%g\n", out->sum);
        for (DQSignalProcessor* p : processors) p->SetContext(nullptr);
    }
    for (PXContraption* c : contraptions) delete c;
    PXIOContraptionPool::DeleteInstance();
    PXContraptionFactory::DeleteInstance();
    return 0;
}
