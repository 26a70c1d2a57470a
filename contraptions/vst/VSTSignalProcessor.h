#pragma once

#include <array>
#include <atomic>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "DQDoubleProperty.h"
#include "DQDynamicPropertyTable.h"
#include "DQSignalProcessor.h"
#include "VSTEffect.h"

class VSTProcessorWindow;

// The processor of a plug-in contraption: the plug-in's audio inputs and outputs are its inlets and
// outlets, its parameters one double property each, in 0..1, in a table built at run time.
// Once per block the changed parameters go to the plug-in, then the plug-in processes the block.
//
// Threads: Process on the audio thread under the graph lock; everything else on the UI thread
// unless noted. Calls that set parameters from the UI thread take the graph lock, so they never
// overlap the audio thread's use of the same plug-in.
class VSTSignalProcessor : public DQSignalProcessor {
public:
    // Takes an opened plug-in (opened, sample rate, block size, program 0, mains on) whose counts
    // fit (VSTEffect::ChannelsFit). `info` describes at least its parameters and outlives the
    // processor. Every property starts at the plug-in's value, changed bit cleared.
    VSTSignalProcessor(DQDynSigContext* context, AEffect* effect, const DQDynamicPropertyTable::ClassInfo* info);
    // Closes the editor when open, removes the host's record of the effect (no callback reaches
    // this processor after it), switches the plug-in off and closes it. UI thread, graph lock held
    // when the processor is in a graph.
    ~VSTSignalProcessor() override;

    // Mains off and on, then the changed parameters are sent. Under the graph lock, any thread.
    void Reset() noexcept override;
    void Process() noexcept override;
    DQPropertyTable* GetPropertyTable() override { return &table; }
    // After a document read or preset recall: the changed parameters are sent.
    void PropertiesChanged() override;

    const VSTEffect& GetEffect() const noexcept { return effect; }
    int GetParameterCount() const noexcept { return static_cast<int>(parameters.size()); }
    DQDoubleProperty& GetParameterProperty(int index) { return *parameters.at(static_cast<size_t>(index)); }

    // --- For the contraption's window (UI thread). ---
    void SetWindow(VSTProcessorWindow* w) noexcept { window = w; }
    VSTProcessorWindow* GetWindow() const noexcept { return window; }
    // The plug-in's texts about parameter `index`, trimmed (TrimParameterName) to `maximum`
    // characters; empty outside the count. Asked without the graph lock.
    std::string GetParameterName(int index, int maximum = 8) const;
    std::string GetParameterDisplay(int index, int maximum = 9) const;
    std::string GetParameterLabel(int index, int maximum = 8) const;
    // The plug-in's own value of parameter `index`, finite 0..1.
    float GetParameterValue(int index) const noexcept { return effect.GetParameter(index); }
    // The window's slider: under the graph lock, the property takes `value` (brought to 0..1)
    // with its changed bit cleared, the plug-in gets it, and its new display text is read
    // (returned, trimmed to `maximum`). Nothing, and an empty text, outside the count.
    std::string SetParameterFromWindow(int index, double value, int maximum = 9);
    // Under the graph lock: parameter `index` (or every parameter) goes to the plug-in when its
    // property's changed bit is set.
    void SendChangedParameter(int index);
    void SendChangedParameters();

    // The plug-in's own editor. EditorSize: the rectangle the plug-in reports, 0 x 0 when none
    // (ask again after OpenEditor: some plug-ins know it only then). OpenEditor: `parent` is the
    // native parent window (an X11 window id); false when the plug-in has no editor or refuses.
    // CloseEditor before the parent window is destroyed. IdleEditor about every 30 ms while open.
    bool HasEditor() const noexcept { return effect.HasEditor(); }
    void GetEditorSize(int& width, int& height) const noexcept;
    bool OpenEditor(uintptr_t parent) noexcept;
    void CloseEditor() noexcept;
    void IdleEditor() noexcept;
    bool IsEditorOpen() const noexcept { return editorOpen; }

    // --- For the host callback. ---
    // Records the effect for the host callback (after the contraption owns the processor), and
    // removes the record: after DetachFromHost no callback reaches the processor. UI thread.
    bool AttachToHost() noexcept;
    void DetachFromHost() noexcept;
    // The plug-in reports that it set parameter `index` itself, `value` being what it says the
    // value is. Many editors report a control's own units (decibels, a gain) rather than 0..1,
    // so the report only marks the parameter: DeliverAutomation asks the plug-in for its value.
    // A plug-in that cannot be asked (no getParameter) is taken at its word when `value` is a
    // finite 0..1. False, changing nothing, for an index outside the count or a value that
    // cannot be used. Any thread (the plug-in's editor, its audio call, threads of its own);
    // lock- and allocation-free.
    bool TakeAutomation(int32_t index, float value) noexcept;
    // Takes the value of every parameter the plug-in reported since the last call from the
    // plug-in (its getParameter), the property's changed bit left clear because the plug-in holds
    // the value; a property with a change of its own still on its way to the plug-in keeps it.
    // The window's controls are marked, and the edits are reported once (see
    // VSTProcessorWindow). UI thread.
    void DeliverAutomation();

private:
    void SendParameters() noexcept;
    void SendParameter(int index) noexcept;

    VSTEffect effect;                                          // the plug-in instance
    std::vector<std::unique_ptr<DQDoubleProperty>> parameters;  // index = parameter index, 0..1
    DQDynamicPropertyTable table;                              // the parameters as properties
    VSTProcessorWindow* window = nullptr;                      // the open window, or null
    std::vector<DQSignal> inputCopies;                         // private copies of the inlets' blocks
    std::array<float*, VSTEffect::kMaxChannels> inputs{};      // per block; null beyond the count
    std::array<float*, VSTEffect::kMaxChannels> outputs{};
    std::atomic<bool> automated{false};                        // plug-in edits not yet delivered
    std::unique_ptr<std::atomic<bool>[]> reported;             // per parameter: reported, not delivered
    std::unique_ptr<std::atomic<float>[]> reportedValues;      // per parameter: the last value reported
    bool editorOpen = false;
    bool attached = false;                                     // the host callback knows the effect
};

// Cuts a text from a plug-in to at most `maximum` characters and trims its blanks: the leading
// blanks count towards the maximum, so "  Gain  " with 8 gives "Gain" and "Frequency" "Frequenc".
std::string TrimParameterName(std::string_view text, int maximum);
