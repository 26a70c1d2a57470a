// The granular sampler's window: its controls bound with the ranges and scales of their properties,
// the grid list, the file row it shares with the LoopPlayer, and a picture for a person to look at.
#include <QAbstractButton>
#include <QComboBox>
#include <QLabel>
#include <QTest>

#include <algorithm>
#include <string>

#include "WidgetEvents.h"
#include "KWFlatButton.h"
#include "ModalDialogs.h"
#include "PXRememberedDirectories.h"
#include "PXSoundfileDialog.h"
#include "PXVaziraDezavu.h"
#include "SoundfilePaths.h"
#include "TVaziraDezavuForm.h"
#include "WaveTestFiles.h"
#include "WindowTestSupport.h"

namespace windowtest {
namespace {

// Each test gets a fresh VaziraDezavu contraption with its window already open.
class VaziraDezavuWindowTest : public WindowTest {
protected:
    void SetUp() override
    {
        WindowTest::SetUp();
        contraption = Make("VaziraDezavu");
        form = Open<TVaziraDezavuForm>(contraption);
        // A failed ASSERT in SetUp stops the test before any test body uses a null form.
        ASSERT_NE(form, nullptr);
    }
    // The static_cast assumes the processor is a PXVaziraDezavu, as SetUp made the contraption
    // from "VaziraDezavu".
    PXVaziraDezavu& granulator() { return *static_cast<PXVaziraDezavu*>(contraption->GetSignalProcessor()); }

    PXContraption* contraption = nullptr;
    TVaziraDezavuForm* form = nullptr;
};

TEST_F(VaziraDezavuWindowTest, ShowsItsCaptionsAndKeepsEveryControlInsideItsClientArea)
{
    QStringList captions;
    for (QLabel* label : form->findChildren<QLabel*>()) captions << label->text();
    // Every caption must exist and fit its label's width, give or take one pixel.
    for (const char* text : {"Amp", "Pan", "Inskip", "Trans", "Density", "GDur", "Shape", "Skew", "Quant",
                             "Max Grains:", "File:"}) {
        EXPECT_TRUE(captions.contains(QString::fromLatin1(text))) << text;
        QLabel* label = nullptr;
        for (QLabel* l : form->findChildren<QLabel*>())
            if (l->text() == QString::fromLatin1(text)) label = l;
        ASSERT_NE(label, nullptr);
        EXPECT_LE(label->fontMetrics().horizontalAdvance(label->text()), label->width() + 1) << text;
    }
    // The client area is the form's rectangle shrunk by kFrame on every side.
    const QRect client = form->rect().adjusted(TContraptionForm::kFrame, TContraptionForm::kFrame,
                                               -TContraptionForm::kFrame, -TContraptionForm::kFrame);
    for (QWidget* w : form->findChildren<QWidget*>(Qt::FindDirectChildrenOnly)) {
        // Only visible direct children are checked, and the header panel is left out of both
        // checks.
        if (!w->isVisibleTo(form) || w == form->_PXHeaderPanel) continue;
        EXPECT_TRUE(client.contains(w->geometry())) << w->objectName().toStdString();
        // Every pair is compared in both orders, so an overlap is reported under both names.
        for (QWidget* other : form->findChildren<QWidget*>(Qt::FindDirectChildrenOnly)) {
            if (other == w || !other->isVisibleTo(form) || other == form->_PXHeaderPanel) continue;
            EXPECT_FALSE(w->geometry().intersects(other->geometry()))
                << w->objectName().toStdString() << " overlaps " << other->objectName().toStdString();
        }
    }
    EXPECT_EQ(form->Soundfile.FileOpenButton->toolTip(), QStringLiteral("Select File"));
    EXPECT_EQ(form->Soundfile.SoundfileDialog.title, QStringLiteral("Select a Soundfile..."));
    Render(form, "VaziraDezavu.png");
}

TEST_F(VaziraDezavuWindowTest, ControlsTakeTheirRangesAndScalesFromTheirProperties)
{
    // min and max are the slider's bounds; low and high are the positions of its two thumbs.
    struct Case {
        KWRangeSlider* slider;
        double min, max, low, high;
    } ranges[] = {
        {form->AmpSlider, 0.0, 1.0, 1.0, 1.0},       {form->PanSlider, 0.0, 1.0, 0.0, 1.0},
        {form->DelaySlider, 0.0, 15000.0, 0.0, 0.0}, {form->PitchSlider, 0.25, 4.0, 1.0, 1.0},
        {form->GDurSlider, 5.0, 500.0, 30.0, 40.0},  {form->TrapFactSlider, 0.0, 0.9, 0.5, 0.5},
        {form->SkewSlider, 0.05, 0.95, 0.5, 0.5},
    };
    for (const Case& c : ranges) {
        SCOPED_TRACE(c.slider->objectName().toStdString());
        EXPECT_NEAR(c.slider->GetMin(), c.min, 1e-6);
        EXPECT_NEAR(c.slider->GetMax(), c.max, 1e-6);
        EXPECT_NEAR(c.slider->GetValue0(), c.low, 1e-4);
        EXPECT_NEAR(c.slider->GetValue1(), c.high, 1e-4);
    }
    EXPECT_EQ(form->PitchSlider->GetScale(), rscOctave);
    EXPECT_EQ(form->PitchSlider->GetTickStyle(), tsManual);
    EXPECT_NE(std::find(form->PitchSlider->Ticks().begin(), form->PitchSlider->Ticks().end(), 1.0),
              form->PitchSlider->Ticks().end());
    EXPECT_EQ(form->SkewSlider->GetTickStyle(), tsManual);
    EXPECT_NE(std::find(form->SkewSlider->Ticks().begin(), form->SkewSlider->Ticks().end(), 0.5),
              form->SkewSlider->Ticks().end());
    EXPECT_EQ(form->GDurSlider->GetScale(), rscLogarithmic);
    // Density has a single value, not a range, on a logarithmic scale from 0.1 to 2000 that starts
    // at 10.
    EXPECT_EQ(form->DensitySlider->GetScale(), scLogarithmic);
    EXPECT_DOUBLE_EQ(form->DensitySlider->GetMin(), 0.1);
    EXPECT_DOUBLE_EQ(form->DensitySlider->GetMax(), 2000.0);
    EXPECT_NEAR(form->DensitySlider->GetValue(), 10.0, 1e-6);
    EXPECT_DOUBLE_EQ(form->QuantSlider->GetMax(), 1.0);
    // The grain count edits whole numbers from 1 to 20 in steps of 1 and starts at the maximum.
    EXPECT_TRUE(form->MaxGrainsNumberEdit->GetIntegersOnly());
    EXPECT_DOUBLE_EQ(form->MaxGrainsNumberEdit->GetIncrement(), 1.0);
    EXPECT_DOUBLE_EQ(form->MaxGrainsNumberEdit->GetMin(), 1.0);
    EXPECT_DOUBLE_EQ(form->MaxGrainsNumberEdit->GetMax(), 20.0);
    EXPECT_DOUBLE_EQ(form->MaxGrainsNumberEdit->GetValue(), 20.0);
}

TEST_F(VaziraDezavuWindowTest, DraggingASliderWritesItsPropertyAndIsAUserEdit)
{
    // Resetting the shared counter makes the check below count only the edits marked by this drag.
    marks = 0;
    const DQRange before = granulator().Panning.Get();
    KWRangeSlider* pan = form->PanSlider;
    // The upper thumb stands at the right end; a drag to the left pulls it in.
    const QPoint from(pan->width() - 8, pan->height() / 2);
    QTest::mousePress(pan, Qt::LeftButton, {}, from);
    DragMove(pan, from - QPoint(40, 0));
    QTest::mouseRelease(pan, Qt::LeftButton, {}, from - QPoint(40, 0));
    // Only the high end moves; the low end must stay exactly where it was.
    EXPECT_LT(granulator().Panning.GetHigh(), before.high);
    EXPECT_EQ(granulator().Panning.GetLow(), before.low);
    EXPECT_GT(marks.load(), 0);

    marks = 0;
    const QPoint middle(form->DensitySlider->width() / 2, form->DensitySlider->height() / 2);
    QTest::mousePress(form->DensitySlider, Qt::LeftButton, {}, middle);
    DragMove(form->DensitySlider, middle + QPoint(30, 0));
    QTest::mouseRelease(form->DensitySlider, Qt::LeftButton, {}, middle + QPoint(30, 0));
    EXPECT_GT(granulator().Density.Get(), 10.0);
    EXPECT_GT(marks.load(), 0);
}

TEST_F(VaziraDezavuWindowTest, TheGridListWritesTicksAndFollowsChangesMadeElsewhere)
{
    ASSERT_EQ(form->QuantComboBox->count(), 12);
    EXPECT_EQ(form->QuantComboBox->itemText(0), QStringLiteral("[none]"));
    EXPECT_EQ(form->QuantComboBox->itemText(11), QStringLiteral("1/32t"));
    // The list starts on 24 ticks, which is the "1/4" entry.
    EXPECT_EQ(form->QuantComboBox->currentText(), QStringLiteral("1/4")) << "24 ticks";

    marks = 0;
    form->QuantComboBox->setFocus();
    // The next entry is the triplet "1/4t", which is 16 ticks.
    QTest::keyClick(form->QuantComboBox, Qt::Key_Down);  // to "1/4t"
    EXPECT_EQ(granulator().QuantizeClocks.Get(), 16);
    EXPECT_GT(marks.load(), 0);
    // setCurrentIndex alone does not emit activated, so the signal is sent by hand as a user pick
    // would; index 8 is 6 ticks.
    form->QuantComboBox->setCurrentIndex(8);
    emit form->QuantComboBox->activated(8);
    EXPECT_EQ(granulator().QuantizeClocks.Get(), 6);

    granulator().QuantizeClocks.Set(96);  // a preset, a document, automation
    // A change made elsewhere shows only after it is flagged and the pending updates are flushed:
    // 96 ticks appear as "1".
    form->PropertyChanged(form->PropertyIndex("QuantizeClocks"), false);
    form->FlushPendingUpdates();
    EXPECT_EQ(form->QuantComboBox->currentText(), QStringLiteral("1"));
    granulator().QuantizeClocks.Set(0);
    // A full refresh also updates the list, so 0 ticks select "[none]".
    form->RequestRefresh(true);
    EXPECT_EQ(form->QuantComboBox->currentText(), QStringLiteral("[none]"));
    // Ticks no item has leave the list as it is, as in the granular delays' windows.
    granulator().QuantizeClocks.Set(12);
    form->RequestRefresh(true);
    // Starting from "1/8" (12 ticks), each value with no entry, including the int32 maximum and a
    // negative one, must leave the list on "1/8" through both the flush and the refresh.
    for (int32_t clocks : {5, 9600, 2147483647, -24}) {
        granulator().QuantizeClocks.Set(clocks);
        form->PropertyChanged(form->PropertyIndex("QuantizeClocks"), false);
        form->FlushPendingUpdates();
        form->RequestRefresh(true);
        EXPECT_EQ(form->QuantComboBox->currentText(), QStringLiteral("1/8")) << clocks;
    }

    // The same refresh reaches the number edit and the upper value of the range slider.
    granulator().MaxGrains.Set(7);
    granulator().GrainDuration.Set({12.0f, 250.0f});
    form->RequestRefresh(true);
    EXPECT_DOUBLE_EQ(form->MaxGrainsNumberEdit->GetValue(), 7.0);
    EXPECT_NEAR(form->GDurSlider->GetValue1(), 250.0, 1e-3);
}

TEST_F(VaziraDezavuWindowTest, TheFileRowChoosesTheFileAndMarksAMissingOne)
{
    // Before any file is chosen, the icon is blank.
    EXPECT_EQ(form->FileIcon(), PXFileIcon::Blank);
    TempDir dir;
    const QString source = QString::fromStdString(dir.path()) + "/grains.wav";
    wavetest::WriteBytes(source.toStdString(), wavetest::Generated16(1, 44100, 4410, [](uint32_t n, uint16_t) {
                             return static_cast<int16_t>(n * 7);
                         }));
    marks = 0;
    // The handler is registered before the click and acts on the file dialog that the click opens,
    // choosing the generated file.
    WhenOpen<PXSoundfileFileDialog>([&](PXSoundfileFileDialog* d) {
        EXPECT_EQ(d->windowTitle(), QStringLiteral("Select a Soundfile..."));
        d->selectFile(source);
        d->accept();
    });
    QTest::mouseClick(form->Soundfile.FileOpenButton, Qt::LeftButton);
    // The property may store a shorter form of the path; Resolve must turn it back into the chosen
    // file, and the label's tooltip shows the stored form.
    EXPECT_EQ(QString::fromStdString(SoundfilePaths::Resolve(granulator().File.Get())), source);
    EXPECT_EQ(form->FileIcon(), PXFileIcon::WaveFile);
    EXPECT_EQ(form->Soundfile.FileNameLabel->toolTip(), QString::fromUtf8(granulator().File.Get()));
    // Choosing a file also remembers its folder for the next sound-file dialog.
    EXPECT_EQ(GetSoundfileDirectory(), QString::fromStdString(dir.path()));
    EXPECT_GT(marks.load(), 0);
    Render(form, "VaziraDezavu-file.png");

    // A relative path to a file that does not exist turns the icon into the exclamation mark after
    // a refresh.
    granulator().File.Set("gone/missing.wav");
    form->RequestRefresh(true);
    EXPECT_EQ(form->FileIcon(), PXFileIcon::Exclamation);
}

}  // namespace
}  // namespace windowtest
