#pragma once

#include <vector>

#include "DQBoolProperty.h"
#include "DQCStringProperty.h"
#include "DQDoubleProperty.h"
#include "DQDynSigContext.h"
#include "DQIntProperty.h"
#include "DQPropertyUnits.h"
#include "DQRangeProperty.h"
#include "DQSignalProcessor.h"
#include "DQStaticPropertyTable.h"

// Small processors that tests, benchmarks and fuzz targets build patches from. Without GoogleTest,
// so that every program may include them.

// A processor whose persistent values are (0.5, 440, 1), like a test tone generator's; its outlet
// carries its volume.
struct ToneProcessor : DQSignalProcessor {
    ToneProcessor() : DQSignalProcessor(nullptr, 0, 1) {}
    void Process() noexcept override { OutletBuffer(0).Fill(static_cast<float>(volume.Get())); }
    void PropertiesChanged() override { ++changes; }
    DQPropertyTable* GetPropertyTable() override
    {
        static DQStaticPropertyTable::ClassInfo info;
        return table.Bind(info, [this](DQStaticPropertyTable::ClassInfo& c) {
            c.AddProperty(table, volume, "Volume", &DQVolumeUnitsInstance, 0.0, 1.0, true);
            c.AddProperty(table, frequency, "Frequency", &DQFrequencyUnitsInstance, 20.0, 20000.0, true);
            c.AddProperty(table, waveform, "Waveform", &DQAbstractUnitsInstance, 0.0, 3.0, true);
        });
    }
    DQDoubleProperty volume{0.5};
    DQDoubleProperty frequency{440.0};
    DQIntProperty waveform{1};
    DQStaticPropertyTable table;
    int changes = 0;
};

// One property of every kind a controller can drive, and two that cannot have one; an inlet, and
// an outlet that carries the level.
struct KindsProcessor : DQSignalProcessor {
    KindsProcessor() : DQSignalProcessor(nullptr, 1, 1) {}
    void Process() noexcept override { OutletBuffer(0).Fill(static_cast<float>(level.Get())); }
    DQPropertyTable* GetPropertyTable() override
    {
        static DQStaticPropertyTable::ClassInfo info;
        return table.Bind(info, [this](DQStaticPropertyTable::ClassInfo& c) {
            c.AddProperty(table, on, "On", &DQAbstractUnitsInstance, 0.0, 1.0, true);
            c.AddProperty(table, steps, "Steps", &DQAbstractUnitsInstance, -8.0, 8.0, true);
            c.AddProperty(table, level, "Level", &DQAbstractUnitsInstance, 0.0, 10.0, true);
            c.AddProperty(table, band, "Band", &DQAbstractUnitsInstance, 0.0, 1.0, true);
            c.AddProperty(table, file, "File", &DQAbstractUnitsInstance, 0.0, 1.0, true);
            c.AddProperty(table, fixed, "Fixed", &DQAbstractUnitsInstance, 2.0, 2.0, true);
        });
    }
    DQBoolProperty on{false};
    DQIntProperty steps{0};
    DQDoubleProperty level{0.0};
    DQRangeProperty band{0.25f, 0.75f};
    DQCStringProperty file{""};
    DQDoubleProperty fixed{2.0};
    DQStaticPropertyTable table;
};

// An end of the graph (inlets, no outlet) that keeps the last block of every inlet, without
// allocating while it processes; optionally it also appends every block of inlet 0 to `record`.
struct SinkProcessor : DQSignalProcessor {
    explicit SinkProcessor(DQDynSigContext* context = nullptr, int inlets = 1)
        : DQSignalProcessor(context, inlets, 0), last(static_cast<size_t>(inlets))
    {
    }
    void Process() noexcept override
    {
        for (int i = 0; i < InletCount(); ++i) last[static_cast<size_t>(i)].Copy(InletSignal(i));
        heard = InletSignal(0)[0];
        if (record) record->insert(record->end(), InletSignal(0).Samples(), InletSignal(0).Samples() + DQBlockSize);
    }
    std::vector<DQSignal> last;            // per inlet, the block read last
    float heard = -1.0f;                   // the first sample of inlet 0's last block; -1 before the first
    std::vector<float>* record = nullptr;  // not owned
};

// A source whose outlets carry what the test writes into them before each block.
struct HeldSource : DQSignalProcessor {
    HeldSource(DQDynSigContext* context, int outlets) : DQSignalProcessor(context, 0, outlets) {}
    void Process() noexcept override {}
};
