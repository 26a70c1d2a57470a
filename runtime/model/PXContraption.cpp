/*
 * Builds and tears down one contraption and serves its patch-level tasks. The constructor hands
 * the processor this owner, makes twenty presets over the processor's property table, the window
 * state and the controller table, then names itself through the maker and registers with the
 * factory; the destructor undoes these steps. Every preset slot change runs under the graph lock,
 * marks the document modified and keeps currentPreset in step. The clipboard carries presets as
 * "preset: ", the type name, a blank, then the preset text. Write produces the contraption's
 * document line, and Read consumes it from after the two names the factory already took.
 */
#include "PXContraption.h"

#include <istream>
#include <ostream>
#include <sstream>

#include "DQPreset.h"
#include "DQSignalProcessor.h"
#include "PXContraptionFactory.h"
#include "PXContraptionWindow.h"
#include "PXGraphLock.h"
#include "PXHostServices.h"
#include "PXPropertyControllerTable.h"
#include "PXTextTokens.h"

namespace {
constexpr std::string_view kPresetPrefix = "preset:";
// Of the clipboard text, CanPastePreset looks at no more than this.
constexpr size_t kPasteTestLength = 62;
}  // namespace

PXContraption::PXContraption(PXContraptionMaker* maker_, const char* requestedName, DQSignalProcessor* processor_,
                             bool ownsProcessor_)
    : maker(maker_), processor(processor_), ownsProcessor(ownsProcessor_)
{
    processor->SetOwner(this);
    for (auto& p : presets) p = std::make_unique<DQPreset>(processor->GetPropertyTable());
    formState = std::make_unique<TContraptionFormState>(this);
    controllers = std::make_unique<PXPropertyControllerTable>(this);
    // Naming comes after every member exists and registration comes last, so a throw leaves the
    // factory holding no pointer to a half-built contraption.
    try {
        name = maker->MakeInstanceName(requestedName);
    } catch (...) {
        // The caller keeps the processor after the throw, so it must not name this dying object as
        // its owner.
        processor->SetOwner(nullptr);
        throw;  // the members free themselves; the caller still owns the processor
    }
    PXContraptionFactory::Instance().RegisterContraption(this);
}

PXContraption::~PXContraption()
{
    // Unregistering first means that, once the number is released, no live name still blocks it
    // for MakeInstanceName.
    PXContraptionFactory::Instance().UnregisterContraption(this);
    maker->ReleaseInstanceName(name);
    formState.reset();
    controllers.reset();
    for (auto& p : presets) p.reset();
    // The owner is cleared only if it is still this contraption, so a processor that has since
    // been given another owner keeps it.
    if (processor->GetOwner() == this) processor->SetOwner(nullptr);
    if (ownsProcessor) delete processor;
}

int PXContraption::GetInletCount() const noexcept { return processor->InletCount(); }
int PXContraption::GetOutletCount() const noexcept { return processor->OutletCount(); }

int PXContraption::GetConnectionCount() const noexcept
{
    int n = 0;
    for (int i = 0; i < processor->InletCount(); ++i) n += static_cast<int>(processor->GetInlet(i).sources.size());
    return n;
}

// The index runs on across inlets. For example, with 2 sources on inlet 0 and 3 on inlet 1, index
// 3 becomes 1 after inlet 0 and yields inlet 1's second source. An index past the end gives {-1,
// nullptr, -1}.
PXContraption::Connection PXContraption::GetConnection(int index) const
{
    for (int i = 0; i < processor->InletCount(); ++i) {
        const auto& sources = processor->GetInlet(i).sources;
        if (index < static_cast<int>(sources.size())) {
            const auto& ref = sources[static_cast<size_t>(index)];
            auto* source = dynamic_cast<DQSignalProcessor*>(ref.pipe);
            return {i, source ? source->GetOwner() : nullptr, ref.outlet};
        }
        index -= static_cast<int>(sources.size());
    }
    return {-1, nullptr, -1};
}

void PXContraption::GetPosition(int& x, int& y) const noexcept
{
    x = formState->x;
    y = formState->y;
}

void PXContraption::SetPosition(int x, int y) noexcept
{
    formState->x = x;
    formState->y = y;
}

void PXContraption::SetModified() { PXHost::MarkDocumentModified(); }

void PXContraption::PropertyChanged(int propertyIndex, bool immediate)
{
    if (formState->form) formState->form->PropertyChanged(propertyIndex, immediate);
}

void PXContraption::RequestRefresh(bool now)
{
    if (formState->form) formState->form->RequestRefresh(now);
}

void PXContraption::PropertyEdited()
{
    currentPreset = -1;
    PXHost::MarkDocumentModified();
}

bool PXContraption::IsPresetStored(int slot) const { return ValidSlot(slot) && presets[slot]->IsStored(); }

void PXContraption::StorePreset(int slot)
{
    if (!ValidSlot(slot)) return;
    PXUnderGraphLock(processor, [&] {
        presets[slot]->Store();
        currentPreset = slot;
    });
    PXHost::MarkDocumentModified();
}

void PXContraption::RecallPreset(int slot)
{
    // Recalling the current slot again does nothing: no write, no PropertiesChanged call and no
    // modified mark.
    if (!ValidSlot(slot) || slot == currentPreset) return;
    // The whole preset lands between two blocks: no block runs with half of it.
    PXUnderGraphLock(processor, [&] {
        presets[slot]->Recall();
        processor->PropertiesChanged();
        currentPreset = slot;
    });
    PXHost::MarkDocumentModified();
}

void PXContraption::ClearPreset(int slot)
{
    if (!ValidSlot(slot)) return;
    PXUnderGraphLock(processor, [&] {
        presets[slot]->Clear();
        if (currentPreset == slot) currentPreset = -1;
    });
    PXHost::MarkDocumentModified();
}

void PXContraption::CopyPreset(int slot)
{
    if (!ValidSlot(slot)) return;
    std::ostringstream text;
    // The classic locale keeps numbers free of the user's locale formatting; PastePreset reads
    // with the same locale.
    text.imbue(std::locale::classic());
    text << "preset: " << GetTypeName() << " " << *presets[slot];
    PXHost::Clipboard().SetText(text.str());
}

void PXContraption::CutPreset(int slot)
{
    CopyPreset(slot);
    ClearPreset(slot);
}

// The text begins with "preset:", one more character (not examined), and this type's name
// followed by a blank: a preset of another type whose name merely begins with ours is refused.
bool PXContraption::PresetTextMatches(const std::string& text) const
{
    const std::string_view type = GetTypeName();
    // The text must be longer than the prefix, one character and the type name, so that the
    // separator exists. For example, a 7-character type needs at least 16 characters, and index 15
    // is the separator.
    if (text.size() <= kPresetPrefix.size() + 1 + type.size()) return false;
    if (text.compare(0, kPresetPrefix.size(), kPresetPrefix) != 0) return false;
    if (text.compare(kPresetPrefix.size() + 1, type.size(), type) != 0) return false;
    const char after = text[kPresetPrefix.size() + 1 + type.size()];
    return after == ' ' || after == '\t';
}

bool PXContraption::CanPastePreset() const
{
    const auto text = PXHost::Clipboard().GetText();
    if (!text) return false;
    // Only the clipboard's head is compared, so a long text is not copied whole just to test it.
    return PresetTextMatches(text->substr(0, kPasteTestLength));
}

void PXContraption::PastePreset(int slot)
{
    if (!ValidSlot(slot)) return;
    const auto text = PXHost::Clipboard().GetText();
    if (!text || !PresetTextMatches(*text)) return;
    // The preset text follows the blank (or tab) that ends the type name.
    std::istringstream in(text->substr(kPresetPrefix.size() + 1 + std::string_view(GetTypeName()).size()));
    in.imbue(std::locale::classic());
    PXUnderGraphLock(processor, [&] {
        in >> *presets[slot];
        // The slot's new content no longer matches the current values, so it stops being current.
        // Pasting only fills the slot and calls no PropertiesChanged.
        if (currentPreset == slot) currentPreset = -1;
    });
    PXHost::MarkDocumentModified();
}

void PXContraption::Write(std::ostream& out)
{
    // The fields are separated by tabs: type, name, properties, the twenty presets in braces
    // separated by commas, an empty "{ }" group, the form state, then a tab.
    WriteToken(out, GetTypeName());
    out << "\t";
    WriteToken(out, name);
    out << "\t";
    processor->WriteProperties(out);
    out << "\t";
    out << "{ " << *presets[0];
    for (int i = 1; i < kPresetCount; ++i) out << ", " << *presets[i];
    out << " }";
    out << "{ }";
    formState->Write(out);
    out << "\t";
}

void PXContraption::Read(std::istream& in)
{
    processor->ReadProperties(in);
    // Values read from the document belong to no slot.
    currentPreset = -1;
    char c = 0;
    in >> c >> c;
    if (c != '}') {
        in.putback(c);
        // After each preset, one separator is consumed: a comma after the first nineteen and the
        // closing brace after the last.
        for (auto& p : presets) {
            in >> *p;
            in >> c;
        }
    }
    in >> c >> c;
    formState->Read(in);
}
