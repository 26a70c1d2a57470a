// The windows of the mixing and routing types: the mixers' channel columns, the crossfader, the
// routing matrices' gate grid and the gain, driven as a user drives them and heard through the
// patch; pictures of the windows for a person to look at.
#include <QAction>
#include <QLineEdit>
#include <QMenu>
#include <QTest>

#include <algorithm>
#include <cmath>
#include <string>
#include <vector>

#include "WidgetEvents.h"
#include "DQBoolProperty.h"
#include "KWDrawGrid.h"
#include "PXCrossfader.h"
#include "PXGain.h"
#include "PXMonoMixer.h"
#include "PXPanPotMixer.h"
#include "PXRoutingMatrix.h"
#include "PXStereoMixer.h"
#include "PXTestSignalGenerator.h"
#include "TContraptionFormGeometry.h"
#include "TCrossfaderForm.h"
#include "TGainForm.h"
#include "TMonoMixerForm.h"
#include "TPanPotMixerForm.h"
#include "TRoutingMatrixForm.h"
#include "TStereoMixerForm.h"
#include "WindowTestSupport.h"

namespace windowtest {
namespace {

// Saves a picture of the widget as a PNG named `name` under the directory given by
// TESSIVOX_RENDER_DIR when that macro is defined at build time; otherwise it does nothing, so the
// tests that call it still run without writing any file.
void Render(QWidget* w, const char* name)
{
#ifdef TESSIVOX_RENDER_DIR
    // The directory is made first, with any missing parents, because QPixmap::save does not create
    // folders.
    QDir().mkpath(QStringLiteral(TESSIVOX_RENDER_DIR));
    w->grab().save(QStringLiteral(TESSIVOX_RENDER_DIR "/") + name);
#else
    (void)w;
    (void)name;
#endif
}

// A vertical drag on a knob (or a horizontal one on a slider) by `pixels`, up (right) when positive.
void Turn(QWidget* control, int pixels, bool horizontal = false)
{
    // The drag starts at the control's centre so the press lands on it whatever its size; for a
    // 35x35 knob, 35 / 2 gives (17, 17).
    const QPoint start(control->width() / 2, control->height() / 2);
    // Qt's y grows downward, so a vertical drag subtracts `pixels` from y to move up; 50 pixels on
    // that knob ends at (17, -33), above the widget.
    const QPoint end = horizontal ? start + QPoint(pixels, 0) : start - QPoint(0, pixels);
    QTest::mousePress(control, Qt::LeftButton, Qt::NoModifier, start);
    // The move between press and release is what the control reads as the drag; the release is
    // sent at the same end point.
    DragMove(control, end);
    QTest::mouseRelease(control, Qt::LeftButton, Qt::NoModifier, end);
}

// The widget a binding of the window's property drives, or null.
QWidget* BoundControl(TContraptionForm* f, const std::string& property)
{
    // A property without a binding gives null, and the tests compare that against the expected
    // control, so a missing binding fails as a mismatch.
    PXPropertyControlBinding* b = f->BindingOf(f->PropertyIndex(property.c_str()));
    return b ? b->Control() : nullptr;
}

// The labels at the height of `first`, left to right, as displayed.
std::vector<std::string> LabelRow(TContraptionForm* f, const QLabel* first)
{
    // Only direct children of the form count, so labels inside nested widgets are left out.
    std::vector<QLabel*> row;
    for (QLabel* l : f->findChildren<QLabel*>(QString(), Qt::FindDirectChildrenOnly))
        if (l->y() == first->y() && l->height() == first->height() && l->x() >= first->x()) row.push_back(l);
    // findChildren order is not display order, so the row is sorted by x; labels left of `first`
    // were already excluded, so `first` always comes first.
    std::sort(row.begin(), row.end(), [](QLabel* a, QLabel* b) { return a->x() < b->x(); });
    std::vector<std::string> texts;
    for (QLabel* l : row) texts.push_back(l->text().toStdString());
    return texts;
}

// Adds to WindowTest a way to feed a tone into a contraption, run the graph block by block and
// measure its outlet buffers against the tone's own block.
class MixingWindowTest : public WindowTest {
protected:
    // A tone into `inlet` of `c` and every outlet of `c` into a SoundOut, so that the graph plays it.
    PXTestSignalGenerator& ToneInto(PXContraption* c, int inlet, double frequency = 440.0)
    {
        // The generator is set to amplitude 1, so a correct output is simply the expected gain
        // times the source, sample by sample.
        PXContraption* tone = Make("TestGen");
        auto& gen = *static_cast<PXTestSignalGenerator*>(tone->GetSignalProcessor());
        gen.Amplitude.Set(1.0);
        gen.Frequency.Set(frequency);
        EXPECT_TRUE(doc->Connect(tone, 0, c, inlet));
        // The SoundOut is made and wired only on the first call; a second tone into the same
        // contraption, as the crossfader test uses, goes through the sink already there.
        if (!sink) {
            sink = Make("SoundOut");
            // At most two outlets are wired, to the sink's inlets 0 and 1 in order; a mono
            // contraption with one outlet wires only that one.
            for (int j = 0; j < std::min(2, c->GetSignalProcessor()->OutletCount()); ++j)
                EXPECT_TRUE(doc->Connect(c, j, sink, j));
        }
        // The reference points into the generator's processor, which lives as long as its
        // contraption in the document.
        return gen;
    }
    void Run(int blocks)
    {
        // Each ProcessBlock computes one block of DQBlockSize samples through the whole graph, so
        // the buffers read afterwards hold the latest block.
        for (int b = 0; b < blocks; ++b) doc->ProcessBlock();
    }
    // The largest deviation of `outlet` of `c` from `expected` x the block of `in`.
    static double Deviation(PXContraption* c, int outlet, const DQSignalProcessor& in, double expected)
    {
        // Both buffers must hold the same block, so this is read only after Run; for a tone sample
        // of 0.8 and an expected factor of 0.25, the outlet must read 0.2.
        const DQSignal& out = c->GetSignalProcessor()->OutletBuffer(outlet);
        const DQSignal& src = in.OutletBuffer(0);
        double worst = 0.0;
        for (uint32_t i = 0; i < DQBlockSize; ++i) worst = std::max(worst, std::abs(out[i] - expected * src[i]));
        return worst;
    }
    static double Peak(const DQSignal& s)
    {
        double peak = 0.0;
        // The cast to double lets std::abs and std::max work on a double whatever the sample type
        // is.
        for (uint32_t i = 0; i < DQBlockSize; ++i) peak = std::max(peak, std::abs(static_cast<double>(s[i])));
        return peak;
    }

    // Null until the first ToneInto of a test, and left null by tests that feed no tone.
    PXContraption* sink = nullptr;
};

// ---- mixers ---------------------------------------------------------------------------------------------

TEST_F(MixingWindowTest, MixerWindowsHaveOneColumnPerChannel)
{
    // Each family lays out its columns from a different left offset and labels them differently,
    // so the expectations below switch on it.
    enum Family { Mono, Stereo, PanPot };
    struct Case {
        const char* type;
        Family family;
        int channels;
    };
    const Case cases[] = {
        {"M2Mixer", Mono, 2},   {"M3Mixer", Mono, 3},   {"M4Mixer", Mono, 4},     {"M6Mixer", Mono, 6},
        {"M8Mixer", Mono, 8},   {"M12Mixer", Mono, 12}, {"S2Mixer", Stereo, 2},   {"S3Mixer", Stereo, 3},
        {"S4Mixer", Stereo, 4}, {"S6Mixer", Stereo, 6}, {"S8Mixer", Stereo, 8},   {"S12Mixer", Stereo, 12},
        {"P2Mixer", PanPot, 2}, {"P3Mixer", PanPot, 3}, {"P4Mixer", PanPot, 4},   {"P6Mixer", PanPot, 6},
        {"P8Mixer", PanPot, 8}, {"P12Mixer", PanPot, 12},
    };
    // Knob positions are in form coordinates and include the frame, while base and firstX are
    // measured inside it.
    constexpr int frame = TContraptionForm::kFrame;
    for (const Case& k : cases) {
        SCOPED_TRACE(k.type);
        PXContraption* c = Make(k.type);
        c->ShowForm();
        auto* f = dynamic_cast<TContraptionForm*>(c->GetFormState().form);
        ASSERT_NE(f, nullptr);
        std::vector<KWQLKnob*> gains;
        std::vector<KWQLKnob*> pans;
        QLabel* first = nullptr;
        int base = 0;     // window width less 45 per channel
        int firstX = 0;   // left of the first channel's gain knob
        std::vector<std::string> captions;
        if (k.family == Mono) {
            auto* m = dynamic_cast<TMonoMixerForm*>(f);
            ASSERT_NE(m, nullptr);
            gains = m->ChannelKnobs();
            first = m->Label1;
            // Mono columns start 60 pixels in, so an M2Mixer needs 60 + 2 x 45 = 150.
            base = 60;
            firstX = 60;
            EXPECT_EQ(BoundControl(f, "MasterGain"), m->MasterKnob);
            EXPECT_EQ(m->Label2->text(), QStringLiteral("M"));
            // Mono captions are the channel numbers "1", "2", and so on, one per column.
            for (int ch = 1; ch <= k.channels; ++ch) captions.push_back(std::to_string(ch));
        } else if (k.family == Stereo) {
            auto* s = dynamic_cast<TStereoMixerForm*>(f);
            ASSERT_NE(s, nullptr);
            gains = s->PairKnobs();
            first = s->Label1;
            base = 55;
            firstX = 55;
            EXPECT_EQ(BoundControl(f, "MasterGain"), s->MasterKnob);
            EXPECT_EQ(s->Label2->text(), QStringLiteral("Master"));
            // A stereo column is a pair of inputs: the third column (p = 2) is captioned "5 & 6".
            for (int p = 0; p < k.channels; ++p)
                captions.push_back(std::to_string(2 * p + 1) + " & " + std::to_string(2 * p + 2));
        } else {
            auto* p = dynamic_cast<TPanPotMixerForm*>(f);
            ASSERT_NE(p, nullptr);
            gains = p->GainKnobs();
            pans = p->PanKnobs();
            first = p->Label1;
            // Pan-pot columns start further in, at 75, leaving room for the "Pan:" and "Gain:"
            // captions on the left.
            base = 75;
            firstX = 75;
            EXPECT_EQ(BoundControl(f, "MasterGain"), p->MasterKnob);
            EXPECT_EQ(p->Label3->text(), QStringLiteral("Pan:"));
            EXPECT_EQ(p->Label4->text(), QStringLiteral("Gain:"));
            for (int ch = 1; ch <= k.channels; ++ch) captions.push_back(std::to_string(ch));
        }
        // This is an ASSERT, so a wrong knob count stops the case before gains[ch] below is
        // indexed past its end.
        ASSERT_EQ(static_cast<int>(gains.size()), k.channels);
        // Width: the last knob's left plus 45, on the 10-pixel grid.
        EXPECT_EQ(f->width(), SnapFormBounds(QRect(0, 0, base + 45 * k.channels, 10), 0, 0).width());
        // Only a width already on the grid can be checked exactly: an M2Mixer at 150 is; an
        // M3Mixer at 195 is not and is left to the snapped check above.
        if ((base + 45 * k.channels) % 10 == 0) {
            EXPECT_EQ(f->width(), base + 45 * k.channels);
        }
        for (int ch = 0; ch < k.channels; ++ch) {
            // Columns sit 45 pixels apart; in a mono mixer the third knob (ch = 2) is at frame +
            // 60 + 90.
            EXPECT_EQ(gains[ch]->x(), frame + firstX + 45 * ch) << ch;
            EXPECT_EQ(gains[ch]->size(), QSize(35, 35));
            EXPECT_EQ(BoundControl(f, "Gain_" + std::to_string(ch)), gains[ch]) << ch;
            EXPECT_DOUBLE_EQ(gains[ch]->GetMax(), 1.0);
            // QRect::right() is x + width - 1, so a knob touching the inner edge of the frame
            // still passes.
            EXPECT_LE(gains[ch]->geometry().right(), f->width() - frame) << "inside the window";
            if (k.family == PanPot) {
                EXPECT_EQ(pans[ch]->x(), gains[ch]->x());
                // The pan knobs form a row 40 pixels above the gain knobs, in the same columns.
                EXPECT_EQ(pans[ch]->y(), frame + 25);
                EXPECT_EQ(gains[ch]->y(), frame + 65);
                EXPECT_EQ(BoundControl(f, "Pan_" + std::to_string(ch)), pans[ch]) << ch;
            }
        }
        // The whole row from Label1 rightward must match the captions, so an extra label at that
        // height to the right would fail the case.
        EXPECT_EQ(LabelRow(f, first), captions);
        c->GetFormState().CloseForm();
    }
    // Every case closed its own form, so none may remain open and no window carries over to later
    // tests.
    EXPECT_EQ(OpenContraptionForms().size(), 0u);
}

TEST_F(MixingWindowTest, MonoMixerKnobsMixWhatTheUserTurned)
{
    PXContraption* c = Make("M3Mixer");
    auto& mixer = *static_cast<PXMonoMixer*>(c->GetSignalProcessor());
    PXTestSignalGenerator& tone = ToneInto(c, 2);
    auto* f = Open<TMonoMixerForm>(c);
    ASSERT_NE(f, nullptr);
    Run(2);
    // The mixer's gains start at 0, as the check on channel 0 below confirms, so even a full tone
    // gives an outlet of exactly zero.
    EXPECT_EQ(Peak(mixer.OutletBuffer(0)), 0.0) << "a new mixer is silent";

    // The knob under the label "3" is channel 3's gain; half a turn each gives 0.5 x 0.5.
    c->StorePreset(0);
    // marks is reset here so that only the marks made by the turns below are counted.
    marks = 0;
    KWQLKnob* third = f->ChannelKnobs()[2];
    ASSERT_EQ(LabelRow(f, f->Label1)[2], "3");
    // A 100-pixel drag spans the whole 0..1 range, so 50 pixels sets both the master and channel 3
    // to 0.5, an overall 0.25.
    Turn(f->MasterKnob, 50);
    Turn(third, 50);
    EXPECT_DOUBLE_EQ(mixer.MasterGain.Get(), 0.5);
    EXPECT_DOUBLE_EQ(mixer.ChannelGain(2).Get(), 0.5);
    EXPECT_DOUBLE_EQ(mixer.ChannelGain(0).Get(), 0.0);
    EXPECT_GT(marks.load(), 0);
    EXPECT_EQ(c->GetCurrentPreset(), -1);
    Run(2);  // one block of ramp, then the new gain
    EXPECT_LT(Deviation(c, 0, tone, 0.25), 1e-6);
    EXPECT_GT(Peak(mixer.OutletBuffer(0)), 0.2 * Peak(tone.OutletBuffer(0)));

    // A change made elsewhere (automation, MIDI) reaches the knob at the next flush, as no edit.
    c->StorePreset(1);
    marks = 0;
    mixer.ChannelGain(2).Set(1.0);
    // The change is reported to the contraption as a processor-side change, so the knob is only
    // scheduled to update.
    c->PropertyChanged(f->PropertyIndex("Gain_2"), false);
    EXPECT_DOUBLE_EQ(third->GetValue(), 0.5) << "not before the flush";
    FlushAllContraptionForms();
    EXPECT_DOUBLE_EQ(third->GetValue(), 1.0);
    EXPECT_EQ(marks.load(), 0);
    EXPECT_EQ(c->GetCurrentPreset(), 1);
    Run(2);
    // The master is still 0.5 and channel 3 is now 1.0, so the output is half the tone.
    EXPECT_LT(Deviation(c, 0, tone, 0.5), 1e-6);
}

TEST_F(MixingWindowTest, PanKnobPlacesTheChannel)
{
    PXContraption* c = Make("P2Mixer");
    auto& mixer = *static_cast<PXPanPotMixer*>(c->GetSignalProcessor());
    PXTestSignalGenerator& tone = ToneInto(c, 1);
    auto* f = Open<TPanPotMixerForm>(c);
    ASSERT_NE(f, nullptr);
    EXPECT_DOUBLE_EQ(f->PanKnobs()[1]->GetValue(), 0.5) << "the pans start centred";
    // 100 pixels takes the master and channel 2's gain from 0 to the top of their 0..1 range.
    Turn(f->MasterKnob, 100);
    Turn(f->GainKnobs()[1], 100);
    Run(2);
    // At the centre the pan law gives unit gain on both outlets, so each side carries the tone
    // unchanged.
    EXPECT_LT(Deviation(c, 0, tone, 1.0), 1e-6) << "centre: full gain on both sides";
    EXPECT_LT(Deviation(c, 1, tone, 1.0), 1e-6);

    // The pan starts at 0.5, so -50 pixels reaches 0, while channel 1's pan stays untouched at
    // 0.5.
    Turn(f->PanKnobs()[1], -50);  // to full left
    EXPECT_DOUBLE_EQ(mixer.ChannelPan(1).Get(), 0.0);
    EXPECT_DOUBLE_EQ(mixer.ChannelPan(0).Get(), 0.5);
    Run(2);
    EXPECT_LT(Deviation(c, 0, tone, 1.0), 1e-6);
    // Full left leaves the right outlet near zero but not exactly zero, hence the small bound
    // rather than equality.
    EXPECT_LT(Peak(mixer.OutletBuffer(1)), 3e-8);
    // From 0, +25 pixels gives 0.25; the expected factors here are those of the mixer's pan law at
    // that position.
    Turn(f->PanKnobs()[1], 25);  // a quarter: the law's bump on the left, half on the right
    EXPECT_DOUBLE_EQ(mixer.ChannelPan(1).Get(), 0.25);
    Run(2);
    EXPECT_LT(Deviation(c, 0, tone, 1.2071068), 1e-5);
    EXPECT_LT(Deviation(c, 1, tone, 0.5), 1e-6);
}

TEST_F(MixingWindowTest, StereoMixerPairKnobScalesBothSides)
{
    PXContraption* c = Make("S4Mixer");
    auto& mixer = *static_cast<PXStereoMixer*>(c->GetSignalProcessor());
    // Outputs are compared against this single input, so the pair must route one connected side to
    // both outlets.
    PXTestSignalGenerator& tone = ToneInto(c, 5);  // the right input of pair "5 & 6"
    auto* f = Open<TStereoMixerForm>(c);
    ASSERT_NE(f, nullptr);
    Turn(f->MasterKnob, 100);
    // The third pair knob, from 0, is turned 40 pixels to 0.4; with the master at 1 both outlets
    // carry 0.4 of the tone.
    Turn(f->PairKnobs()[2], 40);
    EXPECT_DOUBLE_EQ(mixer.ChannelGain(2).Get(), 0.4);
    Run(2);
    EXPECT_LT(Deviation(c, 0, tone, 0.4), 1e-6) << "one side connected plays on both";
    EXPECT_LT(Deviation(c, 1, tone, 0.4), 1e-6);
}

TEST_F(MixingWindowTest, RenderMixerWindows)
{
    const char* types[] = {"M12Mixer", "S12Mixer", "P12Mixer", "M3Mixer", "S2Mixer", "P4Mixer"};
    for (const char* type : types) {
        PXContraption* c = Make(type);
        c->ShowForm();
        auto* f = dynamic_cast<TContraptionForm*>(c->GetFormState().form);
        ASSERT_NE(f, nullptr) << type;
        // Some knobs turned, so the picture shows pointers at different places.
        const auto knobs = f->findChildren<KWQLKnob*>();
        // (i x 37) mod 100 spreads the drags over 0..99 pixels: knob 0 stays put, knob 3 turns 11
        // pixels.
        for (int i = 0; i < static_cast<int>(knobs.size()); ++i) Turn(knobs[i], (i * 37) % 100);
        Render(f, (std::string(type) + ".png").c_str());
        c->GetFormState().CloseForm();
    }
}

// ---- crossfader -----------------------------------------------------------------------------------------

TEST_F(MixingWindowTest, CrossfaderFaderMovesFromAToB)
{
    PXContraption* c = Make("Crossfader");
    auto& xf = *static_cast<PXCrossfader*>(c->GetSignalProcessor());
    // The two sources play different frequencies, so whether an outlet matches A or B tells which
    // one it carries.
    PXTestSignalGenerator& a = ToneInto(c, 0, 440.0);
    PXTestSignalGenerator& b = ToneInto(c, 2, 1000.0);
    auto* f = Open<TCrossfaderForm>(c);
    ASSERT_NE(f, nullptr);
    EXPECT_EQ(f->size(), QSize(300, 80));
    EXPECT_EQ(BoundControl(f, "Fade"), f->Fader);
    EXPECT_EQ(BoundControl(f, "TrimA"), f->Knob1);
    EXPECT_EQ(BoundControl(f, "TrimB"), f->Knob2);
    EXPECT_EQ(BoundControl(f, "MasterGain"), f->MasterKnob);
    EXPECT_EQ(f->Label1->text(), QStringLiteral("1 & 2"));
    EXPECT_EQ(f->Label2->text(), QStringLiteral("3 & 4"));
    // Both trims and the master have a range of 0..1.5 and start at 1, so the fade alone decides
    // the mix.
    for (KWQLKnob* k : {f->Knob1, f->Knob2, f->MasterKnob}) {
        EXPECT_DOUBLE_EQ(k->GetMax(), 1.5);
        EXPECT_DOUBLE_EQ(k->GetValue(), 1.0) << "the gains start at 1";
    }
    EXPECT_EQ(f->Fader->GetOrientation(), soHorizontal);
    // A fade of 0 is the A end, which is what the first 400 blocks are checked against.
    EXPECT_DOUBLE_EQ(f->Fader->GetValue(), 0.0);

    // The 5 Hz smoothers settle within a few hundred blocks, to within the float recursion's own
    // bias (a rounding step per sample over the coefficient 7e-4).
    constexpr double kSettled = 2e-4;
    // Running 400 blocks gives the smoothers time to settle before the outlets are compared with
    // kSettled.
    Run(400);
    EXPECT_LT(Deviation(c, 0, a, 1.0), kSettled) << "fade 0: source A alone";
    EXPECT_LT(Deviation(c, 1, a, 1.0), kSettled) << "A's left alone plays on both sides";

    marks = 0;
    // 200 pixels is more than the 133-pixel travel, so the fade is clamped to 1 rather than
    // overshooting.
    Turn(f->Fader, 200, true);  // past the right end
    EXPECT_DOUBLE_EQ(xf.Fade.Get(), 1.0);
    EXPECT_GT(marks.load(), 0);
    Run(1);
    const DQSignal& left = xf.OutletBuffer(0);
    // After a single block the smoothed fade has barely left A, so the left outlet still carries a
    // strong signal instead of jumping to B.
    EXPECT_GT(Peak(left), 0.5) << "the glide starts from A, with no step";
    Run(400);
    EXPECT_LT(Deviation(c, 0, b, 1.0), kSettled) << "fade 1: source B alone";

    // A trim set elsewhere shows on its knob.
    xf.TrimB.Set(1.5);
    c->PropertyChanged(f->PropertyIndex("TrimB"), false);
    FlushAllContraptionForms();
    EXPECT_DOUBLE_EQ(f->Knob2->GetValue(), 1.5);
    Run(400);
    // TrimB is now 1.5, so the settling bound is scaled by the same 1.5.
    EXPECT_LT(Deviation(c, 0, b, 1.5), 1.5 * kSettled);
    Turn(f->Fader, -72, true);  // back to the middle (travel 133 pixels)
    // Moving 72 of 133 pixels left from 1 gives 1 - 72/133, about 0.459.
    EXPECT_NEAR(xf.Fade.Get(), 1.0 - 72.0 / 133.0, 1e-9);
    Render(f, "Crossfader.png");
}

// ---- routing matrices -----------------------------------------------------------------------------------

// Counts the paint events a widget receives.
struct PaintCounter : QObject {
    // The filter is installed on construction, and count refers to the caller's int, so that int
    // must outlive the counter.
    PaintCounter(QWidget* w, int& count_) : count(count_) { w->installEventFilter(this); }
    bool eventFilter(QObject*, QEvent* e) override
    {
        if (e->type() == QEvent::Paint) ++count;
        // Returning false lets every paint event still reach the widget; the counter only watches.
        return false;
    }
    int& count;
};

// The colour a grid cell shows at its centre.
QColor CellColour(TRoutingMatrixForm* f, int col, int row)
{
    // grab() renders the widget as it stands now, so this reads the cell's current state and not a
    // cached picture.
    const QImage image = f->GatesDrawGrid->grab().toImage();
    // The cell's centre is sampled to keep clear of the grid lines around it.
    return QColor(image.pixel(f->GatesDrawGrid->CellRect(col, row).center()));
}

TEST_F(MixingWindowTest, MatrixGridSwitchesGatesByMouseAndKey)
{
    PXContraption* c = Make("4x4Matrix");
    auto& m = *static_cast<PXRoutingMatrix*>(c->GetSignalProcessor());
    auto* f = Open<TF4x4MatrixForm>(c);
    ASSERT_NE(f, nullptr);
    EXPECT_EQ(f->size(), QSize(190, 130));
    EXPECT_EQ(f->GatesDrawGrid->geometry(), QRect(24, 36, 71, 72));
    EXPECT_EQ(BoundControl(f, "FadeTime"), f->FadeTimeEdit);
    EXPECT_DOUBLE_EQ(f->FadeTimeEdit->GetValue(), 50.0);
    EXPECT_EQ(f->Label1->text(), QStringLiteral("In:"));
    EXPECT_EQ(f->Label2->text(), QStringLiteral("Out:"));
    EXPECT_EQ(f->Label11->text(), QStringLiteral("Fade time (ms):"));
    ASSERT_EQ(f->InputLabels.size(), 4u);
    ASSERT_EQ(f->OutputLabels.size(), 4u);
    for (int i = 0; i < 4; ++i) {
        EXPECT_EQ(f->InputLabels[i]->text(), QString::number(i + 1));
        EXPECT_EQ(f->OutputLabels[i]->text(), QString::number(i + 1));
        // Each number stands beside its row and below its column.
        const QRect cell = f->GatesDrawGrid->CellRect(i, i).translated(f->GatesDrawGrid->pos());
        EXPECT_LT(std::abs(f->InputLabels[i]->geometry().center().y() - cell.center().y()), 4) << i;
        EXPECT_LT(std::abs(f->OutputLabels[i]->geometry().center().x() - cell.center().x()), 4) << i;
    }
    // A gate that is on paints with the palette's WindowText colour and one that is off with Base,
    // so the cell colour shows the gate's state.
    const QColor on = f->GatesDrawGrid->palette().color(QPalette::WindowText);
    const QColor off = f->GatesDrawGrid->palette().color(QPalette::Base);
    EXPECT_EQ(CellColour(f, 3, 0), off);

    // Left click on the top-right cell: input 1 to output 4.
    c->StorePreset(0);
    marks = 0;
    // CellRect takes (column, row) while Gate takes (input, output), so cell (3, 0) is Gate(0, 3):
    // input 1 to output 4.
    const QPoint topRight = f->GatesDrawGrid->CellRect(3, 0).center();
    QTest::mouseClick(f->GatesDrawGrid, Qt::LeftButton, Qt::NoModifier, topRight);
    EXPECT_TRUE(m.Gate(0, 3).Get());
    EXPECT_TRUE(m.Gate(0, 3).IsChanged());
    EXPECT_EQ(CellColour(f, 3, 0), on);
    EXPECT_EQ(CellColour(f, 2, 0), off);
    EXPECT_GT(marks.load(), 0);
    EXPECT_EQ(c->GetCurrentPreset(), -1);
    // The click also makes that cell current, which the Space key below acts on.
    EXPECT_EQ(f->GatesDrawGrid->Col(), 3);
    EXPECT_EQ(f->GatesDrawGrid->Row(), 0);

    // A click on a grid line or the border switches nothing.
    QTest::mouseClick(f->GatesDrawGrid, Qt::LeftButton, Qt::NoModifier, QPoint(18, 10));
    QTest::mouseClick(f->GatesDrawGrid, Qt::LeftButton, Qt::NoModifier, QPoint(1, 1));
    for (int i = 0; i < 4; ++i)
        for (int j = 0; j < 4; ++j) EXPECT_EQ(m.Gate(i, j).Get(), i == 0 && j == 3) << i << j;

    // Space switches the current cell; the arrows move it.
    f->GatesDrawGrid->setFocus();
    // The current cell is still (3, 0), so Space switches that gate back off.
    QTest::keyClick(f->GatesDrawGrid, Qt::Key_Space);
    EXPECT_FALSE(m.Gate(0, 3).Get());
    // Down then Left moves from column 3, row 0 to column 2, row 1, which is Gate(1, 2).
    QTest::keyClick(f->GatesDrawGrid, Qt::Key_Down);
    QTest::keyClick(f->GatesDrawGrid, Qt::Key_Left);
    QTest::keyClick(f->GatesDrawGrid, Qt::Key_Space);
    EXPECT_TRUE(m.Gate(1, 2).Get()) << "input 2 to output 3";
    EXPECT_EQ(CellColour(f, 2, 1), on);

    // Right click: the gate's parameter menu, without a typed value.
    const QPoint corner = f->GatesDrawGrid->CellRect(0, 3).center();
    QTest::mousePress(f->GatesDrawGrid, Qt::RightButton, Qt::NoModifier, corner);
    QTest::mouseRelease(f->GatesDrawGrid, Qt::RightButton, Qt::NoModifier, corner);
    EXPECT_TRUE(f->ParameterPopupMenu()->isVisible());
    f->ParameterPopupMenu()->hide();
    // The property name is Gate, then the input, then the output, counted from 1: cell (0, 3) is
    // input 4 to output 1, "Gate4_1".
    EXPECT_EQ(f->PopupTargetIndex(), f->PropertyIndex("Gate4_1"));
    // A gate is on or off, so the menu offers no typed value while MIDI quick-mapping stays
    // available.
    EXPECT_FALSE(f->_PXPropPopupSetValue->isEnabled());
    EXPECT_TRUE(f->_PXPropPopupQuickmapMIDI->isEnabled());
    EXPECT_FALSE(m.Gate(3, 0).Get()) << "a right click switches nothing";

    // A preset recalled by its controller (audio thread) repaints the grid at the next flush.
    int paints = 0;
    PaintCounter counter(f->GatesDrawGrid, paints);
    // Until the repaints of the clicks above are through.
    for (int round = 0, before = -1; round < 20 && paints != before; ++round) {
        before = paints;
        QCoreApplication::processEvents();
    }
    paints = 0;
    // Preset 0 was stored before any gate was switched on, so recalling it turns all gates off
    // again.
    c->RecallPreset(0);
    // This asks for a refresh but does not repaint at once; the zero paint count below checks that
    // nothing is drawn until the flush.
    c->RequestRefresh(false);
    QCoreApplication::processEvents();
    EXPECT_EQ(paints, 0) << "not before the flush";
    FlushAllContraptionForms();
    QCoreApplication::processEvents();
    EXPECT_GT(paints, 0);
    EXPECT_EQ(CellColour(f, 2, 1), off);
    // So does a gate changed by a controller.
    m.Gate(2, 2).Set(true);
    // "Gate3_3" is Gate(2, 2), so after the flush cell (2, 2) shows on.
    c->PropertyChanged(f->PropertyIndex("Gate3_3"), false);
    FlushAllContraptionForms();
    EXPECT_EQ(CellColour(f, 2, 2), on);
}

TEST_F(MixingWindowTest, MatrixRoutesWhatTheGridShows)
{
    PXContraption* c = Make("8x8Matrix");
    auto& m = *static_cast<PXRoutingMatrix*>(c->GetSignalProcessor());
    // The tone enters inlet 1, input 2, so gate (1, 1) routes it to output 2.
    PXTestSignalGenerator& tone = ToneInto(c, 1);  // input 2
    auto* f = Open<TF8x8MatrixForm>(c);
    ASSERT_NE(f, nullptr);
    EXPECT_EQ(f->size(), QSize(170, 230));
    EXPECT_EQ(f->GatesDrawGrid->GetColCount(), 8);
    EXPECT_EQ(f->Label2->text(), QStringLiteral("out:"));
    ASSERT_EQ(f->OutputLabels.size(), 8u);
    EXPECT_EQ(f->OutputLabels[7]->text(), QStringLiteral("8"));

    // A fade time of 0 typed into the edit: the gate switches within one sample.
    f->FadeTimeEdit->Editor()->setFocus();
    f->FadeTimeEdit->Editor()->selectAll();
    QTest::keyClicks(f->FadeTimeEdit->Editor(), QStringLiteral("0"));
    // Return commits the typed text to the FadeTime property; the check below reads it from the
    // processor.
    QTest::keyClick(f->FadeTimeEdit->Editor(), Qt::Key_Return);
    EXPECT_DOUBLE_EQ(m.FadeTime.Get(), 0.0);
    QTest::mouseClick(f->GatesDrawGrid, Qt::LeftButton, Qt::NoModifier, f->GatesDrawGrid->CellRect(1, 1).center());
    EXPECT_TRUE(m.Gate(1, 1).Get());
    Run(1);
    const DQSignal& out = m.OutletBuffer(1);
    // With a fade time of 0 the route is fully open from the first sample, so output 2 must equal
    // the tone exactly.
    for (uint32_t i = 0; i < DQBlockSize; ++i) ASSERT_EQ(out[i], tone.OutletBuffer(0)[i]) << i;
    EXPECT_EQ(Peak(m.OutletBuffer(0)), 0.0);

    // Off again with the default fade: the route glides out instead of stopping.
    f->FadeTimeEdit->Editor()->selectAll();
    QTest::keyClicks(f->FadeTimeEdit->Editor(), QStringLiteral("50"));
    QTest::keyClick(f->FadeTimeEdit->Editor(), Qt::Key_Return);
    // A second click on the same cell switches the gate off.
    QTest::mouseClick(f->GatesDrawGrid, Qt::LeftButton, Qt::NoModifier, f->GatesDrawGrid->CellRect(1, 1).center());
    Run(1);
    // With a 50 ms fade, output 2 still carries more than a tenth of the tone one block after the
    // gate closes.
    EXPECT_GT(Peak(m.OutletBuffer(1)), 0.1 * Peak(tone.OutletBuffer(0)));
    // The check treats one block as 256 samples, each multiplying the route's level by the
    // per-sample factor given here.
    EXPECT_NEAR(m.Level(1, 1), std::pow(0.99715454, 256.0), 1e-3) << "one block down the 50 ms curve";

    // Some gates on for the picture.
    for (int i = 0; i < 8; ++i) m.Gate(i, (i * 3) % 8).Set(true);
    // Passing true makes the refresh draw at once, so the picture taken next shows these gates.
    c->RequestRefresh(true);
    Render(f, "8x8Matrix.png");
}

TEST_F(MixingWindowTest, RenderFourByFourMatrix)
{
    PXContraption* c = Make("4x4Matrix");
    auto& m = *static_cast<PXRoutingMatrix*>(c->GetSignalProcessor());
    auto* f = Open<TF4x4MatrixForm>(c);
    ASSERT_NE(f, nullptr);
    m.Gate(0, 0).Set(true);
    m.Gate(1, 3).Set(true);
    m.Gate(3, 1).Set(true);
    // The gates were set directly on the processor, so the grid shows them only after this
    // refresh.
    c->RequestRefresh(true);
    Render(f, "4x4Matrix.png");
}

// ---- documents ------------------------------------------------------------------------------------------

TEST_F(MixingWindowTest, SavedOpenWindowsReopenShowingTheSavedValues)
{
    PXContraption* mixer = Make("P3Mixer");
    PXContraption* matrix = Make("4x4Matrix");
    auto* pf = Open<TPanPotMixerForm>(mixer);
    auto* mf = Open<TF4x4MatrixForm>(matrix);
    ASSERT_NE(pf, nullptr);
    ASSERT_NE(mf, nullptr);
    // The pan starts at 0.5, so -30 pixels leaves 0.2; the gain drag below takes input 2 from 0 to
    // 0.7.
    Turn(pf->PanKnobs()[2], -30);
    Turn(pf->GainKnobs()[1], 70);
    QTest::mouseClick(mf->GatesDrawGrid, Qt::LeftButton, Qt::NoModifier, mf->GatesDrawGrid->CellRect(2, 3).center());
    // The document is saved while both windows are open, so the saved text also records that they
    // were open.
    const std::string text = DocumentText();

    std::istringstream in(text);
    bool changed = false;
    // The asserted count of 2 expects reading to replace the document's contraptions rather than
    // add to them.
    ASSERT_TRUE(doc->ReadFrom(in, changed));
    ASSERT_EQ(doc->GetContraptionCount(), 2);
    // The windows reopen as part of the read, since they were saved open, and are found through
    // each contraption's form state.
    auto* p = dynamic_cast<TPanPotMixerForm*>(doc->GetContraption(0)->GetFormState().form);
    auto* m = dynamic_cast<TF4x4MatrixForm*>(doc->GetContraption(1)->GetFormState().form);
    ASSERT_NE(p, nullptr);
    ASSERT_NE(m, nullptr);
    EXPECT_NEAR(p->PanKnobs()[2]->GetValue(), 0.2, 1e-9);
    EXPECT_NEAR(p->GainKnobs()[1]->GetValue(), 0.7, 1e-9);
    // Channel 1's gain was never turned, so it must come back at its starting value of 0.
    EXPECT_DOUBLE_EQ(p->GainKnobs()[0]->GetValue(), 0.0);
    EXPECT_TRUE(m->GateOn(2, 3));
    EXPECT_EQ(CellColour(m, 2, 3), m->GatesDrawGrid->palette().color(QPalette::WindowText));
    EXPECT_FALSE(m->GateOn(3, 2));
}

// ---- gains and Invert -----------------------------------------------------------------------------------

TEST_F(MixingWindowTest, GainKnobReachesFourTimes)
{
    PXContraption* c = Make("SGain");
    auto& g = *static_cast<PXGain*>(c->GetSignalProcessor());
    PXTestSignalGenerator& tone = ToneInto(c, 1);
    auto* f = Open<TGainForm>(c);
    ASSERT_NE(f, nullptr);
    EXPECT_EQ(f->size(), QSize(130, 70));
    EXPECT_EQ(f->Label2->text(), QStringLiteral("Gain:"));
    EXPECT_EQ(BoundControl(f, "Gain"), f->GainKnob);
    // 100 pixels covers the full range whatever its top, so the same drag sets this knob to 4.
    EXPECT_DOUBLE_EQ(f->GainKnob->GetMax(), 4.0) << "the binding gives the knob the property's range";
    Run(2);
    EXPECT_EQ(Peak(g.OutletBuffer(1)), 0.0);
    Turn(f->GainKnob, 100);
    EXPECT_DOUBLE_EQ(g.Gain.Get(), 4.0);
    Run(2);
    EXPECT_LT(Deviation(c, 1, tone, 4.0), 1e-6);
    // The tone enters inlet 1 only, so outlet 0 has no input and must stay at exactly zero.
    EXPECT_EQ(Peak(g.OutletBuffer(0)), 0.0) << "the unconnected channel stays silent";
    Render(f, "SGain.png");

    // The mono, quad and octal gains open the same TGainForm as the stereo gain.
    for (const char* type : {"MGain", "QGain", "OGain"}) {
        PXContraption* other = Make(type);
        other->ShowForm();
        EXPECT_NE(dynamic_cast<TGainForm*>(other->GetFormState().form), nullptr) << type;
    }
}

TEST_F(MixingWindowTest, InvertAndBussesHaveNoWindow)
{
    for (const char* type : {"Invert", "M2Buss", "S12Buss"}) {
        PXContraption* c = Make(type);
        ASSERT_NE(c, nullptr) << type;
        // These types have no window: ShowForm does nothing and leaves the form null.
        EXPECT_FALSE(c->HasForm()) << type;
        c->ShowForm();
        EXPECT_EQ(c->GetFormState().form, nullptr) << type;
    }
}

}  // namespace
}  // namespace windowtest
