#include "TExportAsWaveForm.h"

#include <QApplication>
#include <QCoreApplication>
#include <QFileDialog>
#include <QLabel>
#include <QMessageBox>
#include <QPushButton>
#include <QRadioButton>
#include <QShowEvent>

#include "KWNumberEdit.h"
#include "KWWindowPlace.h"
#include "PXDocument.h"
#include "PXHostServices.h"
#include "PXRememberedDirectories.h"
#include "TProgressForm.h"

namespace {

// The export's progress and messages shown in the progress window and in message boxes.
class ProgressWindow : public PXExportProgress {
public:
    explicit ProgressWindow(TProgressForm& form) : form(form) {}

    void Start(const std::string& caption) override
    {
        form.setWindowTitle(QString::fromStdString(caption));
        form.Label1->clear();
        form.Label2->clear();
        form.Start();
    }
    void SetLabels(const std::string& first, const std::string& second) override
    {
        form.Label1->setText(QString::fromStdString(first));
        form.Label2->setText(QString::fromStdString(second));
    }
    void SetProgress(double fraction) override { form.SetProgress(static_cast<float>(fraction)); }
    void ProcessMessages() override { QCoreApplication::processEvents(); }
    bool IsCancelled() override { return form.CancelRequested(); }
    void Finish() override { form.Finish(); }
    void ShowMessage(const std::string& text, const std::string& caption, Icon icon) override
    {
        // Over the main window: the export dialog is hidden while it exports.
        QWidget* parent = form.parentWidget() ? form.parentWidget() : QApplication::activeWindow();
        QMessageBox box(icon == Icon::Error ? QMessageBox::Critical : QMessageBox::NoIcon, QString::fromStdString(caption),
                        QString::fromStdString(text), QMessageBox::Ok, parent);
        box.exec();
    }

private:
    TProgressForm& form;
};

}  // namespace

TExportAsWaveForm::TExportAsWaveForm(QWidget* parent, TProgressForm* progress_) : QDialog(parent), progress(progress_)
{
    setObjectName(QStringLiteral("ExportAsWaveForm"));
    setWindowTitle(QStringLiteral("Export as Wave File..."));
    new KWPlaceKeeper(this);
    setFixedSize(337, 172);
    if (!progress) {
        ownProgress = std::make_unique<TProgressForm>();
        progress = ownProgress.get();
    }

    const auto radio = [this](const char* name, const char* caption, QRect r) {
        auto* b = new QRadioButton(QString::fromLatin1(caption), this);
        b->setObjectName(QString::fromLatin1(name));
        b->setGeometry(r);
        connect(b, &QRadioButton::clicked, this, [this] { PatternRadioButtonClick(); });
        return b;
    };
    const auto label = [this](const char* name, const char* caption, QRect r) {
        auto* l = new QLabel(QString::fromLatin1(caption), this);
        l->setObjectName(QString::fromLatin1(name));
        l->setGeometry(r);
        return l;
    };
    const auto button = [this](const char* name, const char* caption, QRect r) {
        auto* b = new QPushButton(QString::fromLatin1(caption), this);
        b->setObjectName(QString::fromLatin1(name));
        b->setGeometry(r);
        return b;
    };
    PatternRadioButton = radio("PatternRadioButton", "&Clock Syncronised Pattern", {12, 10, 220, 20});
    PatternRadioButton->setChecked(true);
    TimedSegmentRadioButton = radio("TimedSegmentRadioButton", "&Timed Segment", {12, 32, 220, 20});
    InputFileRadioButton = radio("InputFileRadioButton", "&Processed SoundIn File", {12, 54, 220, 20});
    SoundInDurationLabel = label("SoundInDurationLabel", "", {31, 76, 220, 16});
    PreRollLabel = label("PreRollLabel", "Pre-roll:", {12, 106, 60, 16});
    PreRollNumberEdit = new KWNumberEdit(this);
    PreRollNumberEdit->setObjectName(QStringLiteral("PreRollNumberEdit"));
    PreRollNumberEdit->setGeometry(76, 103, 80, 21);
    PreRollNumberEdit->SetMax(1000);
    PreRollNumberEdit->SetIncrement(1);
    PreRollUnitsLabel = label("PreRollUnitsLabel", "(bars)", {162, 106, 70, 16});
    RecordLabel = label("RecordLabel", "Record:", {12, 136, 60, 16});
    RecordNumberEdit = new KWNumberEdit(this);
    RecordNumberEdit->setObjectName(QStringLiteral("RecordNumberEdit"));
    RecordNumberEdit->setGeometry(76, 133, 80, 21);
    RecordNumberEdit->SetMin(0.1);
    RecordNumberEdit->SetMax(10000);
    RecordNumberEdit->SetValue(1);
    RecordNumberEdit->SetIncrement(1);
    RecordUnitsLabel = label("RecordUnitsLabel", "(bars)", {162, 136, 70, 16});
    ExportButton = button("ExportButton", "Export", {250, 10, 75, 25});
    ExportButton->setDefault(true);
    CancelButton = button("CancelButton", "Cancel", {250, 41, 75, 25});
    HelpButton = button("HelpButton", "&Help", {250, 72, 75, 25});
    connect(ExportButton, &QPushButton::clicked, this, [this] { ExportButtonClick(); });
    connect(CancelButton, &QPushButton::clicked, this, [this] { CancelButtonClick(); });
    connect(HelpButton, &QPushButton::clicked, this, [this] { HelpButtonClick(); });

}

TExportAsWaveForm::~TExportAsWaveForm() = default;

std::optional<QString> TExportAsWaveForm::AskFileName()
{
    // Made for each export and gone with it: a file dialog kept between exports goes on completing
    // its last name as files appear in its folder, and would show its completion list on the screen
    // while hidden itself.
    QFileDialog dialog(this, QStringLiteral("Save Pattern as..."));
    dialog.setObjectName(QStringLiteral("SaveDialog"));
    dialog.setOption(QFileDialog::DontUseNativeDialog);
    dialog.setAcceptMode(QFileDialog::AcceptSave);
    dialog.setFileMode(QFileDialog::AnyFile);
    dialog.setNameFilter(QStringLiteral("Wave file (*.wav)"));
    dialog.setDefaultSuffix(QStringLiteral("wav"));
    dialog.setDirectory(GetOutputDirectory());
    dialog.selectFile(QStringLiteral("Untitled.wav"));
    FitFileDialog(dialog);
    if (dialog.exec() != QDialog::Accepted || dialog.selectedFiles().isEmpty()) return std::nullopt;
    return dialog.selectedFiles().value(0);
}

int TExportAsWaveForm::exec()
{
    // Hiding a dialog ends its modal loop, so the export, which hides the dialog while the user
    // chooses the file and while it renders, always ends the session it was started from. A dialog
    // shown again inside that ending session would outlive it as a window Qt no longer counts as
    // modal but still lets block every other window: hiding it later would leave the main window
    // dead. So the dialog comes back only through a new session, here.
    inExec = true;
    int result;
    do {
        showAgain = false;
        result = QDialog::exec();
    } while (showAgain);
    inExec = false;
    return result;
}

void TExportAsWaveForm::showEvent(QShowEvent* event)
{
    QDialog::showEvent(event);
    if (!event->spontaneous()) FormShow();
}

PXExportKind TExportAsWaveForm::Kind() const
{
    if (TimedSegmentRadioButton->isChecked()) return PXExportKind::TimedSegment;
    if (InputFileRadioButton->isChecked()) return PXExportKind::SoundInFile;
    return PXExportKind::Pattern;
}

void TExportAsWaveForm::FormShow()
{
    const std::optional<double> seconds = PXOfflineExport::SoundInFileSeconds();
    InputFileRadioButton->setEnabled(seconds.has_value());
    SoundInDurationLabel->setText(seconds ? QString::fromStdString(PXOfflineExport::SoundInDurationText(*seconds))
                                          : QString());
    // A SoundIn file that went away since the last export leaves nothing to export of that kind.
    if (!seconds && InputFileRadioButton->isChecked()) PatternRadioButton->setChecked(true);
    PatternRadioButtonClick();
}

void TExportAsWaveForm::ReadEdits()
{
    edits.preRoll = PreRollNumberEdit->GetValue();
    edits.record = RecordNumberEdit->GetValue();
}

void TExportAsWaveForm::ShowEdits()
{
    PreRollNumberEdit->SetValue(edits.preRoll);
    RecordNumberEdit->SetValue(edits.record);
}

void TExportAsWaveForm::PatternRadioButtonClick()
{
    const bool bars = PatternRadioButton->isChecked();
    const QString units = bars ? QStringLiteral("(bars)") : QStringLiteral("(seconds)");
    PreRollUnitsLabel->setText(units);
    RecordUnitsLabel->setText(units);
    SoundInDurationLabel->setVisible(!bars);
    ReadEdits();
    const PXDocument* document = PXDocument::Instance();
    PXConvertExportEdits(edits, bars, document ? document->GetClockPeriod() : 0.0);
    ShowEdits();
}

void TExportAsWaveForm::ShowMainWindow()
{
    if (QWidget* main = parentWidget()) {
        main->show();
        main->activateWindow();
    }
}

void TExportAsWaveForm::ExportButtonClick()
{
    PXDocument* document = PXDocument::Instance();
    if (!document) return;
    ReadEdits();
    hide();  // ends the modal session; exec() shows the dialog again when the export asks for it
    const std::optional<QString> chosen = AskFileName();
    if (!chosen) {
        done(QDialog::Accepted);
        ShowMainWindow();
        return;
    }
    WaitForMouseUp();
    const QString fileName = *chosen;
    SetOutputDirectory(fileName);

    PXExportRequest request;
    request.kind = Kind();
    request.lengths = edits;
    request.fileName = QFile::encodeName(fileName).toStdString();
    ProgressWindow window(*progress);
    PXOfflineExport exporter(*document, window);
    lastResult = exporter.Run(request);
    if (lastResult == PXExportResult::NotEnoughSpace) {
        // The user may shorten the export or choose another drive.
        if (inExec)
            showAgain = true;
        else
            show();
        return;
    }
    done(QDialog::Accepted);
    ShowMainWindow();
}

void TExportAsWaveForm::CancelButtonClick() { done(QDialog::Rejected); }

void TExportAsWaveForm::HelpButtonClick() { PXHost::ShowHelpContext(kHelpContext); }
