#include "PXSampleLoader.h"

#include <cerrno>
#include <ctime>
#include <new>
#include <string>
#include <thread>

PXSampleLoader::Mailbox::~Mailbox()
{
    if (Result* left = ready.exchange(nullptr)) PXSampleLoader::Instance().Retire(left);
}

void PXSampleLoader::Mailbox::Release() noexcept
{
    if (references.fetch_sub(1, std::memory_order_acq_rel) == 1) delete this;
}

PXSampleLoader& PXSampleLoader::Instance()
{
    // Never destroyed, so that owners destroyed late (a document deleted by a static) still have
    // somewhere to retire to; what they retire then stays reachable from it. The thread itself is
    // stopped when the statics made after it are destroyed, before the sound-file search paths
    // it reads (made before main) go.
    static PXSampleLoader* const loader = new PXSampleLoader(kWatchInterval);
    struct Stopper {
        ~Stopper() { loader->Shutdown(); }
    };
    static const Stopper stopper;
    return *loader;
}

PXSampleLoader::PXSampleLoader(std::chrono::milliseconds watchInterval_) : watchInterval(watchInterval_)
{
    sem_init(&wake, 0, 0);
    thread = std::thread([this] { Run(); });
}

PXSampleLoader::~PXSampleLoader()
{
    Shutdown();
    FreeRetired();
    // Requests posted after the thread ended.
    for (Mailbox* m = posted.exchange(nullptr, std::memory_order_acquire); m;) {
        Mailbox* next = m->nextPosted;
        m->Release();
        m = next;
    }
    sem_destroy(&wake);
}

void PXSampleLoader::Shutdown() noexcept
{
    stopping.store(true, std::memory_order_release);
    sem_post(&wake);
    if (thread.joinable()) thread.join();
}

void PXSampleLoader::Post(Mailbox& mailbox) noexcept
{
    // Sequentially consistent with the loader's clearing of `queued` and its reading of `requested`:
    // a request that finds the mailbox still queued is one the loader reads after clearing it.
    if (mailbox.queued.exchange(true, std::memory_order_seq_cst)) return;
    mailbox.references.fetch_add(1, std::memory_order_relaxed);
    outstanding.fetch_add(1, std::memory_order_relaxed);
    Mailbox* head = posted.load(std::memory_order_relaxed);
    do {
        mailbox.nextPosted = head;
    } while (!posted.compare_exchange_weak(head, &mailbox, std::memory_order_release, std::memory_order_relaxed));
    sem_post(&wake);
}

void PXSampleLoader::Retire(Result* result) noexcept
{
    if (!result) return;
    Result* head = retired.load(std::memory_order_relaxed);
    do {
        result->next = head;
    } while (!retired.compare_exchange_weak(head, result, std::memory_order_release, std::memory_order_relaxed));
    sem_post(&wake);
}

void PXSampleLoader::WaitUntilIdle() noexcept
{
    for (long left = outstanding.load(std::memory_order_acquire); left != 0;
         left = outstanding.load(std::memory_order_acquire))
        outstanding.wait(left, std::memory_order_acquire);
}

void PXSampleLoader::Hold(bool on) noexcept
{
    held.store(on, std::memory_order_release);
    if (!on) sem_post(&wake);
}

void PXSampleLoader::LookForMissingFiles() noexcept
{
    const uint64_t ticket = looksAsked.fetch_add(1, std::memory_order_acq_rel) + 1;
    sem_post(&wake);
    for (uint64_t done = looksDone.load(std::memory_order_acquire); done < ticket;
         done = looksDone.load(std::memory_order_acquire))
        looksDone.wait(done, std::memory_order_acquire);
}

void PXSampleLoader::WaitForWork() noexcept
{
    if (watched.empty() || held.load(std::memory_order_acquire)) {
        while (sem_wait(&wake) != 0 && errno == EINTR) {
        }
        return;
    }
    // The steady clock is CLOCK_MONOTONIC: a change of the wall clock moves no look.
    const auto sinceEpoch = nextLook.time_since_epoch();
    const auto seconds = std::chrono::duration_cast<std::chrono::seconds>(sinceEpoch);
    timespec until{};
    until.tv_sec = static_cast<time_t>(seconds.count());
    const auto nanoseconds = std::chrono::duration_cast<std::chrono::nanoseconds>(sinceEpoch - seconds);
    until.tv_nsec = static_cast<long>(nanoseconds.count());
    while (sem_clockwait(&wake, CLOCK_MONOTONIC, &until) != 0 && errno == EINTR) {
    }
}

void PXSampleLoader::Run() noexcept
{
    for (;;) {
        WaitForWork();
        FreeRetired();
        const bool stop = stopping.load(std::memory_order_acquire);
        const bool holding = held.load(std::memory_order_acquire) && !stop;
        if (!holding) ServePosted();
        if (stop) {
            while (!watched.empty()) ForgetWatched(watched.size() - 1);
            // Nobody waits for a look any more.
            looksDone.store(UINT64_MAX, std::memory_order_release);
            looksDone.notify_all();
            return;
        }
        const uint64_t asked = looksAsked.load(std::memory_order_acquire);
        if (!holding && !watched.empty() &&
            (asked != looksDone.load(std::memory_order_relaxed) || std::chrono::steady_clock::now() >= nextLook)) {
            LookForWatched();
            nextLook = std::chrono::steady_clock::now() + watchInterval;
        }
        if (asked != looksDone.load(std::memory_order_relaxed)) {
            looksDone.store(asked, std::memory_order_release);
            looksDone.notify_all();
        }
    }
}

void PXSampleLoader::ServePosted() noexcept
{
    // Oldest first: the list was pushed newest first.
    Mailbox* list = posted.exchange(nullptr, std::memory_order_acquire);
    Mailbox* oldestFirst = nullptr;
    while (list) {
        Mailbox* next = list->nextPosted;
        list->nextPosted = oldestFirst;
        oldestFirst = list;
        list = next;
    }
    while (oldestFirst) {
        Mailbox* mailbox = oldestFirst;
        oldestFirst = mailbox->nextPosted;
        // Cleared first: a request made from here on posts the mailbox again.
        mailbox->queued.store(false, std::memory_order_seq_cst);
        Serve(*mailbox);
        requestsServed.fetch_add(1, std::memory_order_release);
        mailbox->Release();
        FreeRetired();
        outstanding.fetch_sub(1, std::memory_order_release);
        outstanding.notify_all();
    }
}

void PXSampleLoader::Serve(Mailbox& mailbox) noexcept
{
    uint32_t generation = 0;
    std::string name;
    try {
        const std::lock_guard guard(mailbox.nameLock);
        if (mailbox.abandoned.load(std::memory_order_relaxed) || stopping.load(std::memory_order_relaxed)) return;
        generation = mailbox.requested.load(std::memory_order_seq_cst);
        if (generation == mailbox.served) return;  // answered already
        if (const char* text = mailbox.name.load(std::memory_order_acquire)) name = text;
    } catch (...) {
        return;  // no memory for the name: the voice stays silent until it is asked for again
    }
    mailbox.served = generation;

    auto stale = [this, &mailbox, generation] {
        return mailbox.abandoned.load(std::memory_order_relaxed) || stopping.load(std::memory_order_relaxed) ||
               mailbox.requested.load(std::memory_order_relaxed) != generation;
    };
    Result* result = new (std::nothrow) Result;
    if (result) {
        result->generation = generation;
        result->sample.Load(name.c_str(), mailbox.layout, stale);
        if (stale()) {
            delete result;
            return;
        }
        if (result->sample.HasFailed()) {
            try {
                Watch(mailbox, generation);
            } catch (...) {
                // No memory for the watch list: the file is not looked for again until asked for again.
            }
        }
        delete mailbox.ready.exchange(result, std::memory_order_acq_rel);  // one never taken is stale
    }
    mailbox.delivered.store(generation, std::memory_order_release);
    mailbox.delivered.notify_all();
}

void PXSampleLoader::FreeRetired() noexcept
{
    for (Result* r = retired.exchange(nullptr, std::memory_order_acquire); r;) {
        Result* next = r->next;
        delete r;
        r = next;
    }
}

void PXSampleLoader::Watch(Mailbox& mailbox, uint32_t generation)
{
    for (Watched& w : watched) {
        if (w.mailbox == &mailbox) {
            w.generation = generation;
            return;
        }
    }
    if (watched.empty()) nextLook = std::chrono::steady_clock::now() + watchInterval;
    watched.push_back({&mailbox, generation});
    mailbox.references.fetch_add(1, std::memory_order_relaxed);
    watchedCount.store(static_cast<int>(watched.size()), std::memory_order_release);
}

void PXSampleLoader::ForgetWatched(size_t index) noexcept
{
    Mailbox* mailbox = watched[index].mailbox;
    watched[index] = watched.back();
    watched.pop_back();
    watchedCount.store(static_cast<int>(watched.size()), std::memory_order_release);
    mailbox->Release();
}

void PXSampleLoader::LookForWatched() noexcept
{
    for (size_t k = watched.size(); k-- > 0;) {
        if (held.load(std::memory_order_acquire) || stopping.load(std::memory_order_acquire)) return;
        Mailbox& mailbox = *watched[k].mailbox;
        const uint32_t generation = watched[k].generation;
        std::string name;
        bool replaced = false;
        try {
            const std::lock_guard guard(mailbox.nameLock);
            replaced = mailbox.abandoned.load(std::memory_order_relaxed) ||
                       mailbox.requested.load(std::memory_order_seq_cst) != generation;
            if (!replaced)
                if (const char* text = mailbox.name.load(std::memory_order_acquire)) name = text;
        } catch (...) {
            continue;  // no memory for the name: looked for next time
        }
        if (replaced) {
            ForgetWatched(k);  // the owner is gone or asked for another name (the lock let go first)
            continue;
        }
        auto stale = [this, &mailbox, generation] {
            return mailbox.abandoned.load(std::memory_order_relaxed) || stopping.load(std::memory_order_relaxed) ||
                   mailbox.requested.load(std::memory_order_relaxed) != generation;
        };
        Result* result = new (std::nothrow) Result;
        if (!result) continue;
        result->generation = generation;
        if (!result->sample.Load(name.c_str(), mailbox.layout, stale) || stale()) {
            delete result;  // still missing, or no longer wanted (forgotten at the next look)
            continue;
        }
        // The owner takes it at the top of a block; a failed result it has not taken yet goes.
        delete mailbox.ready.exchange(result, std::memory_order_acq_rel);
        ForgetWatched(k);
    }
}
