/*
 * Wraps an opened plug-in as a signal processor whose double properties mirror its parameters and
 * whose inlets and outlets feed its audio call. Parameter values flow two ways: host-side changes
 * set a property's changed bit and go to the plug-in at the next Process, Reset or Send call,
 * while the plug-in's own edits arrive through TakeAutomation on any thread and are pulled in on
 * the UI thread by DeliverAutomation. UI-thread setters take the graph lock so they never overlap
 * Process. The destructor closes the editor and detaches from the host before switching the
 * plug-in off.
 */
#include "VSTSignalProcessor.h"

#include <cmath>

#include "PXContraption.h"
#include "PXGraphLock.h"
#include "VSTHostCallback.h"
#include "VSTProcessorWindow.h"

namespace {

// Non-owning pointers in parameter order, so a table entry's index is the parameter index.
std::vector<DQProperty*> Addresses(const std::vector<std::unique_ptr<DQDoubleProperty>>& properties)
{
    std::vector<DQProperty*> addresses;
    addresses.reserve(properties.size());
    for (const auto& p : properties) addresses.push_back(p.get());
    return addresses;
}

// What a plug-in may receive: finite, 0..1 (documents and presets may hold anything).
float ToParameterValue(double value) noexcept
{
    // A NaN fails every comparison, so it lands here with the negatives.
    if (!(value >= 0.0)) return 0.0f;  // NaN and negatives
    return value > 1.0 ? 1.0f : static_cast<float>(value);
}

constexpr int kMaxEditorSide = 16384;  // pixels; larger rectangles are not believed

}  // namespace

std::string TrimParameterName(std::string_view text, int maximum)
{
    // A negative maximum acts as zero and so always yields an empty text.
    if (maximum < 0) maximum = 0;
    size_t lead = 0;
    while (lead < text.size() && text[lead] == ' ') ++lead;
    // The cut comes before the leading blanks are dropped, so they use up the maximum: "   " with
    // 2 leaves lead 3 and an empty text.
    if (text.size() > static_cast<size_t>(maximum)) text = text.substr(0, static_cast<size_t>(maximum));
    while (!text.empty() && text.back() == ' ') text.remove_suffix(1);
    return lead < text.size() ? std::string(text.substr(lead)) : std::string();
}

// The property count is the smaller of the plug-in's count and the table's, so the table never
// names a parameter without a property; changed bits are cleared so the starting values are not
// sent back at the first block.
VSTSignalProcessor::VSTSignalProcessor(DQDynSigContext* context, AEffect* effect_,
                                       const DQDynamicPropertyTable::ClassInfo* info)
    : DQSignalProcessor(context, VSTEffect::ReadCounts(*effect_).inputs, VSTEffect::ReadCounts(*effect_).outputs),
      effect(effect_),
      parameters([&] {
          std::vector<std::unique_ptr<DQDoubleProperty>> made;
          const int count = std::min(effect.ParameterCount(), info ? info->GetCount() : 0);
          for (int i = 0; i < count; ++i) {
              made.push_back(std::make_unique<DQDoubleProperty>(effect.GetParameter(i)));
              made.back()->ClearChanged();
          }
          return made;
      }()),
      table(info, Addresses(parameters)),
      inputCopies(static_cast<size_t>(effect.InputCount())),
      reported(std::make_unique<std::atomic<bool>[]>(parameters.size())),
      reportedValues(std::make_unique<std::atomic<float>[]>(parameters.size()))
{
}

// Detaching before effClose keeps host callbacks made during shutdown from reaching a
// half-destroyed processor.
VSTSignalProcessor::~VSTSignalProcessor()
{
    CloseEditor();
    DetachFromHost();
    effect.Dispatch(effMainsChanged, 0, 0);
    effect.Dispatch(effClose);
}

void VSTSignalProcessor::SendParameter(int index) noexcept
{
    DQDoubleProperty& p = *parameters[static_cast<size_t>(index)];
    // Only a property whose changed bit TakeChanged reports is sent, so an unchanged parameter
    // costs no plug-in call per block.
    if (p.TakeChanged()) effect.SetParameter(index, ToParameterValue(p.Get()));
}

void VSTSignalProcessor::SendParameters() noexcept
{
    const int count = GetParameterCount();
    for (int i = 0; i < count; ++i) SendParameter(i);
}

void VSTSignalProcessor::Reset() noexcept
{
    // Switching mains off and on lets the plug-in clear its state; the pending parameters follow
    // so it resumes with current values.
    effect.Dispatch(effMainsChanged, 0, 0);
    effect.Dispatch(effMainsChanged, 0, 1);
    SendParameters();
}

void VSTSignalProcessor::PropertiesChanged() { SendParameters(); }

void VSTSignalProcessor::Process() noexcept
{
    // Parameters go first so this block is processed with them.
    SendParameters();

    // The plug-in gets private copies of its inputs: it may write into them, and an inlet's block
    // is the shared silent signal or another contraption's outlet.
    const int in = effect.InputCount();
    const int out = effect.OutputCount();
    for (int k = 0; k < in; ++k) {
        inputCopies[static_cast<size_t>(k)].Copy(InletSignal(k));
        inputs[static_cast<size_t>(k)] = inputCopies[static_cast<size_t>(k)].Samples();
    }
    for (int k = 0; k < out; ++k) {
        DQSignal& o = OutletBuffer(k);
        // For an accumulating effect the outlet starts from silence, so the block holds only this
        // call's output.
        if (effect.Accumulates()) o.Fill(0.0f);
        outputs[static_cast<size_t>(k)] = o.Samples();
    }
    effect.Process(inputs.data(), outputs.data(), static_cast<int32_t>(DQBlockSize));

    // A sample that is not finite would stay in every filter and delay downstream.
    for (int k = 0; k < out; ++k) {
        float* s = OutletBuffer(k).Samples();
        bool bad = false;
        // The first pass only detects; the rewrite runs only when a bad sample exists.
        for (uint32_t i = 0; i < DQBlockSize; ++i) bad |= !std::isfinite(s[i]);
        if (bad) {
            for (uint32_t i = 0; i < DQBlockSize; ++i)
                if (!std::isfinite(s[i])) s[i] = 0.0f;
        }
    }
}

std::string VSTSignalProcessor::GetParameterName(int index, int maximum) const
{
    return TrimParameterName(effect.GetText(effGetParamName, index), maximum);
}

std::string VSTSignalProcessor::GetParameterDisplay(int index, int maximum) const
{
    return TrimParameterName(effect.GetText(effGetParamDisplay, index), maximum);
}

std::string VSTSignalProcessor::GetParameterLabel(int index, int maximum) const
{
    return TrimParameterName(effect.GetText(effGetParamLabel, index), maximum);
}

std::string VSTSignalProcessor::SetParameterFromWindow(int index, double value, int maximum)
{
    if (index < 0 || index >= GetParameterCount()) return {};
    const float v = ToParameterValue(value);
    std::string display;
    // Clearing the changed bit after Set keeps Process from sending the same value a second time.
    PXUnderGraphLock(this, [&] {
        DQDoubleProperty& p = *parameters[static_cast<size_t>(index)];
        p.Set(v);
        p.ClearChanged();
        effect.SetParameter(index, v);
        display = effect.GetText(effGetParamDisplay, index);
    });
    // Trimming happens after the lock is released, keeping the audio thread's wait short.
    return TrimParameterName(display, maximum);
}

void VSTSignalProcessor::SendChangedParameter(int index)
{
    if (index < 0 || index >= GetParameterCount()) return;
    PXUnderGraphLock(this, [&] { SendParameter(index); });
}

void VSTSignalProcessor::SendChangedParameters()
{
    PXUnderGraphLock(this, [&] { SendParameters(); });
}

void VSTSignalProcessor::GetEditorSize(int& width, int& height) const noexcept
{
    width = height = 0;
    if (!HasEditor()) return;
    ERect* rect = nullptr;
    effect.Dispatch(effEditGetRect, 0, 0, &rect);
    if (!rect) return;
    const int w = rect->right - rect->left;
    const int h = rect->bottom - rect->top;
    // A rectangle that is empty, inverted or beyond kMaxEditorSide leaves 0 x 0.
    if (w > 0 && h > 0 && w <= kMaxEditorSide && h <= kMaxEditorSide) {
        width = w;
        height = h;
    }
}

bool VSTSignalProcessor::OpenEditor(uintptr_t parent) noexcept
{
    // A second open while one is shown, or a null parent, is refused.
    if (!HasEditor() || editorOpen || parent == 0) return false;
    // Plug-ins answer 0 or 1 inconsistently; an editor is taken as open once asked.
    effect.Dispatch(effEditOpen, 0, 0, reinterpret_cast<void*>(parent));
    editorOpen = true;
    return true;
}

void VSTSignalProcessor::CloseEditor() noexcept
{
    if (!editorOpen) return;
    // The flag is cleared before the call, so a nested CloseEditor from the plug-in does nothing.
    editorOpen = false;
    effect.Dispatch(effEditClose);
}

void VSTSignalProcessor::IdleEditor() noexcept
{
    if (editorOpen) effect.Dispatch(effEditIdle);
}

bool VSTSignalProcessor::AttachToHost() noexcept
{
    // Attaching only once keeps repeated calls from registering the effect again.
    if (!attached) attached = VSTHost::Attach(effect.Get(), this);
    return attached;
}

void VSTSignalProcessor::DetachFromHost() noexcept
{
    if (attached) VSTHost::Detach(effect.Get());
    attached = false;
}

bool VSTSignalProcessor::TakeAutomation(int32_t index, float value) noexcept
{
    if (index < 0 || index >= GetParameterCount()) return false;
    const auto i = static_cast<size_t>(index);
    // When the plug-in can be asked, the reported value is ignored and only the mark is kept.
    if (!effect.CanGetParameters()) {
        if (!(value >= 0.0f && value <= 1.0f)) return false;  // NaN, infinities, other units
        reportedValues[i].store(value, std::memory_order_relaxed);
    }
    // Release order publishes the stored value before the parameter's mark, and the mark before
    // the overall flag that DeliverAutomation checks first.
    reported[i].store(true, std::memory_order_release);
    automated.store(true, std::memory_order_release);
    return true;
}

void VSTSignalProcessor::DeliverAutomation()
{
    // The flag is cleared before the loop, so a report arriving during it sets the flag again and
    // is delivered by the next call.
    if (!automated.exchange(false, std::memory_order_acq_rel)) return;
    // Asked here, on the UI thread and after the report: an editor may report before it takes
    // the value itself, and the audio thread must not wait for the plug-in's answer.
    PXContraption* owner = GetOwner();
    const int count = GetParameterCount();
    for (int index = 0; index < count; ++index) {
        const auto i = static_cast<size_t>(index);
        if (!reported[i].exchange(false, std::memory_order_acq_rel)) continue;
        DQDoubleProperty& p = *parameters[i];
        // A property whose changed bit is set keeps its value.
        if (p.IsChanged()) continue;  // the host's newer value goes to the plug-in at the next block
        const float value = effect.CanGetParameters() ? effect.GetParameter(index)
                                                      : reportedValues[i].load(std::memory_order_relaxed);
        p.Set(value);
        p.ClearChanged();  // the plug-in already holds the value
        if (owner) owner->PropertyChanged(index, false);
    }
    // An open window reports the edit itself; without one, the owner is told directly.
    if (window)
        window->ParameterEdited();
    else if (owner)
        owner->PropertyEdited();
}
