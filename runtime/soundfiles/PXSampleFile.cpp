#include "PXSampleFile.h"

#include <algorithm>
#include <cmath>
#include <new>
#include <string>
#include <sys/stat.h>

#include "DQSignal.h"
#include "PXBufferIterators.h"
#include "PXSoundfileStream.h"
#include "SoundfilePaths.h"
#include "WaveFileStats.h"

bool PXSampleFile::Load(const char* name, Layout layout) noexcept { return Load(name, layout, nullptr); }

bool PXSampleFile::Load(const char* name, Layout layout, const Cancelled& cancelled) noexcept
{
    Clear();
    if (!name || !*name) return false;
    bool loaded = false;
    try {
        loaded = Read(name, layout, cancelled);
    } catch (...) {
        // Out of memory (or a path that could not be built): the voice stays silent.
        decoded.reset();
        loaded = false;
    }
    if (!loaded && cancelled && cancelled()) {
        decoded.reset();
        return false;
    }
    failed = !loaded;
    return loaded;
}

bool PXSampleFile::Load(const char* name) noexcept { return Load(name, Layout{}); }

void PXSampleFile::Clear() noexcept
{
    decoded.reset();
    failed = false;
    blocksSinceAttempt = 0;
}

bool PXSampleFile::Read(const char* name, Layout layout, const Cancelled& cancelled)
{
    const std::string path = SoundfilePaths::Resolve(name);
    // Only a regular file: opening a named pipe would wait for a writer for ever.
    struct stat status;
    if (::stat(path.c_str(), &status) != 0 || !S_ISREG(status.st_mode)) return false;
    PXSampleCache::Key key =
        PXSampleCache::Key::Of(path, status, layout.keepStereo, layout.loopGuard, layout.maxSeconds);
    PXSampleCache& cache = PXSampleCache::Instance();
    if ((decoded = cache.Find(key))) return true;

    WaveFileStats info;
    GetWaveInfo(path.c_str(), info);
    if (!info.valid || !(info.sampleRate > 0.0)) return false;

    // size + 1 points (the guard) are counted in size_t by the table; a frame count of 2^32 - 1
    // would still fit, but nothing beyond it exists in a WAVE file.
    const bool stereo = layout.keepStereo && info.channels == 2;
    uint32_t frames = info.frameCount;
    if (layout.maxSeconds > 0.0) {
        const double most = std::trunc(layout.maxSeconds * info.sampleRate);
        if (most < frames) frames = static_cast<uint32_t>(most);
    }
    const uint64_t soundBytes = uint64_t{frames} * static_cast<uint64_t>(info.channels) *
                                static_cast<uint64_t>(info.bytesPerSample);
    if (soundBytes > kMaxSoundBytes) return false;
    auto loadedTable = std::make_unique<DQFunctionTable>(frames);
    auto loadedRight = stereo ? std::make_unique<DQFunctionTable>(frames) : nullptr;
    if (frames > 0) {
        PXSoundfileStream<PXIndexedBufferIterator<DQFunctionTable>> stream(path.c_str(), info);
        if (!stream.HasFile()) return false;
        PXIndexedBufferIterator<DQFunctionTable> into[2] = {{loadedTable.get(), 0}, {loadedRight.get(), 0}};
        // In stretches, so that a read nobody wants any more (a newer name, the owner gone) stops
        // soon. The stream goes on where it stopped: the points are those of one whole read.
        constexpr uint32_t kStretchFrames = 1u << 20;
        for (uint32_t done = 0; done < frames;) {
            if (cancelled && cancelled()) return false;
            const uint32_t n = std::min(kStretchFrames, frames - done);
            stream.Read(into, stereo ? 2 : 1, n, 0.0);
            done += n;
        }
    }
    if (layout.loopGuard) {
        loadedTable->WrapGuardPoint();
        if (loadedRight) loadedRight->WrapGuardPoint();
    }
    auto read = std::make_shared<PXSampleCache::Frames>();
    read->table = std::move(loadedTable);
    read->right = std::move(loadedRight);
    read->rate = info.sampleRate / DQSampleRate;
    decoded = cache.Remember(key, std::move(read));
    return true;
}
