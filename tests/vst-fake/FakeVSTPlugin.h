#pragma once

#include <cstdint>

// The control surface of the fake plug-in library the tests build: how the next instances
// behave, and what they saw. The test reaches these through dlsym on the library it loaded.
struct FakeVSTConfig {
    int32_t magic = 0x56737450;
    intptr_t identity = 0x4e764566;
    int32_t numParams = 4;
    int32_t numInputs = 2;
    int32_t numOutputs = 2;
    int32_t flags = 0x10;              // can replace
    int32_t uniqueID = 0x46616b65;     // 'Fake'
    bool returnNull = false;           // the entry point gives no effect
    bool nullDispatcher = false;
    bool longTexts = false;            // every text written far past the interface's limits
    bool automateInProcess = false;    // the audio call automates: good, bad index, NaN, null effect
    float automateScale = 1.0f;        // the audio call reports its value times this (plain units)
    bool noGetParameter = false;       // the structure gives no getParameter operation
    bool changeFloatingPoint = false;  // every call leaves rounding toward zero, FTZ off
    bool nanOutput = false;            // the audio call writes NaN into its first output
    int32_t paramsAfterFirst = -1;     // >= 0: what the second and later instances report
    // The audio call adds 0.001 for every block it ran since mains last came on to every output
    // sample: state (a tail, a phase) that a resume clears, as real plug-ins keep.
    bool keepsState = false;
    // The editor, with flags & 1: its rectangle, 0 x 0 until it opens when rectOnlyWhenOpen.
    // Built with X11, an open editor is a window of its own display connection, as real
    // plug-ins make it, a child of the parent the host gives.
    int16_t editorWidth = 300;
    int16_t editorHeight = 160;
    bool rectOnlyWhenOpen = false;
};

// What the last editor saw.
struct FakeVSTEditorRecord {
    uintptr_t parent = 0;     // the window effEditOpen named
    uintptr_t window = 0;     // the editor's own window (X11 builds), 0 when none
    int opens = 0;
    int closes = 0;
    int idles = 0;
    int parentAliveAtClose = -1;  // X11 builds: 1 when the parent still existed at effEditClose
};

// The structure a plug-in with a wrong magic number gives: any call into it is counted.
struct FakeVSTBadStructureRecord {
    int dispatcherCalls = 0;
};

using FakeVSTConfigureFunction = void (*)(const FakeVSTConfig*);
using FakeVSTCountFunction = int (*)();  // live instances; resumes (mains switched on) of all instances
using FakeVSTIdFunction = intptr_t (*)();
using FakeVSTEditorFunction = FakeVSTEditorRecord (*)();
using FakeVSTBadStructureFunction = FakeVSTBadStructureRecord (*)();
struct AEffect;
// An edit in the plug-in's editor, on the calling thread: the host hears `reported` through its
// automate request first, then the plug-in takes `value` (0..1) as its own, as editors that
// report a control's own units do.
using FakeVSTEditFunction = void (*)(AEffect* effect, int32_t index, float value, float reported);
