#pragma once

#include <mutex>

#include "DQDynSigContext.h"
#include "DQSignalProcessor.h"

// Runs `f` holding the graph lock of the graph `processor` belongs to, so that the audio thread
// never meets the change half done. A processor in no graph yet runs `f` without a lock: nothing
// processes it. The lock is recursive, so a caller may hold it already.
template <class F>
void PXUnderGraphLock(DQSignalProcessor* processor, F&& f)
{
    DQDynSigContext* context = processor ? processor->Context() : nullptr;
    if (context) {
        std::lock_guard guard(context->GetLock());
        f();
    } else {
        f();
    }
}
