#pragma once

#include <span>

#include "DQBoolProperty.h"
#include "DQDoubleProperty.h"
#include "DQSignalProcessor.h"
#include "DQStaticPropertyTable.h"

// A routing matrix of M inputs and M outputs: every output is the sum of the inputs whose gate to
// it is on. Each route (input, output) has a level that glides toward 1 while its gate is on and
// toward 0 while it is off, on a one-pole curve whose speed the fade time sets; a route whose level
// has settled is a plain copy or add (on) or costs nothing (off). The sized classes below own the
// gates and the levels.
class PXRoutingMatrix : public DQSignalProcessor {
public:
    static constexpr double MaxFadeTime = 100000.0;  // ms
    static constexpr int MaxSize = 8;                 // inputs and outputs of the largest matrix

    // Under the graph lock, any thread: as made, every
    // route's level set at the next block to where its gate puts it (1 on, 0 off), without a fade.
    void Reset() noexcept override;
    // Audio thread, under the graph lock.
    void Process() noexcept override;

    // Inputs and outputs. Any thread.
    int Size() const noexcept { return size; }
    // The gate from `input` to `output`, both counted from 0. Any thread.
    DQBoolProperty& Gate(int input, int output) noexcept { return gates[static_cast<size_t>(input * size + output)]; }
    // The level of that route, 0..1. Audio thread (tests).
    double Level(int input, int output) const noexcept { return levels[static_cast<size_t>(input * size + output)]; }

    DQDoubleProperty FadeTime{50.0};  // ms

protected:
    PXRoutingMatrix(int size, std::span<DQBoolProperty> gates, std::span<double> levels);

    // "FadeTime", then "Gate1_1", "Gate1_2" ... input by input, each input's gates in output order,
    // numbered from 1. UI thread.
    DQPropertyTable* BindTable(DQStaticPropertyTable& table, DQStaticPropertyTable::ClassInfo& info);

private:
    void TakeFadeTime() noexcept;

    int size;                       // M
    std::span<DQBoolProperty> gates;  // M x M, input-major
    std::span<double> levels;         // M x M route levels 0..1, input-major
    double b = 0.0;                   // rising term of the level curve
    double a = 0.0;                   // decay factor of the level curve per sample
    bool levelsAtGates = true;        // the next block first sets every level to its gate's
};

// A routing matrix of M inputs and outputs: the gates, levels and property table of one
// contraption type.
template <int M>
class PXRoutingMatrixOf final : public PXRoutingMatrix {
public:
    static_assert(M <= MaxSize);
    PXRoutingMatrixOf() : PXRoutingMatrix(M, gates, levels) {}

    // UI thread.
    DQPropertyTable* GetPropertyTable() override
    {
        static DQStaticPropertyTable::ClassInfo info;
        return BindTable(table, info);
    }

private:
    DQBoolProperty gates[M * M];  // all off at first
    DQStaticPropertyTable table;
    double levels[M * M] = {};    // all 0 at first
};

// The processors of "4x4Matrix" and "8x8Matrix".
using PX4x4Matrix = PXRoutingMatrixOf<4>;
using PX8x8Matrix = PXRoutingMatrixOf<8>;
