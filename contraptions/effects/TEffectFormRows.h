#pragma once

#include <QFontMetrics>
#include <QLabel>

#include <algorithm>

#include "KWQLSlider.h"
#include "KWRangeSlider.h"
#include "TContraptionForm.h"

// The layout shared by the effect windows made of rows of a caption and a horizontal slider: the
// caption at the left, the 140 x 20 slider against the right edge, one row every 25 pixels below
// the header.
namespace effectform {

constexpr int kFirstRowTop = 22;    // client pixels
constexpr int kRowPitch = 25;
constexpr int kSliderWidth = 140;
constexpr int kSliderHeight = 20;
constexpr int kMargin = 4;

inline int RowTop(int row) { return kFirstRowTop + row * kRowPitch; }
inline QRect SliderBounds(int clientWidth, int row)
{
    return {clientWidth - kMargin - kSliderWidth, RowTop(row), kSliderWidth, kSliderHeight};
}

// The row's caption, in the room left of the slider, centred on the slider's height. A caption
// wider than its room, as some desktop fonts make it, gets room beside it or is narrowed when the
// window is shown (FitCaptionsToRoom), never cut off or run under the control beside it.
inline QLabel* AddRowLabel(TContraptionForm& form, const char* name, const QString& caption, int row,
                           int clientWidth)
{
    const int room = SliderBounds(clientWidth, row).left() - kMargin - 2;
    return form.Add<QLabel>(name, {kMargin, RowTop(row) + 3, room, 14}, caption);
}

inline KWQLSlider* AddSliderRow(TContraptionForm& form, const char* labelName, const QString& caption,
                                const char* sliderName, int clientWidth, int row, double min, double max,
                                KWQLSliderScale scale = scLinear)
{
    AddRowLabel(form, labelName, caption, row, clientWidth);
    auto* slider = form.Add<KWQLSlider>(sliderName, SliderBounds(clientWidth, row));
    slider->SetOrientation(soHorizontal);
    slider->SetMin(min);
    slider->SetMax(max);
    slider->SetScale(scale);
    return slider;
}

}  // namespace effectform
