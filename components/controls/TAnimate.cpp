/*
 * Plays AVI clips by loading the bytes from a file or Qt resource, parsing them into a TAviClip
 * and stepping frames on a QTimer. Property setters change the source and go through ReloadClip or
 * SetOpen, which use OpenClip and CloseClip, and those use SendOpen. Play, Stop and Seek all go
 * through SendPlay, which sets the 0-based frame range and starts the timer; Tick then advances
 * the frames. Start and stop notices are queued so handlers run after the current call, and
 * FPendingStopNotices makes a queued stop that Stop already reported directly get dropped. While
 * FLoading is set, setters only store values and Loaded applies activation.
 */
#include "TAnimate.h"

#include "ComponentExceptions.h"
#include "ControlAlign.h"

#include <QEvent>
#include <QFile>
#include <QPainter>
#include <QPointer>

#include <algorithm>

namespace {
// Notice codes that PostNotice queues and Notice dispatches.
constexpr int ACN_START = 1;
constexpr int ACN_STOP = 2;
}  // namespace

TAnimate::TAnimate(QWidget* parent) : QWidget(parent)
{
    resize(100, 80);
    // A precise timer keeps each tick near the clip's frame duration instead of letting it drift
    // by the coarse timer's margin.
    FTimer.setTimerType(Qt::PreciseTimer);
    connect(&FTimer, &QTimer::timeout, this, [this] { Tick(); });
}

TAnimate::~TAnimate() = default;

// ---- The player ----

std::optional<QByteArray> TAnimate::LoadClipData() const
{
    QString path;
    // Sources are tried in order: stock clip (none), FileName, a foreign ResModule (none),
    // ResName, then ResID as ":/avi/#<id>", so ResID 7 reads ":/avi/#7".
    if (FCommonAVI != aviNone) return std::nullopt;  // no stock clips here
    if (!FFileName.isEmpty())
        path = FFileName;
    else if (ResModule != 0)
        return std::nullopt;  // clips of other modules are not reachable
    else if (!FResName.isEmpty())
        path = QStringLiteral(":/avi/") + FResName;
    else if (ResID != 0)
        path = QStringLiteral(":/avi/#%1").arg(ResID);
    else
        return std::nullopt;
    QFile f(path);
    if (!f.open(QIODevice::ReadOnly)) return std::nullopt;
    // Clips are small animations; a file beyond this is not one.
    constexpr qint64 kMaxClipBytes = 64 * 1024 * 1024;
    // The size is checked before readAll, so an oversized file is never read into memory.
    if (f.size() > kMaxClipBytes) return std::nullopt;
    return f.readAll();
}

bool TAnimate::SendOpen(bool close)
{
    // Every open or close first stops playback and drops the old clip, so a failed open leaves no
    // clip and CurrentFrame reports 0.
    FTimer.stop();
    FPlaying = false;
    FClip.reset();
    FCurrent = 0;
    if (close) {
        update();
        return true;
    }
    const auto data = LoadClipData();
    if (!data) return false;
    FClip = TAviClip::Parse(*data);
    if (!FClip) return false;
    // The header values the control reports come from the main header.
    const TAviClipInfo info = ReadAviClipInfo(*data);
    // A field missing from the header keeps the value from the previous clip.
    FClipFrameCount = info.FrameCount.value_or(FClipFrameCount);
    FClipWidth = info.Width.value_or(FClipWidth);
    FClipHeight = info.Height.value_or(FClipHeight);
    update();
    return true;
}

bool TAnimate::SendPlay(int count, int from, int to, bool* wasPlaying)
{
    const bool playing = FPlaying;
    if (wasPlaying) *wasPlaying = playing;
    if (!FClip) return false;
    const int last = FClip->FrameCount() - 1;
    // 0xFFFF means "through the last frame": for a 10-frame clip, to becomes 9.
    if (to == 0xFFFF || to > last) to = last;
    // Frames are 0-based here, so Play with FromFrame 0 arrives as -1 and is rejected.
    if (from < 0 || from > last || to < from) return false;
    if (playing) {
        FTimer.stop();
        FPlaying = false;
        PostNotice(ACN_STOP);
    }
    FFrom = from;
    FTo = to;
    FCurrent = from;
    update();
    // One pass over a single frame is a seek: the frame is shown, but no timer runs and no start
    // notice is posted.
    if (count == 1 && from == to) return true;  // a seek
    FRemaining = count;
    FPlaying = true;
    // Microseconds become milliseconds, floored at 10: 66666 µs gives 66 ms, and any clip faster
    // than 100 fps plays at 100 fps.
    FTimer.start(std::max(10, FClip->MicroSecPerFrame() / 1000));
    PostNotice(ACN_START);
    return true;
}

void TAnimate::Tick()
{
    if (!FPlaying || !FClip) return;
    // With range 0..2 and count 2, ticks show 1, 2, then restart at 0, then 1, 2, and then stop; a
    // count of -1 is never decremented, so it never reaches 0.
    if (FCurrent < FTo) {
        ++FCurrent;
    } else {
        if (FRemaining > 0) --FRemaining;
        if (FRemaining == 0) {
            FTimer.stop();
            FPlaying = false;
            PostNotice(ACN_STOP);
            return;
        }
        FCurrent = FFrom;
    }
    update();
}

void TAnimate::PostNotice(int code)
{
    // The queued call runs Notice after the current call returns, so handlers never re-enter
    // SendPlay or Tick.
    QMetaObject::invokeMethod(this, [this, code] { Notice(code); }, Qt::QueuedConnection);
}

void TAnimate::Notice(int code)
{
    if (code == ACN_START) {
        NotifyStart();
    } else if (code == ACN_STOP) {
        // Stop reports OnStop directly and counts the stop notice that SendPlay queued for a
        // playing clip; that notice is consumed here, so OnStop fires once.
        if (FPendingStopNotices > 0)
            --FPendingStopNotices;
        else
            NotifyStop();
    }
}

// ---- The control ----

void TAnimate::NotifyOpen()
{
    if (OnOpen) OnOpen(this);
}
void TAnimate::NotifyClose()
{
    if (OnClose) OnClose(this);
}
void TAnimate::NotifyStart()
{
    if (OnStart) OnStart(this);
}
void TAnimate::NotifyStop()
{
    if (OnStop) OnStop(this);
    // FActive is cleared here too, so a clip that finishes its repetitions leaves Active false.
    FActive = false;
}

void TAnimate::Play(uint16_t FromFrame, uint16_t ToFrame, int Count)
{
    EnsureOpen();
    FActive = true;
    // Count 0 becomes -1, the endless count Tick never runs down; below, 1-based frames become
    // 0-based and ToFrame 0 becomes 0xFFFF.
    if (Count == 0) Count = -1;
    if (!SendPlay(Count, FromFrame - 1, ToFrame == 0 ? 0xFFFF : ToFrame - 1, nullptr)) FActive = false;
}

void TAnimate::Stop()
{
    bool wasPlaying = false;
    // Stopping is a seek to StartFrame; wasPlaying tells whether a stop notice was queued.
    SendPlay(1, FStartFrame - 1, FStartFrame - 1, &wasPlaying);
    FActive = false;
    // Only a stop of a playing clip sends a notice that must be swallowed.
    if (wasPlaying) ++FPendingStopNotices;
    NotifyStop();
}

void TAnimate::Seek(int16_t Frame)
{
    EnsureOpen();
    SendPlay(1, Frame - 1, Frame - 1, nullptr);
}

void TAnimate::ReloadClip()
{
    if (FLoading) return;
    SetOpen(false);
    // Closing first makes Seek's EnsureOpen open the new source and show frame 1, raising if that
    // open fails.
    Seek(1);
}

void TAnimate::EnsureOpen()
{
    SetOpen(true);
    // SetOpen(true) does nothing when the clip is already open, so this raises only after a failed
    // open.
    if (!FOpen) throw Exception("Can't open AVI");
}

void TAnimate::SetOpen(bool value)
{
    if (FOpen == value) return;
    if (value) {
        FOpen = OpenClip();
        if (FAutoSize) FitToClip();
    } else {
        CloseClip();
        FOpen = false;
    }
}

bool TAnimate::OpenClip()
{
    // Every source is reachable from this window; there is no window class to re-register.
    FRecreateOnOpen = false;
    const QRect bounds = geometry();
    const bool ok = SendOpen(false);
    if (!FCenter) setGeometry(bounds);
    if (ok) {
        FStartFrame = 1;
        // Frame numbers are int16_t, so a 40000-frame clip gets StopFrame 32767.
        FStopFrame = static_cast<int16_t>(std::clamp(FClipFrameCount, 0, 32767));
        NotifyOpen();
    }
    return ok;
}

void TAnimate::CloseClip()
{
    // Stopping first makes OnStop come before OnClose.
    if (FActive) Stop();
    SendOpen(true);
    NotifyClose();
    update();
}

void TAnimate::SetActive(bool value)
{
    if (FLoading) {
        // A false value during loading is dropped; only activation is remembered for Loaded.
        if (value) FActivateOnLoad = true;
        return;
    }
    if (FActive == value) return;
    if (value)
        Play(static_cast<uint16_t>(FStartFrame), static_cast<uint16_t>(FStopFrame), FRepetitions);
    else
        Stop();
}

void TAnimate::Loaded()
{
    FLoading = false;
    if (FActivateOnLoad) {
        FActivateOnLoad = false;
        SetActive(true);
    }
    // This runs after FLoading is cleared because FitToClip returns early while loading.
    FitToClip();
}

TAnimateParams TAnimate::SaveSource() const { return {FFileName, FCommonAVI, ResModule, FResName, ResID}; }

void TAnimate::RestoreSource(const TAnimateParams& p)
{
    FFileName = p.FileName;
    FCommonAVI = p.CommonAVI;
    ResModule = p.ResModule;
    FResName = p.ResName;
    ResID = p.ResID;
}

void TAnimate::SetFileName(const QString& value)
{
    // File names are compared exactly: on this system two spellings are two files.
    if (FFileName == value) return;
    // The other sources are cleared so the file is the only one; if the reload raises, the saved
    // source comes back and the exception propagates.
    const TAnimateParams saved = SaveSource();
    FFileName = value;
    FCommonAVI = aviNone;
    ResModule = 0;
    FResName.clear();
    ResID = 0;
    if (value.isEmpty()) {
        SetOpen(false);
        return;
    }
    try {
        ReloadClip();
    } catch (...) {
        RestoreSource(saved);
        throw;
    }
}

void TAnimate::SetResName(const QString& value)
{
    if (FResName == value) return;
    FRecreateOnOpen = FCommonAVI != aviNone || !FFileName.isEmpty();
    FResName = value;
    FCommonAVI = aviNone;
    FFileName.clear();
    ResID = 0;
    // No source is restored here, so a name whose open raises stays set.
    if (value.isEmpty())
        SetOpen(false);
    else
        ReloadClip();
}

void TAnimate::SetCommonAVI(TCommonAVI value)
{
    if (FCommonAVI == value) return;
    FRecreateOnOpen = FCommonAVI == aviNone;
    FCommonAVI = value;
    FFileName.clear();
    ResModule = 0;
    FResName.clear();
    ResID = 0;
    // Any value other than aviNone goes through ReloadClip, whose open finds no data in
    // LoadClipData, so EnsureOpen raises.
    if (value == aviNone)
        SetOpen(false);
    else
        ReloadClip();
}

void TAnimate::SetRepetitions(int value)
{
    if (FRepetitions == value) return;
    FRepetitions = value;
    // Playback stops, and the new value applies at the next Play.
    if (!FLoading) Stop();
}

void TAnimate::SetStopFrame(int16_t value)
{
    if (FStopFrame == value) return;
    FStopFrame = value;
    if (!FLoading) Stop();
}

void TAnimate::SetStartFrame(int16_t value)
{
    if (FStartFrame == value) return;
    FStartFrame = value;
    if (!FLoading) {
        Stop();
        Seek(value);
    }
}

void TAnimate::SetAutoSize(bool value)
{
    if (FAutoSize == value) return;
    FAutoSize = value;
    if (value) FitToClip();
}

void TAnimate::SetCenter(bool value)
{
    if (FCenter == value) return;
    FCenter = value;
    RecreateWnd();
}

void TAnimate::SetTimers(bool value)
{
    if (FTimers == value) return;
    FTimers = value;
    RecreateWnd();
}

void TAnimate::SetTransparent(bool value)
{
    if (FTransparent == value) return;
    FTransparent = value;
    RecreateWnd();
}

// A recreate closes and reopens the clip, keeping Active, so playback restarts from StartFrame
// with the new Center, Timers or Transparent.
void TAnimate::RecreateWnd()
{
    if (FLoading) return;
    DestroyWnd();
    CreateWnd();
}

void TAnimate::DestroyWnd()
{
    // The flags SetOpen(false) clears are put back so CreateWnd knows to reopen and reactivate.
    const bool active = FActive, open = FOpen;
    SetOpen(false);
    FActive = active;
    FOpen = open;
}

void TAnimate::CreateWnd()
{
    FRecreateOnOpen = false;
    // FOpen is forced false so SetOpen(true) does not return early on the remembered true.
    FOpen = false;
    if (FLoading) return;
    SetOpen(true);
    if (FActive) {
        // FActive is reset so SetActive(true) is not skipped as unchanged.
        FActive = false;
        SetActive(true);
    }
}

void TAnimate::FitToClip()
{
    if (FLoading || !FAutoSize || !FOpen) return;
    // Only the dimensions the alignment leaves free follow the clip; other alignments keep the
    // size.
    switch (GetControlAlign(this)) {
    case alNone: resize(FClipWidth, FClipHeight); break;
    case alTop:
    case alBottom: resize(width(), FClipHeight); break;
    case alLeft:
    case alRight: resize(FClipWidth, height()); break;
    default: break;
    }
}

void TAnimate::resizeEvent(QResizeEvent* event)
{
    QWidget::resizeEvent(event);
    update();
}

void TAnimate::changeEvent(QEvent* event)
{
    QWidget::changeEvent(event);
    if (event->type() == QEvent::PaletteChange) update();
}

void TAnimate::paintEvent(QPaintEvent*)
{
    QPainter p(this);
    const QColor background = palette().color(QPalette::Window);
    p.fillRect(rect(), background);
    if (!FClip || FClip->FrameCount() == 0) return;
    const int index = std::clamp(FCurrent, 0, FClip->FrameCount() - 1);
    QImage frame = FClip->Frame(index);
    if (FTransparent) {
        // The clip's first pixel colour shows the control's background.
        const QRgb key = FClip->Frame(0).pixel(0, FClip->Frame(0).height() - 1);
        // After conversion every scanline holds 32-bit QRgb values, which the cast below relies
        // on.
        frame = frame.convertToFormat(QImage::Format_ARGB32);
        for (int y = 0; y < frame.height(); ++y) {
            auto* line = reinterpret_cast<QRgb*>(frame.scanLine(y));
            for (int x = 0; x < frame.width(); ++x)
                if ((line[x] & 0xFFFFFF) == (key & 0xFFFFFF)) line[x] = background.rgb();
        }
    }
    // A frame larger than the widget gets a negative offset and is cropped evenly: width 100 with
    // frame 120 gives x = -10.
    const QPoint at = FCenter ? QPoint((width() - frame.width()) / 2, (height() - frame.height()) / 2) : QPoint(0, 0);
    p.drawImage(at, frame);
}
