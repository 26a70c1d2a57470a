/*
 * Enables Save, Revert and Export from the document's command states. Changes from other threads
 * go through `post`, so the widgets are touched only on the thread that built this object.
 */
#include "PXFileCommandStates.h"

#include <QAction>

#include "PXDocument.h"
#include "TToolbarButton.h"

PXFileCommandStates::PXFileCommandStates(const Controls& controls_, std::function<bool()> soundOutInUse_,
                                         std::function<void()> post_)
    : controls(controls_), soundOutInUse(std::move(soundOutInUse_)), post(std::move(post_))
{
}

void PXFileCommandStates::Update()
{
    // Both stay false when there is no document.
    bool canSave = false, canRevert = false;
    const PXDocument* document = PXDocument::Instance();
    if (document) document->GetCommandStates(canSave, canRevert);
    controls.save->setEnabled(canSave);
    controls.saveButton->setEnabled(canSave);
    controls.revert->setEnabled(canRevert);
    // Export needs a document and a set `soundOutInUse` that returns true.
    controls.exportAsWave->setEnabled(document && soundOutInUse && soundOutInUse());
}

void PXFileCommandStates::DocumentStateChanged() noexcept
{
    if (std::this_thread::get_id() != uiThread) {
        if (post) post();
        return;
    }
    try {
        Update();
    } catch (...) {
        // Setting a widget's state does not throw; should it, the next change sets it again.
    }
}
