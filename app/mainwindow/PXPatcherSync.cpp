/*
 * Mirrors the document's contraptions and connections in the patcher panel and turns the panel's
 * edits back into document edits. Each node carries its contraption in Data: AddNode sets it,
 * ContraptionOf reads it back, and DeleteNode clears it before deleting the contraption. Rebuild
 * fills the panel with the connect, disconnect and node-delete events detached, so the rebuild is
 * not reported back as an edit. Copy and paste go through PXPatchText, and copiedText with
 * copiedOrigin remember the last copy so that a paste of that same text can shift its windows as
 * far as the group moved. Edited lets the engine check its devices before OnPatchEdited refreshes
 * the window.
 */
#include "PXPatcherSync.h"

#include <algorithm>
#include <climits>
#include <map>
#include <mutex>
#include <optional>
#include <sstream>
#include <utility>

#include "DQDynSigContext.h"
#include "KWPatcherConnection.h"
#include "KWPatcherNode.h"
#include "KWPatcherPanel.h"
#include "PXContraption.h"
#include "PXDocument.h"
#include "PXPatchText.h"
#include "PXTextFormat.h"
#include "TContraptionForm.h"
#include "TContraptionFormState.h"
#include "TRealTimeEngine.h"

namespace {

// Null for a null node and for a node whose Data DeleteNode has already cleared, so callers skip
// such nodes.
PXContraption* ContraptionOf(const KWPatcherNode* node)
{
    return node ? static_cast<PXContraption*>(node->Data) : nullptr;
}

// The panel's edit events off for a scope: what happens meanwhile is no edit of the document.
class DetachedEditEvents {
public:
    // std::exchange takes each handler out and leaves null behind, so the panel finds no connect,
    // disconnect or node-delete handler during the scope; OnMoveNode stays attached.
    explicit DetachedEditEvents(KWPatcherPanel& panel)
        : panel(panel), create(std::exchange(panel.OnCreateConnection, nullptr)),
          remove(std::exchange(panel.OnDeleteConnection, nullptr)), removeNode(std::exchange(panel.OnDeleteNode, nullptr))
    {
    }
    // Puts the handlers back on every way out, including Rebuild's early return when there is no
    // document.
    ~DetachedEditEvents()
    {
        panel.OnCreateConnection = std::move(create);
        panel.OnDeleteConnection = std::move(remove);
        panel.OnDeleteNode = std::move(removeNode);
    }
    // Copying is deleted because two copies would each restore the same handlers.
    DetachedEditEvents(const DetachedEditEvents&) = delete;
    DetachedEditEvents& operator=(const DetachedEditEvents&) = delete;

private:
    KWPatcherPanel& panel;
    KWPatcherPanel::ConnectionEvent create, remove;
    KWPatcherPanel::NodeEvent removeNode;
};

// Checks clipboard-given ports against the real counts: outlet 2 on a contraption with two outlets
// fails, because only 0 and 1 exist; a null contraption fails too.
bool PortsExist(const PXContraption* source, int outlet, const PXContraption* target, int inlet)
{
    return source && target && outlet >= 0 && outlet < source->GetOutletCount() && inlet >= 0 &&
           inlet < target->GetInletCount();
}

}  // namespace

// Binds only; no panel event reaches this object until AttachEditEvents runs.
PXPatcherSync::PXPatcherSync(KWPatcherPanel& panel_, TRealTimeEngine& engine_) : panel(panel_), engine(engine_) {}

void PXPatcherSync::AttachEditEvents()
{
    // Replaces whatever handlers the panel had; Rebuild's DetachedEditEvents later restores these
    // same ones.
    panel.OnCreateConnection = [this](QObject*, KWPatcherConnection* c, bool& abort) { CreateConnection(c, abort); };
    panel.OnDeleteConnection = [this](QObject*, KWPatcherConnection* c, bool& abort) { DeleteConnection(c, abort); };
    panel.OnDeleteNode = [this](QObject*, KWPatcherNode* node) { DeleteNode(node); };
    panel.OnMoveNode = [this](QObject*, KWPatcherNode* node) { MoveNode(node); };
}

void PXPatcherSync::Edited()
{
    // The device check comes first, so whatever OnPatchEdited refreshes already sees the engine
    // after the check.
    engine.RestartIfDevicesChanged();
    if (OnPatchEdited) OnPatchEdited();
}

KWPatcherNode* PXPatcherSync::AddNode(PXContraption* contraption, int x, int y)
{
    // The contraption pointer becomes the node's Data, which ContraptionOf and NodeOf rely on; the
    // port counts are the ones the contraption has at this moment.
    return panel.AddNode(x, y, QString::fromStdString(contraption->GetName()), contraption->GetInletCount(),
                         contraption->GetOutletCount(), contraption);
}

KWPatcherNode* PXPatcherSync::NodeOf(const PXContraption* contraption) const
{
    // A linear scan that returns the first node whose Data matches, or null once DeleteNode has
    // cleared that node's Data.
    for (int i = 0; i < panel.GetNodeCount(); ++i)
        if (panel.GetNode(i)->Data == contraption) return panel.GetNode(i);
    return nullptr;
}

void PXPatcherSync::Rebuild()
{
    PXDocument* document = PXDocument::Instance();
    // Locals are destroyed in reverse order, so the edit events come back before the update batch
    // ends.
    KWPatcherPanel::UpdateBatch drawnOnce(panel);
    DetachedEditEvents detached(panel);
    // Cleared while the delete handlers are detached, so removing the old nodes cannot reach
    // DeleteNode and delete contraptions.
    panel.Clear();
    if (!document) return;
    // Maps each contraption to its new node, so the connection pass finds nodes without NodeOf's
    // scan.
    std::map<const PXContraption*, KWPatcherNode*> nodes;
    const int count = document->GetContraptionCount();
    for (int i = 0; i < count; ++i) {
        PXContraption* contraption = document->GetContraption(i);
        int x = 0, y = 0;
        contraption->GetPosition(x, y);
        nodes[contraption] = AddNode(contraption, x, y);
    }
    // The document keeps each connection with its target; the panel draws it from its source.
    for (int i = 0; i < count; ++i) {
        PXContraption* target = document->GetContraption(i);
        for (int c = 0; c < target->GetConnectionCount(); ++c) {
            const PXContraption::Connection connection = target->GetConnection(c);
            const auto source = nodes.find(connection.source);
            // A connection whose source is not among the document's contraptions is not drawn.
            if (source == nodes.end()) continue;
            // nodes[target] always finds an entry, because the first loop added every contraption.
            panel.AddConnection(source->second, connection.sourceOutlet, nodes[target], connection.inlet);
        }
    }
    panel.ClearSelection();
}

PXContraption* PXPatcherSync::Insert(int makerIndex, QPoint at)
{
    PXDocument* document = PXDocument::Instance();
    if (!document) return nullptr;
    PXContraption* contraption = document->NewContraption(makerIndex);
    if (!contraption) return nullptr;
    KWPatcherNode* node = AddNode(contraption, at.x(), at.y());
    // The document stores whatever place the panel actually gave the node, which can differ from
    // `at`.
    contraption->SetPosition(node->GetLeft(), node->GetTop());
    Edited();
    return contraption;
}

void PXPatcherSync::ShowSelectedWindows()
{
    for (int i = 0; i < panel.GetSelectedNodeCount(); ++i) {
        PXContraption* contraption = ContraptionOf(panel.GetSelectedNode(i));
        // Contraptions without a form are passed over.
        if (contraption && contraption->HasForm()) contraption->ShowForm();
    }
}

void PXPatcherSync::ShowSelectedHelp()
{
    // Nothing happens when the selection is empty.
    if (panel.GetSelectedNodeCount() == 0) return;
    if (PXContraption* contraption = ContraptionOf(panel.GetSelectedNode(0))) contraption->ShowHelp();
}

void PXPatcherSync::DeleteSelection()
{
    {
        // Both batches sit in an inner block so that drawing and the document's edit batch end
        // before Edited runs; the optional holds no batch when there is no document.
        KWPatcherPanel::UpdateBatch drawnOnce(panel);
        std::optional<PXDocument::EditBatch> orderedOnce;
        if (PXDocument* document = PXDocument::Instance()) orderedOnce.emplace(*document);
        panel.DeleteSelection();
    }
    // The panel's deletions have already reached the document through DeleteNode and
    // DeleteConnection, each of which reports its own edit; this one follows once the batches have
    // closed.
    Edited();
}

void PXPatcherSync::CreateConnection(KWPatcherConnection* connection, bool& abort)
{
    PXDocument* document = PXDocument::Instance();
    PXContraption* source = ContraptionOf(connection->Source);
    PXContraption* target = ContraptionOf(connection->Destination);
    // A connection the document refuses stays out of the panel too.
    if (!document || !document->Connect(source, connection->Outlet, target, connection->Inlet)) abort = true;
}

void PXPatcherSync::DeleteConnection(KWPatcherConnection* connection, bool&)
{
    // The abort flag is ignored, so a disconnection is never refused, and only OnPatchEdited runs
    // here, without Edited's device check.
    if (PXDocument* document = PXDocument::Instance())
        document->Disconnect(ContraptionOf(connection->Source), connection->Outlet,
                             ContraptionOf(connection->Destination), connection->Inlet);
    if (OnPatchEdited) OnPatchEdited();
}

void PXPatcherSync::DeleteNode(KWPatcherNode* node)
{
    PXDocument* document = PXDocument::Instance();
    PXContraption* contraption = ContraptionOf(node);
    if (!document || !contraption) return;
    // Clearing Data first makes ContraptionOf return null for this node, so a second DeleteNode
    // call for it returns at once.
    node->Data = nullptr;
    // The callback runs before the lock is taken.
    if (OnRemovingContraption) OnRemovingContraption(*contraption);
    {
        // The contraption is destroyed under the context's lock, the same lock Paste holds while a
        // new contraption reads its text.
        std::lock_guard guard(document->GetContext()->GetLock());
        delete contraption;
    }
    document->SetModified();
    Edited();
}

void PXPatcherSync::MoveNode(KWPatcherNode* node)
{
    PXContraption* contraption = ContraptionOf(node);
    if (!contraption) return;
    // A move only stores the place and marks the document modified; it does not go through Edited.
    contraption->SetPosition(node->GetLeft(), node->GetTop());
    if (PXDocument* document = PXDocument::Instance()) document->SetModified();
}

std::string PXPatcherSync::CopySelection(QPoint& groupOrigin)
{
    const int count = panel.GetSelectedNodeCount();
    if (count == 0) return {};
    // Finds the group's top-left corner: nodes at (120,40) and (80,200) give an origin of (80,40).
    int left = 99999, top = 99999;
    for (int i = 0; i < count; ++i) {
        left = std::min(left, panel.GetSelectedNode(i)->GetLeft());
        top = std::min(top, panel.GetSelectedNode(i)->GetTop());
    }
    groupOrigin = QPoint(left, top);

    std::ostringstream out;
    PXClassicNumberFormat format(out);
    out << PXPatchText::kContraptionsHeader << '\n';
    for (int i = 0; i < count; ++i) {
        KWPatcherNode* node = panel.GetSelectedNode(i);
        PXContraption* contraption = ContraptionOf(node);
        // A node without a contraption is left out of the text.
        if (!contraption) continue;
        // The position is made relative just for Write and is restored right after: with origin
        // (80,40), a node at (120,40) is written at (40,0).
        contraption->SetPosition(node->GetLeft() - left, node->GetTop() - top);
        out << '\t';
        contraption->Write(out);
        out << '\n';
        contraption->SetPosition(node->GetLeft(), node->GetTop());
    }
    out << PXPatchText::kConnectionsHeader << '\n';
    for (int i = 0; i < panel.GetConnectionCount(); ++i) {
        const KWPatcherConnection* c = panel.GetConnection(i);
        // Only connections with both ends selected belong to the copied group.
        if (!c->Source->Selected || !c->Destination->Selected) continue;
        PXContraption* source = ContraptionOf(c->Source);
        PXContraption* target = ContraptionOf(c->Destination);
        if (source && target)
            PXPatchText::WriteConnection(out, source->GetName(), c->Outlet, target->GetName(), c->Inlet);
    }
    out << PXPatchText::kEnd << '\n';
    // Remembered so that Paste can recognise this exact text and shift its windows.
    copiedText = out.str();
    copiedOrigin = groupOrigin;
    return copiedText;
}

int PXPatcherSync::Paste(std::string_view text, QPoint offset)
{
    PXDocument* document = PXDocument::Instance();
    if (!document) return 0;
    struct Made {
        PXContraption* contraption;
        KWPatcherNode* node;
    };
    // Keyed by the name in the text; when two entries share a name, the later one replaces the
    // earlier, so connections attach to the later one.
    std::map<std::string, Made> made;  // copied name -> new contraption and its node
    std::vector<KWPatcherNode*> nodes;
    // The windows move with the nodes: by how far the group lands from where it was copied.
    const QPoint windowShift = text == copiedText ? offset - copiedOrigin : QPoint();
    // The panel draws the pasted group once, and the graph orders itself once, at the end.
    KWPatcherPanel::UpdateBatch drawnOnce(panel);
    // Held in an optional so that it can end at the reset below, before Edited, while drawnOnce
    // lasts until the function returns.
    std::optional<PXDocument::EditBatch> orderedOnce(std::in_place, *document);
    auto onContraption = [&](const PXPatchText::ContraptionEntry& entry) {
        PXContraption* contraption = nullptr;
        try {
            contraption = document->NewContraption(entry.typeName, entry.name.c_str());
        } catch (const std::exception&) {
            return;  // a type without a maker, or no instance number left: the line is skipped
        }
        if (!contraption) return;
        {
            std::istringstream rest(entry.rest);
            PXClassicNumberFormat format(rest);
            // The contraption reads its properties under the context's lock.
            std::lock_guard guard(document->GetContext()->GetLock());
            contraption->Read(rest);
        }
        int x = 0, y = 0;
        contraption->GetPosition(x, y);
        // Positions from the clipboard are brought into what the panel can hold.
        const auto place = [](long long base, long long relative) {
            // Summed in 64 bits, so two large ints cannot overflow, then clamped: an offset of 100
            // with a stored -500 gives 0, and anything above INT_MAX/2 is capped there.
            return static_cast<int>(std::clamp(base + relative, 0LL, static_cast<long long>(INT_MAX / 2)));
        };
        KWPatcherNode* node = AddNode(contraption, place(offset.x(), x), place(offset.y(), y));
        contraption->SetPosition(node->GetLeft(), node->GetTop());
        // Only a form that is a TContraptionForm is moved.
        if (auto* window = dynamic_cast<TContraptionForm*>(contraption->GetFormState().form))
            window->MoveInView(windowShift);
        made[entry.name] = {contraption, node};
        nodes.push_back(node);
    };
    auto onConnection = [&](const PXPatchText::ConnectionEntry& entry) {
        const auto source = made.find(entry.source);
        const auto target = made.find(entry.target);
        if (source == made.end() || target == made.end()) return;  // only within the pasted group
        const Made& from = source->second;
        const Made& to = target->second;
        // Ports are checked before Connect, because the entry's numbers come from clipboard text.
        if (!PortsExist(from.contraption, entry.outlet, to.contraption, entry.inlet)) return;
        // A connection the document refuses is not drawn either.
        if (!document->Connect(from.contraption, entry.outlet, to.contraption, entry.inlet)) return;
        panel.AddConnection(from.node, entry.outlet, to.node, entry.inlet);
    };
    // The handlers are called in text order, so connections can only find contraptions made from
    // earlier entries.
    PXPatchText::Read(text, onContraption, onConnection);
    // The document's edit batch closes here even when nothing was made.
    orderedOnce.reset();
    // When nothing was made, the selection stays as it was and Edited does not run.
    if (nodes.empty()) return 0;
    panel.ClearSelection();
    for (KWPatcherNode* node : nodes) panel.AddNodeToSelection(node);
    Edited();
    return static_cast<int>(nodes.size());
}
