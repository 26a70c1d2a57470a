#pragma once

#include <fstream>
#include <string>

#include "PXContraption.h"
#include "PXDocument.h"
#include "PXPropertyController.h"
#include "PXPropertyControllerTable.h"
#include "PXTestSignalGenerator.h"

// Songs that start, by automation points at tick 0, otherwise than they are stored, and are opened
// from their file as a user opens them: the export's and the engine's tests of the song's start.

// A point at tick 0 that plays `value` on the double property `index` of `c`.
inline bool PointAtTickZero(PXContraption& c, int index, double value)
{
    auto* controller = dynamic_cast<PXDoublePropertyController*>(c.GetControllerTable().Controller(index));
    if (!controller) return false;
    controller->points = {{0.0, value}};
    controller->mode = PXPropertyController::kModePlaying;
    return true;
}

// The TestGen `gen` (440 Hz at 0.5 stored) starts on its preset 3 (880 Hz) at a level of 0.25 and
// goes to its preset 5 (660 Hz) at tick 96, the second bar.
inline bool AutomateToneFromTickZero(PXContraption& gen)
{
    auto* tone = static_cast<PXTestSignalGenerator*>(gen.GetSignalProcessor());
    tone->Amplitude.Set(0.5);
    tone->Frequency.Set(880.0);
    gen.StorePreset(3);
    tone->Frequency.Set(660.0);
    gen.StorePreset(5);
    tone->Frequency.Set(440.0);
    PXPresetPropertyController* presets = gen.GetControllerTable().PresetController();
    presets->points = {{0.0, 3}, {96.0, 5}};
    presets->mode = PXPropertyController::kModePlaying;
    return PointAtTickZero(gen, 0, 0.25);
}

// The document written to `path` and opened from there.
inline bool ReopenFromFile(PXDocument& doc, const std::string& path)
{
    {
        std::ofstream file(path, std::ios::binary);
        if (!doc.WriteTo(file)) return false;
    }
    return doc.OpenFile(path.c_str());
}
