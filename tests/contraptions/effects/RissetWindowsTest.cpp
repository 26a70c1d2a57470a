// The RissetFilters and RissetTones windows, opened from their makers in the document and driven as
// a user drives them.
#include <gtest/gtest.h>

#include <QFontMetrics>
#include <QLabel>
#include <QTest>

#include <atomic>
#include <string>
#include <thread>
#include <utility>
#include <vector>

#include "EffectRig.h"
#include "PXRissetFilters.h"
#include "PXRissetTones.h"
#include "TRissetFiltersForm.h"
#include "TRissetTonesForm.h"
#include "WidgetEvents.h"
#include "WindowTestSupport.h"

namespace windowtest {
namespace {

struct RissetWindowCase {
    const char* type;
    QSize client;
    const char* requiredLabel;
    std::vector<std::pair<const char*, const char*>> bindings;  // control's object name, property
};

const std::vector<RissetWindowCase>& Cases()
{
    static const std::vector<RissetWindowCase> cases = {
        {"RissetFilters",
         {202, 149},
         "RequiredFiltsLabel",
         {{"RateSlider", "Rate"},
          {"SpacingSlider", "Spacing"},
          {"RangeRangeSlider", "Range"},
          {"MaxFiltsNumberEdit", "MaxFilters"},
          {"QSlider", "FilterQ"}}},
        {"RissetTones",
         {202, 124},
         "RequiredOscsLabel",
         {{"RateSlider", "Rate"},
          {"SpacingSlider", "Spacing"},
          {"RangeRangeSlider", "Range"},
          {"MaxOscsNumberEdit", "MaxOscillators"}}},
    };
    return cases;
}

using RissetWindowTest = WindowTest;

// Each window opens from its maker with every control bound to its property, inside its client area,
// no control over another, no caption cut off, the Rate slider ticked at 0, and the label showing
// what the default range needs: "( 10 required )". Each window is rendered.
TEST_F(RissetWindowTest, WindowsOpenWithTheirControlsBoundAndTheRequiredCount)
{
    for (const RissetWindowCase& wc : Cases()) {
        SCOPED_TRACE(wc.type);
        PXContraption* c = Make(wc.type);
        ASSERT_NE(c, nullptr);
        auto* f = Open<TRissetForm>(c);
        ASSERT_NE(f, nullptr);
        EXPECT_EQ(f->_PXFormLabel->text().toStdString().find(wc.type), 0u);
        for (const auto& [name, property] : wc.bindings) {
            auto* control = f->findChild<QWidget*>(QString::fromLatin1(name));
            ASSERT_NE(control, nullptr) << name;
            const int index = f->PropertyIndex(property);
            ASSERT_GE(index, 0) << property;
            ASSERT_NE(f->BindingOf(index), nullptr) << property;
            EXPECT_EQ(f->BindingOf(index)->Control(), control) << name;
        }
        EXPECT_EQ(f->RateSlider->GetTickStyle(), tsManual);
        EXPECT_EQ(f->RateSlider->Ticks(), std::vector<double>{0.0});
        auto* required = f->findChild<QLabel*>(QString::fromLatin1(wc.requiredLabel));
        ASSERT_NE(required, nullptr);
        FlushAllContraptionForms();
        EXPECT_EQ(required->text(), QStringLiteral("( 10 required )"));

        const QRect client(TContraptionForm::kFrame, TContraptionForm::kFrame, wc.client.width(), wc.client.height());
        EXPECT_GE(f->width(), client.right() + 1);
        EXPECT_GE(f->height(), client.bottom() + 1);
        for (QWidget* w : f->findChildren<QWidget*>(Qt::FindDirectChildrenOnly)) {
            if (!w->isVisibleTo(f) || w == f->_PXHeaderPanel) continue;
            EXPECT_TRUE(client.contains(w->geometry())) << w->objectName().toStdString();
            if (auto* label = qobject_cast<QLabel*>(w); label && !label->text().isEmpty()) {
                EXPECT_LE(label->fontMetrics().horizontalAdvance(label->text()), label->width())
                    << label->text().toStdString();
            }
            for (QWidget* other : f->findChildren<QWidget*>(Qt::FindDirectChildrenOnly)) {
                if (other == w || !other->isVisibleTo(f) || other == f->_PXHeaderPanel) continue;
                EXPECT_FALSE(w->geometry().intersects(other->geometry()))
                    << w->objectName().toStdString() << " " << other->objectName().toStdString();
            }
        }
        Render(f, (std::string(wc.type) + ".png").c_str());
        // The most a range of the window's own can need, 20 .. 10000 Hz a cent apart, still fits.
        marks = 0;
        DQPropertyTable* table = c->GetSignalProcessor()->GetPropertyTable();
        static_cast<DQDoubleProperty*>(table->GetProperty(f->PropertyIndex("Spacing")))->Set(1.0005777895065548);
        static_cast<DQRangeProperty*>(table->GetProperty(f->PropertyIndex("Range")))->Set(DQRange{20.0f, 10000.0f});
        c->PropertyChanged(f->PropertyIndex("Range"), false);
        FlushAllContraptionForms();
        EXPECT_EQ(required->text(), QStringLiteral("( 10759 required )"));
        EXPECT_LE(QFontMetrics(required->font()).horizontalAdvance(required->text()), required->width());
        Render(f, (std::string(wc.type) + "-widest.png").c_str());
    }
}

// A range narrower than one spacing is widened by the processor on the audio thread; the window
// learns it through the contraption's property-changed path at its next refresh (never before: it
// pulls), and its range slider and label show the new range.
TEST_F(RissetWindowTest, TheRangeTheProcessorWidensShowsInTheWindow)
{
    FixedNoiseSeed seed;
    for (const RissetWindowCase& wc : Cases()) {
        SCOPED_TRACE(wc.type);
        PXContraption* c = Make(wc.type);
        auto* f = Open<TRissetForm>(c);
        ASSERT_NE(f, nullptr);
        DQPropertyTable* table = c->GetSignalProcessor()->GetPropertyTable();
        auto* spacing = static_cast<DQDoubleProperty*>(table->GetProperty(f->PropertyIndex("Spacing")));
        auto* range = static_cast<DQRangeProperty*>(table->GetProperty(f->PropertyIndex("Range")));
        spacing->Set(4.0);
        range->Set(DQRange{1000.0f, 2000.0f});
        c->PropertyChanged(f->PropertyIndex("Spacing"), false);
        c->PropertyChanged(f->PropertyIndex("Range"), false);
        FlushAllContraptionForms();
        EXPECT_NEAR(f->RangeRangeSlider->GetValue1(), 2000.0, 1e-3);
        marks = 0;

        {
            EffectRig rig(c->GetSignalProcessor(), false);
            rig.RunSilence(DQBlockSize);
        }
        EXPECT_EQ(range->Get(), (DQRange{1000.0f, 4000.0f}));
        EXPECT_NEAR(f->RangeRangeSlider->GetValue1(), 2000.0, 1e-3) << "shown only at the next refresh";
        FlushAllContraptionForms();
        EXPECT_NEAR(f->RangeRangeSlider->GetValue0(), 1000.0, 1e-3);
        EXPECT_NEAR(f->RangeRangeSlider->GetValue1(), 4000.0, 1e-3);
        EXPECT_EQ(f->RequiredLabel->text(), QStringLiteral("( 1 required )"));
        EXPECT_EQ(marks.load(), 0) << "a value the processor writes is not a user edit";
        Render(f, (std::string(wc.type) + "-widened.png").c_str());
    }
}

// The window and the audio thread share the range: while the processor plays block after block on
// its own thread (widening every range narrower than one spacing and flagging the window), the user
// drags the range slider back and forth between a narrow and a wide range and the window refreshes.
// The user's last, wide range stands at the end, and the slider and the label show it.
TEST_F(RissetWindowTest, WindowAndAudioThreadShareTheRange)
{
    FixedNoiseSeed seed;
    PXContraption* c = Make("RissetFilters");
    auto* f = Open<TRissetFiltersForm>(c);
    ASSERT_NE(f, nullptr);
    auto& filters = *static_cast<PXRissetFilters*>(c->GetSignalProcessor());
    filters.Spacing.Set(4.0);
    {
        EffectRig rig(&filters, false);
        rig.Feed(0);
        std::atomic<bool> stop{false};
        std::thread audio([&] {
            while (!stop.load()) rig.RunSilence(DQBlockSize);
        });
        // A drag moves the thumbs, then reports the new range.
        auto drag = [f](double low, double high) {
            f->RangeRangeSlider->SetValue0(low);
            f->RangeRangeSlider->SetValue1(high);
            f->RangeRangeSlider->OnChange(f->RangeRangeSlider, low, high);
        };
        for (int round = 0; round < 300; ++round) {
            const double low = 100.0 + round;
            drag(low, low * 1.5);
            FlushAllContraptionForms();
            drag(low, low * 20.0);
            FlushAllContraptionForms();
        }
        stop.store(true);
        audio.join();
    }
    EXPECT_EQ(filters.Range.Get(), (DQRange{399.0f, 7980.0f}));
    FlushAllContraptionForms();
    EXPECT_NEAR(f->RangeRangeSlider->GetValue0(), 399.0, 1e-3);
    EXPECT_NEAR(f->RangeRangeSlider->GetValue1(), 7980.0, 1e-2);
    EXPECT_EQ(f->RequiredFiltsLabel->text(), QStringLiteral("( 3 required )"));
}

// The user drags the Spacing slider: the property follows, the edit is reported, and the label
// counts again for the new spacing.
TEST_F(RissetWindowTest, DraggingSpacingRecountsTheRequiredVoices)
{
    for (const RissetWindowCase& wc : Cases()) {
        SCOPED_TRACE(wc.type);
        PXContraption* c = Make(wc.type);
        auto* f = Open<TRissetForm>(c);
        ASSERT_NE(f, nullptr);
        FlushAllContraptionForms();
        marks = 0;
        QWidget* slider = f->SpacingSlider;
        const QPoint from(slider->width() / 2, slider->height() / 2);
        QTest::mousePress(slider, Qt::LeftButton, {}, from);
        DragMove(slider, from - QPoint(400, 0));
        QTest::mouseRelease(slider, Qt::LeftButton, {}, from - QPoint(400, 0));
        auto* spacing = static_cast<DQDoubleProperty*>(
            c->GetSignalProcessor()->GetPropertyTable()->GetProperty(f->PropertyIndex("Spacing")));
        EXPECT_NEAR(spacing->Get(), 1.0005777895065548, 1e-9) << "the left end of the slider";
        EXPECT_GT(marks.load(), 0);
        EXPECT_EQ(f->RequiredLabel->text(),
                  QStringLiteral("( %1 required )").arg(PXRissetRequiredVoices({80.0f, 4000.0f}, spacing->Get())));
        EXPECT_EQ(f->RequiredLabel->text(), QStringLiteral("( 6773 required )"));
        Render(f, (std::string(wc.type) + "-finest.png").c_str());
    }
}

}  // namespace
}  // namespace windowtest
