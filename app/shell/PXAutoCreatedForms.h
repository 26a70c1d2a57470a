#pragma once

#include <string>
#include <vector>

#include "PXCommandLine.h"

class TAboutForm;
class TConfigLevelMetersForm;
class TConfigAutomationForm;
class TDirectorySelectionForm;
class TExportAsWaveForm;
class TInitialHelpForm;
class TMainForm;
class TNotesForm;
class TQuickMapMIDIForm;
class TProgressForm;
class TRealTimeEngine;
class TSettingsForm;
class TSetValueForm;
class TSplashForm;

// The program's long-lived objects, made by the start-up in a fixed order and living until the
// application ends. Null before they are made and after they are gone. UI thread.
extern TSplashForm* SplashForm;  // null once the splash is gone
extern TRealTimeEngine* RealTimeEngine;
extern TMainForm* MainForm;
extern TAboutForm* AboutForm;
extern TProgressForm* ProgressForm;
extern TDirectorySelectionForm* DirectorySelectionForm;
extern TInitialHelpForm* InitialHelpForm;
extern TSettingsForm* SettingsForm;
extern TConfigLevelMetersForm* ConfigLevelMetersForm;
extern TConfigAutomationForm* ConfigAutomationForm;
extern TSetValueForm* SetValueForm;
extern TQuickMapMIDIForm* QuickMapMIDIForm;
extern TExportAsWaveForm* ExportAsWaveForm;
extern TNotesForm* NotesForm;

// Makes the engine (reading its settings), the main window and the other forms, in this order.
void CreateAutoCreatedForms(const std::vector<std::string>& arguments,
                            const PXCommandLineErrorReport& report = ReportCommandLineError);
// Destroys them in reverse order; the main window writes its settings, the engine last writes its own.
void DestroyAutoCreatedForms();

// The splash's timer: the splash goes, and unless the key "Don't Request Initial Help" exists the
// welcome dialog is offered; its check box, checked at its close, creates that key.
void HideSplashAndOfferHelp();
inline constexpr const char* kNoInitialHelpKey = "Don't Request Initial Help";

// The whole program: start-up, message loop, shutdown. Returns the process's exit code.
int TessivoxMain(int argc, char** argv);
