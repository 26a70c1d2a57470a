#pragma once

#include <cstddef>
#include <cstdint>

// The items of the VST 2 plug-in interface this host uses, written from the interface's published
// description for 64-bit Linux (x86-64, System V calling convention). The plug-in libraries lie
// outside the program: nothing here is trusted beyond its layout, and the host never writes a
// field of a plug-in's structure.

struct AEffect;

// The host's answering function handed to the plug-in's entry point, and the plug-in's own
// operations. Dispatcher values and answers are pointer-sized.
using VSTHostCallbackFunction = intptr_t (*)(AEffect* effect, int32_t opcode, int32_t index, intptr_t value,
                                             void* ptr, float opt);
using VSTDispatcherFunction = intptr_t (*)(AEffect* effect, int32_t opcode, int32_t index, intptr_t value,
                                           void* ptr, float opt);
using VSTProcessFunction = void (*)(AEffect* effect, float** inputs, float** outputs, int32_t frames);
using VSTProcessDoubleFunction = void (*)(AEffect* effect, double** inputs, double** outputs, int32_t frames);
using VSTSetParameterFunction = void (*)(AEffect* effect, int32_t index, float value);
using VSTGetParameterFunction = float (*)(AEffect* effect, int32_t index);
// The library's exported entry point ("VSTPluginMain", "main" or "Main").
using VSTEntryPoint = AEffect* (*)(VSTHostCallbackFunction host);

// The plug-in's structure, as the plug-in lays it out.
struct AEffect {
    int32_t magic;                          // must be kVSTMagic
    VSTDispatcherFunction dispatcher;       // every opcode below
    VSTProcessFunction process;             // accumulating process call: adds into the outputs
    VSTSetParameterFunction setParameter;   // value 0..1
    VSTGetParameterFunction getParameter;   // value 0..1
    int32_t numPrograms;
    int32_t numParams;
    int32_t numInputs;
    int32_t numOutputs;
    int32_t flags;                          // kVSTFlag... bits
    intptr_t hostReserved1;                 // reserved for the host; this host leaves them alone
    intptr_t hostReserved2;
    int32_t initialDelay;                   // frames
    int32_t realQualities;                  // unused
    int32_t offQualities;                   // unused
    float ioRatio;                          // unused
    void* object;                           // the plug-in's own object
    void* user;                             // the plug-in's own data
    int32_t uniqueID;                       // four characters naming the plug-in
    int32_t version;
    VSTProcessFunction processReplacing;    // overwrites the outputs
    VSTProcessDoubleFunction processDoubleReplacing;
    char future[56];
};

// The editor's rectangle, in pixels.
struct ERect {
    int16_t top;
    int16_t left;
    int16_t bottom;
    int16_t right;
};

#if defined(__x86_64__)
static_assert(offsetof(AEffect, magic) == 0);
static_assert(offsetof(AEffect, dispatcher) == 8);
static_assert(offsetof(AEffect, process) == 16);
static_assert(offsetof(AEffect, setParameter) == 24);
static_assert(offsetof(AEffect, getParameter) == 32);
static_assert(offsetof(AEffect, numPrograms) == 40);
static_assert(offsetof(AEffect, numParams) == 44);
static_assert(offsetof(AEffect, numInputs) == 48);
static_assert(offsetof(AEffect, numOutputs) == 52);
static_assert(offsetof(AEffect, flags) == 56);
static_assert(offsetof(AEffect, hostReserved1) == 64);
static_assert(offsetof(AEffect, hostReserved2) == 72);
static_assert(offsetof(AEffect, initialDelay) == 80);
static_assert(offsetof(AEffect, realQualities) == 84);
static_assert(offsetof(AEffect, offQualities) == 88);
static_assert(offsetof(AEffect, ioRatio) == 92);
static_assert(offsetof(AEffect, object) == 96);
static_assert(offsetof(AEffect, user) == 104);
static_assert(offsetof(AEffect, uniqueID) == 112);
static_assert(offsetof(AEffect, version) == 116);
static_assert(offsetof(AEffect, processReplacing) == 120);
static_assert(offsetof(AEffect, processDoubleReplacing) == 128);
static_assert(offsetof(AEffect, future) == 136);
static_assert(sizeof(AEffect) == 192);
static_assert(sizeof(ERect) == 8 && offsetof(ERect, left) == 2 && offsetof(ERect, bottom) == 4 &&
              offsetof(ERect, right) == 6);
#endif

inline constexpr int32_t kVSTMagic = 0x56737450;     // 'VstP'
inline constexpr intptr_t kVSTIdentity = 0x4e764566;  // 'NvEf', the answer to effIdentify

// Flags.
inline constexpr int32_t effFlagsHasEditor = 1;       // the plug-in has its own editor window
inline constexpr int32_t effFlagsCanReplacing = 0x10;  // processReplacing may be called

// Dispatcher opcodes the host sends.
enum VSTOpcode : int32_t {
    effOpen = 0,
    effClose = 1,
    effSetProgram = 2,         // value = program
    effGetParamLabel = 6,      // index, ptr = text buffer
    effGetParamDisplay = 7,    // index, ptr = text buffer
    effGetParamName = 8,       // index, ptr = text buffer
    effSetSampleRate = 10,     // opt = rate
    effSetBlockSize = 11,      // value = frames
    effMainsChanged = 12,      // value 0 = off, 1 = on
    effEditGetRect = 13,       // ptr = ERect** that receives the plug-in's rectangle
    effEditOpen = 14,          // ptr = the parent window (an X11 window id)
    effEditClose = 15,
    effEditIdle = 19,
    effIdentify = 22,          // answers kVSTIdentity, or 0 in many Linux plug-ins
};

// Host callback opcodes the host answers.
enum VSTHostOpcode : int32_t {
    audioMasterAutomate = 0,      // index, opt = the parameter's new value
    audioMasterVersion = 1,       // answer 2
    audioMasterCurrentId = 2,     // the uniqueID of the plug-in being made
    audioMasterIdle = 3,          // answer 0
    audioMasterPinConnected = 4,  // answer 1
    audioMasterGetSampleRate = 16,
    audioMasterGetBlockSize = 17,
};
