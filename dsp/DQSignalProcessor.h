#pragma once

#include "DQDynSigPipe.h"

// Base of every contraption's processing object: a pipe with typed properties.
class DQSignalProcessor : public DQDynSigPipe {
public:
    using DQDynSigPipe::DQDynSigPipe;
};
