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
    bool changeFloatingPoint = false;  // every call leaves rounding toward zero, FTZ off
    bool nanOutput = false;            // the audio call writes NaN into its first output
    int32_t paramsAfterFirst = -1;     // >= 0: what the second and later instances report
};

using FakeVSTConfigureFunction = void (*)(const FakeVSTConfig*);
using FakeVSTCountFunction = int (*)();
using FakeVSTIdFunction = intptr_t (*)();
