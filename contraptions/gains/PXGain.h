#pragma once

#include "DQBlockHelpers.h"
#include "DQDoubleProperty.h"
#include "DQSignalProcessor.h"
#include "DQStaticPropertyTable.h"

// A gain: C parallel channels (inlet c feeds outlet c) multiplied by one common gain, which
// reaches each new value linearly over one block. The sized classes below add the property table.
class PXGain : public DQSignalProcessor {
public:
    static constexpr double MaxGain = 4.0;  // linear, about +12 dB

    // Under the graph lock, any thread: as made, the ramp
    // without a value, so that the next block takes Gain at once.
    void Reset() noexcept override;
    // Audio thread, under the graph lock.
    void Process() noexcept override;

    DQDoubleProperty Gain{0.0};  // linear 0..4

protected:
    // Every block writes every outlet whole, so a chain of gains may share outlet blocks.
    explicit PXGain(int channels) : DQSignalProcessor(nullptr, channels, channels) { SetOutletsRewrittenEveryBlock(); }

    // "Gain". UI thread.
    DQPropertyTable* BindTable(DQStaticPropertyTable& table, DQStaticPropertyTable::ClassInfo& info);

private:
    DQVInterp ramp;  // the gain, never set at first
};

// A gain of C channels: the property table of one contraption type.
template <int C>
class PXGainOf final : public PXGain {
public:
    PXGainOf() : PXGain(C) {}

    // UI thread.
    DQPropertyTable* GetPropertyTable() override
    {
        static DQStaticPropertyTable::ClassInfo info;
        return BindTable(table, info);
    }

private:
    DQStaticPropertyTable table;
};

// The processors of "MGain", "SGain", "QGain" and "OGain".
using PXMGain = PXGainOf<1>;
using PXSGain = PXGainOf<2>;
using PXQGain = PXGainOf<4>;
using PXOGain = PXGainOf<8>;
