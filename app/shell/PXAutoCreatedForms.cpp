/*
 * Starts, runs and shuts down the program. TessivoxMain sets up the application object, the
 * numeric locale and the host services, then shows the splash. CreateAutoCreatedForms then builds
 * the engine and the forms into the file-level globals and wires their callbacks to one another,
 * and the event loop runs. When the splash hides, HideSplashAndOfferHelp removes it and may offer
 * the welcome dialog. After the loop ends, or after an exception escapes start-up,
 * DestroyAutoCreatedForms unhooks the callbacks and deletes the forms before the engine. The
 * clipboard hook is then cleared while the local clipboard it points to still exists.
 */
#include "PXAutoCreatedForms.h"

#include <QAction>
#include <QCheckBox>
#include <QLocale>

#include <clocale>
#include <exception>

#include "PXArtwork.h"
#include "PXContraptionFactory.h"
#include "PXContraptionTypes.h"
#include "KWPluginMenu.h"
#include "PXNewMenu.h"
#include "PXDocument.h"
#include "PXFocusKeeper.h"
#include "PXHostServices.h"
#include "PXMainWindowHost.h"
#include "PXQtClipboard.h"
#include "Registry.h"
#include "TAboutForm.h"
#include "TConfigLevelMetersForm.h"
#include "TConfigAutomationForm.h"
#include "TApplication.h"
#include "TDirectorySelectionForm.h"
#include "TExportAsWaveForm.h"
#include "TInitialHelpForm.h"
#include "TMainForm.h"
#include "TNotesForm.h"
#include "TQuickMapMIDIForm.h"
#include "TPresetMenuForm.h"
#include "TProgressForm.h"
#include "TRealTimeEngine.h"
#include "TSettingsForm.h"
#include "TSetValueForm.h"
#include "TSplashForm.h"

// Each pointer is null until CreateAutoCreatedForms sets it and is nulled again as it is deleted,
// so callbacks test these globals rather than assume they exist.
TSplashForm* SplashForm = nullptr;
TRealTimeEngine* RealTimeEngine = nullptr;
TMainForm* MainForm = nullptr;
TAboutForm* AboutForm = nullptr;
TProgressForm* ProgressForm = nullptr;
TDirectorySelectionForm* DirectorySelectionForm = nullptr;
TInitialHelpForm* InitialHelpForm = nullptr;
TSettingsForm* SettingsForm = nullptr;
TConfigLevelMetersForm* ConfigLevelMetersForm = nullptr;
TConfigAutomationForm* ConfigAutomationForm = nullptr;
TSetValueForm* SetValueForm = nullptr;
TQuickMapMIDIForm* QuickMapMIDIForm = nullptr;
TExportAsWaveForm* ExportAsWaveForm = nullptr;
TNotesForm* NotesForm = nullptr;

// The order matters: the engine must be created before the main window, which takes it by
// reference, and the main window before every dialog parented to it or reading its meters and
// window host.
void CreateAutoCreatedForms(const std::vector<std::string>& arguments, const PXCommandLineErrorReport& report)
{
    RealTimeEngine = new TRealTimeEngine;
    RealTimeEngine->RealTimeEngineCreate();
    MainForm = new TMainForm(*RealTimeEngine, arguments, report);
    AboutForm = new TAboutForm(MainForm);
    ProgressForm = new TProgressForm(MainForm);
    DirectorySelectionForm = new TDirectorySelectionForm(MainForm);
    PresetMenuForm();  // the contraption windows' preset grid, made once for the run
    InitialHelpForm = new TInitialHelpForm(MainForm);
    SettingsForm = new TSettingsForm(*RealTimeEngine, MainForm);
    SettingsForm->DirectorySelection = DirectorySelectionForm;
    // The lambdas capture nothing and read the globals when they run, so they see null rather than
    // a dangling pointer once teardown has begun.
    SettingsForm->OnEngineStateChanged = [] {
        if (MainForm) MainForm->UpdateControls();
    };
    ConfigLevelMetersForm = new TConfigLevelMetersForm(MainForm);
    ConfigLevelMetersForm->SetMeters(MainForm->InputMeters, MainForm->OutputMeters);
    ConfigAutomationForm = new TConfigAutomationForm(MainForm);
    SetValueForm = new TSetValueForm(MainForm);
    QuickMapMIDIForm = new TQuickMapMIDIForm(MainForm);
    // Control > Parameter Modulation... (F3): the dialog with nothing preselected.
    QObject::connect(MainForm->ConfigureModulationItem, &QAction::triggered, MainForm,
                     [] { ShowSetupModulation(nullptr, -1, ConfigAutomationForm); });
    // The contraption windows' parameter menu opens the same three dialogs.
    PXMainWindowHost& host = MainForm->WindowHost();
    // The three hooks forward to dialogs that outlive the windows calling them;
    // DestroyAutoCreatedForms clears them before those dialogs are deleted.
    host.SetValueDialog = [](PXContraption& c, int property) { return ShowSetValue(c, property, SetValueForm); };
    host.ModulationDialog = [](PXContraption& c, int property) { ShowSetupModulation(&c, property, ConfigAutomationForm); };
    host.QuickMapMidiDialog = [](PXContraption& c, int property) { ShowQuickMapMidi(c, property, QuickMapMIDIForm); };
    ExportAsWaveForm = new TExportAsWaveForm(MainForm, ProgressForm);
    NotesForm = new TNotesForm(MainForm);
    NotesForm->OnDocumentChange = [] {
        if (PXDocument* document = PXDocument::Instance()) document->SetModified();
    };
    NotesForm->OnEditStateChange = [] {
        if (MainForm) MainForm->UpdateEditControls();
    };
}

// The callbacks are cleared first, then the forms are deleted in roughly the reverse of their
// creation.
void DestroyAutoCreatedForms()
{
    // The notes window's last hide must not reach a document that is gone.
    if (NotesForm) NotesForm->OnDocumentChange = nullptr;
    // The notes window goes first, while the main window that its edit-state callback reaches is
    // still alive.
    delete std::exchange(NotesForm, nullptr);
    if (MainForm) {
        PXMainWindowHost& host = MainForm->WindowHost();
        host.SetValueDialog = nullptr;
        host.ModulationDialog = nullptr;
        host.QuickMapMidiDialog = nullptr;
    }
    // Children of the main window are deleted explicitly before it, so each global is nulled
    // before Qt would delete the child with its parent.
    delete std::exchange(ConfigLevelMetersForm, nullptr);
    delete std::exchange(SettingsForm, nullptr);
    delete std::exchange(QuickMapMIDIForm, nullptr);
    delete std::exchange(SetValueForm, nullptr);
    delete std::exchange(ConfigAutomationForm, nullptr);
    delete std::exchange(ExportAsWaveForm, nullptr);
    delete std::exchange(InitialHelpForm, nullptr);
    delete std::exchange(DirectorySelectionForm, nullptr);
    delete std::exchange(ProgressForm, nullptr);
    delete std::exchange(AboutForm, nullptr);
    delete std::exchange(MainForm, nullptr);
    // The engine is shut down only after the main window, which holds a reference to it, is gone.
    if (RealTimeEngine) RealTimeEngine->RealTimeEngineDestroy();
    delete std::exchange(RealTimeEngine, nullptr);
    // The splash is usually already null here, because HideSplashAndOfferHelp took it; this only
    // catches a splash that never hid.
    delete std::exchange(SplashForm, nullptr);
}

void HideSplashAndOfferHelp()
{
    // The global is cleared before anything else, so later checks such as the StayAbove call see
    // no splash. Deletion is deferred with deleteLater because this runs from the splash's own
    // hide callback.
    if (TSplashForm* splash = std::exchange(SplashForm, nullptr)) {
        splash->hide();
        splash->deleteLater();
    }
    // There is nothing to offer while the forms are not yet built, or once the user has asked not
    // to see the welcome again.
    if (!InitialHelpForm || !MainForm || RegistryKey::KeyExists(kNoInitialHelpKey)) return;
    InitialHelpForm->exec();
    // The check box is read after the modal dialog closes, and only a checked box creates the key;
    // it is never removed here.
    if (InitialHelpForm->NoFutureCheckBox->isChecked()) RegistryKey::Open(kNoInitialHelpKey, true);
}

int TessivoxMain(int argc, char** argv)
{
    TApplication app(argc, argv);
    TApplication::setApplicationName("Tessivox");
    TApplication::setOrganizationName("Vellomark");
    TApplication::setDesktopFileName("tessivox");
    TApplication::setWindowIcon(PXArtwork::ProgramIconSet());
    // Numbers are written and read with "." for the whole run, whatever the user's locale.
    std::setlocale(LC_NUMERIC, "C");
    QLocale::setDefault(QLocale::c());

    // The type list and the plug-in scan are registered before any form exists, because the main
    // window's construction may already use them.
    PXContraptionFactory::SetTypeList(PXRegisterContraptionTypes);
    // The New menu's "VST Plugins" submenu comes from the plug-in folders' scan.
    SetPluginMenuScan(KWBuildPluginMenu);
    // The clipboard and the focus filter are locals of this function, so they live through the
    // whole event loop and are gone when it returns.
    PXQtClipboard clipboard;
    PXHost::SetClipboard(&clipboard);
    PXFocusKeeper focusKeeper;
    app.installEventFilter(&focusKeeper);

    int code = 0;
    try {
        SplashForm = new TSplashForm;
        SplashForm->OnHide = HideSplashAndOfferHelp;
        SplashForm->ShowAndPaint();

        // Index 0 of the application's arguments is the program's name, so only the rest reach the
        // command-line parser.
        std::vector<std::string> arguments;
        const QStringList all = TApplication::arguments();
        for (qsizetype i = 1; i < all.size(); ++i) arguments.push_back(all[i].toStdString());
        CreateAutoCreatedForms(arguments);
        // A command-line error box may already have removed the splash, hence the check.
        if (SplashForm) SplashForm->StayAbove(MainForm);
        MainForm->show();
        code = TApplication::exec();
    } catch (const std::exception& e) {
        TApplication::ShowException(e.what());
        code = 1;
    }
    DestroyAutoCreatedForms();
    // The clipboard hook must be cleared before the local clipboard is destroyed at the end of
    // this function.
    PXHost::SetClipboard(nullptr);
    PXHost::SetHelpHandler(nullptr);
    return code;
}
