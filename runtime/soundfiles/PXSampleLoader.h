#pragma once

#include <atomic>
#include <chrono>
#include <cstdint>
#include <mutex>
#include <semaphore.h>
#include <thread>
#include <vector>

#include "PXSampleFile.h"

// The one thread of the program that reads whole sound files for the sample-playing processors,
// so that their blocks never wait for a disk. Each voice talks to it through a mailbox of its own
// (PXSampleSlot makes and owns one): the audio thread posts a request and later takes the loaded
// sample; the loader reads the file, leaves the result in the mailbox, and frees every sample the
// audio thread retires. The audio thread's side is lock-free and allocation-free: a few atomics,
// a compare-and-swap push, and a semaphore post.
//
// Hand-over, per mailbox (one audio-side owner, the loader):
//   request   the owner stores the name (a property text, valid while the owner lives), then raises
//             `requested` (release), then posts the mailbox unless it is posted already;
//   load      the loader clears `queued`, reads `requested` (acquire) and then the name, so the name
//             it loads is at least as new as the generation it stamps on the result; it stops early
//             once a newer request arrives or the owner is gone, and never hands over a result of
//             an older generation than the newest;
//   result    the loader exchanges the result into `ready`, then raises `delivered` (release) and
//             wakes a waiter; the owner exchanges `ready` out at the top of a block and keeps it
//             only when its generation is the newest it asked for, retiring it otherwise.
// The name is read under the mailbox's lock, which the owner's destructor takes to mark the
// mailbox abandoned (the audio thread never takes it): the loader never reads a freed text. The
// mailbox lives until both the owner and the loader have let go of it.
//
// A request whose file did not load (missing, unreadable, too large) is watched for by the loader
// alone: it keeps the mailbox, newest request only, and reads the name again about once a
// watch interval on its own timed wait (woken early by new requests and by shutdown). When the
// file loads, the sample goes into `ready` under the same generation; the owner takes it at the
// top of a block. The audio thread never asks again.
class PXSampleLoader {
public:
    // A loaded sample as it travels between the threads.
    struct Result {
        PXSampleFile sample;
        uint32_t generation = 0;  // the request it answers
        Result* next = nullptr;   // in the retired list
    };

    // One voice's requests and results.
    struct Mailbox {
        explicit Mailbox(PXSampleFile::Layout layout_) : layout(layout_) {}
        ~Mailbox();  // retires a result never taken

        const PXSampleFile::Layout layout;
        std::atomic<const char*> name{nullptr};  // the newest request's name
        std::atomic<uint32_t> requested{0};      // generation of the newest request
        std::atomic<uint32_t> delivered{0};      // generation of the newest result handed over
        std::atomic<Result*> ready{nullptr};     // a result not yet taken, or null
        std::atomic<bool> queued{false};         // in the loader's posted list
        std::atomic<bool> abandoned{false};      // the owner is gone
        std::atomic<int> references{1};          // the owner, and the posted list while queued
        std::mutex nameLock;                     // the loader reading the name; the owner leaving
        Mailbox* nextPosted = nullptr;           // in the posted list
        uint32_t served = 0;                     // loader only: the generation last loaded

        // Drops a reference; the last one deletes the mailbox. Never on the audio thread.
        void Release() noexcept;
    };

    // How often a file that did not load is looked for again.
    static constexpr std::chrono::milliseconds kWatchInterval{1000};

    // The loader, its thread started on first use. Call it first off the audio thread (making a
    // PXSampleSlot does). Any thread.
    static PXSampleLoader& Instance();

    // A loader of its own with its thread started (tests; the program has the one Instance).
    explicit PXSampleLoader(std::chrono::milliseconds watchInterval);
    // Shuts the thread down and frees what it still holds. No owner may use it any more.
    ~PXSampleLoader();
    PXSampleLoader(const PXSampleLoader&) = delete;
    PXSampleLoader& operator=(const PXSampleLoader&) = delete;

    // Ends the thread after the load under way (stopped early) and the requests posted (dropped);
    // the files watched for are let go. Wakes the thread from any wait, so it returns promptly.
    // Owners may still retire samples afterwards (freed with the loader).
    void Shutdown() noexcept;
    // Whether the thread runs (until Shutdown).
    bool IsRunning() const noexcept { return thread.joinable(); }

    // Hands the mailbox's newest request to the thread. Audio thread (any one producer at a time
    // per mailbox); lock-free, no allocation.
    void Post(Mailbox& mailbox) noexcept;
    // Frees the result on the loader's thread. Any thread; lock-free, no allocation.
    void Retire(Result* result) noexcept;

    // Until every request posted so far has been served (its result, if any, waits in its
    // mailbox). Offline rendering and tests; never the audio thread.
    void WaitUntilIdle() noexcept;
    // Tests: while held, the thread starts no new load (requests wait in the posted list) and
    // looks for no file.
    void Hold(bool held) noexcept;
    // Offline rendering and tests: has the thread look for every file it watches for now, and
    // waits until it has (a file found is then in its mailbox). Never the audio thread.
    void LookForMissingFiles() noexcept;
    // Tests: how many requests' files the thread watches for, and how many posted requests it has
    // served since it started.
    int WatchedCount() const noexcept { return watchedCount.load(std::memory_order_acquire); }
    uint64_t RequestsServed() const noexcept { return requestsServed.load(std::memory_order_acquire); }

private:
    // A request whose file did not load.
    struct Watched {
        Mailbox* mailbox;     // a reference held
        uint32_t generation;  // the request's
    };

    void Run() noexcept;
    // Waits for a post, or until the next look is due while files are watched for.
    void WaitForWork() noexcept;
    // Serves the posted mailboxes, oldest first.
    void ServePosted() noexcept;
    // Loads the mailbox's newest request, if it still matters, and hands the result over.
    void Serve(Mailbox& mailbox) noexcept;
    void FreeRetired() noexcept;
    // Watches for the request's file, replacing an older request of the same mailbox.
    void Watch(Mailbox& mailbox, uint32_t generation);
    // Reads every watched name again; hands over and forgets those that load, forgets those replaced.
    void LookForWatched() noexcept;
    void ForgetWatched(size_t index) noexcept;

    sem_t wake;                                // posted once per request, retirement and release
    std::atomic<Mailbox*> posted{nullptr};     // newest first
    std::atomic<Result*> retired{nullptr};     // newest first
    std::atomic<long> outstanding{0};          // posted requests not yet served
    std::atomic<bool> held{false};
    std::atomic<bool> stopping{false};
    std::atomic<uint64_t> looksAsked{0};     // LookForMissingFiles calls
    std::atomic<uint64_t> looksDone{0};      // of them answered
    std::atomic<int> watchedCount{0};
    std::atomic<uint64_t> requestsServed{0};

    // Loader thread.
    const std::chrono::milliseconds watchInterval;
    std::vector<Watched> watched;
    std::chrono::steady_clock::time_point nextLook{};

    std::thread thread;
};
