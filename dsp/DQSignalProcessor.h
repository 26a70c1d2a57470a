#pragma once

#include <iosfwd>

#include "DQDynSigPipe.h"

class DQPropertyTable;
class PXContraption;

// Base of every contraption's processing object: a pipe with typed properties, reached through
// its property table.
class DQSignalProcessor : public DQDynSigPipe {
public:
    using DQDynSigPipe::DQDynSigPipe;

    // The processor's property table; the default is the shared empty table. A processor class
    // with properties registers them here on the first call (see DQStaticPropertyTable). UI thread.
    virtual DQPropertyTable* GetPropertyTable();
    // Called after a document read or a preset recall wrote properties, under the graph lock.
    virtual void PropertiesChanged() {}
    // Resets the processor, reads the table's text, then calls PropertiesChanged, taking the graph
    // lock of the processor's context (when it has one) around the reset and around the call; the
    // text itself is read without the lock. UI thread, the lock not held or held by this thread.
    virtual std::istream& ReadProperties(std::istream& in);
    // Writes the table's text. UI thread.
    virtual std::ostream& WriteProperties(std::ostream& out);

    // The contraption that holds this processor, or null (an opaque back reference: the signal
    // library never looks inside it).
    PXContraption* GetOwner() const noexcept { return owner; }
    void SetOwner(PXContraption* contraption) noexcept { owner = contraption; }

private:
    PXContraption* owner = nullptr;
};

inline std::istream& operator>>(std::istream& in, DQSignalProcessor& processor)
{
    return processor.ReadProperties(in);
}
inline std::ostream& operator<<(std::ostream& out, DQSignalProcessor& processor)
{
    return processor.WriteProperties(out);
}
