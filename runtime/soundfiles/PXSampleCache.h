#pragma once

#include <ctime>
#include <memory>
#include <mutex>
#include <string>
#include <sys/stat.h>
#include <vector>

#include "DQFunctionTable.h"

// The samples read whole into memory (PXSampleFile), shared: every voice that loads the same file,
// unchanged since, held the same way, gets the one decoded copy instead of a copy of its own. A
// live set where many voices play the same few samples then holds each once, and its voices read
// the same memory, which stays in the processor's caches.
//
// The cache only remembers the samples (weak references): a sample lives as long as a voice holds
// it, and is freed by whoever drops the last hold (the sample loader's thread, never the audio
// thread, which only hands samples back to it). A file is the same while its resolved path, device,
// inode, size, modification and status-change times are: a file written again, or replaced by
// another, is read afresh; those holding the old sample keep playing it until they let go.
//
// Any thread but the audio thread; one lock, held only to look up and to remember.
class PXSampleCache {
public:
    // One decoded sample. Never changed once made: voices only read it.
    struct Frames {
        std::unique_ptr<DQFunctionTable> table;  // the file's frames (its left channel when held as two)
        std::unique_ptr<DQFunctionTable> right;  // the right channel of a file held as two, or none
        double rate = 1.0;                       // file frames per output sample
    };

    // What a sample is read from, and how.
    struct Key {
        std::string path;  // resolved
        dev_t device = 0;
        ino_t inode = 0;
        off_t size = 0;
        timespec modified{};
        timespec changed{};
        bool keepStereo = false;
        bool loopGuard = false;
        double maxSeconds = 0.0;

        // The key of the file at `path`, whose status is `status`, read with these options.
        static Key Of(std::string path, const struct stat& status, bool keepStereo, bool loopGuard, double maxSeconds);
        bool operator==(const Key& other) const noexcept;
    };

    // The program's one cache (never destroyed: the loader's thread may load while statics go).
    static PXSampleCache& Instance();

    PXSampleCache() = default;
    PXSampleCache(const PXSampleCache&) = delete;
    PXSampleCache& operator=(const PXSampleCache&) = delete;

    // The sample read for `key` that some voice still holds, or null.
    std::shared_ptr<const Frames> Find(const Key& key);
    // Remembers `frames` as read for `key`, and returns the sample to hold: one read meanwhile for
    // the same key by another thread, if that one is still held (the later read is dropped), else
    // `frames`. Forgets the samples nobody holds any more.
    std::shared_ptr<const Frames> Remember(const Key& key, std::shared_ptr<const Frames> frames);
    // Samples remembered and still held (tests).
    size_t HeldCount();

private:
    struct Entry {
        Key key;
        std::weak_ptr<const Frames> frames;
    };

    std::mutex lock;
    std::vector<Entry> entries;
};
