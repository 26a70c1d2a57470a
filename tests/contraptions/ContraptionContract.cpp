#include "ContraptionContract.h"

#include <algorithm>
#include <array>
#include <cctype>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <memory>
#include <mutex>
#include <numbers>
#include <ostream>
#include <sstream>
#include <utility>

#include "AllocationCount.h"
#include "DQBoolProperty.h"
#include "DQCStringProperty.h"
#include "DQDoubleProperty.h"
#include "DQDynSigContext.h"
#include "DQFlushToZeroGuard.h"
#include "DQIntProperty.h"
#include "DQPropertyInfo.h"
#include "DQPropertyTable.h"
#include "DQRangeProperty.h"
#include "DQSignalProcessor.h"
#include "PXContraption.h"
#include "PXDocument.h"
#include "PXIOContraptionPool.h"
#include "PXOfflineExport.h"
#include "PXSampleLoader.h"
#include "PXSilentExportProgress.h"
#include "PXSoundIn.h"
#include "PXTextFormat.h"
#include "TestProcessors.h"
#include "WaveFileStats.h"
#include "WaveTestFiles.h"

std::ostream& operator<<(std::ostream& out, const ContractFinding& finding)
{
    static const char* const kinds[] = {"setup",         "allocation",    "lasting NaN or infinity",
                                        "sound from silence", "damaged property text", "document text",
                                        "exports differ", "silent export"};
    return out << kinds[finding.kind] << ": " << finding.what;
}

ContractDocument::ContractDocument(PXContraptionFactory::TypeList types)
    : previousFolder(std::filesystem::current_path())
{
    if (folder.isValid()) std::filesystem::current_path(folder.path());
    PXContraptionFactory::SetTypeList(types);
    PXDocument::CreateInstance(&dialogs, &appData);
    PXDocument::Instance()->StartClock();
}

ContractDocument::~ContractDocument()
{
    delete PXDocument::Instance();
    std::filesystem::current_path(previousFolder);
}

namespace {

enum class Input { Silence, Impulse, DC, Noise, Huge };

struct Segment {
    Input input;
    int blocks;
    const char* name;
};

// The inputs of a signal check, in order: a few hundred blocks.
constexpr Segment kSegments[] = {
    {Input::Silence, 32, "silence"}, {Input::Impulse, 32, "an impulse"}, {Input::DC, 32, "DC of 0.5"},
    {Input::Noise, 64, "noise"},     {Input::Huge, 64, "+/-1e6 noise"},  {Input::Silence, 64, "silence after"},
};

enum class Settings { Default, Moved, Playing };

const char* NameOf(Settings s)
{
    switch (s) {
    case Settings::Default:
        return "default settings";
    case Settings::Moved:
        return "every setting moved";
    case Settings::Playing:
        return "its playing settings";
    }
    return "";
}

// The settings a type's signal and silence checks run with: the playing ones where it has them.
std::vector<Settings> SettingsOf(const ContraptionExpectation& expectation)
{
    if (expectation.playing.empty()) return {Settings::Default, Settings::Moved};
    return {Settings::Default, Settings::Moved, Settings::Playing};
}

// Switches every persistent bool and puts every persistent number that has a range at the middle of
// it (a range property at its middle half), as a user turning every control might.
void MoveEverySetting(DQSignalProcessor& processor)
{
    DQPropertyTable* table = processor.GetPropertyTable();
    for (int i = 0; i < table->GetCount(); ++i) {
        const DQPropertyInfo* info = table->GetPropertyInfo(i);
        DQProperty* property = table->GetProperty(i);
        if (!info || !property || !info->IsPersistent()) continue;
        const double low = info->GetMinimum(), high = info->GetMaximum();
        const double middle = low + (high - low) / 2.0;
        if (auto* b = dynamic_cast<DQBoolProperty*>(property)) {
            b->Set(!b->Get());
        } else if (!info->HasRange()) {
            continue;
        } else if (auto* n = dynamic_cast<DQIntProperty*>(property)) {
            n->Set(static_cast<int32_t>(middle));
        } else if (auto* d = dynamic_cast<DQDoubleProperty*>(property)) {
            d->Set(middle);
        } else if (auto* r = dynamic_cast<DQRangeProperty*>(property)) {
            r->Set(
                DQRange{static_cast<float>(low + (high - low) / 4.0), static_cast<float>(high - (high - low) / 4.0)});
        }
    }
}

std::string PropertyText(DQSignalProcessor& processor)
{
    std::ostringstream out;
    PXClassicNumberFormat format(out);
    processor.WriteProperties(out);
    return out.str();
}

void ReadPropertyText(DQSignalProcessor& processor, const std::string& text)
{
    std::istringstream in(text);
    PXClassicNumberFormat format(in);
    processor.ReadProperties(in);
}

// A text as a message shows it: control and other bytes escaped, cut after 100 characters.
std::string Shown(const std::string& text)
{
    std::string shown = "\"";
    for (size_t i = 0; i < text.size() && i < 100; ++i) {
        const auto c = static_cast<unsigned char>(text[i]);
        if (c >= 0x20 && c < 0x7f && c != '\\') {
            shown += static_cast<char>(c);
        } else {
            char escaped[8];
            std::snprintf(escaped, sizeof escaped, "\\x%02x", c);
            shown += escaped;
        }
    }
    if (text.size() > 100) shown += "...(" + std::to_string(text.size()) + " characters)";
    return shown + "\"";
}

// A 32-bit linear congruential generator, the same on every run.
struct Random {
    uint32_t state;
    uint32_t Next() noexcept { return state = state * 1664525u + 1013904223u; }
    float Uniform() noexcept { return static_cast<float>(Next() >> 8) / 8388608.0f - 1.0f; }  // [-1, 1)
};

// What one block gave out.
struct BlockResult {
    long allocations = 0;
    bool finite = true;
    double peak = 0.0;  // largest magnitude; NaN when a sample was NaN
};

// The text properties the expectation names as the type's sound files; a name that is none of the
// type's text properties is a `problem` (and gives a null entry).
std::vector<DQCStringProperty*> SoundFilePropertiesOf(DQSignalProcessor& processor,
                                                      const ContraptionExpectation& expectation, std::string& problem)
{
    std::vector<DQCStringProperty*> files;
    for (const std::string& name : expectation.soundFileProperties) {
        auto* file = dynamic_cast<DQCStringProperty*>(processor.GetPropertyTable()->FindProperty(name.c_str()));
        if (!file)
            problem = "its expectation names the sound-file property \"" + name +
                      "\", which is not a text property of the type";
        files.push_back(file);
    }
    return files;
}

// The playing settings of the expectation as (property, text); a name the type does not have is a
// `problem` (and gives a null property).
std::vector<std::pair<DQProperty*, std::string>> PlayingSettingsOf(DQSignalProcessor& processor,
                                                                   const ContraptionExpectation& expectation,
                                                                   std::string& problem)
{
    std::vector<std::pair<DQProperty*, std::string>> playing;
    for (const auto& [name, text] : expectation.playing) {
        DQPropertyTable& table = *processor.GetPropertyTable();
        DQProperty* property = table.IndexOf(name.c_str()) < 0 ? nullptr : table.FindProperty(name.c_str());
        if (!property)
            problem = "its expectation plays it with the property \"" + name + "\", which the type does not have";
        playing.emplace_back(property, text);
    }
    return playing;
}

// Each property of the playing settings read from its text, as a document holding it is read.
void ApplyPlayingSettings(const std::vector<std::pair<DQProperty*, std::string>>& playing)
{
    for (const auto& [property, text] : playing) {
        if (!property) continue;
        std::istringstream in(text);
        PXClassicNumberFormat format(in);
        property->Read(in);
    }
}

// A real sound file in the working folder, for the types that play one: two seconds of a stereo
// tone, a different pitch on each channel. Returns its path.
std::string WriteContractSoundFile()
{
    const std::string path = (std::filesystem::current_path() / "contract-load.wav").string();
    wavetest::WriteBytes(path, wavetest::Generated16(2, 44100, 2 * 44100, [](uint32_t n, uint16_t c) {
                             return static_cast<int16_t>(8000.0 * std::sin(0.0627 * n * (c + 1)));
                         }));
    return path;
}

// One contraption of the type in the document, wired as the program plays it: a source on every
// inlet, the device inputs the contraption took fed as the engine feeds them, a sink on every
// outlet, and the device outputs it took read as the engine reads them.
class Rig {
public:
    Rig(const std::string& typeName, const ContraptionExpectation& expectation)
        : document(*PXDocument::Instance()), graph(*document.GetContext()), pool(PXIOContraptionPool::Instance())
    {
        std::array<bool, PXIOContraptionPool::kChannelCount> inputsBefore{}, outputsBefore{};
        for (int c = 0; c < PXIOContraptionPool::kChannelCount; ++c) {
            inputsBefore[c] = pool.IsInputInUse(c);
            outputsBefore[c] = pool.IsOutputInUse(c);
        }
        contraption = document.NewContraption(typeName, nullptr);
        if (!contraption) {
            problem = "the maker made no contraption in an empty document";
            return;
        }
        for (int c = 0; c < PXIOContraptionPool::kChannelCount; ++c) {
            if (!inputsBefore[c] && pool.IsInputInUse(c)) deviceInputs.push_back(c);
            if (!outputsBefore[c] && pool.IsOutputInUse(c)) deviceOutputs.push_back(c);
        }
        processor = contraption->GetSignalProcessor();
        soundFiles = SoundFilePropertiesOf(*processor, expectation, problem);
        playing = PlayingSettingsOf(*processor, expectation, problem);

        std::lock_guard guard(graph.GetLock());
        const int inlets = processor->InletCount(), outlets = processor->OutletCount();
        if (inlets > 0) {
            source = new HeldSource(&graph, inlets);
            for (int i = 0; i < inlets; ++i) graph.Connect(source, i, processor, i);
        }
        if (outlets > 0) {
            sink = new SinkProcessor(&graph, outlets);
            for (int j = 0; j < outlets; ++j) graph.Connect(processor, j, sink, j);
        }
        const size_t channels = static_cast<size_t>(inlets) + 2 * deviceInputs.size();
        inputs.resize(channels);
        for (size_t ch = 0; ch < channels; ++ch) noise.push_back(Random{static_cast<uint32_t>(0x9e3779b9u * (ch + 1))});
    }

    ~Rig()
    {
        std::lock_guard guard(graph.GetLock());
        delete contraption;
        delete source;
        delete sink;
    }

    Rig(const Rig&) = delete;
    Rig& operator=(const Rig&) = delete;

    // Empty when the rig stands; else why not.
    const std::string& Problem() const { return problem; }
    DQSignalProcessor& Processor() { return *processor; }
    const std::vector<DQCStringProperty*>& SoundFiles() const { return soundFiles; }

    void Apply(Settings settings)
    {
        if (settings == Settings::Moved) MoveEverySetting(*processor);
        if (settings == Settings::Playing) ApplyPlayingSettings(playing);
    }

    // Block `k` of an input: every input channel gets it, then one block runs as the engine runs it.
    BlockResult Run(Input input, int k)
    {
        for (size_t ch = 0; ch < inputs.size(); ++ch) Fill(inputs[ch], input, k, noise[ch]);
        const size_t inlets = static_cast<size_t>(processor->InletCount());
        for (size_t i = 0; i < inlets; ++i) source->OutletBuffer(static_cast<int>(i)).Copy(inputs[i]);
        for (size_t d = 0; d < deviceInputs.size(); ++d) {
            if (deviceInputs[d] != 0) continue;
            // The SoundIn reads 16-bit frames from the device, as they arrive.
            const DQSignal& l = inputs[inlets + 2 * d];
            const DQSignal& r = inputs[inlets + 2 * d + 1];
            for (uint32_t n = 0; n < DQBlockSize; ++n) {
                frames[2 * n] = ToSample(l[n]);
                frames[2 * n + 1] = ToSample(r[n]);
            }
        }

        BlockResult result;
        {
            DQFlushToZeroGuard flushToZero;
            const ThreadAllocations allocations;
            {
                std::lock_guard guard(graph.GetLock());
                for (size_t d = 0; d < deviceInputs.size(); ++d) {
                    const int c = deviceInputs[d];
                    if (c == 0) {
                        float leftPeak = 0.0f, rightPeak = 0.0f;
                        if (PXSoundIn* in = pool.GetSoundIn())
                            in->ProcessInput(frames.data(), 0, 2, leftPeak, rightPeak);
                    } else {
                        DQSignal *left = nullptr, *right = nullptr;
                        if (!pool.GetInputBuffers(c, left, right)) continue;
                        left->Copy(inputs[inlets + 2 * d]);
                        right->Copy(inputs[inlets + 2 * d + 1]);
                    }
                }
                document.ProcessBlock();
            }
            result.allocations = allocations.Count();
        }

        auto measure = [&result](const DQSignal& s) {
            for (uint32_t n = 0; n < DQBlockSize; ++n) {
                const float v = s[n];
                if (!std::isfinite(v)) result.finite = false;
                if (std::isnan(v) || std::isnan(result.peak))
                    result.peak = std::nan("");
                else
                    result.peak = std::max(result.peak, static_cast<double>(std::fabs(v)));
            }
        };
        if (sink)
            for (const DQSignal& s : sink->last) measure(s);
        for (int c : deviceOutputs) {
            const DQSignal *left = nullptr, *right = nullptr;
            if (!pool.GetOutputBuffers(c, left, right)) continue;
            measure(*left);
            measure(*right);
        }
        return result;
    }

private:
    static void Fill(DQSignal& s, Input input, int k, Random& random)
    {
        switch (input) {
        case Input::Silence:
            s.Fill(0.0f);
            break;
        case Input::Impulse:
            s.Fill(0.0f);
            if (k == 0) s[0] = 1.0f;
            break;
        case Input::DC:
            s.Fill(0.5f);
            break;
        case Input::Noise:
            for (uint32_t n = 0; n < DQBlockSize; ++n) s[n] = random.Uniform();
            break;
        case Input::Huge:
            for (uint32_t n = 0; n < DQBlockSize; ++n) s[n] = random.Uniform() * 1.0e6f;
            break;
        }
    }
    static int16_t ToSample(float v) { return static_cast<int16_t>(std::clamp(v * 32768.0f, -32768.0f, 32767.0f)); }

    PXDocument& document;
    DQDynSigContext& graph;
    PXIOContraptionPool& pool;
    PXContraption* contraption = nullptr;
    DQSignalProcessor* processor = nullptr;
    std::vector<DQCStringProperty*> soundFiles;     // the properties whose change may allocate
    std::vector<std::pair<DQProperty*, std::string>> playing;  // the playing settings
    HeldSource* source = nullptr;                   // on every inlet; null without inlets
    SinkProcessor* sink = nullptr;                  // on every outlet; null without outlets
    std::vector<int> deviceInputs;                  // pool input channels the contraption took
    std::vector<int> deviceOutputs;                 // pool output channels the contraption took
    std::vector<DQSignal> inputs;                   // this block's input: the inlets, then a pair per device input
    std::vector<Random> noise;                      // per input channel
    std::array<int16_t, 2 * DQBlockSize> frames{};  // the SoundIn's device frames
    std::string problem;
};

// Counts the blocks that allocated, keeping where the first one was.
struct AllocationTally {
    int blocks = 0;
    long calls = 0;
    std::string first;

    void Add(const BlockResult& r, const std::string& where)
    {
        if (r.allocations == 0) return;
        if (blocks++ == 0) first = where;
        calls += r.allocations;
    }
    void Report(ContractFindings& findings) const
    {
        if (blocks == 0) return;
        const std::string what = std::to_string(blocks) + " blocks allocated (" + std::to_string(calls) +
                                 " calls of operator new), the first " + first;
        findings.push_back({ContractFinding::Allocation, what});
    }
};

std::string BlockOf(int k, const std::string& what) { return "in block " + std::to_string(k) + " of " + what; }

// [begin, end) of every number in a property text, outside quoted texts.
std::vector<std::pair<size_t, size_t>> NumberSpans(const std::string& text)
{
    std::vector<std::pair<size_t, size_t>> spans;
    auto digit = [&](size_t i) { return i < text.size() && std::isdigit(static_cast<unsigned char>(text[i])); };
    for (size_t i = 0; i < text.size();) {
        const char c = text[i];
        if (c == '"') {
            for (++i; i < text.size() && text[i] != '"'; ++i)
                if (text[i] == '\\') ++i;
            ++i;
            continue;
        }
        const bool after = i > 0 && std::isalnum(static_cast<unsigned char>(text[i - 1]));
        const bool starts =
            digit(i) || ((c == '-' || c == '+' || c == '.') && (digit(i + 1) || (text[i + 1] == '.' && digit(i + 2))));
        if (after || !starts) {
            ++i;
            continue;
        }
        size_t end = i + 1;
        while (end < text.size()) {
            const char e = text[end];
            if (std::isdigit(static_cast<unsigned char>(e)) || e == '.' || e == 'e' || e == 'E' ||
                ((e == '-' || e == '+') && (text[end - 1] == 'e' || text[end - 1] == 'E')))
                ++end;
            else
                break;
        }
        spans.emplace_back(i, end);
        i = end;
    }
    return spans;
}

// Numbers a document may hold in place of a good one.
const char* const kBadNumbers[] = {"nan", "-nan", "inf", "-inf", "1e308", "-1e308", "1e39", "-1e39", "1e-300",
                                   "2147483647", "-2147483648", "2147483648", "99999999999999999999", "-0"};

std::string ReplaceAll(const std::string& text, const std::vector<std::pair<size_t, size_t>>& spans,
                       const std::string& by)
{
    std::string out = text;
    for (auto it = spans.rbegin(); it != spans.rend(); ++it) out.replace(it->first, it->second - it->first, by);
    return out;
}

// The contraption lines of a document text.
std::string ContraptionLines(const std::string& document)
{
    const size_t begin = document.find("contraptions:");
    const size_t end = document.find("connections:");
    if (begin == std::string::npos || end == std::string::npos || end < begin) return document;
    return document.substr(begin, end - begin);
}

// A test signal on every outlet, the same after every reset: on outlet k a sine of 110 x (k + 2) Hz
// at 0.4 with noise at 0.1 over it, counted from the last reset.
class TestSignalSource : public DQSignalProcessor {
public:
    TestSignalSource(DQDynSigContext* context, int outlets) : DQSignalProcessor(context, 0, outlets) {}

    void Reset() noexcept override { sample = 0; }
    void Process() noexcept override
    {
        for (int k = 0; k < OutletCount(); ++k) {
            DQSignal& out = OutletBuffer(k);
            const double w = 2.0 * std::numbers::pi * 110.0 * (k + 2) / DQSampleRate;
            Random noise{static_cast<uint32_t>(sample * 2654435761u + 40503u * static_cast<uint64_t>(k + 1))};
            for (uint32_t n = 0; n < DQBlockSize; ++n)
                out[n] = static_cast<float>(0.4 * std::sin(w * static_cast<double>(sample + n))) + 0.1f * noise.Uniform();
        }
        sample += DQBlockSize;
    }

private:
    uint64_t sample = 0;  // samples since the last reset
};

// What an export wrote, as the WAVE reader finds it.
struct ExportedFile {
    std::string problem;         // empty when the file is a 16-bit stereo 44.1 kHz export
    std::vector<int16_t> samples;  // interleaved left, right
};

ExportedFile ReadExportedFile(const std::string& path)
{
    ExportedFile file;
    WaveFileStats stats;
    GetWaveInfo(path.c_str(), stats);
    if (!stats.valid || stats.channels != 2 || stats.bytesPerSample != 2 || stats.sampleRate != 44100.0) {
        file.problem = "the export " + path + " is not a 16-bit stereo 44.1 kHz WAVE file";
        return file;
    }
    const std::vector<uint8_t> bytes = wavetest::ReadBytes(path);
    const size_t count = 2 * static_cast<size_t>(stats.frameCount);
    if (bytes.size() < stats.dataOffset + 2 * count) {
        file.problem = "the export " + path + " is shorter than its header says";
        return file;
    }
    file.samples.resize(count);
    std::memcpy(file.samples.data(), bytes.data() + stats.dataOffset, 2 * count);
    return file;
}

// One contraption of the type in the document wired into the SoundOut as a user patches it for an
// export: a test signal into every inlet; its one outlet into both SoundOut inlets, or outlet k into
// inlet k mod 2; the SoundOut itself takes the test signal. A SoundIn plays a sound file from its
// start, as the export feeds it no device input.
class ExportRig {
public:
    ExportRig(const std::string& typeName, const ContraptionExpectation& expectation)
        : document(*PXDocument::Instance()), graph(*document.GetContext())
    {
        contraption = document.NewContraption(typeName, nullptr);
        if (!contraption) {
            problem = "the maker made no contraption in an empty document";
            return;
        }
        processor = contraption->GetSignalProcessor();
        soundFiles = SoundFilePropertiesOf(*processor, expectation, problem);
        playing = PlayingSettingsOf(*processor, expectation, problem);
        output = typeName == "SoundOut" ? contraption : document.NewContraption("SoundOut", nullptr);
        if (!output) {
            problem = "no SoundOut could be made beside it";
            return;
        }
        const int inlets = processor->InletCount(), outlets = processor->OutletCount();
        if (inlets > 0) {
            std::lock_guard guard(graph.GetLock());
            source = new TestSignalSource(&graph, inlets);
            for (int i = 0; i < inlets; ++i) graph.Connect(source, i, processor, i);
        }
        if (output != contraption) {
            for (int k = 0; k < outlets; ++k) {
                if (outlets == 1) {
                    document.Connect(contraption, 0, output, 0);
                    document.Connect(contraption, 0, output, 1);
                } else {
                    document.Connect(contraption, k, output, k % 2);
                }
            }
        }
        // What it makes sound from: its inlets, or nothing (a generator, a player of sound files).
        const bool generator = expectation.silenceFloor == kMakesSound || !expectation.soundFileProperties.empty();
        soundIn = dynamic_cast<PXSoundIn*>(processor);
        makesSound = (inlets > 0 || generator || soundIn) && (outlets > 0 || output == contraption);
    }

    ~ExportRig()
    {
        std::lock_guard guard(graph.GetLock());
        if (output != contraption) delete output;
        delete contraption;
        delete source;
    }

    ExportRig(const ExportRig&) = delete;
    ExportRig& operator=(const ExportRig&) = delete;

    const std::string& Problem() const { return problem; }
    bool MakesSound() const { return makesSound; }

    // The settings, the playing settings over them, the sound files and the SoundIn's file.
    void Prepare(Settings settings, const std::string& soundFile)
    {
        if (settings == Settings::Moved) MoveEverySetting(*processor);
        ApplyPlayingSettings(playing);
        for (DQCStringProperty* file : soundFiles)
            if (file) file->Set(soundFile.c_str());
        if (soundIn) {
            soundIn->inputFile.Set(soundFile.c_str());
            {
                std::lock_guard guard(graph.GetLock());
                soundIn->PropertiesChanged();
            }
            soundIn->useADC.Set(false);
            soundIn->active.Set(true);
        }
    }

    // A timed segment of `seconds`, without pre-roll, into `path`.
    std::string Export(const std::string& path, double seconds)
    {
        PXSilentExportProgress progress;
        PXOfflineExport exporter(document, progress);
        const PXExportResult result = exporter.Run({PXExportKind::TimedSegment, {0.0, seconds, false}, path});
        if (result != PXExportResult::Completed)
            return "the export into " + path + " ended with result " + std::to_string(static_cast<int>(result));
        return {};
    }

private:
    PXDocument& document;
    DQDynSigContext& graph;
    PXContraption* contraption = nullptr;
    DQSignalProcessor* processor = nullptr;
    PXContraption* output = nullptr;    // the SoundOut: another contraption, or the one under test
    TestSignalSource* source = nullptr;  // on every inlet; null without inlets
    PXSoundIn* soundIn = nullptr;        // the contraption's processor when it is the SoundIn
    std::vector<DQCStringProperty*> soundFiles;
    std::vector<std::pair<DQProperty*, std::string>> playing;
    bool makesSound = false;
    std::string problem;
};

// Where two exports differ, for a message: how many samples, and the first frame with both files'
// samples there.
std::string ExportDifference(const std::vector<int16_t>& first, const std::vector<int16_t>& second)
{
    if (first.size() != second.size())
        return "the first holds " + std::to_string(first.size() / 2) + " frames, the second " +
               std::to_string(second.size() / 2);
    size_t differing = 0, firstAt = first.size();
    for (size_t i = 0; i < first.size(); ++i) {
        if (first[i] == second[i]) continue;
        if (differing++ == 0) firstAt = i;
    }
    const size_t frame = firstAt / 2;
    std::ostringstream what;
    what << differing << " of " << first.size() << " samples differ, the first at frame " << frame << " (first export "
         << first[2 * frame] << ", " << first[2 * frame + 1] << "; second export " << second[2 * frame] << ", "
         << second[2 * frame + 1] << ")";
    return what.str();
}

}  // namespace

ContraptionContract::ContraptionContract(std::string typeName_, ContraptionExpectation expectation_)
    : typeName(std::move(typeName_)), expectation(expectation_)
{
}

ContractFindings ContraptionContract::CheckSignals()
{
    ContractFindings findings;
    for (Settings settings : SettingsOf(expectation)) {
        Rig rig(typeName, expectation);
        if (!rig.Problem().empty()) return {{ContractFinding::Setup, rig.Problem()}};
        rig.Apply(settings);
        AllocationTally allocations;
        for (const Segment& segment : kSegments) {
            const std::string what = std::string(segment.name) + " (" + NameOf(settings) + ")";
            for (int k = 0; k < segment.blocks; ++k) {
                const BlockResult r = rig.Run(segment.input, k);
                allocations.Add(r, BlockOf(k, what));
                if (!r.finite && k >= kSettleBlocks) {
                    findings.push_back({ContractFinding::LastingNonFinite, "NaN or infinity out " + BlockOf(k, what)});
                    break;
                }
            }
        }
        allocations.Report(findings);
    }

    if (!expectation.soundFileProperties.empty()) {
        // A real file loaded into each sound-file property in turn while the contraption plays (with
        // its playing settings): no block allocates, neither the one that takes the new name nor
        // the one that takes the loaded sample (the loader is let finish before the next block).
        Rig rig(typeName, expectation);
        if (!rig.Problem().empty()) return {{ContractFinding::Setup, rig.Problem()}};
        rig.Apply(Settings::Playing);
        const std::string path = WriteContractSoundFile();
        constexpr int kFirstLoad = 4, kBlocksPerLoad = 8;
        const size_t files = rig.SoundFiles().size();
        std::string names;
        for (const std::string& name : expectation.soundFileProperties) names += (names.empty() ? "" : ", ") + name;
        const std::string what = "noise, a sound file loaded into " + names + " in turn, every " +
                                 std::to_string(kBlocksPerLoad) + " blocks from block " + std::to_string(kFirstLoad);
        AllocationTally allocations;
        int lastLoad = 0;
        for (int k = 0; k < kFirstLoad + static_cast<int>(files) * kBlocksPerLoad + 32; ++k) {
            const int load = (k - kFirstLoad) / kBlocksPerLoad;
            if (k >= kFirstLoad && (k - kFirstLoad) % kBlocksPerLoad == 0 && load < static_cast<int>(files)) {
                rig.SoundFiles()[static_cast<size_t>(load)]->Set(path.c_str());
                lastLoad = k;
            }
            const BlockResult r = rig.Run(Input::Noise, k);
            if (k == lastLoad) PXSampleLoader::Instance().WaitUntilIdle();
            allocations.Add(r, BlockOf(k, what));
            if (!r.finite && k >= lastLoad + kSettleBlocks) {
                findings.push_back({ContractFinding::LastingNonFinite, "NaN or infinity out " + BlockOf(k, what)});
                break;
            }
        }
        allocations.Report(findings);
    }
    return findings;
}

ContractFindings ContraptionContract::CheckSilence()
{
    if (expectation.silenceFloor == kMakesSound) return {};
    ContractFindings findings;
    for (Settings settings : SettingsOf(expectation)) {
        Rig rig(typeName, expectation);
        if (!rig.Problem().empty()) return {{ContractFinding::Setup, rig.Problem()}};
        rig.Apply(settings);
        for (int k = 0; k < 64; ++k) {
            const BlockResult r = rig.Run(Input::Silence, k);
            if (!(r.peak <= expectation.silenceFloor)) {
                std::ostringstream what;
                what << "a new contraption with silent inputs gives out " << r.peak << " "
                     << BlockOf(k, std::string("silence (") + NameOf(settings) + ")") << "; its floor is "
                     << expectation.silenceFloor
                     << " (a type that makes sound from silence, or has a higher noise floor, says so in"
                        " ContraptionExpectations.cpp)";
                findings.push_back({ContractFinding::SoundFromSilence, what.str()});
                break;
            }
        }
    }
    return findings;
}

std::vector<std::string> ContraptionContract::DamagedTexts(const std::string& good)
{
    std::vector<std::string> texts;

    // Cut short anywhere (every place in a short text, evenly spread places in a long one).
    const size_t n = good.size();
    if (n <= 96) {
        for (size_t cut = 0; cut < n; ++cut) texts.push_back(good.substr(0, cut));
    } else {
        for (size_t cut = 0; cut < 8; ++cut) texts.push_back(good.substr(0, cut));
        for (size_t i = 1; i <= 88; ++i) texts.push_back(good.substr(0, i * n / 89));
    }

    // Braces missing, doubled, or values beyond the table's.
    const size_t open = good.find('{'), close = good.rfind('}');
    if (open != std::string::npos) texts.push_back(std::string(good).erase(open, 1));
    if (close != std::string::npos) texts.push_back(std::string(good).erase(close, 1));
    if (open != std::string::npos && close != std::string::npos && open < close)
        texts.push_back(good.substr(open + 1, close - open - 1));
    texts.push_back("{ " + good);
    if (close != std::string::npos) texts.push_back(good.substr(0, close) + ", 7, \"beyond\", 9 }");

    // Garbage.
    for (const char* g : {"", " ", "garbage", "{", "}", "}{", "{ }", "{ , , , }", "{ x, y, z }", "{ \"open", "{ \"\\",
                          "{ 1 2 3 4 5 6 7 8 9 }", "{ 0x10, 1e, --1, .., e5, 1e+, + }", "{ {, }, \"\" }"})
        texts.push_back(g);
    Random random{12345};
    for (int i = 0; i < 8; ++i) {
        std::string g;
        const size_t length = 1 + random.Next() % 80;
        for (size_t k = 0; k < length; ++k) {
            static const char printable[] = "{}\", .-+e0123456789abnif \\";
            g += i < 4 ? printable[random.Next() % (sizeof printable - 1)] : static_cast<char>(random.Next() >> 24);
        }
        texts.push_back(g);
    }
    std::string longText = "{ ";
    for (int i = 0; i < 3000; ++i) longText += "123456789, ";
    texts.push_back(longText + "}");

    // Each number, and then all of them, replaced by one a document should not hold.
    const auto spans = NumberSpans(good);
    const size_t places = std::min<size_t>(spans.size(), 32);
    for (size_t p = 0; p < places; ++p) {
        const auto& span = spans[p * spans.size() / places];
        for (const char* bad : kBadNumbers)
            texts.push_back(good.substr(0, span.first) + bad + good.substr(span.second));
    }
    for (const char* bad : kBadNumbers) texts.push_back(ReplaceAll(good, spans, bad));
    return texts;
}

ContractFindings ContraptionContract::CheckDamagedText()
{
    constexpr int kBlocksAfterEachText = 12;
    constexpr int kReportedTexts = 5;
    Rig rig(typeName, expectation);
    if (!rig.Problem().empty()) return {{ContractFinding::Setup, rig.Problem()}};

    ContractFindings findings;
    AllocationTally allocations;
    int failedTexts = 0;
    for (const std::string& text : DamagedTexts(PropertyText(rig.Processor()))) {
        ReadPropertyText(rig.Processor(), text);
        const std::string what = "noise after reading " + Shown(text);
        for (int k = 0; k < kBlocksAfterEachText; ++k) {
            const BlockResult r = rig.Run(Input::Noise, k);
            allocations.Add(r, BlockOf(k, what));
            if (!r.finite && k >= kSettleBlocks) {
                if (failedTexts++ < kReportedTexts)
                    findings.push_back(
                        {ContractFinding::NonFiniteAfterDamagedText, "NaN or infinity out " + BlockOf(k, what)});
                break;
            }
        }
    }
    if (failedTexts > kReportedTexts)
        findings.push_back({ContractFinding::NonFiniteAfterDamagedText,
                            "and after " + std::to_string(failedTexts - kReportedTexts) + " more damaged texts"});
    allocations.Report(findings);
    return findings;
}

ContractFindings ContraptionContract::CheckDocumentLine()
{
    PXDocument& document = *PXDocument::Instance();
    ContractFindings findings;
    auto roundTrip = [&](const std::string& state) {
        std::ostringstream first;
        document.WriteTo(first);
        std::istringstream in(first.str());
        bool changed = false;
        const bool read = document.ReadFrom(in, changed);
        std::ostringstream second;
        document.WriteTo(second);
        if (read && second.str() == first.str()) return;
        const std::string what = "read back " + std::string(read ? "" : "(the reading failed) ") + "with " +
                                 state + ", the document is no longer the same text:\nwritten:\n" +
                                 ContraptionLines(first.str()) + "read back and written again:\n" +
                                 ContraptionLines(second.str());
        findings.push_back({ContractFinding::LineChanged, what});
    };
    auto current = [&]() -> PXContraption* {
        return document.GetContraptionCount() == 1 ? document.GetContraption(0) : nullptr;
    };

    PXContraption* c = document.NewContraption(typeName, nullptr);
    if (!c) return {{ContractFinding::Setup, "the maker made no contraption in an empty document"}};
    const std::string good = PropertyText(*c->GetSignalProcessor());
    c->StorePreset(0);
    // Moved settings as a document holding them reads them: the processor takes what it keeps.
    MoveEverySetting(*c->GetSignalProcessor());
    ReadPropertyText(*c->GetSignalProcessor(), PropertyText(*c->GetSignalProcessor()));
    c->StorePreset(PXContraption::kPresetCount - 1);
    roundTrip("the default settings in preset 1 and every setting moved");

    const auto spans = NumberSpans(good);
    for (const char* bad : {"1e308", "-2147483648", "inf", "nan", "3e-39"}) {
        if (!(c = current())) break;
        const std::string text = ReplaceAll(good, spans, bad);
        ReadPropertyText(*c->GetSignalProcessor(), text);
        c->StorePreset(7);
        roundTrip("the settings read from " + Shown(text) + " also in preset 8");
    }
    return findings;
}

ContractFindings ContraptionContract::CheckRepeatedExports()
{
    constexpr double kSeconds = 2.0;
    constexpr int kAudible = 16;  // a peak below this (about -66 dB) counts as silence
    const std::string soundFile = WriteContractSoundFile();
    const std::string firstPath = (std::filesystem::current_path() / "first-export.wav").string();
    const std::string secondPath = (std::filesystem::current_path() / "second-export.wav").string();

    ContractFindings findings;
    bool makesSound = false;
    int peak = 0;
    for (Settings settings : {Settings::Default, Settings::Moved}) {
        ExportRig rig(typeName, expectation);
        if (!rig.Problem().empty()) return {{ContractFinding::Setup, rig.Problem()}};
        makesSound = rig.MakesSound();
        rig.Prepare(settings, soundFile);
        for (const std::string& path : {firstPath, secondPath}) {
            const std::string failed = rig.Export(path, kSeconds);
            if (!failed.empty()) return {{ContractFinding::Setup, failed}};
        }
        const ExportedFile first = ReadExportedFile(firstPath), second = ReadExportedFile(secondPath);
        for (const ExportedFile* file : {&first, &second})
            if (!file->problem.empty()) return {{ContractFinding::Setup, file->problem}};
        if (first.samples != second.samples) {
            findings.push_back({ContractFinding::ExportsDiffer, std::string("two exports with ") + NameOf(settings) +
                                                                    ": " + ExportDifference(first.samples, second.samples)});
        }
        for (int16_t v : first.samples) peak = std::max(peak, std::abs(static_cast<int>(v)));
    }
    if (makesSound && peak < kAudible) {
        findings.push_back({ContractFinding::SilentExport,
                            "the exports with the default settings and with every setting moved hold nothing above " +
                                std::to_string(peak) + " (16-bit); the test signal and the sound file did not get through"});
    }
    return findings;
}
