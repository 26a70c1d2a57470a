#include "PXAutoCreatedForms.h"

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
#include "PXHostServices.h"
#include "PXQtClipboard.h"
#include "Registry.h"
#include "TAboutForm.h"
#include "TApplication.h"
#include "TDirectorySelectionForm.h"
#include "TInitialHelpForm.h"
#include "TMainForm.h"
#include "TNotesForm.h"
#include "TRealTimeEngine.h"
#include "TSplashForm.h"

TSplashForm* SplashForm = nullptr;
TRealTimeEngine* RealTimeEngine = nullptr;
TMainForm* MainForm = nullptr;
TAboutForm* AboutForm = nullptr;
TDirectorySelectionForm* DirectorySelectionForm = nullptr;
TInitialHelpForm* InitialHelpForm = nullptr;
TNotesForm* NotesForm = nullptr;

void CreateAutoCreatedForms(const std::vector<std::string>& arguments, const PXCommandLineErrorReport& report)
{
    RealTimeEngine = new TRealTimeEngine;
    RealTimeEngine->RealTimeEngineCreate();
    MainForm = new TMainForm(*RealTimeEngine, arguments, report);
    AboutForm = new TAboutForm(MainForm);
    DirectorySelectionForm = new TDirectorySelectionForm(MainForm);
    InitialHelpForm = new TInitialHelpForm(MainForm);
    NotesForm = new TNotesForm(MainForm);
    NotesForm->OnDocumentChange = [] {
        if (PXDocument* document = PXDocument::Instance()) document->SetModified();
    };
    NotesForm->OnEditStateChange = [] {
        if (MainForm) MainForm->UpdateEditControls();
    };
}

void DestroyAutoCreatedForms()
{
    // The notes window's last hide must not reach a document that is gone.
    if (NotesForm) NotesForm->OnDocumentChange = nullptr;
    delete std::exchange(NotesForm, nullptr);
    delete std::exchange(InitialHelpForm, nullptr);
    delete std::exchange(DirectorySelectionForm, nullptr);
    delete std::exchange(AboutForm, nullptr);
    delete std::exchange(MainForm, nullptr);
    if (RealTimeEngine) RealTimeEngine->RealTimeEngineDestroy();
    delete std::exchange(RealTimeEngine, nullptr);
    delete std::exchange(SplashForm, nullptr);
}

void HideSplashAndOfferHelp()
{
    if (TSplashForm* splash = std::exchange(SplashForm, nullptr)) {
        splash->hide();
        splash->deleteLater();
    }
    if (!InitialHelpForm || !MainForm || RegistryKey::KeyExists(kNoInitialHelpKey)) return;
    InitialHelpForm->exec();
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

    PXContraptionFactory::SetTypeList(PXRegisterContraptionTypes);
    // The New menu's "VST Plugins" submenu comes from the plug-in folders' scan.
    SetPluginMenuScan(KWBuildPluginMenu);
    PXQtClipboard clipboard;
    PXHost::SetClipboard(&clipboard);

    int code = 0;
    try {
        SplashForm = new TSplashForm;
        SplashForm->OnHide = HideSplashAndOfferHelp;
        SplashForm->ShowAndPaint();

        std::vector<std::string> arguments;
        const QStringList all = TApplication::arguments();
        for (qsizetype i = 1; i < all.size(); ++i) arguments.push_back(all[i].toStdString());
        CreateAutoCreatedForms(arguments);
        MainForm->show();
        code = TApplication::exec();
    } catch (const std::exception& e) {
        TApplication::ShowException(e.what());
        code = 1;
    }
    DestroyAutoCreatedForms();
    PXHost::SetClipboard(nullptr);
    PXHost::SetHelpHandler(nullptr);
    return code;
}
