#include "PXDocument.h"

#include <cmath>
#include <filesystem>
#include <fstream>
#include <istream>
#include <mutex>
#include <ostream>
#include <sstream>
#include <system_error>
#include <utility>

#include "DQDynSigContext.h"
#include "DQSignalProcessor.h"
#include "PXContraption.h"
#include "PXContraptionErrors.h"
#include "PXContraptionFactory.h"
#include "PXContraptionMaker.h"
#include "PXDocumentLineReader.h"
#include "PXIOContraptionPool.h"
#include "PXFileReplacement.h"
#include "PXHostServices.h"
#include "PXOldDocumentUpgrade.h"
#include "PXPropertyControllerTable.h"
#include "PXTemporaryFile.h"
#include "PXTextFormat.h"
#include "PXTextTokens.h"

namespace {

PXDocument* instance = nullptr;

constexpr const char* kLineEnd = "\r\n";
constexpr const char* kMagic = ".pxh";
constexpr float kCurrentVersion = 0.6f;
constexpr float kOldVersion = 0.5f;
constexpr size_t kMaxMagicLength = 99;
// Transport mode handed to the controllers: 2 while the song clock runs (points play), else 0.
constexpr uint8_t kTransportPlaying = 2;
constexpr uint8_t kTransportStopped = 0;

struct Header {
    std::string magic;
    float version = 0.0f;
    bool versionRead = false;
};

// The magic runs up to the first blank; the version follows it.
Header ParseHeader(const std::string& line)
{
    Header h;
    const size_t blank = line.find(' ');
    h.magic = line.substr(0, std::min(blank, kMaxMagicLength));
    if (blank == std::string::npos) return h;
    std::istringstream rest(line.substr(blank + 1));
    PXClassicNumberFormat format(rest);
    h.versionRead = static_cast<bool>(rest >> h.version);
    return h;
}

// Lets `maker` do its slow work (loading a plug-in) and show its messages without the graph lock,
// then runs `make` under the lock; the contraption it makes, if any, joins the graph.
template <class Make>
PXContraption* MakeInGraph(DQDynSigContext& context, PXContraptionMaker* maker, Make make)
{
    if (maker && !maker->PrepareCreate()) return nullptr;
    PXContraption* contraption = nullptr;
    try {
        std::lock_guard guard(context.GetLock());
        contraption = make();
        if (contraption) contraption->GetSignalProcessor()->SetContext(&context);
    } catch (...) {
        if (maker) maker->CancelCreate();
        throw;
    }
    if (maker) maker->CancelCreate();  // nothing left when Create used it
    return contraption;
}

using ConnectionChange = bool (DQDynSigContext::*)(DQDynSigPipe*, int, DQDynSigPipe*, int);

// Connects or disconnects two contraptions' processors under the graph lock; whether it happened.
bool ChangeConnection(DQDynSigContext& context, ConnectionChange change, PXContraption* source, int outlet,
                      PXContraption* target, int inlet)
{
    if (!source || !target) return false;
    std::lock_guard guard(context.GetLock());
    return (context.*change)(source->GetSignalProcessor(), outlet, target->GetSignalProcessor(), inlet);
}

}  // namespace

// One reading of a document body (the lines after an accepted header).
class PXDocument::Reader {
public:
    Reader(PXDocument& document, std::istream& in) : document(document), lines(in) {}

    // Reads up to "end" or the end of the input; false when the input ended first.
    bool Run()
    {
        std::string section;
        for (;;) {
            const auto result = lines.Next(section);
            if (result == PXDocumentLineReader::Result::End) return false;
            if (result == PXDocumentLineReader::Result::Truncated) {
                damaged = true;
                while (NextEntry(section)) {}
                continue;
            }
            if (section == "end") return true;
            if (section == "tempo:")
                ReadTempo();
            else if (section == "contraptions:")
                ReadContraptions();
            else if (section == "connections:")
                ReadConnections();
            else if (section == "controllers:")
                ReadControllers();
            else
                OfferToApplication(section);
        }
    }

    // Whether the input ended in a read error.
    bool Failed() const noexcept { return lines.Failed(); }

    bool damaged = false;               // something could not be read and was left out
    std::vector<std::string> unknown;   // type names without a maker, one per contraption
    bool refused = false;               // a type's maker made nothing (it said why)

private:
    // The next entry line of the current section without its tab; over-long entries are skipped.
    bool NextEntry(std::string& entry)
    {
        while (lines.NextIsEntry()) {
            if (lines.Next(entry) == PXDocumentLineReader::Result::Line) {
                entry.erase(0, 1);
                return true;
            }
            damaged = true;
        }
        return false;
    }

    void ReadTempo()
    {
        std::string entry;
        if (!NextEntry(entry)) {
            damaged = true;
            return;
        }
        std::istringstream text(entry);
        PXClassicNumberFormat format(text);
        double tempo = 0.0;
        if (text >> tempo)
            document.SetTempo(tempo);
        else
            damaged = true;
        while (NextEntry(entry)) {}
    }

    void ReadContraptions()
    {
        std::string entry;
        while (NextEntry(entry)) {
            std::istringstream text(entry);
            PXClassicNumberFormat format(text);
            try {
                // The type's slow preparation (a plug-in's loading) runs before the lock is taken.
                auto& factory = PXContraptionFactory::Instance();
                std::istringstream peek(entry);
                PXContraptionMaker* maker = factory.FindMaker(ReadToken(peek));
                // A type that refuses (a plug-in that cannot be loaded) leaves its line out.
                if (!MakeInGraph(*document.context, maker,
                                 [&] { return factory.ReadContraption(text, document.context.get()); }))
                    refused = true;
            } catch (const PXUnknownContraptionTypeError& error) {
                if (error.typeName.empty())
                    damaged = true;
                else
                    unknown.push_back(error.typeName);
            } catch (const std::exception&) {
                damaged = true;  // for example every instance number of the type in use
            }
        }
    }

    void ReadConnections()
    {
        auto& factory = PXContraptionFactory::Instance();
        std::string entry;
        while (NextEntry(entry)) {
            std::istringstream text(entry);
            PXClassicNumberFormat format(text);
            int outlet = 0, inlet = 0;
            const std::string sourceName = ReadToken(text);
            text >> outlet;
            const std::string targetName = ReadToken(text);
            text >> inlet;
            if (!text) {
                damaged = true;
                continue;
            }
            PXContraption* source = factory.FindByName(sourceName);
            PXContraption* target = factory.FindByName(targetName);
            // A contraption that was not made leaves the line without effect.
            ChangeConnection(*document.context, &DQDynSigContext::Connect, source, outlet, target, inlet);
        }
    }

    // A contraption may have many lines: their points are appended as read and each table read is
    // put in time order once, at the end of the section.
    void ReadControllers()
    {
        auto& factory = PXContraptionFactory::Instance();
        std::vector<PXPropertyControllerTable*> tablesRead;
        std::string entry;
        while (NextEntry(entry)) {
            std::istringstream text(entry);
            PXClassicNumberFormat format(text);
            const std::string name = ReadToken(text);
            if (!text) {
                damaged = true;
                continue;
            }
            PXContraption* contraption = factory.FindByName(name);
            if (!contraption) continue;
            PXPropertyControllerTable& table = contraption->GetControllerTable();
            std::lock_guard guard(document.context->GetLock());
            table.Read(text, PXTimepointOrder::Later);
            if (tablesRead.empty() || tablesRead.back() != &table) tablesRead.push_back(&table);
        }
        std::lock_guard guard(document.context->GetLock());
        for (PXPropertyControllerTable* table : tablesRead) table->OrderPoints();
    }

    // The application gets exactly the section's entry lines, so that it can neither read past
    // them nor lose its place. Its sections hold the user's text: a line may take all the room the
    // section has left; a line beyond it is left out.
    void OfferToApplication(const std::string& name)
    {
        constexpr size_t kRoom = PXDocumentLineReader::kMaxTextSectionLength;
        std::string text;
        while (lines.NextIsEntry()) {
            const size_t start = text.size();
            if (lines.Append(text, kRoom - start) == PXDocumentLineReader::Result::Truncated ||
                text.size() >= kRoom) {
                text.resize(start);
                damaged = true;
                continue;
            }
            text += '\n';
        }
        if (!document.appData) return;
        std::istringstream in(std::move(text));
        PXClassicNumberFormat format(in);
        document.appData->ReadSection(name, in);
    }

    PXDocument& document;
    PXDocumentLineReader lines;
};

PXDocument::EditBatch::EditBatch(PXDocument& document) : context(*document.context)
{
    std::lock_guard guard(context.GetLock());
    context.DeferRebuild();
}

PXDocument::EditBatch::~EditBatch()
{
    std::lock_guard guard(context.GetLock());
    context.EndDeferral();
}

void PXDocument::CreateInstance(PXDocumentDialogs* dialogs, PXDocAppData* appData)
{
    if (!instance) instance = new PXDocument(dialogs, appData);
}

PXDocument* PXDocument::Instance() noexcept { return instance; }

PXDocument::PXDocument(PXDocumentDialogs* dialogs_, PXDocAppData* appData_)
    : KWDocument(dialogs_), dialogs(dialogs_), context(std::make_unique<DQDynSigContext>()), appData(appData_)
{
    // The audio thread calls this when a MIDI preset recall changes the patch: it only sets a flag.
    PXHost::SetDocumentModifiedHandler([this] { SetModified(); });
    SetTempoQuietly(kDefaultTempo);
}

PXDocument::~PXDocument()
{
    DeleteAllContraptions();
    context.reset();
    // The audio input and output pool goes after the graph and before the factory.
    PXIOContraptionPool::DeleteInstance();
    PXContraptionFactory::DeleteInstance();
    PXHost::SetDocumentModifiedHandler(nullptr);
    if (instance == this) instance = nullptr;
}

void PXDocument::DeleteAllContraptions()
{
    auto& factory = PXContraptionFactory::Instance();
    std::lock_guard guard(context->GetLock());
    while (factory.GetContraptionCount() > 0) delete factory.GetContraption(factory.GetContraptionCount() - 1);
}

int PXDocument::GetMakerCount() const { return PXContraptionFactory::Instance().GetMakerCount(); }

void PXDocument::GetMakerInfo(int makerIndex, const char*& typeName, const char*& category) const
{
    auto& factory = PXContraptionFactory::Instance();
    typeName = category = nullptr;
    if (makerIndex < 0 || makerIndex >= factory.GetMakerCount()) return;
    const PXContraptionMaker* maker = factory.GetMaker(makerIndex);
    typeName = maker->GetTypeName();
    category = maker->GetCategory();
}

int PXDocument::FindMakerIndex(const std::string& typeName) const
{
    auto& factory = PXContraptionFactory::Instance();
    for (int i = 0; i < factory.GetMakerCount(); ++i) {
        const char* name = factory.GetMaker(i)->GetTypeName();
        if (name && typeName == name) return i;
    }
    return -1;
}

bool PXDocument::CanNewContraption(int makerIndex) const
{
    auto& factory = PXContraptionFactory::Instance();
    if (makerIndex < 0 || makerIndex >= factory.GetMakerCount()) return false;
    return factory.GetMaker(makerIndex)->CanCreate();
}

PXContraption* PXDocument::NewContraption(int makerIndex)
{
    auto& factory = PXContraptionFactory::Instance();
    PXContraptionMaker* maker =
        makerIndex >= 0 && makerIndex < factory.GetMakerCount() ? factory.GetMaker(makerIndex) : nullptr;
    PXContraption* contraption =
        MakeInGraph(*context, maker, [&] { return factory.CreateByIndex(makerIndex, nullptr); });
    if (contraption) ContraptionsChanged();
    return contraption;
}

PXContraption* PXDocument::NewContraption(const std::string& typeName, const char* requestedName)
{
    auto& factory = PXContraptionFactory::Instance();
    PXContraption* contraption = MakeInGraph(*context, factory.FindMaker(typeName),
                                             [&] { return factory.Create(typeName, requestedName); });
    if (contraption) ContraptionsChanged();
    return contraption;
}

void PXDocument::DeleteContraption(PXContraption* contraption)
{
    if (!contraption) return;
    {
        std::lock_guard guard(context->GetLock());
        delete contraption;
    }
    ContraptionsChanged();
}

void PXDocument::ContraptionsChanged() noexcept
{
    // The set of contraptions decides commands beside the modified flag (an export needs a SoundOut):
    // the observer hears of every one, also when the document was modified already.
    if (IsModified())
        NotifyStateChanged();
    else
        SetModified();
}

int PXDocument::GetContraptionCount() const { return PXContraptionFactory::Instance().GetContraptionCount(); }

PXContraption* PXDocument::GetContraption(int index) const
{
    auto& factory = PXContraptionFactory::Instance();
    if (index < 0 || index >= factory.GetContraptionCount()) return nullptr;
    return factory.GetContraption(index);
}

bool PXDocument::Connect(PXContraption* source, int outlet, PXContraption* target, int inlet)
{
    const bool made = ChangeConnection(*context, &DQDynSigContext::Connect, source, outlet, target, inlet);
    if (made) SetModified();
    return made;
}

bool PXDocument::Disconnect(PXContraption* source, int outlet, PXContraption* target, int inlet)
{
    const bool removed = ChangeConnection(*context, &DQDynSigContext::Disconnect, source, outlet, target, inlet);
    if (removed) SetModified();
    return removed;
}

void PXDocument::ResetProcessors() noexcept { context->ResetAll(); }

void PXDocument::ResetProcessorsAtClock() noexcept
{
    std::lock_guard guard(context->GetLock());
    UpdateControllers();
    context->ResetAll();
}

void PXDocument::ProcessBlock(DQProcessObserver* observer) noexcept
{
    UpdateControllers();
    if (observer)
        context->Process(*observer);
    else
        context->Process();
}

void PXDocument::UpdateControllers() noexcept
{
    std::lock_guard guard(context->GetLock());
    const double time = context->clockPosition.load() - automationOffset.load();
    const uint8_t transport = context->running.load() ? kTransportPlaying : kTransportStopped;
    auto& factory = PXContraptionFactory::Instance();
    const int count = factory.GetContraptionCount();
    for (int i = 0; i < count; ++i) factory.GetContraption(i)->GetControllerTable().UpdateAll(time, transport);
}

void PXDocument::StartClock() noexcept { context->running.store(true); }

void PXDocument::PlayFromSongStart() noexcept
{
    // Under the graph lock the audio thread is between buffers: its next buffer finds the clock at
    // 0, running, and every processor as an export finds it. The reset runs here rather than on the
    // audio thread: a plug-in's resume may allocate or lock.
    std::lock_guard guard(context->GetLock());
    context->clockPosition.store(0.0);
    context->running.store(true);
    ResetProcessorsAtClock();
}
void PXDocument::StopClock() noexcept { context->running.store(false); }
bool PXDocument::IsClockRunning() const noexcept { return context->running.load(); }
double PXDocument::GetClockPeriod() const noexcept { return context->samplesPerTick.load(); }

void PXDocument::SetClockPeriod(double samplesPerTick) noexcept
{
    if (std::isfinite(samplesPerTick) && samplesPerTick > 0.0) context->samplesPerTick.store(samplesPerTick);
}

double PXDocument::GetClockPosition() const noexcept { return context->clockPosition.load(); }

void PXDocument::SetClockPosition(double ticks) noexcept
{
    if (std::isfinite(ticks)) context->clockPosition.store(ticks);
}

void PXDocument::SetAutomationOffset(double ticks) noexcept
{
    if (std::isfinite(ticks)) automationOffset.store(ticks);
}

double PXDocument::GetAutomationOffset() const noexcept { return automationOffset.load(); }

double PXDocument::GetTempo() const noexcept { return DQSampleRate / GetClockPeriod() * 60.0 / kTicksPerBeat; }

void PXDocument::SetTempoQuietly(double beatsPerMinute) noexcept
{
    // Also a NaN ends at the lower bound.
    const double bpm = beatsPerMinute >= kMinTempo ? std::min(beatsPerMinute, kMaxTempo) : kMinTempo;
    context->samplesPerTick.store(DQSampleRate / (bpm / 60.0 * kTicksPerBeat));
}

void PXDocument::SetTempo(double beatsPerMinute)
{
    SetTempoQuietly(beatsPerMinute);
    SetModified();
}

void PXDocument::Clear()
{
    if (appData) appData->Clearing();
    DeleteAllContraptions();
    StopClock();
    SetClockPosition(0.0);
    SetTempoQuietly(kDefaultTempo);
    if (appData) appData->Reset();
}

bool PXDocument::WriteTo(std::ostream& out)
{
    PXClassicNumberFormat format(out);
    out << kMagic << ' ' << static_cast<double>(kCurrentVersion) << kLineEnd;
    out << "tempo:" << kLineEnd << '\t' << GetTempo() << kLineEnd;
    if (appData) appData->WriteSections(out);

    auto& factory = PXContraptionFactory::Instance();
    const int count = factory.GetContraptionCount();
    out << "contraptions:" << kLineEnd;
    for (int i = 0; i < count; ++i) {
        out << '\t';
        factory.GetContraption(i)->Write(out);
        out << kLineEnd;
    }
    out << "connections:" << kLineEnd;
    for (int i = 0; i < count; ++i) {
        PXContraption* target = factory.GetContraption(i);
        for (int k = 0; k < target->GetConnectionCount(); ++k) {
            const PXContraption::Connection connection = target->GetConnection(k);
            if (!connection.source) continue;  // a pipe outside the patch
            out << '\t';
            WriteToken(out, connection.source->GetName());
            out << '\t' << connection.sourceOutlet << '\t';
            WriteToken(out, target->GetName());
            out << '\t' << connection.inlet << kLineEnd;
        }
    }
    out << "controllers:" << kLineEnd;
    for (int i = 0; i < count; ++i) {
        PXContraption* contraption = factory.GetContraption(i);
        if (!contraption->GetControllerTable().HasAny()) continue;
        out << '\t';
        WriteToken(out, contraption->GetName());
        out << '\t' << contraption->GetControllerTable() << kLineEnd;
    }
    out << "end" << kLineEnd;
    return static_cast<bool>(out);
}

bool PXDocument::Write(const std::string& path)
{
    std::ostringstream text;
    if (!WriteTo(text) || !PXReplaceFile(path, text.str())) {
        dialogs->ShowMessage(kSaveErrorMessage, kCaption);
        return false;
    }
    return true;
}

bool PXDocument::Read(const std::string& path, bool& changed)
{
    changed = false;
    std::error_code error;
    // Only a regular file: a device or a pipe could feed the reader without end.
    std::ifstream in;
    if (std::filesystem::is_regular_file(path, error)) in.open(path, std::ios::binary);
    if (!in.is_open()) {
        dialogs->ShowMessage(kOpenErrorMessage, kCaption);
        return false;
    }
    return ReadFrom(in, changed);
}

bool PXDocument::ReadFrom(std::istream& first, bool& changed)
{
    changed = false;
    std::istream* in = &first;
    std::unique_ptr<PXTemporaryFile> temporary;  // the converted text of an old document
    std::ifstream converted;

    std::string line;
    for (;;) {
        PXDocumentLineReader headerLine(*in);
        headerLine.Next(line);  // at the end of the input the line stays empty
        if (headerLine.Failed()) {  // the file could not be read: the document stays as it is
            dialogs->ShowMessage(kOpenErrorMessage, kCaption);
            return false;
        }
        const Header header = ParseHeader(line);
        if (header.magic != kMagic || !header.versionRead) {
            dialogs->ShowMessage(kNotADocumentMessage, kReadErrorCaption);
            return false;
        }
        if (header.version > kCurrentVersion) {
            dialogs->ShowMessage(kNewerVersionMessage, kReadErrorCaption);
            return false;
        }
        if (header.version == kCurrentVersion) break;
        if (header.version == kOldVersion && !temporary) {
            temporary = std::make_unique<PXTemporaryFile>("px");
            bool written = false;
            if (!temporary->Empty()) {
                std::ofstream out(temporary->Path(), std::ios::binary | std::ios::trunc);
                UpgradeOldDocument(*in, out);
                out.flush();
                written = static_cast<bool>(out);
            }
            if (written) converted.open(temporary->Path(), std::ios::binary);
            if (!converted.is_open()) {
                dialogs->ShowMessage(kOpenErrorMessage, kCaption);
                return false;
            }
            in = &converted;
        }
        // Any other older version: the next line is read as a header.
    }

    Clear();
    changed = true;
    Reader reader(*this, *in);
    bool ended;
    {
        // The connections rebuild the evaluation order once, after the last of them.
        EditBatch batch(*this);
        ended = reader.Run();
    }
    converted.close();
    temporary.reset();

    if (!reader.unknown.empty()) dialogs->ReportUnknownContraptions(reader.unknown);
    if (!ended || reader.damaged || reader.Failed()) {
        // What could be read stays, untitled, so that a plain Save cannot overwrite the file.
        dialogs->ShowMessage(kOpenErrorMessage, kCaption);
        return false;
    }
    // Contraptions left out (unknown or refused types, and with them their connections): the
    // document stays untitled, so that a plain Save cannot overwrite the file without them.
    return reader.unknown.empty() && !reader.refused;
}
