// A plug-in library for the host's tests: it follows the plug-in interface and misbehaves on
// request (see FakeVSTPlugin.h).
#include "FakeVSTPlugin.h"

#include <xmmintrin.h>

#include <cmath>
#include <cstdio>
#include <cstring>
#include <limits>
#include <vector>

#include "VSTPluginInterface.h"

#ifdef FAKE_VST_X11
#include <X11/Xlib.h>
#endif

namespace {

// The settings for the instances made next; FakeVSTConfigure replaces them, and the counters below
// are read back through the exported functions.
FakeVSTConfig config;
// liveInstances goes up for each Instance made and down on effClose; neither it nor resumes is
// reset by FakeVSTConfigure.
int liveInstances = 0;
int resumes = 0;
int madeInstances = 0;
// Set by each call of the entry point, so they hold the host's answers to the latest call;
// idSeenAtEntry stays -1 until the entry point has run once.
intptr_t idSeenAtEntry = -1;
intptr_t sampleRateAnswer = 0;
intptr_t blockSizeAnswer = 0;

FakeVSTEditorRecord editor;
FakeVSTBadStructureRecord badStructure;

// One plug-in instance: effect is the structure the host gets, and effect.object points back here
// so that each callback finds its state through Of.
struct Instance {
    AEffect effect{};
    // effEditGetRect hands out a pointer to this rectangle, so it has to live as long as the
    // instance.
    ERect rect{};
    VSTHostCallbackFunction host = nullptr;
    std::vector<float> params;
    bool mainsOn = false;
    int automateRound = 0;
    // Counts blocks since mains last came on; keepsState adds 0.001 to the output for each of
    // them.
    int blocksSinceResume = 0;
};

// Only meaningful for structures made with new Instance; the static orphan and stranger leave
// object null.
Instance* Of(AEffect* e) { return reinterpret_cast<Instance*>(e->object); }

#ifdef FAKE_VST_X11
Display* editorDisplay = nullptr;
bool xError = false;
// Installed only around the liveness check in CloseEditor, so a request on a destroyed parent sets
// xError here instead of going to the previous handler.
int RecordError(Display*, XErrorEvent*)
{
    xError = true;
    return 0;
}
#endif

// Counts every open and keeps the parent even without a window; with X11 it makes at most one
// window per process on its own connection, and later opens only update the record.
void OpenEditor(Instance* in, uintptr_t parent)
{
    ++editor.opens;
    editor.parent = parent;
    // ERect is top, left, bottom, right, so this rectangle is editorWidth wide and editorHeight
    // high.
    in->rect = ERect{0, 0, config.editorHeight, config.editorWidth};
#ifdef FAKE_VST_X11
    if (parent == 0 || editorDisplay) return;
    editorDisplay = XOpenDisplay(nullptr);
    if (!editorDisplay) return;
    const Window w = XCreateSimpleWindow(editorDisplay, parent, 0, 0, static_cast<unsigned>(config.editorWidth),
                                         static_cast<unsigned>(config.editorHeight), 0, 0, 0x2f5f8fUL);
    XMapWindow(editorDisplay, w);
    // XSync waits until the server has handled the create and map requests, so the window exists
    // when effEditOpen returns.
    XSync(editorDisplay, False);
    editor.window = w;
#endif
}

void CloseEditor()
{
    ++editor.closes;
#ifdef FAKE_VST_X11
    if (!editorDisplay) return;
    // Earlier requests are flushed first so that their errors are not taken for a failure of the
    // liveness check.
    XSync(editorDisplay, False);
    xError = false;
    auto* previous = XSetErrorHandler(RecordError);
    XWindowAttributes attributes;
    // Once the host has destroyed the parent, this request fails, either through a zero status or
    // through RecordError.
    const Status alive = XGetWindowAttributes(editorDisplay, static_cast<Window>(editor.parent), &attributes);
    XSync(editorDisplay, False);
    editor.parentAliveAtClose = alive != 0 && !xError ? 1 : 0;
    // A destroyed parent has already taken its child window with it, so the editor window is
    // destroyed only while the parent lives.
    if (editor.parentAliveAtClose) XDestroyWindow(editorDisplay, static_cast<Window>(editor.window));
    XSync(editorDisplay, False);
    // The last sync runs before the old handler comes back, so no late error of this check reaches
    // it.
    XSetErrorHandler(previous);
    XCloseDisplay(editorDisplay);
    editorDisplay = nullptr;
#endif
}

// Runs first in every call the host makes into an instance, so with changeFloatingPoint each such
// call returns with the changed SSE and x87 settings.
void Misbehave()
{
    if (!config.changeFloatingPoint) return;
    _mm_setcsr((_mm_getcsr() & ~0xE040u & ~0x8000u) | 0x6000u);  // round toward zero, FTZ/DAZ off
    uint16_t cw;
    __asm__ __volatile__("fnstcw %0" : "=m"(cw));
    // Bits 8 and 9 of the x87 control word choose the precision; both cleared give 24-bit
    // mantissas.
    cw = static_cast<uint16_t>((cw & ~0x0300) | 0x0000);  // single precision
    __asm__ __volatile__("fldcw %0" : : "m"(cw));
}

// Without longTexts the text is copied with its terminator, so the host's buffer must have room
// for it.
void WriteText(void* ptr, const char* text)
{
    if (config.longTexts) {
        std::memset(ptr, 'W', 300);  // far beyond 8 or 24 characters, unterminated
        return;
    }
    std::strcpy(static_cast<char*>(ptr), text);
}

intptr_t Dispatcher(AEffect* e, int32_t opcode, int32_t index, intptr_t value, void* ptr, float opt)
{
    Misbehave();
    Instance* in = Of(e);
    char text[64];
    switch (opcode) {
    // After this e points into freed memory, so effClose has to be the last call the host makes
    // for this effect.
    case effClose:
        --liveInstances;
        delete in;  // frees its own structure, as real plug-ins do
        return 1;
    case effGetParamName:
        // Parameter 1's name has spaces before and after it; that format has no %d, so index is
        // ignored there.
        std::snprintf(text, sizeof text, index == 1 ? "  Gain  " : "Param%d", index);
        WriteText(ptr, text);
        return 0;
    case effGetParamDisplay:
        // An index outside the parameters shows -1.0000; parameter 2 starts at 0.2 and shows
        // 0.2000.
        std::snprintf(text, sizeof text, "%.4f", index >= 0 && index < static_cast<int>(in->params.size())
                                                     ? static_cast<double>(in->params[static_cast<size_t>(index)])
                                                     : -1.0);
        WriteText(ptr, text);
        return 0;
    case effGetParamLabel:
        WriteText(ptr, "dB");
        return 0;
    case effMainsChanged:
        // Each switch on clears the block count that keepsState adds up and counts one resume;
        // switching off keeps both.
        in->mainsOn = value != 0;
        if (in->mainsOn) {
            in->blocksSinceResume = 0;
            ++resumes;
        }
        return 0;
    case effIdentify:
        return config.identity;
    case effEditGetRect:
        // With rectOnlyWhenOpen the rectangle stays 0 x 0 until an open has set it (right > 0);
        // otherwise every request sets it again.
        if (!config.rectOnlyWhenOpen || in->rect.right > 0) in->rect = ERect{0, 0, config.editorHeight, config.editorWidth};
        *static_cast<ERect**>(ptr) = &in->rect;
        return 1;
    case effEditOpen:
        OpenEditor(in, reinterpret_cast<uintptr_t>(ptr));
        return 1;
    case effEditClose:
        CloseEditor();
        return 1;
    case effEditIdle:
        ++editor.idles;
        return 1;
    case effSetSampleRate:
        // Only 44100 Hz is accepted; any other rate gets 0.
        return opt == 44100.0f ? 1 : 0;
    default:
        return 0;
    }
}

void SetParameter(AEffect* e, int32_t index, float v)
{
    Misbehave();
    Instance* in = Of(e);
    // Indices outside the parameters are ignored.
    if (index >= 0 && index < static_cast<int>(in->params.size())) in->params[static_cast<size_t>(index)] = v;
}

float GetParameter(AEffect* e, int32_t index)
{
    Misbehave();
    Instance* in = Of(e);
    if (index >= 0 && index < static_cast<int>(in->params.size())) return in->params[static_cast<size_t>(index)];
    return 0.0f;
}

// Output k = input (k mod inputs) x 2 x parameter 0, or parameter 0 without inputs.
void Render(AEffect* e, float** inputs, float** outputs, int32_t frames, bool add)
{
    Misbehave();
    Instance* in = Of(e);
    // Parameter 0 starts at 0, which gives a gain of 0; at 0.5 the output equals the input, and
    // with no parameters the gain is 1.
    const float gain = in->params.empty() ? 1.0f : 2.0f * in->params[0];
    // Post-increment: the first block after a resume adds 0, the second 0.001, the third 0.002.
    const float state = config.keepsState ? 0.001f * static_cast<float>(in->blocksSinceResume++) : 0.0f;
    // At most 32 outputs are written, and outputs wrap over the inputs: with 2 inputs and 3
    // outputs, output 2 reads input 0.
    for (int k = 0; k < e->numOutputs && k < 32; ++k) {
        for (int i = 0; i < frames; ++i) {
            const float x = (e->numInputs > 0 ? inputs[k % e->numInputs][i] * gain : gain) + state;
            outputs[k][i] = add ? outputs[k][i] + x : x;
        }
        // Written after the output that read it, so with 1 input and 2 outputs, output 1 reads
        // 12345 at frame 0.
        if (e->numInputs > 0) inputs[k % e->numInputs][0] = 12345.0f;  // scribbles on its input
    }
    if (config.nanOutput && e->numOutputs > 0) outputs[0][3] = std::numeric_limits<float>::quiet_NaN();
    if (config.automateInProcess && in->host) {
        // automateRound cycles the value through 0.25, 0.375, 0.5 and 0.625.
        const float value = 0.25f + 0.125f * static_cast<float>(in->automateRound++ % 4);
        if (in->params.size() > 1) in->params[1] = value;  // a plug-in changes its own value first
        // Six requests in this order: index 1 with the scaled value, then indices 1000 and -1, a
        // NaN for index 2, a null effect, and an effect pointer this library never made.
        in->host(e, audioMasterAutomate, 1, 0, nullptr, value * config.automateScale);
        in->host(e, audioMasterAutomate, 1000, 0, nullptr, 0.5f);
        in->host(e, audioMasterAutomate, -1, 0, nullptr, 0.5f);
        in->host(e, audioMasterAutomate, 2, 0, nullptr, std::numeric_limits<float>::quiet_NaN());
        in->host(nullptr, audioMasterAutomate, 0, 0, nullptr, 0.5f);
        in->host(reinterpret_cast<AEffect*>(0x1234), audioMasterAutomate, 0, 0, nullptr, 0.5f);
    }
}

// The dispatcher of a structure whose magic number is wrong: a host must not call it.
intptr_t CountingDispatcher(AEffect*, int32_t, int32_t, intptr_t, void*, float)
{
    ++badStructure.dispatcherCalls;
    return 0;
}

void ProcessReplacing(AEffect* e, float** i, float** o, int32_t n) { Render(e, i, o, n, false); }
void ProcessAdding(AEffect* e, float** i, float** o, int32_t n) { Render(e, i, o, n, true); }

}  // namespace

// The three questions go to the host with a null effect before any structure exists; then the call
// gives null, a static structure, or a new Instance that lives until effClose.
extern "C" __attribute__((visibility("default"))) AEffect* VSTPluginMain(VSTHostCallbackFunction host)
{
    Misbehave();
    idSeenAtEntry = host(nullptr, audioMasterCurrentId, 0, 0, nullptr, 0.0f);
    sampleRateAnswer = host(nullptr, audioMasterGetSampleRate, 0, 0, nullptr, 0.0f);
    blockSizeAnswer = host(nullptr, audioMasterGetBlockSize, 0, 0, nullptr, 0.0f);
    if (config.returnNull) return nullptr;
    // Both static structures are shared by every call that takes these paths and are never counted
    // as live.
    if (config.nullDispatcher) {
        static Instance orphan;  // the host cannot close an effect without a dispatcher
        orphan.effect.magic = config.magic;
        return &orphan.effect;
    }
    if (config.magic != kVSTMagic) {
        static Instance stranger;  // not a plug-in structure: nothing of it may be used
        stranger.effect.magic = config.magic;
        stranger.effect.dispatcher = CountingDispatcher;
        return &stranger.effect;
    }
    auto* in = new Instance;
    in->host = host;
    AEffect& e = in->effect;
    e.magic = config.magic;
    e.dispatcher = Dispatcher;
    e.process = ProcessAdding;
    e.setParameter = SetParameter;
    e.getParameter = config.noGetParameter ? nullptr : GetParameter;
    // The first instance after FakeVSTConfigure reports numParams; later ones report
    // paramsAfterFirst when it is 0 or more.
    e.numParams = madeInstances > 0 && config.paramsAfterFirst >= 0 ? config.paramsAfterFirst : config.numParams;
    e.numInputs = config.numInputs;
    e.numOutputs = config.numOutputs;
    e.flags = config.flags;
    e.object = in;
    e.uniqueID = config.uniqueID;
    e.processReplacing = ProcessReplacing;
    // A count of 0 or less, or of 100000 or more, gets no storage, so every index is then out of
    // range; start values repeat by tens, parameter 13 starting at 0.3.
    const int count = e.numParams > 0 && e.numParams < 100000 ? e.numParams : 0;
    for (int i = 0; i < count; ++i) in->params.push_back(0.1f * static_cast<float>(i % 10));
    ++liveInstances;
    ++madeInstances;
    return &e;
}

// A null config restores the defaults; the made-instance count and both records start over, while
// live instances, resumes and the host's answers do not.
extern "C" __attribute__((visibility("default"))) void FakeVSTConfigure(const FakeVSTConfig* c)
{
    config = c ? *c : FakeVSTConfig{};
    madeInstances = 0;
    editor = FakeVSTEditorRecord{};
    badStructure = FakeVSTBadStructureRecord{};
}
extern "C" __attribute__((visibility("default"))) int FakeVSTLiveInstances() { return liveInstances; }
extern "C" __attribute__((visibility("default"))) int FakeVSTResumes() { return resumes; }
extern "C" __attribute__((visibility("default"))) intptr_t FakeVSTIdSeenAtEntry() { return idSeenAtEntry; }
extern "C" __attribute__((visibility("default"))) intptr_t FakeVSTSampleRateAnswer() { return sampleRateAnswer; }
extern "C" __attribute__((visibility("default"))) intptr_t FakeVSTBlockSizeAnswer() { return blockSizeAnswer; }
extern "C" __attribute__((visibility("default"))) FakeVSTEditorRecord FakeVSTEditor() { return editor; }
extern "C" __attribute__((visibility("default"))) FakeVSTBadStructureRecord FakeVSTBadStructure()
{
    return badStructure;
}
// The host is called before the value is stored, so a getParameter made while it handles the
// request still returns the old value.
extern "C" __attribute__((visibility("default"))) void FakeVSTEdit(AEffect* e, int32_t index, float value,
                                                                    float reported)
{
    Instance* in = Of(e);
    if (in->host) in->host(e, audioMasterAutomate, index, 0, nullptr, reported);
    if (index >= 0 && index < static_cast<int>(in->params.size())) in->params[static_cast<size_t>(index)] = value;
}
