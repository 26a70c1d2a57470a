// Runs the engine in real time for a while on one output device (by default the JACK dummy device
// that scripts/run-soak.sh sets up through ALSA) with a patch of TestGens summed into SoundOut,
// and reports the load, the output buffers that were not ready in time (underruns) per minute, the
// device's own run-outs (ALSA xruns) and the memory in use at the start and at the end.
// Usage: engine_soak [--seconds N] [--testgens K] [--buffers B] [--frames F] [--device NAME]
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <string>
#include <thread>

#include "PXContraption.h"
#include "PXContraptionFactory.h"
#include "PXContraptionTypes.h"
#include "PXDocument.h"
#include "PXSilentDocumentDialogs.h"
#include "PXStoredDocAppData.h"
#include "PXTestSignalGenerator.h"
#include "TRealTimeEngine.h"

namespace {

struct Options {
    int seconds = 60;
    int testgens = 16;
    int buffers = 3;
    int frames = 256;
    std::string device = "Tessivox Test JACK";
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
        else
            return false;
    }
    // A type has 1024 instance numbers.
    return argc % 2 == 1 && o.seconds > 0 && o.testgens >= 0 && o.testgens <= 1024 && o.buffers >= 2 &&
           o.frames >= 256;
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
    int status = 0;
    {
        TRealTimeEngine engine;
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

        PXContraption* out = doc->NewContraption("SoundOut", nullptr);
        for (int i = 0; i < o.testgens; ++i) {
            PXContraption* gen = doc->NewContraption("TestGen", nullptr);
            auto* p = static_cast<PXTestSignalGenerator*>(gen->GetSignalProcessor());
            p->Amplitude.Set(0.5 / o.testgens);
            p->Frequency.Set(110.0 + 7.0 * i);
            doc->Connect(gen, 0, out, 0);
            doc->Connect(gen, 0, out, 1);
        }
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
    }
    delete doc;
    return status;
}
