#pragma once

#include <functional>
#include <thread>

#include "KWDocument.h"

class QAction;
class TToolbarButton;

// Keeps the File commands that depend on the document enabled exactly while they can run, so that
// their shortcuts and the toolbar button do what the menu shows: Save (item, Ctrl+S, the toolbar
// button) while the document is modified or untitled, Revert while it is modified and has a file,
// Export as Wave File... (item, Ctrl+E) while the patch has a SoundOut. The document tells it of
// every change; news from another thread (the audio thread marking the patch) goes to `post`, and
// the UI thread calls Update when it arrives.
class PXFileCommandStates final : public KWDocumentObserver {
public:
    struct Controls {
        QAction* save;
        QAction* revert;
        QAction* exportAsWave;
        TToolbarButton* saveButton;
    };
    // `soundOutInUse`: whether the patch has a SoundOut. `post`: any thread, never blocks; makes
    // the UI thread call Update soon.
    PXFileCommandStates(const Controls& controls, std::function<bool()> soundOutInUse, std::function<void()> post);

    // The states from the document (PXDocument::Instance(); none: all off) and the patch now. UI thread.
    void Update();

    // The thread that made the change; see KWDocumentObserver.
    void DocumentStateChanged() noexcept override;

private:
    Controls controls;
    std::function<bool()> soundOutInUse;
    std::function<void()> post;
    const std::thread::id uiThread = std::this_thread::get_id();
};
