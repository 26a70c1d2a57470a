#include "PXSampleSlot.h"

const PXSampleFile PXSampleSlot::kNone;

PXSampleSlot::PXSampleSlot(PXSampleFile::Layout layout)
    : loader(PXSampleLoader::Instance()), mailbox(new PXSampleLoader::Mailbox(layout))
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
    if (!pending) return false;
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
