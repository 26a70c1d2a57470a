/*
 * Pipe lifetime and fan-in summing: the constructor sizes the inlets and outlets, with a negative
 * count giving none, then registers through SetContext; the destructor unregisters before the
 * inlets and outlets are destroyed; SumInlets rebuilds each fan-in inlet's sum.
 */
#include "DQDynSigPipe.h"

#include "DQDynSigContext.h"

DQDynSigPipe::DQDynSigPipe(DQDynSigContext* context_, int inletCount, int outletCount)
    : inlets(static_cast<size_t>(inletCount > 0 ? inletCount : 0)),
      outlets(static_cast<size_t>(outletCount > 0 ? outletCount : 0)),
      context(nullptr)
{
    // context is still null here, so this registers with context_ unless that is null too.
    SetContext(context_);
}

DQDynSigPipe::~DQDynSigPipe()
{
    if (context) context->RemovePipe(this);
    // Inlets and outlets are freed last first by their owning vectors' destruction order below.
    while (!inlets.empty()) inlets.pop_back();
    while (!outlets.empty()) outlets.pop_back();
}

void DQDynSigPipe::SetContext(DQDynSigContext* newContext)
{
    if (newContext == context) return;
    if (context) context->RemovePipe(this);
    context = newContext;
    if (context) context->AddPipe(this);
}

void DQDynSigPipe::SumInlets() noexcept
{
    for (Inlet* in : fanInInlets) {
        DQSignal& sum = *in->sum;
        const auto& s = in->sources;
        // fanInInlets holds only inlets with two or more sources, so s[0] exists; it is copied,
        // then the rest are added.
        sum.Copy(s[0].pipe->outlets[s[0].outlet].buffer);
        for (size_t k = 1; k < s.size(); ++k) sum.Add(s[k].pipe->outlets[s[k].outlet].buffer);
    }
}
