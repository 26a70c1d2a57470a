// Feeds arbitrary bytes as a WAVE file to the recorder's header check and the header reader,
// then, when the reader accepts them, loads them into a table and streams
// the data through the first refills into every kind of destination at several rates; also
// streams the file through a header record bent from the accepted one, so that the stream's
// buffer arithmetic meets headers the reader would never give.
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <unistd.h>

#include "DQFunctionTable.h"
#include "DQSignal.h"
#include "PXSoundfileStream.h"
#include "PXWaveOutFile.h"
#include "WaveFileStats.h"

namespace {

const std::string& FilePath()
{
    static const std::string path = [] {
        char name[] = "/tmp/wavefuzzXXXXXX";
        const int fd = mkstemp(name);
        if (fd < 0) std::abort();
        close(fd);
        return std::string(name);
    }();
    return path;
}

void Stream(const WaveFileStats& stats, double rate, bool loop, uint32_t delay)
{
    const char* path = FilePath().c_str();
    {
        PXSoundfileStream<PXIndexedBufferIterator<DQSignal>> s(path, stats);
        s.SetLoop(loop);
        s.SetLoopDelay(delay);
        DQSignal l, r;
        for (int block = 0; block < 4; ++block) {
            PXIndexedBufferIterator<DQSignal> it[2] = {{&l, 0}, {&r, 0}};
            s.Read(it, 2, DQBlockSize, rate);
        }
        s.Seek(stats.frameCount / 2);
        PXIndexedBufferIterator<DQSignal> one{&l, 0};
        s.ReadAdd(&one, 1, DQBlockSize, rate);
        (void)s.IsAtEnd();
        (void)s.GetPosition();
    }
    {
        PXSoundfileStream<PXInterleavedBufferIterator<int16_t>> s(path, stats);
        int16_t buffer[2 * 512] = {};
        PXInterleavedBufferIterator<int16_t> it[2] = {{buffer, 2}, {buffer + 1, 2}};
        s.ReadAdd(it, 2, 512, rate);
        PXInterleavedBufferIterator<int16_t> mono{buffer, 1};
        s.Read(&mono, 1, 512, 0.0);
    }
    {
        const uint32_t frames = stats.frameCount < 4096 ? stats.frameCount : 4096;
        DQFunctionTable table(frames + 1);
        PXSoundfileStream<PXIndexedBufferIterator<DQFunctionTable>> s(path, stats);
        PXIndexedBufferIterator<DQFunctionTable> it{&table, 0};
        s.Read(&it, 1, frames, 0.0);
    }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    std::FILE* f = std::fopen(FilePath().c_str(), "wb");
    if (!f) return 0;
    if (size) std::fwrite(data, 1, size, f);
    std::fclose(f);

    const uint8_t knob = size ? data[size - 1] : 0;

    // The recorder's own header check meets every input: it accepts or refuses without reading
    // past the file, and reads back within what it accepted.
    {
        PXWaveOutFile out(FilePath().c_str(), 44100, 2, false);
        if (out.IsOpen()) {
            int16_t frames[2 * 64];
            out.Seek(out.GetFrameCount() - knob % 8);
            out.Read(frames, 64);
        }
    }

    WaveFileStats stats;
    GetWaveInfo(FilePath().c_str(), stats);
    if (!stats.valid) return 0;

    {
        DQFunctionTable table(1u + knob * 16u);
        LoadWaveFile(table, FilePath().c_str(), nullptr);
    }
    const double rates[] = {0.0, 44100.0, 22050.0, 96000.0, 1.0, -5.0};
    Stream(stats, rates[knob % 6], knob & 0x40, (knob & 0x80) ? knob * 37u : 0u);

    // Headers the reader would refuse: the stream must stay within its buffer whatever they say.
    WaveFileStats bent = stats;
    bent.channels = (knob & 1) ? 0 : 1000;
    bent.frameCount = UINT32_MAX - knob;
    bent.bytesPerSample = (knob & 2) ? 3 : 2;
    Stream(bent, 44100.0, true, 0);
    bent = stats;
    bent.frameCount = stats.frameCount + 100000u;  // claims more than the file holds
    bent.dataOffset = stats.dataOffset + knob;
    Stream(bent, 48000.0, knob & 4, 10);
    return 0;
}
