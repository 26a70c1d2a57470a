#pragma once

#include <array>
#include <atomic>
#include <iosfwd>
#include <memory>
#include <string>

#include "PXContraptionMaker.h"
#include "TContraptionFormState.h"

class DQPreset;
class DQSignalProcessor;
class PXContraptionWindow;
class PXPropertyControllerTable;

// One module of a patch: its processor and everything the patch keeps about it (type, unique
// instance name, twenty preset slots, controller table, window state). UI thread unless noted.
class PXContraption {
public:
    static constexpr int kPresetCount = 20;

    // Takes `processor` (owned when `ownsProcessor`), names the contraption (see
    // PXContraptionMaker::MakeInstanceName) and registers it with the factory. Throws
    // PXInstanceNamesExhaustedError, having released everything, when no name is left.
    PXContraption(PXContraptionMaker* maker, const char* requestedName, DQSignalProcessor* processor,
                  bool ownsProcessor);
    PXContraption(const PXContraption&) = delete;
    PXContraption& operator=(const PXContraption&) = delete;
    // UI thread, caller holds the graph lock: the processor leaves its graph.
    virtual ~PXContraption();

    const std::string& GetName() const noexcept { return name; }
    PXContraptionMaker* GetMaker() const noexcept { return maker; }
    const char* GetTypeName() const noexcept { return maker->GetTypeName(); }
    DQSignalProcessor* GetSignalProcessor() const noexcept { return processor; }
    bool OwnsProcessor() const noexcept { return ownsProcessor; }
    PXPropertyControllerTable& GetControllerTable() noexcept { return *controllers; }
    TContraptionFormState& GetFormState() noexcept { return *formState; }

    int GetInletCount() const noexcept;
    int GetOutletCount() const noexcept;
    // Incoming connections, inlet by inlet and, within an inlet, in connection order.
    int GetConnectionCount() const noexcept;
    struct Connection {
        int inlet;                 // this contraption's inlet
        PXContraption* source;     // null when the source pipe belongs to no contraption
        int sourceOutlet;
    };
    Connection GetConnection(int i) const;

    void GetPosition(int& x, int& y) const noexcept;
    void SetPosition(int x, int y) noexcept;
    void SetModified();

    PXContraptionWindow* CreateForm() { return maker->CreateForm(this); }
    bool HasForm() const { return maker->HasForm(); }
    void ShowForm() { formState->ShowForm(); }
    void ShowHelp() const { maker->ShowHelp(); }
    // Forwarded to the open window; any thread with the flag false (only marks controls).
    void PropertyChanged(int propertyIndex, bool immediate);
    void RequestRefresh(bool now);
    // The user edited a parameter: no preset is current any more; the document is modified.
    void PropertyEdited();

    // Any thread.
    int GetCurrentPreset() const noexcept { return currentPreset.load(std::memory_order_relaxed); }
    // UI thread, or the audio thread under the graph lock.
    bool IsPresetStored(int slot) const;
    // StorePreset, ClearPreset and PastePreset change the slot under the graph lock, so that the
    // preset controller never recalls a slot while it is being filled or emptied.
    void StorePreset(int slot);
    // Writes the stored values and calls PropertiesChanged, both under the graph lock. Also called on the
    // audio thread by the preset controller, which holds the graph lock already.
    void RecallPreset(int slot);
    void ClearPreset(int slot);
    void CopyPreset(int slot);
    void CutPreset(int slot);
    void PastePreset(int slot);
    bool CanPastePreset() const;
    const DQPreset& GetPreset(int slot) const { return *presets.at(static_cast<size_t>(slot)); }

    // The contraption's line of the document's "contraptions:" section, without the line end.
    void Write(std::ostream& out);
    // The same text after the type and instance names.
    void Read(std::istream& in);

private:
    static bool ValidSlot(int slot) noexcept { return slot >= 0 && slot < kPresetCount; }
    bool PresetTextMatches(const std::string& text) const;

    PXContraptionMaker* maker;                                // not owned
    std::unique_ptr<TContraptionFormState> formState;         // patcher position and window
    DQSignalProcessor* processor;                             // owned when ownsProcessor
    bool ownsProcessor;                                       // false for processors lent by the I/O pool
    std::unique_ptr<PXPropertyControllerTable> controllers;   // MIDI and automation
    std::string name;                                         // unique instance name
    std::array<std::unique_ptr<DQPreset>, kPresetCount> presets;
    std::atomic<int> currentPreset{-1};                       // slot last stored or recalled, -1 = none
};

template <typename Processor, typename Form>
PXContraption* PXContraptionMakerTemplate<Processor, Form>::Create(const char* requestedName)
{
    auto processor = std::make_unique<Processor>();
    auto* c = new PXContraption(this, requestedName, processor.get(), true);
    processor.release();
    return c;
}

template <typename Processor>
PXContraption* PXFormlessContraptionMakerTemplate<Processor>::Create(const char* requestedName)
{
    auto processor = std::make_unique<Processor>();
    auto* c = new PXContraption(this, requestedName, processor.get(), true);
    processor.release();
    return c;
}
