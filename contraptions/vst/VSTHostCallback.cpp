/*
 * Answers the plug-in's calls to the host and keeps a fixed table of 4096 records pairing attached
 * effects with their processors. Attach fills the first free slot and raises the high-water mark.
 * Detach clears a record's effect, then waits until no callback holds the record before clearing
 * its processor. Automation calls mark a processor's parameter and post at most one notify
 * message; DeliverAutomation, on the UI thread, then lets each attached processor take its edits.
 */
#include "VSTHostCallback.h"

#include <array>
#include <atomic>
#include <thread>

#include "DQSignal.h"
#include "PXEngineNotifyTarget.h"
#include "VSTSignalProcessor.h"

namespace {

constexpr intptr_t kHostVersion = 2;

// One record. A callback announces itself in `users` before it trusts `processor` and checks the
// effect again after; Detach clears the effect and waits until no callback is inside.
struct Record {
    std::atomic<AEffect*> effect{nullptr};
    std::atomic<VSTSignalProcessor*> processor{nullptr};
    std::atomic<int> users{0};
};

constexpr int kRecordCount = 4096;
std::array<Record, kRecordCount> records;
std::atomic<int> recordsInUse{0};  // high-water mark: slots beyond it were never used

std::atomic<int32_t> currentPluginId{0};
std::atomic<PXEngineNotifyTarget*> notifyTarget{nullptr};
std::atomic<bool> automationPosted{false};

// The processor recorded for `effect`, with its record's user count raised; null when unknown.
VSTSignalProcessor* Enter(AEffect* effect, Record*& entered) noexcept
{
    if (!effect) return nullptr;
    const int used = recordsInUse.load(std::memory_order_acquire);
    for (int i = 0; i < used; ++i) {
        Record& r = records[static_cast<size_t>(i)];
        // Users is raised before the effect is loaded a second time. If Detach cleared the effect
        // in between, the second load fails and the count is dropped again. If the effect still
        // matches, Detach's wait covers this caller until it lowers the count.
        if (r.effect.load(std::memory_order_acquire) != effect) continue;
        r.users.fetch_add(1, std::memory_order_acq_rel);
        if (r.effect.load(std::memory_order_acquire) == effect) {
            entered = &r;
            return r.processor.load(std::memory_order_acquire);
        }
        r.users.fetch_sub(1, std::memory_order_acq_rel);
    }
    return nullptr;
}

void Automate(AEffect* effect, int32_t index, float value) noexcept
{
    Record* record = nullptr;
    VSTSignalProcessor* processor = Enter(effect, record);
    if (!processor) return;
    const bool changed = processor->TakeAutomation(index, value);
    record->users.fetch_sub(1, std::memory_order_acq_rel);
    if (!changed) return;
    // Exchange returns the previous value: the first changed call after a delivery finds false and
    // posts, and later ones find true and return.
    if (automationPosted.exchange(true)) return;  // one message until it is delivered
    if (PXEngineNotifyTarget* target = notifyTarget.load()) target->PostEngineMessage(PXEngineNotifyTarget::kPluginAutomated);
}

}  // namespace

intptr_t VSTHostCallback(AEffect* effect, int32_t opcode, int32_t index, intptr_t, void*, float opt)
{
    switch (opcode) {
    case audioMasterAutomate:
        Automate(effect, index, opt);
        return 0;
    case audioMasterVersion:
        return kHostVersion;
    case audioMasterCurrentId:
        return currentPluginId.load();
    case audioMasterIdle:
        return 0;
    case audioMasterPinConnected:
        return 1;
    case audioMasterGetSampleRate:
        return static_cast<intptr_t>(DQSampleRate);
    case audioMasterGetBlockSize:
        return static_cast<intptr_t>(DQBlockSize);
    default:
        return 0;
    }
}

namespace VSTHost {

void SetCurrentPluginId(int32_t id) noexcept { currentPluginId.store(id); }

bool Attach(AEffect* effect, VSTSignalProcessor* processor) noexcept
{
    if (!effect || !processor) return false;
    for (int i = 0; i < kRecordCount; ++i) {
        Record& r = records[static_cast<size_t>(i)];
        // A slot that is partway through Detach has its effect cleared but its processor still
        // set, so it is not reused until both are null.
        if (r.effect.load() || r.processor.load()) continue;
        r.processor.store(processor, std::memory_order_release);
        // The processor is stored before the effect, so an Enter that matches the effect reads a
        // processor that is already set.
        r.effect.store(effect, std::memory_order_release);
        int used = recordsInUse.load();
        // The loop only raises the mark: once another Attach has raised it to i + 1 or beyond, it
        // ends without storing.
        while (used < i + 1 && !recordsInUse.compare_exchange_weak(used, i + 1)) {}
        return true;
    }
    return false;
}

void Detach(AEffect* effect) noexcept
{
    if (!effect) return;
    const int used = recordsInUse.load();
    for (int i = 0; i < used; ++i) {
        Record& r = records[static_cast<size_t>(i)];
        if (r.effect.load() != effect) continue;
        r.effect.store(nullptr, std::memory_order_release);
        while (r.users.load(std::memory_order_acquire) != 0) std::this_thread::yield();
        r.processor.store(nullptr, std::memory_order_release);
    }
}

void SetNotifyTarget(PXEngineNotifyTarget* target) noexcept { notifyTarget.store(target); }

void DeliverAutomation()
{
    automationPosted.store(false);  // calls from now on post again
    const int used = recordsInUse.load();
    for (int i = 0; i < used; ++i) {
        Record& r = records[static_cast<size_t>(i)];
        // A cleared effect marks a free slot or one being detached, and its processor is not
        // called.
        if (!r.effect.load()) continue;
        if (VSTSignalProcessor* processor = r.processor.load()) processor->DeliverAutomation();
    }
}

}  // namespace VSTHost
