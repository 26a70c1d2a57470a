#pragma once

#include "PXContraption.h"
#include "PXContraptionMaker.h"

class PXAuxIn;
class PXAuxOut;
class PXSoundIn;
class PXSoundOut;

// The contraptions of the sixteen device channels and their makers. Each contraption is built
// over a processor lent by PXIOContraptionPool (it does not own it) and gives it back when it is
// destroyed; each maker can create a contraption only while its channel is free. All makers use
// the unique-name flag: a channel's contraption bears its type name.

class PXSoundInContraption : public PXContraption {
public:
    using PXContraption::PXContraption;
    ~PXSoundInContraption() override;
    PXSoundIn& GetSoundIn() const noexcept;
    // "InputFile" = `path` (empty: no file): the file is opened first, without the graph lock, then
    // swapped in under it (the audio thread may be reading the old stream). Playback stops. UI thread.
    void ChangeInputFile(const char* path);
};

class PXSoundOutContraption : public PXContraption {
public:
    using PXContraption::PXContraption;
    ~PXSoundOutContraption() override;
    PXSoundOut& GetSoundOut() const noexcept;
    // "OutputFile" = `path` (empty: no file) and the file reopened, under the graph lock: the
    // audio thread may be recording into the old one. The recorder stops. UI thread.
    void ChangeOutputFile(const char* path);
};

class PXAuxInContraption : public PXContraption {
public:
    PXAuxInContraption(PXContraptionMaker* maker, const char* requestedName, PXAuxIn* processor, int channel);
    ~PXAuxInContraption() override;
    int GetChannel() const noexcept { return channel; }

private:
    int channel;  // 1..7
};

class PXAuxOutContraption : public PXContraption {
public:
    PXAuxOutContraption(PXContraptionMaker* maker, const char* requestedName, PXAuxOut* processor, int channel);
    ~PXAuxOutContraption() override;
    int GetChannel() const noexcept { return channel; }

private:
    int channel;  // 1..7
};

// "SoundIn", "Input / Output", help 1000. Its window joins with the contraption window base.
class PXSoundInMaker : public PXContraptionMaker {
public:
    PXSoundInMaker();
    // While input channel 0 is free.
    bool CanCreate() override;
    // Null while the channel is lent out.
    PXContraption* Create(const char* requestedName) override;
};

// "SoundOut", "Input / Output", help 1001.
class PXSoundOutMaker : public PXContraptionMaker {
public:
    PXSoundOutMaker();
    bool CanCreate() override;
    PXContraption* Create(const char* requestedName) override;
};

// "AuxIn1" .. "AuxIn7", "Input / Output", help 1024; no window.
class PXAuxInMaker : public PXContraptionMaker {
public:
    explicit PXAuxInMaker(int channel);
    bool CanCreate() override;
    PXContraption* Create(const char* requestedName) override;
    int GetChannel() const noexcept { return channel; }

private:
    int channel;  // 1..7
};

// "AuxOut1" .. "AuxOut7", "Input / Output", help 1024; no window.
class PXAuxOutMaker : public PXContraptionMaker {
public:
    explicit PXAuxOutMaker(int channel);
    bool CanCreate() override;
    PXContraption* Create(const char* requestedName) override;
    int GetChannel() const noexcept { return channel; }

private:
    int channel;  // 1..7
};
