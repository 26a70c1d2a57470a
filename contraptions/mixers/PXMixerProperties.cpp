#include "PXMixerProperties.h"

#include <cstdio>

#include "DQPropertyUnits.h"

// Registers the master gain, then each channel's gain and, where given, its pan, under names built
// from the channel index.
void PXAddMixerProperties(DQStaticPropertyTable::ClassInfo& info, const DQStaticPropertyTable& table,
                          const DQDoubleProperty& master, std::span<const DQDoubleProperty> gains,
                          std::span<const DQDoubleProperty> pans)
{
    info.AddProperty(table, master, "MasterGain", &DQGainUnitsInstance, 0.0, PXMixerMaxGain, true);
    // 16 bytes hold "Gain_" or "Pan_" followed by any int index and the terminator.
    char name[16];
    for (size_t k = 0; k < gains.size(); ++k) {
        std::snprintf(name, sizeof name, "Gain_%d", static_cast<int>(k));
        info.AddProperty(table, gains[k], name, &DQGainUnitsInstance, 0.0, PXMixerMaxGain, true);
        // Only the first pans.size() channels get a pan; with the default empty span, none do.
        if (k >= pans.size()) continue;
        std::snprintf(name, sizeof name, "Pan_%d", static_cast<int>(k));
        info.AddProperty(table, pans[k], name, &DQPanningUnitsInstance, 0.0, 1.0, true);
    }
}
