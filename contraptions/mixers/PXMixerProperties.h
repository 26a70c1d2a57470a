#pragma once

#include <span>

#include "DQDoubleProperty.h"
#include "DQStaticPropertyTable.h"

// Upper end of every mixer gain (master and channels), linear.
inline constexpr double PXMixerMaxGain = 1.0;

// Registers a mixer's properties in their table order: "MasterGain", then channel by channel
// "Gain_k" and, when the mixer has pans, "Pan_k" (k from 0). UI thread.
void PXAddMixerProperties(DQStaticPropertyTable::ClassInfo& info, const DQStaticPropertyTable& table,
                          const DQDoubleProperty& master, std::span<const DQDoubleProperty> gains,
                          std::span<const DQDoubleProperty> pans = {});
