#pragma once

#include <string>

// What an offline export needs of the window that runs it: the progress window (caption, two
// labels, a value 0..1, a cancel flag) and message boxes. The export dialog implements it over the
// progress window; tests record the calls. UI thread.
class PXExportProgress {
public:
    enum class Icon { None, Error };

    virtual ~PXExportProgress() = default;

    // Shows the progress window with this caption, both labels empty and progress 0.
    virtual void Start(const std::string& caption) = 0;
    virtual void SetLabels(const std::string& first, const std::string& second) = 0;
    virtual void SetProgress(double fraction) = 0;
    // Lets the application handle pending events (repaints, a click on Cancel).
    virtual void ProcessMessages() = 0;
    // Whether the user asked to cancel since Start.
    virtual bool IsCancelled() = 0;
    // Hides the progress window.
    virtual void Finish() = 0;
    // A modal message box with an OK button.
    virtual void ShowMessage(const std::string& text, const std::string& caption, Icon icon) = 0;
};
