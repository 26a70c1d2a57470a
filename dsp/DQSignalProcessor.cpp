/*
 * Default property handling for processors: the shared empty table, and text read and write routed
 * through the processor's table.
 */
#include "DQSignalProcessor.h"

#include <mutex>

#include "DQDynSigContext.h"
#include "DQStaticPropertyTable.h"

DQPropertyTable* DQSignalProcessor::GetPropertyTable() { return &DQStaticPropertyTable::EmptyTable(); }

std::istream& DQSignalProcessor::ReadProperties(std::istream& in)
{
    // Reset clears state that Process uses, so it runs under the lock like Process does.
    if (DQDynSigContext* context = Context()) {
        std::lock_guard<DQMutex> guard(context->GetLock());
        Reset();
    } else {
        Reset();
    }
    // The table parses with the lock released; only the reset and the notification are serialised
    // with Process.
    GetPropertyTable()->Read(in);
    // Context() is asked again because the first context variable is scoped to the first if.
    if (DQDynSigContext* context = Context()) {
        std::lock_guard<DQMutex> guard(context->GetLock());
        PropertiesChanged();
    } else {
        PropertiesChanged();
    }
    return in;
}

std::ostream& DQSignalProcessor::WriteProperties(std::ostream& out) { return GetPropertyTable()->Write(out); }
