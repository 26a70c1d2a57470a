/*
 * Builds the 5Zerad window and keeps each comb row's slider, typed frequency and note panel in
 * agreement with the processor's Frequency property. A slider change reaches Bind's notify event n
 * + 1, which calls ShowFrequency. A typed value or a picked note is written to the property, and
 * then the slider and panels are set to match it. The updating flag stops ShowFrequency's own
 * setText from being read back as typing. Mouse releases on the note panels arrive through
 * eventFilter.
 */
#include "TCombs5Form.h"

#include <QLabel>
#include <QLineEdit>
#include <QMessageBox>
#include <QMouseEvent>

#include "DQNoteFormatting.h"
#include "KWNumberEdit.h"
#include "KWQLSlider.h"
#include "PX5Zerad.h"
#include "TPianoNotes.h"

namespace {

// Columns and rows of the comb grid, client pixels.
constexpr int kRowCaptionLeft = 6;
constexpr int kFrequencyLeft = 20, kSliderWidth = 140;
constexpr int kEditLeft = 164, kEditWidth = 51;
constexpr int kNoteLeft = 219, kNoteWidth = 31;
constexpr int kReverbLeft = 258, kReverbWidth = 132;
constexpr int kGainLeft = 396, kGainWidth = 130;
constexpr int kTitleTop = 47;
constexpr int kFirstRowTop = 63, kRowPitch = 25;

// The piano keyboard the note panels open: 84 keys from note 12.
constexpr int kBottomKey = 12, kKeyRange = 84;

// A widget with no parent takes its colours from its own palette.
void SetTextRole(QWidget* w, QPalette::ColorRole role, bool normal)
{
    QPalette p = w->palette();
    const QPalette& app = w->parentWidget() ? w->parentWidget()->palette() : p;
    // The grey of disabled text stands for a value that is not what it says (out of range, off tune).
    p.setColor(role, app.color(normal ? QPalette::Active : QPalette::Disabled, role));
    // The Inactive group copies the Active one, so the text keeps its colour when the window loses
    // focus.
    p.setColor(QPalette::Inactive, role, p.color(QPalette::Active, role));
    w->setPalette(p);
}

KWQLSlider* HorizontalSlider(KWQLSlider* s, double min, double max)
{
    s->SetOrientation(soHorizontal);
    s->SetMin(min);
    s->SetMax(max);
    return s;
}

// RowName("Frequency", 2, "Slider") gives "Frequency2Slider".
QByteArray RowName(const char* prefix, int row, const char* suffix)
{
    return QByteArray(prefix) + QByteArray::number(row) + suffix;
}

}  // namespace

TCombs5Form::TCombs5Form(PXContraption* contraption)
    : TContraptionForm(contraption, {532, 193}, QStringLiteral("5Zerad")),
      PickNote(PickNoteFromKeyboard),
      combs(ProcessorAs<PX5Zerad>())
{
    Add<QLabel>("Label1", {kRowCaptionLeft, 24, 76, 14}, QStringLiteral("Master Gain:"));
    InputGainSlider = HorizontalSlider(Add<KWQLSlider>("InputGainSlider", {84, 21, 140, 20}), 0.0, 1.0);
    Add<QLabel>("Label2", {kFrequencyLeft, kTitleTop, 120, 14}, QStringLiteral("Frequency:"));
    Add<QLabel>("Label3", {kReverbLeft, kTitleTop, 120, 14}, QStringLiteral("Reverb time:"));
    Add<QLabel>("Label4", {kGainLeft, kTitleTop, 120, 14}, QStringLiteral("Gain:"));
    for (int n = 0; n < kRows; ++n) {
        const int top = kFirstRowTop + n * kRowPitch;
        // Row captions are named Label5 to Label9 because Label1 to Label4 are already used above;
        // each caption shows the row number counted from 1.
        Add<QLabel>(RowName("Label", n + 5, "").constData(), {kRowCaptionLeft, top + 3, 12, 14}, QString::number(n + 1));
        FrequencySlider[n] = HorizontalSlider(
            Add<KWQLSlider>(RowName("Frequency", n, "Slider").constData(), {kFrequencyLeft, top, kSliderWidth, 20}),
            16.0, 2000.0);
        // A logarithmic scale over 16..2000 Hz gives each octave the same slider length.
        FrequencySlider[n]->SetScale(scLogarithmic);
        FrequencyEdit[n] = Add<QLineEdit>(RowName("Frequency", n, "Edit").constData(), {kEditLeft, top - 1, kEditWidth, 21});
        NotePanel[n] = Add<QLabel>(RowName("Note", n, "Panel").constData(), {kNoteLeft, top, kNoteWidth, 20});
        NotePanel[n]->setFrameStyle(QFrame::Panel | QFrame::Sunken);
        NotePanel[n]->setAlignment(Qt::AlignCenter);
        NotePanel[n]->setCursor(Qt::PointingHandCursor);
        NotePanel[n]->setToolTip(QStringLiteral("Pick a note"));
        ReverbSlider[n] = HorizontalSlider(
            Add<KWQLSlider>(RowName("Reverb", n, "Slider").constData(), {kReverbLeft, top, kReverbWidth, 20}), 0.02,
            10.0);
        GainSlider[n] = HorizontalSlider(
            Add<KWQLSlider>(RowName("Gain", n, "Slider").constData(), {kGainLeft, top, kGainWidth, 20}), 0.0, 1.5);
    }

    Bind(InputGainSlider, "InputGain");
    for (int n = 0; n < kRows; ++n) {
        // Notify events 1 to 5 belong to rows 0 to 4, so only a moved frequency refreshes its own
        // row.
        Bind(FrequencySlider[n], RowName("Frequency_", n, "").constData(), n + 1);
        SetNotifyEvent(n + 1, [this, n] { ShowFrequency(n); });
    }
    for (int n = 0; n < kRows; ++n) Bind(ReverbSlider[n], RowName("ReverbTime_", n, "").constData());
    for (int n = 0; n < kRows; ++n) Bind(GainSlider[n], RowName("Gain_", n, "").constData());
    for (int n = 0; n < kRows; ++n) {
        // textChanged also fires on ShowFrequency's setText, which is why the updating flag
        // exists.
        connect(FrequencyEdit[n], &QLineEdit::textChanged, this, [this, n] { FrequencyEditChange(n); });
        // The typed value and the note panel both open the same Frequency_n parameter menu.
        ParameterMenuFor(FrequencyEdit[n], RowName("Frequency_", n, "").constData());
        ParameterMenuFor(NotePanel[n], RowName("Frequency_", n, "").constData());
    }
}

void TCombs5Form::ShowNote(int row, double frequency)
{
    bool inTune = false;
    // inTune comes back false when the frequency falls between notes, and the note name is then
    // shown in grey.
    const int note = FrequencyToNearestNote(frequency, inTune);
    NotePanel[row]->setText(QString::fromStdString(NoteNumberToName(note)));
    SetTextRole(NotePanel[row], QPalette::WindowText, inTune);
}

void TCombs5Form::ShowFrequency(int row)
{
    // While this flag is set, FrequencyEditChange ignores the text this method writes.
    updating = true;
    const double frequency = combs.Frequency[row].Get();
    // 440 Hz is shown as "440.00".
    FrequencyEdit[row]->setText(QString::fromStdString(FormatDecimals(frequency, 2)));
    // This clears any grey left by an earlier out-of-range value.
    SetTextRole(FrequencyEdit[row], QPalette::Text, true);
    ShowNote(row, frequency);
    updating = false;
}

void TCombs5Form::SetFrequency(int row, double value)
{
    combs.Frequency[row].Set(value);
    ParameterEdited();
}

void TCombs5Form::FrequencyEditChange(int row)
{
    const QString text = FrequencyEdit[row]->text();
    // Empty text is skipped, so a field cleared before retyping raises no error.
    if (updating || text.isEmpty()) return;
    const std::optional<double> value = KWParseNumberText(text);
    if (!value) {
        QMessageBox::critical(this, QStringLiteral("Tessivox"),
                              QStringLiteral("'%1' is not a valid floating point value").arg(text));
        return;
    }
    KWQLSlider* slider = FrequencySlider[row];
    // Out-of-range text is greyed and the property is left untouched. For example, typing "5" on
    // the way to "50" is below 16 and is not set.
    if (*value < slider->GetMin() || *value > slider->GetMax()) {
        SetTextRole(FrequencyEdit[row], QPalette::Text, false);
        return;
    }
    SetFrequency(row, *value);
    SetTextRole(FrequencyEdit[row], QPalette::Text, true);
    slider->SetValue(*value);
    ShowNote(row, *value);
}

void TCombs5Form::NotePanelMouseUp(int row, QPoint screen)
{
    // The keyboard opens with the current frequency's note selected. With no picker set, the key
    // is 0 and nothing changes.
    const int key = PickNote ? PickNote(screen.x(), screen.y(), FrequencyToNoteNumber(combs.Frequency[row].Get()),
                                        kBottomKey, kKeyRange)
                             : 0;
    if (key <= 0) return;
    const double value = NoteNumberToFrequency(key);
    SetFrequency(row, value);
    FrequencySlider[row]->SetValue(value);
    // ShowFrequency rewrites the edit with the picked frequency and restores its normal colour.
    ShowFrequency(row);
}

bool TCombs5Form::eventFilter(QObject* watched, QEvent* event)
{
    // Only button releases are taken; presses and other events go to the base filter.
    if (event->type() == QEvent::MouseButtonRelease) {
        for (int n = 0; n < kRows; ++n) {
            if (watched != NotePanel[n]) continue;
            // The left button picks a note; the right one opens the frequency's parameter menu.
            auto* mouse = static_cast<QMouseEvent*>(event);
            // A release outside the panel does not pick a note, so dragging off the panel cancels
            // the pick.
            if (mouse->button() == Qt::LeftButton && NotePanel[n]->rect().contains(mouse->position().toPoint()))
                NotePanelMouseUp(n, mouse->globalPosition().toPoint());
            // A release on a note panel is consumed whatever the button, so the base filter never
            // sees it.
            return true;
        }
    }
    return TContraptionForm::eventFilter(watched, event);
}
