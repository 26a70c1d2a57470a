/*
 * Shows a Qt-drawn file dialog for WAVE files with a panel below the file list. The panel reads
 * the selected file's header with GetWaveInfo, shows its format and duration, and can preview the
 * file through the real-time engine. The dialog feeds the panel from two sources: changes of the
 * current item and changes of the list's selection. The panel remembers the one valid file it
 * shows, so a repeated report is ignored. The engine reports a preview's end through
 * PostEngineMessage as a posted event, so the panel's state changes only on the UI thread. Execute
 * builds the dialog, sets the folder and selection from fileName, runs it modally, then stops any
 * preview and swallows the closing mouse release.
 */
#include "PXSoundfileDialog.h"

#include <QCheckBox>
#include <QCoreApplication>
#include <QEvent>
#include <QFileInfo>
#include <QFileSystemModel>
#include <QGridLayout>
#include <QItemSelectionModel>
#include <QLabel>
#include <QListView>
#include <QMessageBox>
#include <QPushButton>
#include <QScreen>

#include <cmath>
#include <cstdint>
#include <cstdio>

#include "PXContraptionWindowHost.h"
#include "PXRememberedDirectories.h"
#include "TRealTimeEngine.h"

namespace {

// Offsetting the engine's notification code from QEvent::User gives the preview's end its own
// event type, which customEvent recognises.
const QEvent::Type kPreviewEndedEvent = static_cast<QEvent::Type>(QEvent::User + PXEngineNotifyTarget::kPreviewEnded);

}  // namespace

QString SoundfileFormatText(const WaveFileStats& stats)
{
    // Any sample size other than 1 or 2 bytes is shown as "?".
    const char* width = stats.bytesPerSample == 1 ? "8 bit" : stats.bytesPerSample == 2 ? "16 bit" : "?";
    char channels[32];
    if (stats.channels == 1)
        std::snprintf(channels, sizeof channels, "mono");
    else if (stats.channels == 2)
        std::snprintf(channels, sizeof channels, "stereo");
    else
        std::snprintf(channels, sizeof channels, "%d channels", static_cast<int>(stats.channels));
    char text[128];
    // The rate keeps two decimals, e.g. 44100 Hz, 2 bytes, 2 channels gives "44100.00 Hz, 16 bit,
    // stereo.".
    std::snprintf(text, sizeof text, "%.2f Hz, %s, %s.", stats.sampleRate, width, channels);
    return QString::fromLatin1(text);
}

QString SoundfileDurationText(const WaveFileStats& stats)
{
    // A zero or negative rate gives a duration of 0 instead of a division by zero.
    const double seconds = stats.sampleRate > 0.0 ? stats.frameCount / stats.sampleRate : 0.0;
    const auto s = static_cast<int64_t>(std::trunc(seconds));
    // Milliseconds are truncated, not rounded, so 1.9996 s reads "00:01.999".
    const auto ms = static_cast<int64_t>(std::trunc((seconds - static_cast<double>(s)) * 1000.0));
    // Worked example: 3725.5 s gives 1 hour, 2 minutes, 5 s and 500 ms, printed as "01:02:05.500".
    // 185.25 s has no hours and prints "03:05.250".
    const int64_t hours = s / 3600, minutes = s / 60 % 60, secs = s % 60;
    char text[64];
    if (hours != 0)
        std::snprintf(text, sizeof text, "%02lld:%02lld:%02lld.%03lld", static_cast<long long>(hours),
                      static_cast<long long>(minutes), static_cast<long long>(secs), static_cast<long long>(ms));
    else
        std::snprintf(text, sizeof text, "%02lld:%02lld.%03lld", static_cast<long long>(minutes),
                      static_cast<long long>(secs), static_cast<long long>(ms));
    return QString::fromLatin1(text);
}

// ---- info panel ------------------------------------------------------------------------------------

PXSoundfileInfoPanel::PXSoundfileInfoPanel(TRealTimeEngine* engine_, QWidget* parent) : QWidget(parent), engine(engine_)
{
    setObjectName(QStringLiteral("PXLOADSOUNDFILECHILD"));
    auto* grid = new QGridLayout(this);
    grid->setContentsMargins(0, 4, 0, 0);
    FormatLabel = new QLabel(QStringLiteral("File format:"), this);
    FormatText = new QLabel(this);
    FormatText->setObjectName(QStringLiteral("FormatText"));
    DurationLabel = new QLabel(QStringLiteral("File duration:"), this);
    DurationText = new QLabel(this);
    DurationText->setObjectName(QStringLiteral("DurationText"));
    AutoPlayCheckBox = new QCheckBox(QStringLiteral("Auto play"), this);
    AutoPlayCheckBox->setObjectName(QStringLiteral("AutoPlayCheckBox"));
    PlayButton = new QPushButton(QStringLiteral("Play"), this);
    PlayButton->setObjectName(QStringLiteral("PlayButton"));
    PlayButton->setAutoDefault(false);
    // Stays disabled until SelectionChanged finds a readable WAVE file and an engine is present.
    PlayButton->setEnabled(false);
    grid->addWidget(FormatLabel, 0, 0);
    grid->addWidget(FormatText, 0, 1, 1, 3);
    grid->addWidget(DurationLabel, 1, 0);
    grid->addWidget(DurationText, 1, 1);
    grid->addWidget(AutoPlayCheckBox, 1, 2);
    grid->addWidget(PlayButton, 1, 3);
    grid->setColumnStretch(1, 1);
    connect(PlayButton, &QPushButton::clicked, this, [this] { PlayButtonClick(); });
}

PXSoundfileInfoPanel::~PXSoundfileInfoPanel() { StopPreview(); }

void PXSoundfileInfoPanel::StopPreview()
{
    // The engine is told to stop only when this panel started a preview, so closing an idle panel
    // sends nothing.
    if (playing && engine) engine->StopSoundfilePreview();
    playing = false;
    PlayButton->setText(QStringLiteral("Play"));
}

void PXSoundfileInfoPanel::StartPreview(const QString& path, const WaveFileStats* stats)
{
    if (!engine) return;
    try {
        // `playing` is set before the engine call so that, if the call throws, StopPreview in the
        // handler still sends the stop request and resets the button.
        playing = true;
        engine->StartSoundfilePreview(this, QFile::encodeName(path).constData(), stats);
        PlayButton->setText(QStringLiteral("Stop"));
    } catch (const std::exception& e) {
        StopPreview();
        QMessageBox::warning(this, QStringLiteral("Tessivox"), QString::fromLocal8Bit(e.what()));
    }
}

void PXSoundfileInfoPanel::SelectionChanged(const QString& path)
{
    // The file already shown (the dialog's first selection, reported again by the list once it
    // has loaded) keeps its preview.
    if (!path.isEmpty() && path == selected) return;
    StopPreview();
    // Cleared before the checks so that `selected` names a file only when its header proved valid.
    // PlayButtonClick relies on this.
    selected.clear();
    if (path.isEmpty() || QFileInfo(path).isDir()) {
        FormatText->clear();
        DurationText->clear();
        PlayButton->setEnabled(false);
        return;
    }
    WaveFileStats stats;
    // The path goes through QFile::encodeName, giving the byte form of the name that the file
    // system uses.
    GetWaveInfo(QFile::encodeName(path).constData(), stats);
    if (!stats.valid) {
        FormatText->setText(QStringLiteral("Unknown"));
        DurationText->clear();
        PlayButton->setEnabled(false);
        return;
    }
    selected = path;
    FormatText->setText(SoundfileFormatText(stats));
    DurationText->setText(SoundfileDurationText(stats));
    // The header just read is passed on. A preview started from the button passes null instead.
    if (AutoPlayCheckBox->isChecked()) StartPreview(path, &stats);
    PlayButton->setEnabled(engine != nullptr);
}

void PXSoundfileInfoPanel::PlayButtonClick()
{
    // The button's caption doubles as its state: "Play" starts a preview, and "Stop" (set by
    // StartPreview) stops it.
    if (!PlayButton->text().startsWith('P')) {
        StopPreview();
        return;
    }
    if (!selected.isEmpty()) StartPreview(selected, nullptr);
}

void PXSoundfileInfoPanel::PostEngineMessage(uint32_t message) noexcept
{
    if (message != kPreviewEnded) return;
    // This may run on the audio thread, so it only posts an event. Qt owns and deletes it after
    // customEvent has handled it on the UI thread.
    QCoreApplication::postEvent(this, new QEvent(kPreviewEndedEvent));
}

void PXSoundfileInfoPanel::customEvent(QEvent* event)
{
    if (event->type() == kPreviewEndedEvent) {
        StopPreview();
        return;
    }
    QWidget::customEvent(event);
}

// ---- the file dialog ------------------------------------------------------------------------------------

PXSoundfileFileDialog::PXSoundfileFileDialog(QWidget* parent, bool save, TRealTimeEngine* engine) : QFileDialog(parent)
{
    setObjectName(QStringLiteral("SoundfileDialog"));
    // The panel is added to the dialog's own layout and the list is looked up by its object name.
    // Both exist only in Qt's own dialog, not in a desktop one.
    setOption(QFileDialog::DontUseNativeDialog);
    setAcceptMode(save ? QFileDialog::AcceptSave : QFileDialog::AcceptOpen);
    setNameFilter(QString::fromLatin1(PXSoundfileDialog::kFilter));
    setDefaultSuffix(QStringLiteral("wav"));
    panel = new PXSoundfileInfoPanel(engine, this);
    // The panel sits below the file list, across the dialog.
    if (auto* grid = qobject_cast<QGridLayout*>(layout()))
        grid->addWidget(panel, grid->rowCount(), 0, 1, grid->columnCount());
    // The lambda calls through `this`. The panel is the connection's context, so the connection
    // ends when the panel is destroyed.
    connect(this, &QFileDialog::currentChanged, panel, [this](const QString& path) { panel->SelectionChanged(path); });
    // Typing a file's name selects it in the list without making it the current item: the panel
    // follows the selection too, so a file chosen by typing shows and plays as a clicked one does.
    if (auto* list = findChild<QListView*>(QStringLiteral("listView")); list && list->selectionModel()) {
        connect(list->selectionModel(), &QItemSelectionModel::selectionChanged, panel, [this, list] {
            const QModelIndexList rows = list->selectionModel()->selectedRows();
            // Only a single selected row updates the panel. Several rows, or none, leave it as it
            // was.
            if (rows.size() == 1) panel->SelectionChanged(rows.front().data(QFileSystemModel::FilePathRole).toString());
        });
    }
    FitFileDialog(*this);
}

void PXSoundfileFileDialog::showEvent(QShowEvent* event)
{
    QFileDialog::showEvent(event);
    if (QScreen* screen = this->screen()) {
        const QRect area = screen->geometry();
        const QSize outer = frameGeometry().size();
        // Centred horizontally and placed one third of the way down. Example: a 1920 x 1080 screen
        // and an 800 x 500 frame give x = 560 and y = 193.
        move(area.x() + (area.width() - outer.width()) / 2, area.y() + (area.height() - outer.height()) / 3);
    }
}

void PXSoundfileFileDialog::accept()
{
    panel->StopPreview();
    const QStringList files = selectedFiles();
    const QString path = files.value(0);
    const QFileInfo info(path);
    // An empty choice, a folder or a name that does not exist yet is left to QFileDialog::accept.
    // That covers opening a folder and saving under a new name.
    if (path.isEmpty() || info.isDir() || !info.exists()) {
        QFileDialog::accept();
        return;
    }
    WaveFileStats stats;
    GetWaveInfo(QFile::encodeName(path).constData(), stats);
    if (!stats.valid) {
        QMessageBox::warning(this, QString::fromLatin1(PXSoundfileDialog::kUnsupportedCaption),
                             QString::fromLatin1(PXSoundfileDialog::kUnsupportedText));
        // Returning without calling the base keeps the dialog open on the refused file. The same
        // holds when formatCheck rejects it.
        return;
    }
    if (formatCheck && !formatCheck(stats)) return;
    QFileDialog::accept();
}

// ---- the chooser ------------------------------------------------------------------------------------------

bool PXSoundfileDialog::Execute(QWidget* parent)
{
    PXSoundfileFileDialog dialog(parent, save, ContraptionWindowEngine());
    dialog.setWindowTitle(title);
    dialog.formatCheck = formatCheck;
    if (save) {
        dialog.setFileMode(QFileDialog::AnyFile);
        if (!(options & OverwritePrompt)) dialog.setOption(QFileDialog::DontConfirmOverwrite);
    } else {
        dialog.setFileMode((options & FileMustExist) ? QFileDialog::ExistingFile : QFileDialog::AnyFile);
    }
    const QFileInfo initial(fileName);
    if (fileName.contains('*') || initial.isDir()) {
        dialog.setDirectory(fileName.contains('*') ? DirectoryOf(fileName) : fileName);
    } else if (!fileName.isEmpty()) {
        dialog.setDirectory(initial.absolutePath());
        dialog.selectFile(initial.fileName());
        // The file is selected before the folder's list has loaded, and the list then reports no
        // change of selection: the panel shows the file now, as a selection does.
        if (initial.isFile()) dialog.Panel()->SelectionChanged(initial.absoluteFilePath());
    }
    // The choice is read before the dialog goes out of scope, and only when it was accepted with
    // at least one file.
    const bool chosen = dialog.exec() == QDialog::Accepted && !dialog.selectedFiles().isEmpty();
    dialog.Panel()->StopPreview();
    if (chosen) fileName = dialog.selectedFiles().value(0);
    // This runs after the dialog has closed, so the release that ends a double-click on a file
    // never reaches the window beneath.
    WaitForMouseUp();
    return chosen;
}
