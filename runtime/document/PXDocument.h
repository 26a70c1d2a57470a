#pragma once

#include <atomic>
#include <iosfwd>
#include <memory>
#include <string>
#include <vector>

#include "KWDocument.h"
#include "PXDocAppData.h"
#include "PXDocumentDialogs.h"

class DQDynSigContext;
class DQProcessObserver;
class PXContraption;

// The program's single document: the patch of contraptions with its signal graph, the song clock
// and tempo, and the text file that holds all of it. Graph edits run on the UI thread under the
// graph lock, so the engine may keep processing meanwhile.
class PXDocument : public KWDocument {
public:
    static constexpr double kTicksPerBeat = 24.0;
    static constexpr double kDefaultTempo = 120.0;  // beats per minute
    // Tempi outside this range (from a file or a caller) are brought into it.
    static constexpr double kMinTempo = 1.0;
    static constexpr double kMaxTempo = 999.0;

    // The document's messages.
    static constexpr const char* kCaption = "Tessivox";
    static constexpr const char* kReadErrorCaption = "Error Reading Document";
    static constexpr const char* kOpenErrorMessage = "An error occurred while opening the document.\n";
    static constexpr const char* kSaveErrorMessage = "An error occurred while saving the document.\n";
    static constexpr const char* kNotADocumentMessage = "The specified file is not a Tessivox document.";
    static constexpr const char* kNewerVersionMessage =
        "The specified document was created by a newer version of Tessivox and cannot be opened.";

    // Creates the single document once; later calls do nothing. Neither argument is owned.
    static void CreateInstance(PXDocumentDialogs* dialogs, PXDocAppData* appData);
    // The single document; null before creation and after deletion.
    static PXDocument* Instance() noexcept;

    // Deletes every contraption (last first), the graph, the I/O pool and the contraption factory.
    ~PXDocument() override;

    int GetMakerCount() const;
    // Texts owned by the maker; the category may be null or empty. Nulls for an index out of range.
    void GetMakerInfo(int makerIndex, const char*& typeName, const char*& category) const;
    // The index of the maker of that type, or -1.
    int FindMakerIndex(const std::string& typeName) const;
    bool CanNewContraption(int makerIndex) const;
    // A new contraption with a generated name, or null.
    PXContraption* NewContraption(int makerIndex);
    // Keeps the requested name when its number is free. Throws PXUnknownContraptionTypeError.
    PXContraption* NewContraption(const std::string& typeName, const char* requestedName);
    // Deletes one contraption (its window, processor, controllers and presets with it) under the
    // graph lock; the document is marked modified. Its connections must be gone already.
    void DeleteContraption(PXContraption* contraption);
    int GetContraptionCount() const;
    PXContraption* GetContraption(int index) const;
    // Whether the connection was made (or removed); false for an index out of range.
    bool Connect(PXContraption* source, int outlet, PXContraption* target, int inlet);
    bool Disconnect(PXContraption* source, int outlet, PXContraption* target, int inlet);

    DQDynSigContext* GetContext() const noexcept { return context.get(); }
    // Resets every processor of the evaluation order to its state as made, with its current
    // properties. Takes the graph lock.
    void ResetProcessors() noexcept;
    // Readies the patch to play from the clock's position as from a fresh start: the controllers
    // first take their values there (automation, a point at the song's start included), then every
    // processor is reset, so that each starts from those values rather than gliding to them from
    // the ones before. Takes the graph lock. UI thread (offline export, play from the start).
    void ResetProcessorsAtClock() noexcept;
    // One block: controller updates at the song time, then the graph (telling `observer`, when
    // given, of every pipe). Audio thread or offline render.
    void ProcessBlock(DQProcessObserver* observer = nullptr) noexcept;
    // One block's step of every property controller (MIDI targets, smoothing, automation), as
    // ProcessBlock takes it; takes the graph lock. Audio thread, or the UI thread before a render or
    // a play from the start.
    void UpdateControllers() noexcept;

    void StartClock() noexcept;
    // Plays from the song's start as an export begins: the clock at 0 and running, and every
    // processor reset (ResetProcessorsAtClock) between two device buffers, so that the song sounds
    // the same, sample for sample, every time it is played from the start. UI thread; takes the
    // graph lock (never the stream lock inside it).
    void PlayFromSongStart() noexcept;
    void StopClock() noexcept;
    bool IsClockRunning() const noexcept;
    double GetClockPeriod() const noexcept;  // samples per tick
    // Any thread (MIDI clock sets it per block); a period that is not a positive number is ignored.
    void SetClockPeriod(double samplesPerTick) noexcept;
    double GetClockPosition() const noexcept;  // ticks
    void SetClockPosition(double ticks) noexcept;
    // Automation plays at the song position less this offset (ticks): 0, except while an offline
    // export records after a pre-roll, which runs the clock late by the offset and must still hear
    // the automation from the song's start. Set on the UI thread with the audio stopped; read by
    // UpdateControllers.
    void SetAutomationOffset(double ticks) noexcept;
    double GetAutomationOffset() const noexcept;
    double GetTempo() const noexcept;  // beats per minute
    // Marks the document modified; the tempo is kept within kMinTempo..kMaxTempo.
    void SetTempo(double beatsPerMinute);

    // While a batch lives, graph edits (making, connecting and disconnecting contraptions) rebuild
    // the evaluation order once, when the last batch ends, instead of after every edit: a document
    // read and a paste of many connections then cost one rebuild. UI thread, without the graph lock
    // held around the batch (each edit and the final rebuild take it).
    class EditBatch {
    public:
        explicit EditBatch(PXDocument& document);
        ~EditBatch();
        EditBatch(const EditBatch&) = delete;
        EditBatch& operator=(const EditBatch&) = delete;

    private:
        DQDynSigContext& context;
    };

    // The document text. Write returns false when the stream failed.
    bool WriteTo(std::ostream& out);
    // Reads a document from `in` as Read does from a file (messages included).
    bool ReadFrom(std::istream& in, bool& changed);

protected:
    void Clear() override;
    bool Read(const std::string& path, bool& changed) override;
    bool Write(const std::string& path) override;

private:
    PXDocument(PXDocumentDialogs* dialogs, PXDocAppData* appData);
    class Reader;

    void DeleteAllContraptions();
    // A contraption was made or deleted: modified, and the observer told. UI thread, lock released.
    void ContraptionsChanged() noexcept;
    void SetTempoQuietly(double beatsPerMinute) noexcept;

    PXDocumentDialogs* dialogs;                // the base's dialogs with the report; not owned
    std::unique_ptr<DQDynSigContext> context;  // the graph, its lock and the song clock
    PXDocAppData* appData;                     // the application's sections; not owned
    std::atomic<double> automationOffset{0.0};  // ticks, subtracted from the song position for automation
};
