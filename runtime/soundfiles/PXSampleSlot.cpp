#include "PXSampleSlot.h"

const PXSampleFile PXSampleSlot::kNone;

PXSampleSlot::PXSampleSlot(PXSampleFile::Layout layout) : PXSampleSlot(layout, PXSampleLoader::Instance()) {}

PXSampleSlot::PXSampleSlot(PXSampleFile::Layout layout, PXSampleLoader& loader_)
    : loader(loader_), mailbox(new PXSampleLoader::Mailbox(layout))
{
}

PXSampleSlot::~PXSampleSlot()
{
    {
        const std::lock_guard guard(mailbox->nameLock);
        mailbox->abandoned.store(true, std::memory_order_relaxed);
    }
    // Freed on the loader's thread: the owner may be deleted under the graph lock.
    loader.Retire(held);
    mailbox->Release();
}

void PXSampleSlot::Request(const char* name) noexcept
{
    loader.Retire(held);
    held = nullptr;
    mailbox->name.store(name, std::memory_order_release);
    mailbox->requested.store(++generation, std::memory_order_seq_cst);
    // No name is no sample: nothing to read (a load still running for an older name is dropped).
    pending = name && *name;
    if (pending) loader.Post(*mailbox);
}

bool PXSampleSlot::TakeLoaded() noexcept
{
    if (!pending) {
        if (!HasFailed()) return false;
        if (!PXWaitForSampleLoads::IsWaiting()) return TakeFound();
        // Offline: the name is read again on this thread's count of blocks, and waited for below.
        if (!held->sample.RetryDue()) return false;
        Request(mailbox->name.load(std::memory_order_relaxed));
    }
    if (PXWaitForSampleLoads::IsWaiting()) {
        for (uint32_t d = mailbox->delivered.load(std::memory_order_acquire); d != generation;
             d = mailbox->delivered.load(std::memory_order_acquire))
            mailbox->delivered.wait(d, std::memory_order_acquire);
    }
    // `delivered` before `ready`: the loader fills `ready` before it raises `delivered`.
    const uint32_t delivered = mailbox->delivered.load(std::memory_order_acquire);
    PXSampleLoader::Result* result = mailbox->ready.exchange(nullptr, std::memory_order_acq_rel);
    if (!result) {
        // Answered without a sample (the loader ran out of memory): silent until asked again.
        if (delivered == generation) pending = false;
        return false;
    }
    if (result->generation != generation) {
        loader.Retire(result);
        return false;
    }
    held = result;
    pending = false;
    return true;
}

bool PXSampleSlot::TakeFound() noexcept
{
    if (!mailbox->ready.load(std::memory_order_relaxed)) return false;
    PXSampleLoader::Result* result = mailbox->ready.exchange(nullptr, std::memory_order_acq_rel);
    if (!result) return false;
    if (result->generation != generation || result->sample.HasFailed()) {
        loader.Retire(result);
        return false;
    }
    loader.Retire(held);
    held = result;
    return true;
}
