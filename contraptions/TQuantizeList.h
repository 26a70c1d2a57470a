#pragma once

#include <cstdint>

class QComboBox;

// The "Quant" list of the granulator windows: the song-clock grids an onset can be pulled toward,
// each item standing for a number of clock ticks that goes into a QuantizeClocks property.
namespace quantizelist {

// Fills `list` with the twelve grid items, all visible when it drops down. UI thread.
void Fill(QComboBox* list);

// Selects the item whose ticks equal `clocks`. A value no item has (from a document, a preset,
// automation) leaves the selection as it is. UI thread.
void Show(QComboBox* list, int32_t clocks);

// The ticks of the item `list` shows: 0 (no grid) when it shows none. UI thread.
int32_t Clocks(const QComboBox* list);

}  // namespace quantizelist
