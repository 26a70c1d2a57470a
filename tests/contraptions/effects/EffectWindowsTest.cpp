#include <gtest/gtest.h>

#include <QComboBox>
#include <QLineEdit>
#include <QMessageBox>
#include <QRadioButton>
#include <QTest>

#include <algorithm>
#include <cmath>
#include <string>
#include <utility>
#include <vector>

#include "DQNoteFormatting.h"
#include "DQPropertyInfo.h"
#include "DQPropertyTable.h"
#include "EffectRig.h"
#include "ModalDialogs.h"
#include "PX5Zerad.h"
#include "PXCmixReverb.h"
#include "PXDediDiravo.h"
#include "PXFlanger.h"
#include "PXMonoParametric.h"
#include "PXPhaser.h"
#include "PXRingAM.h"
#include "PXSDelay.h"
#include "EffectSignals.h"
#include "TCombs5Form.h"
#include "TDediDiravo.h"
#include "TFlangerForm.h"
#include "TParaEQForm.h"
#include "TPhaserForm.h"
#include "TRingAMForm.h"
#include "TSDelayForm.h"
#include "TVizodEruzirForm.h"
#include "WidgetEvents.h"
#include "WindowTestSupport.h"

namespace windowtest {
namespace {

using namespace measures;

// The largest difference of two renders over [from, to).
double MaxDifference(const Signal& a, const Signal& b, size_t from, size_t to)
{
    double d = 0.0;
    for (size_t i = from; i < to; ++i) d = std::max(d, static_cast<double>(std::abs(a[i] - b[i])));
    return d;
}

void Render(QWidget* w, const std::string& name)
{
    QDir().mkpath(QStringLiteral(TESSIVOX_RENDER_DIR));
    w->grab().save(QStringLiteral(TESSIVOX_RENDER_DIR "/") + QString::fromStdString(name) + ".png");
}

// A user's drag on a slider (along its length) or a knob (upwards), by `pixels`.
void Drag(QWidget* control, int pixels, bool horizontal)
{
    const QPoint from(control->width() / 2, control->height() / 2);
    const QPoint to = horizontal ? from + QPoint(pixels, 0) : from - QPoint(0, pixels);
    QTest::mousePress(control, Qt::LeftButton, {}, from);
    DragMove(control, to);
    QTest::mouseRelease(control, Qt::LeftButton, {}, to);
}

struct WindowCase {
    const char* type;
    QSize client;
    std::vector<std::pair<const char*, const char*>> bindings;  // control's object name, property
};

std::vector<WindowCase> WindowCases()
{
    std::vector<std::pair<const char*, const char*>> combs = {{"InputGainSlider", "InputGain"}};
    static const char* const combControls[] = {"Frequency%Slider", "Reverb%Slider", "Gain%Slider"};
    static const char* const combProperties[] = {"Frequency_%", "ReverbTime_%", "Gain_%"};
    static std::vector<std::string> names;  // keeps the generated names alive for the table
    names.clear();
    names.reserve(30);
    for (int k = 0; k < 3; ++k) {
        for (int n = 0; n < 5; ++n) {
            std::string control = combControls[k], property = combProperties[k];
            control[control.find('%')] = static_cast<char>('0' + n);
            property[property.find('%')] = static_cast<char>('0' + n);
            names.push_back(control);
            names.push_back(property);
            combs.emplace_back(names[names.size() - 2].c_str(), names.back().c_str());
        }
    }
    const std::vector<std::pair<const char*, const char*>> eq = {
        {"hsCFKnob", "HSCutoffFrequency"}, {"hsGainKnob", "HSGain"},      {"bp1CFKnob", "BP1CenterFrequency"},
        {"bp1BWKnob", "BP1Bandwidth"},     {"bp1GainKnob", "BP1Gain"},    {"bp2CFKnob", "BP2CenterFrequency"},
        {"bp2BWKnob", "BP2Bandwidth"},     {"bp2GainKnob", "BP2Gain"},    {"lsCFKnob", "LSCutoffFrequency"},
        {"lsGainKnob", "LSGain"}};
    // The granular delays' plain sliders (GranularDelayWindowsTest covers their range sliders).
    const std::vector<std::pair<const char*, const char*>> granular = {{"InputGainSlider", "InputGain"},
                                                                       {"FeedbackSlider", "Feedback"},
                                                                       {"MixSlider", "WetDryMix"},
                                                                       {"QuantSlider", "QuantizeAmount"}};
    return {
        {"VizodEruzir", {212, 73}, {{"ReverbTimeSlider", "ReverbTime"}, {"WetnessSlider", "WetDryMix"}}},
        {"Flanger",
         {212, 123},
         {{"FrequencyRangeSlider", "FrequencyRange"},
          {"RateSlider", "Rate"},
          {"FeedbackSlider", "Feedback"},
          {"WetnessSlider", "WetDryMix"}}},
        {"Phaser",
         {214, 123},
         {{"FrequencyRangeSlider", "FrequencyRange"},
          {"RateSlider", "Rate"},
          {"FeedbackSlider", "Feedback"},
          {"DepthSlider", "Depth"}}},
        {"5Zerad", {532, 193}, combs},
        {"RingAM", {132, 73}, {{"FrequencyKnob", "Frequency"}}},
        {"SDelay",
         {162, 133},
         {{"LeftDelayNumberEdit", "LeftDelay"},
          {"RightDelayNumberEdit", "RightDelay"},
          {"FeedbackKnob", "Feedback"},
          {"WetDryMixKnob", "WetDryMix"}}},
        {"DediDiravo",
         {213, 103},
         {{"InputGainSlider", "InputGain"}, {"BitDepthSlider", "BitDepth"}, {"DecimationSlider", "Decimation"}}},
        {"MParaEQ", {182, 183}, eq},
        {"SParaEQ", {182, 183}, eq},
        {"DUVozevuvuro", {472, 173}, granular},
        {"Zezezorev", {557, 170}, granular},
    };
}

using EffectWindowTest = WindowTest;

// Every effect type opens its window from its maker: each control bound to its property, the window
// at least the client size the type asks for and every control inside its client area, no caption
// cut off. Each window is rendered.
TEST_F(EffectWindowTest, EveryEffectOpensItsWindowWithItsControlsBound)
{
    for (const WindowCase& wc : WindowCases()) {
        SCOPED_TRACE(wc.type);
        PXContraption* c = Make(wc.type);
        ASSERT_NE(c, nullptr);
        auto* f = Open<TContraptionForm>(c);
        ASSERT_NE(f, nullptr);
        for (const auto& [name, property] : wc.bindings) {
            auto* control = f->findChild<QWidget*>(QString::fromLatin1(name));
            ASSERT_NE(control, nullptr) << name;
            const int index = f->PropertyIndex(property);
            ASSERT_GE(index, 0) << property;
            ASSERT_NE(f->BindingOf(index), nullptr) << property;
            EXPECT_EQ(f->BindingOf(index)->Control(), control) << name;
        }
        const QRect client(TContraptionForm::kFrame, TContraptionForm::kFrame, wc.client.width(), wc.client.height());
        EXPECT_GE(f->width(), client.right() + 1);
        EXPECT_GE(f->height(), client.bottom() + 1);
        for (QWidget* w : f->findChildren<QWidget*>(Qt::FindDirectChildrenOnly)) {
            if (!w->isVisibleTo(f) || w == f->_PXHeaderPanel) continue;
            // Inside the window's client area: the type's, rounded up to the placement grid.
            EXPECT_TRUE(f->LayoutArea().contains(w->geometry())) << w->objectName().toStdString();
            if (auto* label = qobject_cast<QLabel*>(w); label && !label->text().isEmpty()) {
                EXPECT_LE(label->fontMetrics().horizontalAdvance(label->text()), label->width())
                    << label->text().toStdString();
            }
            if (qobject_cast<QRadioButton*>(w) || qobject_cast<QComboBox*>(w)) {
                EXPECT_LE(w->sizeHint().width(), w->width()) << w->objectName().toStdString();
            }
            // No control covers another.
            for (QWidget* other : f->findChildren<QWidget*>(Qt::FindDirectChildrenOnly)) {
                if (other == w || !other->isVisibleTo(f) || other == f->_PXHeaderPanel) continue;
                EXPECT_FALSE(w->geometry().intersects(other->geometry()))
                    << w->objectName().toStdString() << " " << other->objectName().toStdString();
            }
        }
        Render(f, wc.type);
    }
}

// A value written from outside the window (MIDI, automation, a preset) shows in its control once
// the window refreshes: every bound knob and slider of every effect window.
TEST_F(EffectWindowTest, PropertyChangesShowInTheControls)
{
    for (const WindowCase& wc : WindowCases()) {
        SCOPED_TRACE(wc.type);
        PXContraption* c = Make(wc.type);
        auto* f = Open<TContraptionForm>(c);
        ASSERT_NE(f, nullptr);
        DQPropertyTable* table = c->GetSignalProcessor()->GetPropertyTable();
        for (const auto& [name, property] : wc.bindings) {
            const int index = f->PropertyIndex(property);
            const DQPropertyInfo* info = table->GetPropertyInfo(index);
            const double value = info->GetMinimum() + 0.3 * (info->GetMaximum() - info->GetMinimum());
            QWidget* control = f->BindingOf(index)->Control();
            if (auto* knob = qobject_cast<KWQLKnob*>(control)) {
                static_cast<DQDoubleProperty*>(table->GetProperty(index))->Set(value);
                c->PropertyChanged(index, false);
                FlushAllContraptionForms();
                EXPECT_NEAR(knob->GetValue(), value, 1e-6 * std::abs(value) + 1e-9) << name;
            } else if (auto* slider = qobject_cast<KWQLSlider*>(control)) {
                static_cast<DQDoubleProperty*>(table->GetProperty(index))->Set(value);
                c->PropertyChanged(index, false);
                FlushAllContraptionForms();
                EXPECT_NEAR(slider->GetValue(), value, 1e-6 * std::abs(value) + 1e-9) << name;
            } else if (auto* range = qobject_cast<KWRangeSlider*>(control)) {
                static_cast<DQRangeProperty*>(table->GetProperty(index))->Set(DQRange{100.0f, 2000.0f});
                c->PropertyChanged(index, false);
                FlushAllContraptionForms();
                EXPECT_NEAR(range->GetValue0(), 100.0, 1e-3);
                EXPECT_NEAR(range->GetValue1(), 2000.0, 1e-3);
            } else if (auto* edit = qobject_cast<KWNumberEdit*>(control)) {
                static_cast<DQIntProperty*>(table->GetProperty(index))->Set(345);
                c->PropertyChanged(index, false);
                FlushAllContraptionForms();
                EXPECT_DOUBLE_EQ(edit->GetValue(), 345.0) << name;
            }
        }
    }
}

// The swept effects and the reverb: a user's drag on a slider writes the property, reports the
// edit, and the rendered sound follows (the dry end of the mix gives back the input).
TEST_F(EffectWindowTest, SliderDragsReachTheSound)
{
    FixedNoiseSeed seed;
    struct Case {
        const char* type;
        const char* slider;
        const char* property;
        double tolerance;  // of the output against the input at the dry end
    };
    const Case cases[] = {
        {"Flanger", "WetnessSlider", "WetDryMix", 1e-3},
        {"VizodEruzir", "WetnessSlider", "WetDryMix", 1e-3},
        {"Phaser", "DepthSlider", "Depth", 0.0},  // depth 0 gives the exact input
    };
    const Signal input = Sine(8192, 1000.0, 0.5);
    for (const Case& k : cases) {
        SCOPED_TRACE(k.type);
        PXContraption* c = Make(k.type);
        auto* f = Open<TContraptionForm>(c);
        ASSERT_NE(f, nullptr);
        DQSignalProcessor* p = c->GetSignalProcessor();
        auto* property = static_cast<DQDoubleProperty*>(p->GetPropertyTable()->GetProperty(f->PropertyIndex(k.property)));
        c->StorePreset(0);
        marks = 0;
        {
            EffectRig rig(p, false);
            const Signal wet = rig.Feed(0).Run({input}, input.size())[0];
            EXPECT_GT(MaxDifference(wet, input, 4096, 8192), 0.05) << "the effect is heard at first";
        }
        Drag(f->findChild<QWidget*>(QString::fromLatin1(k.slider)), -200, true);
        EXPECT_EQ(property->Get(), 0.0) << "the left end of the slider";
        EXPECT_GT(marks.load(), 0);
        EXPECT_EQ(c->GetCurrentPreset(), -1);
        EffectRig rig(p, false);
        const Signal dry = rig.Feed(0).Run({input}, input.size())[0];
        EXPECT_LE(MaxDifference(dry, input, 0, 8192), k.tolerance);
    }
}

// The knobs of RingAM, SDelay and the equalisers, and the bit crusher's slider, dragged by the user,
// change what is heard.
TEST_F(EffectWindowTest, KnobDragsReachTheSound)
{
    FixedNoiseSeed seed;
    const Signal tone = Sine(16384, 1000.0, 0.5);

    // Equaliser: the first peaking band's gain knob up by a quarter turn of its travel.
    for (const char* type : {"MParaEQ", "SParaEQ"}) {
        SCOPED_TRACE(type);
        PXContraption* c = Make(type);
        auto* f = Open<TParaEQForm>(c);
        ASSERT_NE(f, nullptr);
        auto& eq = *static_cast<PXMonoParametric*>(c->GetSignalProcessor());
        Drag(f->bp1GainKnob, 25, false);
        const double gain = eq.BP1Gain.Get();
        EXPECT_GT(gain, 10.0);
        EXPECT_NEAR(f->bp1GainKnob->GetValue(), gain, 1e-9);
        EffectRig rig(&eq, false);
        const std::vector<Signal> out = rig.FeedAll().Run({tone, tone}, tone.size());
        EXPECT_NEAR(Decibels(Amplitude(out[0], 1000.0, 4410, 8820) / 0.5), gain, 0.05);
        EXPECT_LT(MaxDifference(out.back(), out[0], 0, tone.size()), 1e-4) << "both channels alike, but for their noise";
    }

    // DediDiravo: the bit depth slider to its left end, 1 bit, silences a signal below full scale.
    {
        PXContraption* c = Make("DediDiravo");
        auto* f = Open<TDediDiravo>(c);
        ASSERT_NE(f, nullptr);
        auto& crusher = *static_cast<PXDediDiravo*>(c->GetSignalProcessor());
        Drag(f->BitDepthSlider, -200, true);
        EXPECT_EQ(crusher.BitDepth.Get(), 1.0);
        EffectRig rig(&crusher, false);
        EXPECT_EQ(Peak(rig.Feed(0).Run({tone}, tone.size())[0], 0, tone.size()), 0.0);
    }

    // SDelay: the wet/dry knob turned fully down gives back the dry input.
    {
        PXContraption* c = Make("SDelay");
        auto* f = Open<TSDelayForm>(c);
        ASSERT_NE(f, nullptr);
        auto& delay = *static_cast<PXSDelay*>(c->GetSignalProcessor());
        Drag(f->WetDryMixKnob, -200, false);
        EXPECT_EQ(delay.WetDryMix.Get(), 0.0);
        EffectRig rig(&delay, false);
        const Signal out = rig.Feed(0).Run({tone}, tone.size())[0];
        EXPECT_LT(MaxDifference(out, tone, 0, tone.size()), 1e-4);
    }
}

// RingAM: the radio buttons write "AM" as user edits and follow it when it changes elsewhere; a
// right click on them offers the parameter menu for "AM" without Set Value.
TEST_F(EffectWindowTest, RingAMButtonsChooseTheModulation)
{
    FixedNoiseSeed seed;
    PXContraption* c = Make("RingAM");
    auto* f = Open<TRingAMForm>(c);
    ASSERT_NE(f, nullptr);
    auto& ring = *static_cast<PXRingAM*>(c->GetSignalProcessor());
    EXPECT_TRUE(f->RingRadioButton->isChecked());
    EXPECT_DOUBLE_EQ(f->FrequencyKnob->GetMin(), 20.0);
    EXPECT_DOUBLE_EQ(f->FrequencyKnob->GetMax(), 1500.0);
    c->StorePreset(0);
    marks = 0;
    QTest::mouseClick(f->AMRadioButton, Qt::LeftButton);
    EXPECT_TRUE(ring.AM.Get());
    EXPECT_GT(marks.load(), 0);
    EXPECT_EQ(c->GetCurrentPreset(), -1);

    // 1 kHz amplitude-modulated by 440 Hz keeps its carrier at half level; ring modulation removes it.
    const Signal tone = Sine(16384, 1000.0);
    {
        EffectRig rig(&ring, false);
        const Signal am = rig.Feed(0).Run({tone}, tone.size())[0];
        EXPECT_NEAR(Amplitude(am, 1000.0, 4410, 8820), 0.5, 0.01);
        EXPECT_NEAR(Amplitude(am, 1440.0, 4410, 8820), 0.25, 0.01);
    }
    QTest::mouseClick(f->RingRadioButton, Qt::LeftButton);
    EXPECT_FALSE(ring.AM.Get());
    {
        EffectRig rig(&ring, false);
        const Signal rm = rig.Feed(0).Run({tone}, tone.size())[0];
        EXPECT_LT(Amplitude(rm, 1000.0, 4410, 8820), 0.01);
        EXPECT_NEAR(Amplitude(rm, 1440.0, 4410, 8820), 0.5, 0.01);
    }

    // From a preset or automation: the buttons follow.
    ring.AM.Set(true);
    c->PropertyChanged(f->PropertyIndex("AM"), false);
    FlushAllContraptionForms();
    EXPECT_TRUE(f->AMRadioButton->isChecked());
    EXPECT_FALSE(f->RingRadioButton->isChecked());

    QContextMenuEvent e(QContextMenuEvent::Mouse, QPoint(3, 3), f->AMRadioButton->mapToGlobal(QPoint(3, 3)));
    QApplication::sendEvent(f->AMRadioButton, &e);
    EXPECT_TRUE(f->ParameterPopupMenu()->isVisible());
    f->ParameterPopupMenu()->hide();
    EXPECT_EQ(f->PopupTargetIndex(), f->PropertyIndex("AM"));
    EXPECT_FALSE(f->_PXPropPopupSetValue->isEnabled());
    EXPECT_TRUE(f->AMRadioButton->isChecked()) << "a right click changes nothing";
}

// SDelay: the units choice converts both delays at the song clock's tempo, sets the edits' range,
// and is a user edit; a units value set elsewhere shows in the combo box and the edits.
TEST_F(EffectWindowTest, SDelayUnitsConvertTheDelays)
{
    PXContraption* c = Make("SDelay");
    auto* f = Open<TSDelayForm>(c);
    ASSERT_NE(f, nullptr);
    auto& delay = *static_cast<PXSDelay*>(c->GetSignalProcessor());
    delay.Context()->samplesPerTick.store(DQSampleRate * 60.0 / 120.0 / 24.0);  // 125 ms a semiquaver
    EXPECT_EQ(f->UnitsComboBox->currentIndex(), 0);
    EXPECT_EQ(f->UnitsComboBox->count(), 2);
    EXPECT_EQ(f->UnitsComboBox->itemText(1), QStringLiteral("Semiquavers"));
    EXPECT_DOUBLE_EQ(f->LeftDelayNumberEdit->GetMin(), 20.0);
    EXPECT_DOUBLE_EQ(f->LeftDelayNumberEdit->GetMax(), 2000.0);
    EXPECT_DOUBLE_EQ(f->LeftDelayNumberEdit->GetValue(), 200.0);

    c->StorePreset(0);
    marks = 0;
    f->UnitsComboBox->setCurrentIndex(1);
    emit f->UnitsComboBox->activated(1);
    EXPECT_EQ(delay.DelayUnits.Get(), 1);
    EXPECT_EQ(delay.LeftDelay.Get(), 1);  // trunc(201 / 125)
    EXPECT_EQ(delay.RightDelay.Get(), 1);
    EXPECT_DOUBLE_EQ(f->LeftDelayNumberEdit->GetMax(), 32.0);
    EXPECT_DOUBLE_EQ(f->RightDelayNumberEdit->GetMin(), 1.0);
    EXPECT_DOUBLE_EQ(f->RightDelayNumberEdit->GetValue(), 1.0);
    EXPECT_GT(marks.load(), 0);
    EXPECT_EQ(c->GetCurrentPreset(), -1);

    f->UnitsComboBox->setCurrentIndex(0);
    emit f->UnitsComboBox->activated(0);
    EXPECT_EQ(delay.DelayUnits.Get(), 0);
    EXPECT_EQ(delay.LeftDelay.Get(), 125);
    EXPECT_DOUBLE_EQ(f->LeftDelayNumberEdit->GetValue(), 125.0);
    EXPECT_DOUBLE_EQ(f->LeftDelayNumberEdit->GetMin(), 20.0);

    // A typed delay is written when the user ends it, and played.
    f->LeftDelayNumberEdit->Editor()->setFocus();
    f->LeftDelayNumberEdit->Editor()->selectAll();
    QTest::keyClicks(f->LeftDelayNumberEdit->Editor(), QStringLiteral("100"));
    QTest::keyClick(f->LeftDelayNumberEdit->Editor(), Qt::Key_Return);
    EXPECT_EQ(delay.LeftDelay.Get(), 100);
    {
        FixedNoiseSeed seed;
        delay.Feedback.Set(0.0);
        EffectRig rig(&delay, false);
        const std::vector<Signal> out = rig.Feed(0).Run({Impulse(8192)}, 8192);
        EXPECT_GT(std::abs(out[0][4410]), 0.9) << "100 ms on the left";
        EXPECT_LT(Peak(out[0], 0, 4400), 1e-3);
    }

    // Semiquavers from a preset: the combo box and the edits' range follow.
    delay.DelayUnits.Set(1);
    c->PropertyChanged(f->PropertyIndex("DelayUnits"), false);
    FlushAllContraptionForms();
    EXPECT_EQ(f->UnitsComboBox->currentIndex(), 1);
    EXPECT_DOUBLE_EQ(f->LeftDelayNumberEdit->GetMax(), 32.0);
    // A value no unit has is played as milliseconds and shown so.
    delay.DelayUnits.Set(7);
    c->PropertyChanged(f->PropertyIndex("DelayUnits"), false);
    FlushAllContraptionForms();
    EXPECT_EQ(f->UnitsComboBox->currentIndex(), 0);
    EXPECT_DOUBLE_EQ(f->LeftDelayNumberEdit->GetMax(), 2000.0);
}

// 5Zerad: the typed frequency, the note panel and the slider of a row agree; typed values are user
// edits, checked against the slider's range, and text that is no decimal number is refused.
TEST_F(EffectWindowTest, CombsFrequencyEditsAndNotes)
{
    PXContraption* c = Make("5Zerad");
    auto* f = Open<TCombs5Form>(c);
    ASSERT_NE(f, nullptr);
    auto& combs = *static_cast<PX5Zerad*>(c->GetSignalProcessor());
    EXPECT_EQ(f->FrequencyEdit[2]->text(), QStringLiteral("440.00"));
    EXPECT_EQ(f->NotePanel[2]->text(), QStringLiteral("a5"));
    EXPECT_EQ(f->NotePanel[0]->text(), QStringLiteral("a3"));
    const QColor normal = f->FrequencyEdit[0]->palette().color(QPalette::Text);

    c->StorePreset(0);
    marks = 0;
    struct Typed {
        const char* text;
        bool taken;
        double frequency;  // of row 0 afterwards
    };
    const Typed typed[] = {
        {"441", true, 441.0}, {"16", true, 16.0},     {"2000", true, 2000.0},
        {"15.9", false, 2000.0}, {"2000.5", false, 2000.0}, {"", false, 2000.0},
    };
    for (const Typed& t : typed) {
        f->FrequencyEdit[0]->setText(QString::fromLatin1(t.text));
        EXPECT_DOUBLE_EQ(combs.Frequency[0].Get(), t.frequency) << t.text;
        if (t.taken) {
            EXPECT_NEAR(f->FrequencySlider[0]->GetValue(), t.frequency, 1e-9) << t.text;
            EXPECT_EQ(f->FrequencyEdit[0]->palette().color(QPalette::Text), normal) << t.text;
        } else if (*t.text) {
            EXPECT_NE(f->FrequencyEdit[0]->palette().color(QPalette::Text), normal) << t.text;
        }
    }
    EXPECT_GT(marks.load(), 0);
    EXPECT_EQ(c->GetCurrentPreset(), -1);

    // Not a decimal number: the message, and nothing changes.
    for (const char* text : {"abc", "0x10", "nan", "inf"}) {
        QString shown;
        WhenOpen<QMessageBox>([&shown](QMessageBox* box) {
            shown = box->text();
            box->accept();
        });
        f->FrequencyEdit[1]->setText(QString::fromLatin1(text));
        EXPECT_EQ(shown, QStringLiteral("'%1' is not a valid floating point value").arg(QString::fromLatin1(text)));
        EXPECT_DOUBLE_EQ(combs.Frequency[1].Get(), 220.0);
    }

    // The slider moved by the user: the edit and the note follow.
    Drag(f->FrequencySlider[3], -200, true);
    EXPECT_DOUBLE_EQ(combs.Frequency[3].Get(), 16.0);
    EXPECT_EQ(f->FrequencyEdit[3]->text(), QStringLiteral("16.00"));

    // A note picked on the keyboard sets its exact frequency; a closed keyboard changes nothing.
    std::vector<int> selected;
    f->PickNote = [&selected](int, int, int selectedKey, int bottom, int range) {
        selected = {selectedKey, bottom, range};
        return 60;
    };
    QTest::mouseClick(f->NotePanel[4], Qt::LeftButton);
    EXPECT_EQ(selected, (std::vector<int>{93, 12, 84}));  // 1760 Hz is note 93
    EXPECT_DOUBLE_EQ(combs.Frequency[4].Get(), NoteNumberToFrequency(60));
    EXPECT_EQ(f->NotePanel[4]->text(), QStringLiteral("c5"));
    EXPECT_EQ(f->NotePanel[4]->palette().color(QPalette::WindowText),
              f->palette().color(QPalette::Active, QPalette::WindowText));
    EXPECT_EQ(f->FrequencyEdit[4]->text(), QString::fromStdString(FormatDecimals(NoteNumberToFrequency(60), 2)));
    f->PickNote = [](int, int, int, int, int) { return -1; };
    QTest::mouseClick(f->NotePanel[4], Qt::LeftButton);
    EXPECT_DOUBLE_EQ(combs.Frequency[4].Get(), NoteNumberToFrequency(60));

    // A frequency off the scale greys its note.
    combs.Frequency[2].Set(450.0);
    c->PropertyChanged(f->PropertyIndex("Frequency_2"), false);
    FlushAllContraptionForms();
    EXPECT_EQ(f->FrequencyEdit[2]->text(), QStringLiteral("450.00"));
    EXPECT_EQ(f->NotePanel[2]->text(), QStringLiteral("a5"));
    EXPECT_NE(f->NotePanel[2]->palette().color(QPalette::WindowText),
              f->palette().color(QPalette::Active, QPalette::WindowText));

    // The typed frequency is what the comb plays: 441 Hz is an echo every 100 samples.
    FixedNoiseSeed seed;
    f->FrequencyEdit[0]->setText(QStringLiteral("441"));
    combs.InputGain.Set(1.0);
    for (int n = 1; n < 5; ++n) combs.Gain[n].Set(0.0);
    EffectRig rig(&combs, false);
    const Signal out = rig.Feed(0).Run({Impulse(1024)}, 1024)[0];
    size_t loudest = 50;
    for (size_t i = 50; i < 150; ++i)
        if (std::abs(out[i]) > std::abs(out[loudest])) loudest = i;
    EXPECT_NEAR(static_cast<double>(loudest), 100.0, 1.0);
}

}  // namespace
}  // namespace windowtest
