/*
 * Builds and drives the Drums window: one row per voice with a number label, a file button and a
 * play box, then a step grid with one row per voice, and below it the volume knobs, the mute and
 * gate boxes and the reframe buttons. The grid keeps no state of its own. Each cell is drawn from
 * one bit of its voice's Gates word, and each click or space press flips that bit. Every edit ends
 * in ParameterEdited. The file buttons show captions from DrumsFileCaption and open the shared
 * sound-file dialog.
 */
#include "TDrumsForm.h"

#include <QCheckBox>
#include <QLabel>
#include <QPointer>
#include <QPushButton>

#include <string>

#include "KWQLKnob.h"
#include "KWStepGrid.h"
#include "PXRememberedDirectories.h"
#include "SoundfilePaths.h"
#include "TSequencerWindowParts.h"

// The last four characters count as the extension. "kick.wav" gives "kick". A 24-character name
// gives "..." and its characters 4 to 19, which are the 16 before the extension.
QString DrumsFileCaption(const QString& name, bool found)
{
    if (name.isEmpty()) return QStringLiteral("[ empty ]");
    QString caption;
    if (name.size() <= 4)
        caption = name;
    else if (name.size() <= 20)
        caption = name.left(name.size() - 4);
    else
        caption = QStringLiteral("...") + name.mid(name.size() - 20, 16);
    if (!found) caption += QStringLiteral(" !");
    return caption;
}

namespace {

constexpr int kGridLeft = 152, kGridTop = 34;
// The distance from one row or column to the next is the cell plus one grid line, so the labels,
// buttons and beat marks beside the grid line up with its cells.
constexpr int kRowPitch = TDrumsForm::kRowHeight + KWStepGridLayout::kGridLine;
constexpr int kColumnPitch = TDrumsForm::kColumnWidth + KWStepGridLayout::kGridLine;

std::string Numbered(const char* stem, int n) { return stem + std::to_string(n); }

}  // namespace

TDrumsForm::TDrumsForm(PXContraption* contraption)
    : TContraptionForm(contraption, {542, kHeaderHeight + 164}, QStringLiteral("Drums")),
      drums(ProcessorAs<PXDrums>())
{
    // The first cell's top, inside the grid's border; each voice's label, file button and box are
    // placed down from it.
    constexpr int cellTop = kGridTop + KWStepGridLayout::kBorder;
    // Puts a mark over every fourth column, starting at the first cell's left edge, so the marks
    // read "| 1" to "| 4" and then repeat across the pattern.
    AddBeatMarks(this, kGridLeft + KWStepGridLayout::kBorder, 20, PXDrums::kStepCount, kColumnPitch, 4);
    for (int n = 0; n < PXDrums::kVoiceCount; ++n) {
        const int top = cellTop + n * kRowPitch;
        RowLabel[n] = Add<QLabel>(Numbered("RowLabel", n + 1).c_str(), {4, top + 1, 9, 14}, QString::number(n + 1));
        FileButton[n] = Add<QPushButton>(Numbered("FileButton", n).c_str(), {14, top, 116, 16}, QStringLiteral("[ empty ]"));
        FileButton[n]->setFocusPolicy(Qt::TabFocus);
        MuteVoiceCheckBox[n] = Add<QCheckBox>(Numbered("Mute", n).append("CheckBox").c_str(), {134, top, 16, 16});
        MuteVoiceCheckBox[n]->setToolTip(QStringLiteral("Voice %1 plays").arg(n + 1));
    }
    SequenceDrawGrid = Add<KWStepGrid>("SequenceDrawGrid", {kGridLeft, kGridTop, 0, 0});
    // One column per step and one row of kRowHeight per voice, so cell (column, row) is step
    // column of voice row.
    SequenceDrawGrid->SetShape(PXDrums::kStepCount, kColumnWidth, std::vector<int>(PXDrums::kVoiceCount, kRowHeight));

    VolumeLabel = Add<QLabel>("VolumeLabel", {4, 139, 44, 14}, QStringLiteral("Volume:"));
    // Narrowed or widened to its text's width plus two pixels, whatever the font.
    VolumeLabel->resize(VolumeLabel->fontMetrics().horizontalAdvance(VolumeLabel->text()) + 2, 14);
    MasterVolumeKnob = Add<KWQLKnob>("MasterVolumeKnob", {56, 128, 35, 35});
    for (int n = 0; n < PXDrums::kVoiceCount; ++n) {
        const int left = 110 + n * 40;
        VolumeKnob[n] = Add<KWQLKnob>(Numbered("Volume", n).append("Knob").c_str(), {left, 128, 35, 35});
        VolumeKnobLabel[n] = Add<QLabel>(Numbered("VolumeKnobLabel", n + 1).c_str(), {left, 164, 35, 14}, QString::number(n + 1));
        VolumeKnobLabel[n]->setAlignment(Qt::AlignHCenter | Qt::AlignTop);
    }
    MuteCheckBox = Add<QCheckBox>("MuteCheckBox", {324, 131, 80, 17}, QStringLiteral("Mute"));
    Gate12Checkbox = Add<QCheckBox>("Gate12Checkbox", {324, 153, 100, 17}, QStringLiteral("Gate 1 && 2"));
    ReframeLabel = Add<QLabel>("ReframeLabel", {436, 140, 50, 14}, QStringLiteral("Reframe:"));
    const int reframeWidth = ReframeLabel->fontMetrics().horizontalAdvance(ReframeLabel->text()) + 2;
    // Keeps the label's right edge at 486, beside the arrow buttons. For example, a text 46 pixels
    // wide makes the label 48 wide, starting at 438.
    ReframeLabel->setGeometry(ReframeLabel->x() + 50 - reframeWidth, ReframeLabel->y(), reframeWidth, 14);
    ReframeLeftButton = AddArrowButton(this, "ReframeLeftButton", 489, 136, 23, 21, '3');
    ReframeRightButton = AddArrowButton(this, "ReframeRightButton", 514, 136, 23, 21, '4');

    for (KWQLKnob* knob : VolumeKnob) knob->SetFrequency(1.0);
    MasterVolumeKnob->SetFrequency(1.0);
    Bind(MasterVolumeKnob, "Volume");
    for (int n = 0; n < PXDrums::kVoiceCount; ++n) Bind(VolumeKnob[n], Numbered("Volume_", n).c_str());
    Bind(MuteCheckBox, "Mute");
    Bind(Gate12Checkbox, "Gate0And1");
    // A ticked voice box means the voice plays.
    for (int n = 0; n < PXDrums::kVoiceCount; ++n)
        BindCheckBox(MuteVoiceCheckBox[n], Numbered("Mutes_", n).c_str(), false);
    for (int n = 0; n < PXDrums::kVoiceCount; ++n) {
        connect(FileButton[n], &QPushButton::clicked, this, [this, n] { FileButtonClick(n); });
    }
    SequenceDrawGrid->OnDrawCell = [this](QPainter& p, int c, int r, const QRect& cell) { SequenceDrawGridDrawCell(p, c, r, cell); };
    SequenceDrawGrid->OnMouseDown = [this](QObject*, Qt::MouseButton b, Qt::KeyboardModifiers, int x, int y) {
        SequenceDrawGridMouseDown(b, x, y);
    };
    SequenceDrawGrid->OnKeyDown = [this](QObject*, int key, Qt::KeyboardModifiers) { SequenceDrawGridKeyDown(key); };
    connect(ReframeLeftButton, &QPushButton::clicked, this, [this] { ReframeLeftButtonClick(); });
    connect(ReframeRightButton, &QPushButton::clicked, this, [this] { ReframeRightButtonClick(); });

    SoundfileDialog.title = QStringLiteral("Select a Soundfile...");
    SoundfileDialog.options = PXSoundfileDialog::ReadOnlyTicked | PXSoundfileDialog::HideReadOnly |
                              PXSoundfileDialog::PathMustExist | PXSoundfileDialog::FileMustExist;
    UpdateControls();
}

void TDrumsForm::UpdateFileCaption(int n)
{
    const char* file = drums.File[n].Get();
    const std::string name = file ? file : "";
    // An empty name counts as found, so it never gets " !". A set name gets it when
    // SoundfilePaths::Exists returns false.
    const QString caption = DrumsFileCaption(QString::fromStdString(name), name.empty() || SoundfilePaths::Exists(name));
    FileButton[n]->setText(caption);
    FileButton[n]->setToolTip(QString::fromStdString(name));
}

void TDrumsForm::UpdateControls()
{
    for (int n = 0; n < PXDrums::kVoiceCount; ++n) UpdateFileCaption(n);
    SequenceDrawGrid->update();
}

void TDrumsForm::FileButtonClick(int n)
{
    const char* file = drums.File[n].Get();
    const std::string name = file ? file : "";
    // The dialog opens on the voice's current file, resolved to a full path. If the voice has no
    // file, it opens on the remembered directory, filtered to .wav files.
    SoundfileDialog.fileName = name.empty() ? GetSoundfileDirectory() + QStringLiteral("/*.wav")
                                            : QString::fromStdString(SoundfilePaths::Resolve(name));
    const QPointer<TDrumsForm> self(this);  // the dialog's loop may outlive the window
    if (!SoundfileDialog.Execute(this) || !self) return;
    SetSoundfileDirectory(SoundfileDialog.fileName);
    // Stored relative to the search paths, so that a patch moved with its samples still finds them;
    // the processor loads it at its next block.
    drums.File[n].Set(SoundfilePaths::MakeRelative(SoundfileDialog.fileName.toStdString()).c_str());
    UpdateFileCaption(n);
    ParameterEdited();
}

void TDrumsForm::ToggleStep(int column, int row)
{
    DQIntProperty& gates = drums.Gates[row];
    // Flips only this step's bit. The unsigned cast lets bit 31 flip without signed overflow. For
    // example, column 3 on a word of 0x5 gives 0xD.
    gates.Set(static_cast<int32_t>(static_cast<uint32_t>(gates.Get()) ^ (1u << column)));
    SequenceDrawGrid->InvalidateCell(column, row);
    ParameterEdited();
}

void TDrumsForm::SequenceDrawGridMouseDown(Qt::MouseButton, int x, int y)
{
    int column = 0, row = 0;
    // A press that maps to no cell changes nothing.
    if (SequenceDrawGrid->MouseToCell({x, y}, column, row)) ToggleStep(column, row);
}

void TDrumsForm::SequenceDrawGridKeyDown(int key)
{
    if (key == Qt::Key_Space) ToggleStep(SequenceDrawGrid->Col(), SequenceDrawGrid->Row());
}

void TDrumsForm::SequenceDrawGridDrawCell(QPainter& p, int column, int row, const QRect& rect)
{
    // Bit column of the voice's word decides whether the cell is painted on; it is the same bit
    // that ToggleStep flips.
    const bool on = (static_cast<uint32_t>(drums.Gates[row].Get()) >> column) & 1u;
    KWStepGrid::PaintStepCell(p, rect, on, SequenceDrawGrid->palette());
}

void TDrumsForm::Reframe(bool left)
{
    // Every voice's word rotates the same way, so the voices stay aligned, and a step pushed off
    // one end comes back at the other.
    for (DQIntProperty& gates : drums.Gates) {
        const uint32_t old = static_cast<uint32_t>(gates.Get());
        gates.Set(static_cast<int32_t>(left ? ReframeStepsLeft(old, PXDrums::kStepCount)
                                            : ReframeStepsRight(old, PXDrums::kStepCount)));
    }
    // A full repaint, since every cell may have changed.
    SequenceDrawGrid->update();
    ParameterEdited();
}

void TDrumsForm::ReframeLeftButtonClick() { Reframe(true); }

void TDrumsForm::ReframeRightButtonClick() { Reframe(false); }
