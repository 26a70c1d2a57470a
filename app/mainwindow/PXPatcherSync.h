#pragma once

#include <QPoint>

#include <functional>
#include <string>
#include <string_view>

class KWPatcherConnection;
class KWPatcherNode;
class KWPatcherPanel;
class PXContraption;
class PXDocument;
class TRealTimeEngine;

// Keeps the patcher panel and the document in step: one node per contraption (its data the
// contraption, its place the contraption's stored position), one panel connection per signal
// connection. Turns the panel's edit events into document edits, rebuilds the panel from the
// document, inserts, deletes, copies and pastes groups. The document is PXDocument::Instance()
// at each call (none: nothing happens). UI thread.
class PXPatcherSync {
public:
    PXPatcherSync(KWPatcherPanel& panel, TRealTimeEngine& engine);

    // After every edit this owner made or took from the panel (the engine has checked its devices):
    // the main window refreshes its controls.
    std::function<void()> OnPatchEdited;
    // A contraption is about to be deleted; called before the graph lock is taken, so that the
    // automation rows of its controllers can go without holding up the audio thread.
    std::function<void(PXContraption& contraption)> OnRemovingContraption;

    // Binds the panel's connect, disconnect, delete and move events to this owner.
    void AttachEditEvents();

    // The panel shows the document: every node at its stored place, every connection; no event
    // reaches the document meanwhile, so the rebuild is no edit.
    void Rebuild();
    // A new contraption of the maker at `at`, its node the only one selected; null when the maker
    // refused (a second SoundIn).
    PXContraption* Insert(int makerIndex, QPoint at);
    // The windows of the selected nodes' contraptions that have one, in selection order.
    void ShowSelectedWindows();
    // The help topic of the first selected node's contraption.
    void ShowSelectedHelp();
    // The panel deletes its selection; every deletion reaches the document through the events.
    void DeleteSelection();

    // The selection as patch text, positions relative to the group's top-left corner, which
    // `groupOrigin` receives. Empty text when no node is selected.
    std::string CopySelection(QPoint& groupOrigin);
    // Makes the contraptions of `text` with their connections, placed at `offset` plus their
    // stored positions, and selects the new nodes. Returns how many contraptions were made; none
    // leaves the document untouched. A window saved open in the text opens moved as the nodes
    // moved from the group copied last (when `text` is that copy), kept inside the properties
    // pane's visible part.
    int Paste(std::string_view text, QPoint offset);

    // The panel's events.
    void CreateConnection(KWPatcherConnection* connection, bool& abort);
    void DeleteConnection(KWPatcherConnection* connection, bool& abort);
    void DeleteNode(KWPatcherNode* node);
    void MoveNode(KWPatcherNode* node);

    // The node of a contraption, or null.
    KWPatcherNode* NodeOf(const PXContraption* contraption) const;

private:
    KWPatcherNode* AddNode(PXContraption* contraption, int x, int y);
    void Edited();

    KWPatcherPanel& panel;
    TRealTimeEngine& engine;
    std::string copiedText;  // the last copy, and its group's top-left corner in the patcher
    QPoint copiedOrigin;
};
