#pragma once

#include "AviClip.h"

#include <QTimer>
#include <QWidget>

#include <cstdint>
#include <functional>
#include <optional>

enum TCommonAVI {
    aviNone,
    aviFindFolder,
    aviFindFile,
    aviFindComputer,
    aviCopyFiles,
    aviCopyFile,
    aviRecycleFile,
    aviEmptyRecycle,
    aviDeleteFile
};

// One clip source.
struct TAnimateParams {
    QString FileName;
    TCommonAVI CommonAVI = aviNone;
    intptr_t ResModule = 0;
    QString ResName;
    int ResID = 0;
};

// Plays a silent AVI clip: from a file (FileName) or from a clip compiled into the program
// (ResName, looked up as the resource ":/avi/<name>"). Stock clips of the desktop (CommonAVI) are
// not available on this platform: selecting one leaves the control closed. The clip is decoded by
// our own reader and played by a timer at the clip's frame rate. UI thread.
class TAnimate : public QWidget {
    Q_OBJECT

public:
    using TNotifyEvent = std::function<void(TAnimate* Sender)>;

    explicit TAnimate(QWidget* parent = nullptr);
    ~TAnimate() override;

    bool Active() const { return FActive; }
    void SetActive(bool value);
    bool AutoSize() const { return FAutoSize; }
    void SetAutoSize(bool value);
    bool Center() const { return FCenter; }
    void SetCenter(bool value);
    TCommonAVI CommonAVI() const { return FCommonAVI; }
    void SetCommonAVI(TCommonAVI value);
    QString FileName() const { return FFileName; }
    // Raises Exception("Can't open AVI") for a clip that cannot be opened; the previous source
    // then stays.
    void SetFileName(const QString& value);
    QString ResName() const { return FResName; }
    // Raises Exception("Can't open AVI") for a missing clip; the new name stays set.
    void SetResName(const QString& value);
    intptr_t ResModule = 0;  // used at the next open; 0 = the program's own clips
    int ResID = 0;           // used at the next open when no other source is set
    int Repetitions() const { return FRepetitions; }
    void SetRepetitions(int value);
    int StartFrame() const { return FStartFrame; }
    void SetStartFrame(int16_t value);
    int StopFrame() const { return FStopFrame; }
    void SetStopFrame(int16_t value);
    bool Timers() const { return FTimers; }
    void SetTimers(bool value);
    bool Transparent() const { return FTransparent; }
    void SetTransparent(bool value);

    int ClipFrameCount() const { return FClipFrameCount; }
    int ClipHeight() const { return FClipHeight; }
    int ClipWidth() const { return FClipWidth; }
    bool Open() const { return FOpen; }
    void SetOpen(bool value);

    TNotifyEvent OnOpen, OnClose, OnStart, OnStop;

    void Play(uint16_t FromFrame, uint16_t ToFrame, int Count);
    void Stop();
    void Seek(int16_t Frame);
    void ReloadClip();

    // Stored properties are being read: Active only takes effect at Loaded.
    void BeginLoading() { FLoading = true; }
    void Loaded();

    // The frame on show, 1-based; 0 while closed.
    int CurrentFrame() const { return FClip ? FCurrent + 1 : 0; }
    bool Playing() const { return FPlaying; }

protected:
    virtual void NotifyOpen();
    virtual void NotifyClose();
    virtual void NotifyStart();
    virtual void NotifyStop();
    void paintEvent(QPaintEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    void changeEvent(QEvent* event) override;

private:
    // The clip player in place of the platform's animation control.
    bool SendOpen(bool close);
    bool SendPlay(int count, int from, int to, bool* wasPlaying);
    void Tick();
    void PostNotice(int code);
    void Notice(int code);

    bool OpenClip();
    void CloseClip();
    void EnsureOpen();
    void FitToClip();
    void RecreateWnd();
    void CreateWnd();
    void DestroyWnd();
    TAnimateParams SaveSource() const;
    void RestoreSource(const TAnimateParams& p);
    std::optional<QByteArray> LoadClipData() const;

    bool FActive = false;
    bool FAutoSize = true;
    QString FFileName;
    bool FCenter = true;
    TCommonAVI FCommonAVI = aviNone;
    int FClipFrameCount = 0, FClipHeight = 0, FClipWidth = 0;
    bool FOpen = false;
    bool FRecreateOnOpen = false;
    int FRepetitions = 0;
    QString FResName;
    bool FActivateOnLoad = false;
    bool FTimers = false;
    bool FTransparent = true;
    int16_t FStartFrame = 1, FStopFrame = 0;
    int FPendingStopNotices = 0;
    bool FLoading = false;

    std::optional<TAviClip> FClip;
    QTimer FTimer;
    bool FPlaying = false;
    int FFrom = 0, FTo = 0, FCurrent = 0, FRemaining = 0;  // 0-based frames; FRemaining -1 = endless
};
