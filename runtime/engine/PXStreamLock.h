#pragma once

#include "KWWaveStream.h"

// The wave stream's lock for its owner (KWWaveStream::Lock), released on every path out of the
// scope. UI thread.
class PXStreamLock {
public:
    explicit PXStreamLock(KWWaveStream& stream) : stream(stream) { stream.Lock(); }
    ~PXStreamLock() { stream.Unlock(); }
    PXStreamLock(const PXStreamLock&) = delete;
    PXStreamLock& operator=(const PXStreamLock&) = delete;

private:
    KWWaveStream& stream;
};
