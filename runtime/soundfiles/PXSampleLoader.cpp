#include "PXSampleLoader.h"

#include <cerrno>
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
    static PXSampleLoader* const loader = new PXSampleLoader;
    struct Stopper {
        ~Stopper() { loader->Stop(); }
    };
    static const Stopper stopper;
    return *loader;
}

PXSampleLoader::PXSampleLoader()
{
    sem_init(&wake, 0, 0);
    thread = std::thread([this] { Run(); });
}

void PXSampleLoader::Stop() noexcept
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

void PXSampleLoader::Run() noexcept
{
    for (;;) {
        while (sem_wait(&wake) != 0 && errno == EINTR) {
        }
        FreeRetired();
        const bool stop = stopping.load(std::memory_order_acquire);
        if (held.load(std::memory_order_acquire) && !stop) continue;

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
            mailbox->Release();
            FreeRetired();
            outstanding.fetch_sub(1, std::memory_order_release);
            outstanding.notify_all();
        }
        if (stop) return;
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
