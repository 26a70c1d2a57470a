#pragma once

#include <QPalette>

#include <vector>

#include "KWValueMapping.h"

class QPainter;

// The sunken channel, thumbs and etched tick marks that the slider and the range slider share.
//
// Everything here is drawn in "vertical form": rows run along the track (row 0 at the top end), columns
// across it. A horizontal control draws the same picture through a transform that swaps x and y, so
// the light still falls from the upper left.

// Tick margin on each side of the channel: 5 pixels when ticks are shown, else 0.
int KWSliderTickMargin(TTickStyle style);

// One thumb as it shows through its window of the channel.
struct KWSliderThumbView {
    int top = 0;          // first row of the thumb
    int length = 9;       // rows
    bool pressed = false;
    int windowFirst = 1;  // the rows of the channel through which this thumb is seen
    int windowLast = 0;
};

// The channel frame of a control `across` by `along` pixels with tick margin m, the thumbs seen
// through their windows, and the inner end lines touched up where no thumb covers them.
void KWPaintSliderChannel(QPainter& p, const QPalette& pal, int across, int along, int m,
                          const std::vector<KWSliderThumbView>& thumbs);

// One etched tick across both margins at `row`, with the highlight one row further along. End ticks are
// 4 pixels long from the edge, the others 3 pixels long starting 1 pixel in.
void KWPaintSliderTick(QPainter& p, const QPalette& pal, int across, int row, bool end);

struct KWSliderTick {
    int k = 0;  // pixel offset along the travel, 0 .. travel
    bool end = false;
    bool operator==(const KWSliderTick&) const = default;
};

// The ticks to draw, in drawing order: the end ticks at 0 and travel (when endTicks), then automatic
// ticks (a tick on the pixel of the previous one is skipped) or manual ticks in list order (a tick
// exactly 2 pixels beyond the previous one is skipped). No ticks when the travel is not positive.
std::vector<KWSliderTick> KWSliderTicks(TTickStyle style, bool endTicks, int travel, double min, double max,
                                        KWValueScale scale, double frequency, const std::vector<double>& manual);
