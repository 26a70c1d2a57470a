/*
 * Keeps weak references to decoded samples, keyed by file identity and read options, in a list
 * that Find and Remember both scan in order under one mutex. Remember prunes the expired entries
 * first, so the list holds only samples still held plus those freed since the last Remember. If an
 * earlier concurrent read of the same key is still held, Remember returns that one instead of the
 * caller's.
 */
#include "PXSampleCache.h"

#include <algorithm>
#include <utility>

namespace {

// Both fields must match, so a file touched again within the same second still counts as changed.
bool SameTime(const timespec& a, const timespec& b) noexcept { return a.tv_sec == b.tv_sec && a.tv_nsec == b.tv_nsec; }

}  // namespace

PXSampleCache::Key PXSampleCache::Key::Of(std::string path, const struct stat& status, bool keepStereo,
                                          bool loopGuard, double maxSeconds)
{
    Key key;
    key.path = std::move(path);
    key.device = status.st_dev;
    key.inode = status.st_ino;
    key.size = status.st_size;
    key.modified = status.st_mtim;
    key.changed = status.st_ctim;
    key.keepStereo = keepStereo;
    key.loopGuard = loopGuard;
    key.maxSeconds = maxSeconds;
    return key;
}

bool PXSampleCache::Key::operator==(const Key& other) const noexcept
{
    return path == other.path && device == other.device && inode == other.inode && size == other.size &&
           SameTime(modified, other.modified) && SameTime(changed, other.changed) &&
           keepStereo == other.keepStereo && loopGuard == other.loopGuard && maxSeconds == other.maxSeconds;
}

PXSampleCache& PXSampleCache::Instance()
{
    static PXSampleCache* const cache = new PXSampleCache;
    return *cache;
}

std::shared_ptr<const PXSampleCache::Frames> PXSampleCache::Find(const Key& key)
{
    const std::lock_guard guard(lock);
    // An entry whose sample has been freed since is passed over and left for Remember to prune.
    for (const Entry& e : entries)
        if (e.key == key)
            if (auto held = e.frames.lock()) return held;
    return nullptr;
}

std::shared_ptr<const PXSampleCache::Frames> PXSampleCache::Remember(const Key& key,
                                                                     std::shared_ptr<const Frames> frames)
{
    const std::lock_guard guard(lock);
    std::erase_if(entries, [](const Entry& e) { return e.frames.expired(); });
    for (const Entry& e : entries)
        if (e.key == key)
            if (auto held = e.frames.lock()) return held;
    // Only a weak reference is stored; the shared pointer returned to the caller is what keeps the
    // sample alive.
    entries.push_back({key, frames});
    return frames;
}

size_t PXSampleCache::HeldCount()
{
    const std::lock_guard guard(lock);
    return static_cast<size_t>(
        std::count_if(entries.begin(), entries.end(), [](const Entry& e) { return !e.frames.expired(); }));
}
