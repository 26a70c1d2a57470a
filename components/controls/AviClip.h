#pragma once

#include <QByteArray>
#include <QImage>

#include <cstdint>
#include <optional>
#include <vector>

// The three values the animation control takes from a clip's main header: the total-frames field
// at byte 48, the width at 64 and the height at 68. A value lies beyond short data: nullopt.
struct TAviClipInfo {
    std::optional<int32_t> FrameCount, Width, Height;
};
TAviClipInfo ReadAviClipInfo(const QByteArray& data);

// A silent AVI clip of the kinds the animation control plays: one video stream of uncompressed
// 8-, 24- or 32-bit frames or RLE8-compressed frames (each decoded over the previous one).
// Every chunk, size and run is checked against the data: a damaged clip is refused or its
// damaged frames come out blank, never read past the data.
class TAviClip {
public:
    static std::optional<TAviClip> Parse(const QByteArray& data);

    int FrameCount() const { return static_cast<int>(FFrames.size()); }
    QSize Size() const { return FSize; }
    int MicroSecPerFrame() const { return FMicroSecPerFrame; }
    // Frame 0 .. FrameCount - 1.
    const QImage& Frame(int index) const { return FFrames[static_cast<size_t>(index)]; }

    // Largest clip decoded: frames of at most this many pixels, and this many pixels in all.
    static constexpr int64_t kMaxFramePixels = 4096 * 4096;
    static constexpr int64_t kMaxClipPixels = 64 * 1024 * 1024;

private:
    QSize FSize;
    int FMicroSecPerFrame = 0;
    std::vector<QImage> FFrames;
};

// Writes frames (all of one size, 8-bit indexed with one colour table) as an RLE8 AVI clip.
QByteArray WriteAviClipRle8(const std::vector<QImage>& frames, int microSecPerFrame);
