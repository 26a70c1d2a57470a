#pragma once

#include <QString>

#include <array>
#include <cstdint>
#include <functional>

#include "PXBlockTimingLog.h"
#include "TRealTimeEngine.h"

class KWMeter;
class KWNumberEdit;
class QLabel;
class QPainter;
class QRect;
class TStatusBar;
struct MeterSnapshot;

// The main window's transport and meters owner: what its two timers show while audio runs. The
// 50 ms tick gives the sixteen meters the engine's newest due snapshot, writes bar and beat (and
// the tempo while MIDI clock is followed), moves the automation pane's play line and makes open
// contraption windows show what MIDI and automation changed (while audio is off it delivers the
// MIDI controller values itself, at block rate, as the audio thread would); the 1 s tick writes the processing
// load into the status bar's first panel, which it paints red once after each overload.
// UI thread; the audio thread only leaves snapshots and the overload latch in the engine.
class PXMeterAndClockDisplay {
public:
    struct Controls {
        std::array<KWMeter*, 8> inputMeters;   // SoundIn, AuxIn1..7
        std::array<KWMeter*, 8> outputMeters;  // SoundOut, AuxOut1..7
        QLabel* timecode;
        KWNumberEdit* tempo;
        TStatusBar* statusBar;  // panel 0 shows the load, panel 1 why audio plays nothing
    };
    // Where the automation pane plugs in: its play line, whether it follows playing, whether it
    // has rows (whose points change properties while the clock runs). Unset hooks do nothing.
    struct AutomationHook {
        std::function<void(double ticks)> MovePlayLine;
        std::function<void(bool playing)> PlayingChanged;
        std::function<bool()> HasRows;
    };

    PXMeterAndClockDisplay(TRealTimeEngine& engine, const Controls& controls);

    AutomationHook Automation;
    // Flushes the open contraption windows' pending control updates; FlushAllContraptionForms
    // unless a test replaces it.
    std::function<void()> FlushContraptionWindows;

    void MeterUpdateTimerTimer();
    void CPULoadUpdateTimer();
    // Owner drawing of the status bar's first panel (only while audio runs).
    void StatusBarDrawPanel(TStatusBar* sender, int panel, QPainter& painter, const QRect& rect);
    // Audio went off: meters cleared, load text emptied.
    void Clear();
    // The status bar's second panel says why audio that is on plays nothing (no SoundOut in the
    // patch, no device for it), and is empty otherwise. After every change of audio, patch or devices.
    void ShowWhySilent();

    // Whether the automation pane has been told that the clock runs.
    bool PlayingShown() const { return playingShown; }

    // "bar · beat" for a song position in ticks (24 a beat, 4 beats a bar).
    static QString TimecodeText(int32_t ticks);
    // "CPU Load: " and the load in percent with two decimals and "." whatever the locale.
    static QString CpuLoadText(double load);
    // The status bar's words for a silence; empty for none.
    static QString SilenceText(TRealTimeEngine::Silence silence, int channel);

private:
    void ShowSnapshot(const MeterSnapshot& snapshot);
    void FollowControllersWithoutAudio();

    TRealTimeEngine& engine;
    Controls controls;
    bool playingShown = false;
    uint32_t lastControllerStep = 0;  // KWMilliseconds of the last step taken without audio
    bool controllersStepped = false;  // lastControllerStep holds a time
    PXBlockTimingLog timingLog{engine};
};
