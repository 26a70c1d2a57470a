#pragma once

#include <cstdint>

#include "VSTPluginInterface.h"

class PXEngineNotifyTarget;
class VSTSignalProcessor;

// The host's answering function, handed to every plug-in's entry point. Any thread (a plug-in
// calls it from its editor, its audio call or threads of its own), with any effect pointer: a
// null or unknown one is answered without being read. Never blocks, never allocates.
//
// audioMasterAutomate of a known instance marks the parameter as changed by the plug-in (see
// VSTSignalProcessor::TakeAutomation; an index outside the count is ignored) and posts one
// kPluginAutomated message to the notify target, however many calls arrive before it is
// delivered; the UI thread's VSTHost::DeliverAutomation then takes the plug-in's values into the
// properties and marks the edits.
intptr_t VSTHostCallback(AEffect* effect, int32_t opcode, int32_t index, intptr_t value, void* ptr, float opt);

namespace VSTHost {

// The answer to audioMasterCurrentId: set by the maker around the entry-point call (0 before,
// the plug-in's uniqueID after). UI thread writes, any thread reads.
void SetCurrentPluginId(int32_t id) noexcept;

// The record of which processor owns an effect, so that the callback finds it. Attach returns
// false when the table is full (the processor then gets no automation). Detach, on the UI thread,
// waits for callbacks of the effect still running on other threads; after it no callback
// reaches the processor. UI thread.
bool Attach(AEffect* effect, VSTSignalProcessor* processor) noexcept;
void Detach(AEffect* effect) noexcept;

// Where the automation message goes (the main window); null: no message, edits wait for the next
// DeliverAutomation. UI thread.
void SetNotifyTarget(PXEngineNotifyTarget* target) noexcept;
// Takes every processor's plug-in edits since the last delivery into its properties and marks
// them: the open window's ParameterEdited, else the contraption's PropertyEdited (no current
// preset, document modified). UI thread.
void DeliverAutomation();

}  // namespace VSTHost
