// Runs the engine in real time for a while on one output device (by default the JACK dummy device
// that scripts/run-soak.sh sets up through ALSA) with a patch of TestGens summed into SoundOut, or
// a document, and reports the load, the output buffers that were not ready in time (underruns) per
// minute, the device's own run-outs (ALSA xruns), the memory in use at the start and at the end,
// the system's load average, and the audio thread's worst buffers (PXBlockTimingRecorder; with
// --pipes 1 each with its slowest pipes).
// Usage: engine_soak [--seconds N] [--testgens K] [--buffers B] [--frames F] [--device NAME]
//                    [--document FILE.pxh] [--pipes 0|1]
// Two more jobs, without playing:
//   engine_soak --make-mixed N FILE.pxh   writes a document of N contraptions of every type in turn
//   engine_soak --memory-by-type 1 [--document FILE.pxh]   the heap each type takes, and what the
//                                                           document's contraptions take by type
//   engine_soak --program-settings 1 [--device NAME] [--buffers B] [--frames F]   writes the
//       program's settings (in $XDG_CONFIG_HOME) for playing SoundOut on that device with those
//       buffers, without the welcome dialog (scripts/run-program-soak.sh)
#include <malloc.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <map>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "DQDynSigContext.h"
#include "DQSignalProcessor.h"
#include "PXContraption.h"
#include "PXContraptionFactory.h"
#include "PXContraptionTypes.h"
#include "PXDocument.h"
#include "PXSilentDocumentDialogs.h"
#include "PXStoredDocAppData.h"
#include "PXTestSignalGenerator.h"
#include "Registry.h"
#include "TRealTimeEngine.h"

namespace {

struct Options {
    int seconds = 60;
    int testgens = 16;
    int buffers = 3;
    int frames = 256;
    std::string device = "Tessivox Test JACK";
    std::string document;      // played instead of the TestGens when set
    bool pipes = false;        // time every pipe
    int makeMixed = 0;         // contraptions of the document --make-mixed writes
    std::string mixedPath;
    bool memoryByType = false;
    bool programSettings = false;
};

bool Parse(int argc, char** argv, Options& o)
{
    for (int i = 1; i + 1 < argc; i += 2) {
        const std::string key = argv[i];
        const char* value = argv[i + 1];
        if (key == "--seconds")
            o.seconds = std::atoi(value);
        else if (key == "--testgens")
            o.testgens = std::atoi(value);
        else if (key == "--buffers")
            o.buffers = std::atoi(value);
        else if (key == "--frames")
            o.frames = std::atoi(value);
        else if (key == "--device")
            o.device = value;
        else if (key == "--document")
            o.document = value;
        else if (key == "--pipes")
            o.pipes = std::atoi(value) != 0;
        else if (key == "--program-settings")
            o.programSettings = std::atoi(value) != 0;
        else if (key == "--memory-by-type")
            o.memoryByType = std::atoi(value) != 0;
        else if (key == "--make-mixed" && i + 2 < argc) {
            o.makeMixed = std::atoi(value);
            o.mixedPath = argv[i + 2];
            ++i;
        } else
            return false;
    }
    // A type has 1024 instance numbers.
    return (argc - (o.makeMixed > 0 ? 1 : 0)) % 2 == 1 && o.seconds > 0 && o.testgens >= 0 && o.testgens <= 1024 &&
           o.buffers >= 2 && o.frames >= 256;
}

std::string LoadAverage()
{
    std::ifstream in("/proc/loadavg");
    std::string a, b, c;
    in >> a >> b >> c;
    return a + " " + b + " " + c;
}

// Bytes the heap hands out now (small blocks and mapped ones).
size_t HeapInUse()
{
    const struct mallinfo2 m = mallinfo2();
    return m.uordblks + m.hblkhd;
}

// Types a mixed patch and the memory table leave out: the device channels (the patch has one
// SoundOut) and plug-in hosts (they need a plug-in).
bool IsPlayableType(const std::string& type, const std::string& category)
{
    if (type == "SoundOut" || type == "SoundIn" || type.rfind("AuxIn", 0) == 0 || type.rfind("AuxOut", 0) == 0)
        return false;
    return category.find("VST") == std::string::npos && type.find("VST") == std::string::npos;
}

// N contraptions, every playable type in turn, in chains of eight from a TestGen: each feeds the
// next one's first inlet, and every chain's end goes to both SoundOut inlets.
bool MakeMixed(PXDocument& doc, int count, const std::string& path)
{
    PXContraption* out = doc.NewContraption("SoundOut", nullptr);
    std::vector<int> makers;
    for (int m = 0; m < doc.GetMakerCount(); ++m) {
        const char *type = nullptr, *category = nullptr;
        doc.GetMakerInfo(m, type, category);
        if (IsPlayableType(type, category ? category : "") && doc.CanNewContraption(m)) makers.push_back(m);
    }
    PXContraption* previous = nullptr;
    int made = 1, x = 20, y = 20;
    for (size_t k = 0; made < count; ++k) {
        PXContraption* c = nullptr;
        if (k % 8 == 0) {
            if (previous && previous->GetSignalProcessor()->OutletCount() > 0) {
                doc.Connect(previous, 0, out, 0);
                doc.Connect(previous, 0, out, 1);
            }
            c = doc.NewContraption("TestGen", nullptr);
        } else {
            c = doc.NewContraption(makers[k % makers.size()]);
        }
        if (!c) continue;
        ++made;
        c->SetPosition(x, y);
        x += 90;
        if (x > 2000) x = 20, y += 60;
        DQSignalProcessor* p = c->GetSignalProcessor();
        if (previous && p->InletCount() > 0 && previous->GetSignalProcessor()->OutletCount() > 0)
            doc.Connect(previous, 0, c, 0);
        previous = p->OutletCount() > 0 ? c : previous;
    }
    if (previous) {
        doc.Connect(previous, 0, out, 0);
        doc.Connect(previous, 0, out, 1);
    }
    std::ofstream file(path, std::ios::binary | std::ios::trunc);
    return doc.WriteTo(file) && file.good();
}

// The heap one contraption of each type takes when made (the mean of eight), and, with a document
// open, what its contraptions take by type.
void MemoryByType(PXDocument& doc)
{
    std::map<std::string, double> bytesPerType;
    for (int m = 0; m < doc.GetMakerCount(); ++m) {
        const char *type = nullptr, *category = nullptr;
        doc.GetMakerInfo(m, type, category);
        if (!IsPlayableType(type, category ? category : "") || !doc.CanNewContraption(m)) continue;
        std::vector<PXContraption*> made;
        const size_t before = HeapInUse();
        for (int i = 0; i < 8; ++i)
            if (PXContraption* c = doc.NewContraption(m)) made.push_back(c);
        const size_t after = HeapInUse();
        if (!made.empty()) bytesPerType[type] = static_cast<double>(after - before) / static_cast<double>(made.size());
        {
            std::lock_guard graph(doc.GetContext()->GetLock());
            for (PXContraption* c : made) delete c;
        }
    }
    std::map<std::string, int> inDocument;
    for (int i = 0; i < doc.GetContraptionCount(); ++i) ++inDocument[doc.GetContraption(i)->GetTypeName()];
    std::vector<std::pair<double, std::string>> rows;
    for (const auto& [type, bytes] : bytesPerType) rows.emplace_back(bytes * std::max(1, inDocument[type]), type);
    std::sort(rows.rbegin(), rows.rend());
    double total = 0.0;
    std::printf("%-24s %12s %6s %12s\n", "type", "KiB each", "count", "KiB in all");
    for (const auto& [all, type] : rows) {
        const int n = inDocument[type];
        std::printf("%-24s %12.1f %6d %12.1f\n", type.c_str(), bytesPerType[type] / 1024.0, n, n * bytesPerType[type] / 1024.0);
        total += n * bytesPerType[type];
    }
    std::printf("the document's contraptions: %.1f MiB\n", total / 1048576.0);
}

// Resident memory of this process, in KiB.
long ResidentKiB()
{
    std::ifstream status("/proc/self/status");
    std::string line;
    while (std::getline(status, line))
        if (line.rfind("VmRSS:", 0) == 0) return std::atol(line.c_str() + 6);
    return -1;
}

}  // namespace

int main(int argc, char** argv)
{
    Options o;
    if (!Parse(argc, argv, o)) {
        std::fprintf(stderr, "usage: %s [--seconds N] [--testgens K (up to 1024)] [--buffers B] [--frames F] [--device NAME]\n",
                     argv[0]);
        return 2;
    }
    PXSilentDocumentDialogs dialogs;
    PXStoredDocAppData appData;
    PXContraptionFactory::SetTypeList(PXRegisterContraptionTypes);
    PXDocument::CreateInstance(&dialogs, &appData);
    PXDocument* doc = PXDocument::Instance();
    if (o.makeMixed > 0) {
        const bool written = MakeMixed(*doc, o.makeMixed, o.mixedPath);
        std::printf("%s: %d contraptions%s\n", o.mixedPath.c_str(), doc->GetContraptionCount(), written ? "" : ", NOT written");
        delete doc;
        return written ? 0 : 1;
    }
    if (o.memoryByType) {
        bool changed = false;
        std::ifstream file(o.document, std::ios::binary);
        if (!o.document.empty() && !doc->ReadFrom(file, changed)) return 1;
        MemoryByType(*doc);
        delete doc;
        return 0;
    }
    int status = 0;
    {
        TRealTimeEngine engine;
        if (o.programSettings) {
            const auto& names = engine.WaveStream.GetOutputDeviceNames();
            const auto found = std::find(names.begin(), names.end(), o.device);
            if (found == names.end()) return 1;
            RegistryKey::Open("Don't Request Initial Help", true);
            auto wave = RegistryKey::Open("WaveStream", true);
            wave->WriteInteger("OutDevice0", static_cast<int>(found - names.begin()));
            wave->WriteInteger("InDevice0", 0);
            wave->WriteInteger("OutputBufferCount", o.buffers);
            wave->WriteInteger("OutputBufferSize", o.frames * 4);
            auto window = RegistryKey::Open("Main Window", true);
            window->WriteInteger("Left", 0);
            window->WriteInteger("Top", 0);
            window->WriteInteger("Width", 1200);
            window->WriteInteger("Height", 800);
            window->WriteInteger("Maximized", 0);
            window->Flush();
            wave->Flush();
            std::printf("SoundOut on device %d, \"%s\"\n", static_cast<int>(found - names.begin()), o.device.c_str());
            delete doc;
            return 0;
        }
        const auto& names = engine.WaveStream.GetOutputDeviceNames();
        const auto found = std::find(names.begin(), names.end(), o.device);
        if (found == names.end()) {
            std::fprintf(stderr, "no output device named \"%s\"\n", o.device.c_str());
            delete doc;
            return 1;
        }
        engine.InDevice.fill(0);
        engine.OutDevice.fill(0);
        engine.OutDevice[0] = static_cast<int>(found - names.begin());
        engine.WaveStream.SetOutputBuffers(o.buffers, o.frames * 4);

        const long memoryBefore = ResidentKiB();
        if (!o.document.empty()) {
            bool changed = false;
            std::ifstream file(o.document, std::ios::binary);
            if (!doc->ReadFrom(file, changed)) {
                std::fprintf(stderr, "cannot read %s\n", o.document.c_str());
                delete doc;
                return 1;
            }
            std::printf("document %s: %d contraptions, %ld KiB resident after reading it (%ld before)\n",
                        o.document.c_str(), doc->GetContraptionCount(), ResidentKiB(), memoryBefore);
        }
        PXContraption* out = o.document.empty() ? doc->NewContraption("SoundOut", nullptr) : nullptr;
        for (int i = 0; out && i < o.testgens; ++i) {
            PXContraption* gen = doc->NewContraption("TestGen", nullptr);
            auto* p = static_cast<PXTestSignalGenerator*>(gen->GetSignalProcessor());
            p->Amplitude.Set(0.5 / o.testgens);
            p->Frequency.Set(110.0 + 7.0 * i);
            doc->Connect(gen, 0, out, 0);
            doc->Connect(gen, 0, out, 1);
        }
        engine.BlockTiming().SetPipeDetail(o.pipes);
        const std::string loadBefore = LoadAverage();
        engine.Start();
        std::this_thread::sleep_for(std::chrono::seconds(1));  // past the start
        const long memoryStart = ResidentKiB();
        const uint64_t underrunsStart = engine.WaveStream.GetUnderrunCount();
        const uint64_t xrunsStart = engine.WaveStream.GetDeviceXrunCount();

        double loadSum = 0.0, loadMax = 0.0;
        long samples = 0;
        const auto start = std::chrono::steady_clock::now();
        const auto end = start + std::chrono::seconds(o.seconds);
        while (std::chrono::steady_clock::now() < end) {
            std::this_thread::sleep_for(std::chrono::milliseconds(100));
            const double load = engine.GetCpuLoad();
            loadSum += load;
            loadMax = std::max(loadMax, load);
            ++samples;
        }
        const double minutes =
            std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count() / 60.0;
        const uint64_t underruns = engine.WaveStream.GetUnderrunCount() - underrunsStart;
        const uint64_t xruns = engine.WaveStream.GetDeviceXrunCount() - xrunsStart;
        const long memoryEnd = ResidentKiB();
        engine.Stop();
        if (auto error = engine.TakeInputThreadError()) status = 1;

        std::printf("device \"%s\", %d x %d-frame buffers, %d TestGens, %.1f minutes\n", o.device.c_str(),
                    o.buffers, o.frames, o.testgens, minutes);
        std::printf("load: mean %.1f %%, highest %.1f %%\n", 100.0 * loadSum / std::max(1L, samples), 100.0 * loadMax);
        std::printf("underruns (buffers not ready in time): %llu, %.2f a minute\n",
                    static_cast<unsigned long long>(underruns), static_cast<double>(underruns) / minutes);
        std::printf("device xruns: %llu, %.2f a minute\n", static_cast<unsigned long long>(xruns),
                    static_cast<double>(xruns) / minutes);
        std::printf("memory: %ld KiB at the start, %ld KiB at the end\n", memoryStart, memoryEnd);
        std::printf("load average: %s at the start, %s at the end\n", loadBefore.c_str(), LoadAverage().c_str());
        std::printf("%s", PXBlockTimingRecorder::Describe(engine.BlockTiming().Read()).c_str());
    }
    delete doc;
    return status;
}
