#include <gtest/gtest.h>

#include <QCheckBox>
#include <QComboBox>
#include <QLineEdit>
#include <QTest>

#include <string>
#include <utility>
#include <vector>

#include "DQGrainScheduler.h"
#include "PXDUVozevuvuro.h"
#include "PXZezezorev.h"
#include "TGranularDelayForm.h"
#include "WidgetEvents.h"
#include "WindowTestSupport.h"

namespace windowtest {
namespace {

using GranularDelayWindowTest = WindowTest;

struct RangeCase {
    const char* control;
    const char* property;
    KWRangeSliderScale scale;
};

const std::vector<RangeCase> kRanges = {
    {"AmpSlider", "Amplitude", rscLinear},          {"PanSlider", "Panning", rscLinear},
    {"DelaySlider", "DelayTime", rscLinear},        {"PitchSlider", "PitchScaler", rscOctave},
    {"IOTSlider", "InteronsetTime", rscLogarithmic}, {"GDurSlider", "GrainDuration", rscLogarithmic},
    {"TrapFactSlider", "AttDecRatio", rscLinear},   {"SkewSlider", "GrainSkew", rscLinear},
};

// Both windows: every range slider bound to its property with the property's limits and its
// scale, the ticks at 1.0 (transposition) and 0.5 (skew), the captions over the sliders in the
// window's order, the grain count and Freeze bound, and the grid list with its twelve items.
TEST_F(GranularDelayWindowTest, RangeSlidersCaptionsAndListOfBothWindows)
{
    struct WindowCase {
        const char* type;
        std::vector<RangeCase> extra;
        std::vector<const char*> captions;
    };
    const WindowCase cases[] = {
        {"DUVozevuvuro",
         {},
         {"InGain", "Amp", "Pan", "Delay", "Feed", "Mix", "Trans", "IOT", "GDur", "Shape", "Skew", "Quant"}},
        {"Zezezorev",
         {{"FilterFrequencySlider", "FilterFrequency", rscLogarithmic}, {"FilterQSlider", "FilterQ", rscLinear}},
         {"InGain", "Amp", "Pan", "Delay", "Feed", "Mix", "Trans", "IOT", "Quant", "GDur", "Shape", "Skew", "FFreq",
          "FQ"}},
    };
    for (const WindowCase& wc : cases) {
        SCOPED_TRACE(wc.type);
        PXContraption* c = Make(wc.type);
        auto* f = Open<TGranularDelayForm>(c);
        ASSERT_NE(f, nullptr);
        DQPropertyTable* table = c->GetSignalProcessor()->GetPropertyTable();
        std::vector<RangeCase> ranges = kRanges;
        ranges.insert(ranges.end(), wc.extra.begin(), wc.extra.end());
        for (const RangeCase& r : ranges) {
            auto* slider = f->findChild<KWRangeSlider*>(QString::fromLatin1(r.control));
            ASSERT_NE(slider, nullptr) << r.control;
            const int index = f->PropertyIndex(r.property);
            ASSERT_NE(f->BindingOf(index), nullptr) << r.property;
            EXPECT_EQ(f->BindingOf(index)->Control(), slider) << r.control;
            EXPECT_EQ(slider->GetMin(), table->GetPropertyInfo(index)->GetMinimum()) << r.control;
            EXPECT_EQ(slider->GetMax(), table->GetPropertyInfo(index)->GetMaximum()) << r.control;
            EXPECT_EQ(slider->GetScale(), r.scale) << r.control;
            EXPECT_EQ(slider->GetOrientation(), rsVertical);
        }
        EXPECT_EQ(f->PitchSlider->Ticks(), std::vector<double>{1.0});
        EXPECT_EQ(f->PitchSlider->GetTickStyle(), tsManual);
        EXPECT_EQ(f->SkewSlider->Ticks(), std::vector<double>{0.5});
        EXPECT_EQ(f->BindingOf(f->PropertyIndex("MaxGrains"))->Control(), f->MaxGrainsNumberEdit);
        EXPECT_EQ(f->BindingOf(f->PropertyIndex("Freeze"))->Control(), f->FreezeCheckBox);
        EXPECT_EQ(f->FreezeCheckBox->text(), QStringLiteral("Freeze"));
        EXPECT_EQ(f->MaxGrainsLabel->text(), QStringLiteral("Max Grains:"));
        ASSERT_EQ(f->QuantComboBox->count(), DQQuantizeItemCount);
        EXPECT_EQ(f->QuantComboBox->itemText(9), QStringLiteral("1/16t"));
        EXPECT_EQ(f->QuantComboBox->currentText(), QStringLiteral("1/4")) << "24 ticks, the default";

        // The captions stand left to right in the window's order, each over its slider.
        int previous = -1;
        for (const char* caption : wc.captions) {
            QLabel* label = nullptr;
            for (QLabel* l : f->findChildren<QLabel*>())
                if (l->text() == QString::fromLatin1(caption)) label = l;
            ASSERT_NE(label, nullptr) << caption;
            EXPECT_GT(label->x(), previous) << caption;
            previous = label->x();
        }
    }
}

// The grid list writes QuantizeClocks when the user picks an item and reports the edit; a value
// written elsewhere selects its item once the window refreshes, and a value no item has leaves
// the list as it is.
TEST_F(GranularDelayWindowTest, GridListFollowsQuantizeClocks)
{
    PXContraption* c = Make("DUVozevuvuro");
    auto* f = Open<TGranularDelayForm>(c);
    ASSERT_NE(f, nullptr);
    auto& p = *static_cast<PXDUVozevuvuro*>(c->GetSignalProcessor());
    c->StorePreset(0);
    marks = 0;

    f->QuantComboBox->setFocus();
    QTest::keyClick(f->QuantComboBox, Qt::Key_Down);  // "1/4t"
    EXPECT_EQ(p.QuantizeClocks.Get(), 16);
    EXPECT_GT(marks.load(), 0);
    EXPECT_EQ(c->GetCurrentPreset(), -1);
    QTest::keyClick(f->QuantComboBox, Qt::Key_Home);  // "[none]"
    EXPECT_EQ(p.QuantizeClocks.Get(), 0);

    const int index = f->PropertyIndex("QuantizeClocks");
    for (const auto& [clocks, shown] : std::vector<std::pair<int32_t, const char*>>{
             {32, "1/2t"}, {96, "1"}, {5, "1"}, {2, "1/32t"}, {-3, "1/32t"}}) {
        p.QuantizeClocks.Set(clocks);
        c->PropertyChanged(index, false);
        FlushAllContraptionForms();
        EXPECT_EQ(f->QuantComboBox->currentText(), QString::fromLatin1(shown)) << clocks;
    }
}

// The user's Freeze click, a drag on the delay range and a typed grain count reach the processor;
// Zezezorev's filter sliders are the user's too.
TEST_F(GranularDelayWindowTest, UserEditsReachTheProcessor)
{
    PXContraption* c = Make("Zezezorev");
    auto* f = Open<TGranularDelayForm>(c);
    ASSERT_NE(f, nullptr);
    auto& p = *static_cast<PXZezezorev*>(c->GetSignalProcessor());
    marks = 0;

    QTest::mouseClick(f->FreezeCheckBox, Qt::LeftButton, {}, QPoint(8, f->FreezeCheckBox->height() / 2));
    EXPECT_TRUE(p.Freeze.Get());
    QTest::mouseClick(f->FreezeCheckBox, Qt::LeftButton, {}, QPoint(8, f->FreezeCheckBox->height() / 2));
    EXPECT_FALSE(p.Freeze.Get());

    // Both thumbs of the delay range sit at the bottom; the upper one is grabbed above the lower.
    QWidget* delay = f->DelaySlider;
    const QPoint bottom(delay->width() / 2, delay->height() - 11);
    QTest::mousePress(delay, Qt::LeftButton, {}, bottom);
    DragMove(delay, bottom - QPoint(0, 40));
    QTest::mouseRelease(delay, Qt::LeftButton, {}, bottom - QPoint(0, 40));
    EXPECT_GT(p.DelayTime.Get().high, 1000.0f);

    QWidget* q = f->FilterQSlider;
    const QPoint qBottom(q->width() / 2, q->height() - 11);
    const DQRange before = p.FilterQ.Get();
    QTest::mousePress(q, Qt::LeftButton, {}, qBottom);
    DragMove(q, qBottom - QPoint(0, 30));
    QTest::mouseRelease(q, Qt::LeftButton, {}, qBottom - QPoint(0, 30));
    EXPECT_NE(p.FilterQ.Get(), before);

    f->MaxGrainsNumberEdit->Editor()->selectAll();
    QTest::keyClicks(f->MaxGrainsNumberEdit->Editor(), QStringLiteral("7"));
    QTest::keyClick(f->MaxGrainsNumberEdit->Editor(), Qt::Key_Return);
    EXPECT_EQ(p.MaxGrains.Get(), 7);
    EXPECT_GT(marks.load(), 0);
}

}  // namespace
}  // namespace windowtest
