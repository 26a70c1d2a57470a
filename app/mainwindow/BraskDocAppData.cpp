/*
 * Maps the main window's layout onto document sections and back. ReadSection has a PXDocLayout
 * parse each section, then applies the fields of the sections it knows to the panes or the notes
 * window. WriteSections fills one PXDocLayout from the live widgets and lets it write them. Reset
 * hides and empties the notes window, and Clearing asks the window to drop its automation rows.
 */
#include "BraskDocAppData.h"

#include <QPlainTextEdit>
#include <QScrollArea>

#include "PXAutoCreatedForms.h"
#include "PXDocLayout.h"
#include "TMainForm.h"
#include "TNotesForm.h"
#include "TPatternedScrollBox.h"

void BraskDocAppData::Clearing()
{
    if (window.OnClearAutomationRows) window.OnClearAutomationRows();
}

void BraskDocAppData::Reset()
{
    // Without a notes window there is nothing to reset; the same null check guards reading and
    // writing the notes.
    if (!NotesForm) return;
    NotesForm->hide();
    NotesForm->SetText(QString());
}

bool BraskDocAppData::ReadSection(const std::string& name, std::istream& in)
{
    PXDocLayout layout;
    // A section the layout cannot parse is refused before any pane changes, so the window keeps
    // its state.
    if (!layout.ReadSection(name, in)) return false;
    if (name == "splitter:") {
        window.SetPatcherPaneWidth(layout.patcherWidth);
    } else if (name == "visual1:") {
        // Checked when it was hidden: the toggle inverts the check and applies it.
        window.PatcherPaneItem->setChecked(!layout.patcherVisible);
        window.PatcherPaneItemClick();
        window.PropertiesPaneItem->setChecked(!layout.propertiesVisible);
        window.PropertiesPaneItemClick();
        window.SetPatcherPaneWidth(layout.patcherWidth);
    } else if (name == "visual2:") {
        window.SetAutomationPaneHeight(layout.automationHeight);
        window.AutomationPaneItem->setChecked(!layout.automationVisible);
        window.AutomationPaneItemClick();
    } else if (name == "notes:" && NotesForm) {
        NotesForm->SetBounds(layout.notesLeft, layout.notesTop, layout.notesWidth, layout.notesHeight);
        if (!layout.notes.empty()) {
            // Each line read is one more line of the text (a cleared document's text is empty).
            QString text = NotesForm->Text();
            // `first` is true only when the existing text is empty, so no newline comes before the
            // first line. For example, existing "a" with read lines "b" and "c" gives "a\nb\nc".
            bool first = text.isEmpty();
            for (const std::string& line : layout.notes) {
                if (!first) text += '\n';
                text += QString::fromStdString(line);
                first = false;
            }
            NotesForm->SetText(text);
        }
        if (layout.notesVisible) window.ShowNotesWindow();
    }
    return true;
}

void BraskDocAppData::WriteSections(std::ostream& out)
{
    PXDocLayout layout;
    layout.patcherWidth = window.Panel2->width();
    // isHidden rather than isVisible, so a pane counts as shown even while the main window itself
    // is hidden.
    layout.patcherVisible = !window.Panel2->isHidden();
    layout.propertiesVisible = !window.ScrollBox->isHidden();
    layout.automationHeight = window.AutomationPanel->height();
    layout.automationVisible = !window.AutomationPanel->isHidden();
    if (NotesForm) {
        layout.notesVisible = NotesForm->isVisible();
        const PXWindowBounds b = NotesForm->Bounds();
        layout.notesLeft = b.left;
        layout.notesTop = b.top;
        layout.notesWidth = b.width;
        layout.notesHeight = b.height;
        layout.SetNotesText(NotesForm->Text().toStdString());
    }
    layout.WriteSections(out);
}
