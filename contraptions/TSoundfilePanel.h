#pragma once

#include "PXSoundfileDialog.h"
#include "PXTransportGlyphs.h"

class DQCStringProperty;
class KWFlatButton;
class QFrame;
class QLabel;
class TContraptionForm;

// The sound-file row of the sample players' windows: the caption "File:", then a sunken panel with
// the file's icon (a wave when the file is found, an exclamation mark when it is not, nothing
// without a name), the name shortened with an ellipsis to fit, and the "..." button that chooses
// the file. The row writes the File property of its window's processor. UI thread.
class TSoundfilePanel {
public:
    // Adds the row's controls to `form`, the panel from x = 36 to `right` at `top` (client
    // coordinates of the form resource).
    TSoundfilePanel(TContraptionForm& form, DQCStringProperty& file, int top, int right);
    TSoundfilePanel(const TSoundfilePanel&) = delete;
    TSoundfilePanel& operator=(const TSoundfilePanel&) = delete;

    // Shows the property's name and the icon for it.
    void Update();
    // The "..." button: the open dialog starts at the file named (or the remembered sound-file
    // folder when none is), and a file chosen is written into the property, its folder remembered,
    // and the edit reported.
    void Choose();
    PXFileIcon Icon() const { return icon; }

    QLabel* FileLabel;
    QFrame* FilePanel;
    QLabel* FileIconImage;
    QLabel* FileNameLabel;
    KWFlatButton* FileOpenButton;
    PXOpenSoundfileDialog SoundfileDialog;

private:
    TContraptionForm& form;
    DQCStringProperty& file;
    PXFileIcon icon = PXFileIcon::Blank;
};
