/*
 * Reads and writes RIFF AVI clips with one video stream. Parse walks the chunk tree once,
 * collecting the main header's frame time, the first stream format with its palette, and the byte
 * ranges of frame chunks inside movi lists. It then accepts only RLE8 or uncompressed 8, 24 or
 * 32-bit frames and caps the frame size and total pixels. Each frame is decoded over a running
 * picture, and a copy is kept per frame. ReadAviClipInfo reads only fixed offsets that match the
 * layout WriteAviClipRle8 emits, and that writer patches each size field once its contents are
 * appended.
 */
#include "AviClip.h"

#include <algorithm>
#include <cstring>

namespace {

// Reads four little-endian bytes with no bounds check, so callers must first make sure at + 4 lies
// inside the data.
uint32_t Le32(const QByteArray& d, qsizetype at)
{
    const auto* p = reinterpret_cast<const unsigned char*>(d.constData() + at);
    return static_cast<uint32_t>(p[0]) | (static_cast<uint32_t>(p[1]) << 8) | (static_cast<uint32_t>(p[2]) << 16) |
           (static_cast<uint32_t>(p[3]) << 24);
}

uint16_t Le16(const QByteArray& d, qsizetype at)
{
    const auto* p = reinterpret_cast<const unsigned char*>(d.constData() + at);
    return static_cast<uint16_t>(p[0] | (p[1] << 8));
}

// Written as size <= d.size() - at, so at + size is never formed and cannot overflow; for example,
// with 10 bytes, at 8 and size 4 the test 4 <= 2 fails.
bool Fits(const QByteArray& d, qsizetype at, qsizetype size) { return at >= 0 && size >= 0 && at <= d.size() && size <= d.size() - at; }

bool IsFourCC(const QByteArray& d, qsizetype at, const char* cc) { return Fits(d, at, 4) && std::memcmp(d.constData() + at, cc, 4) == 0; }

struct Range {
    qsizetype begin, end;  // [begin, end) inside the data
};

// Filled by WalkChunks; d is a reference, so the parsed QByteArray must outlive the state, and
// frames holds body ranges that point into it.
struct ParseState {
    const QByteArray& d;
    bool haveAvih = false;
    uint32_t microSec = 0;
    bool haveFormat = false;
    int32_t width = 0, height = 0;
    uint16_t bitCount = 0;
    uint32_t compression = 0;
    std::vector<QRgb> palette;
    std::vector<Range> frames;
};

// Each chunk is a fourcc and a little-endian size followed by the body, padded to an even length.
// The depth limit stops runaway recursion through nested LISTs.
void WalkChunks(ParseState& s, Range r, int depth, bool inMovi)
{
    if (depth > 8) return;
    qsizetype at = r.begin;
    while (at + 8 <= r.end) {
        const uint32_t size = Le32(s.d, at + 4);
        const qsizetype body = at + 8;
        // Comparing in 64 bits means a size near 4 GB cannot wrap, and the walk stops at the first
        // chunk that overruns its parent.
        if (size > static_cast<uint64_t>(r.end - body)) return;  // chunk runs past its parent
        const Range chunk{body, body + static_cast<qsizetype>(size)};
        // The first four bytes of a LIST body are its list type, so the children start at body +
        // 4; inMovi is passed down so that frames in lists nested under movi still count.
        if (IsFourCC(s.d, at, "LIST") && size >= 4) {
            const bool movi = IsFourCC(s.d, body, "movi");
            WalkChunks(s, Range{body + 4, chunk.end}, depth + 1, inMovi || movi);
        } else if (IsFourCC(s.d, at, "avih") && size >= 40) {
            s.haveAvih = true;
            s.microSec = Le32(s.d, body);
        } else if (IsFourCC(s.d, at, "strf") && size >= 40 && !s.haveFormat) {
            s.haveFormat = true;
            const uint32_t headerSize = Le32(s.d, body);
            s.width = static_cast<int32_t>(Le32(s.d, body + 4));
            s.height = static_cast<int32_t>(Le32(s.d, body + 8));
            s.bitCount = Le16(s.d, body + 14);
            s.compression = Le32(s.d, body + 16);
            uint32_t colours = Le32(s.d, body + 32);
            if (s.bitCount <= 8 && colours == 0) colours = 1u << s.bitCount;
            colours = std::min<uint32_t>(colours, 256);
            // The palette begins after the declared header size, clamped to the chunk. A short
            // palette gives fewer entries, and the missing indices later read as black.
            const qsizetype paletteAt = body + std::min<qsizetype>(headerSize, size);
            for (uint32_t i = 0; i < colours && paletteAt + 4 * static_cast<qsizetype>(i) + 4 <= chunk.end; ++i) {
                const qsizetype p = paletteAt + 4 * static_cast<qsizetype>(i);
                const auto* c = reinterpret_cast<const unsigned char*>(s.d.constData() + p);
                s.palette.push_back(qRgb(c[2], c[1], c[0]));
            }
        } else if (inMovi && (std::memcmp(s.d.constData() + at + 2, "db", 2) == 0 || std::memcmp(s.d.constData() + at + 2, "dc", 2) == 0)) {
            s.frames.push_back(chunk);
        }
        // An odd size skips one pad byte: at 12 with size 5 gives the next chunk at 12 + 8 + 5 + 1
        // = 26.
        at = body + static_cast<qsizetype>(size) + (size & 1);
    }
}

QRgb PaletteColour(const std::vector<QRgb>& palette, unsigned index)
{
    return index < palette.size() ? palette[index] : qRgb(0, 0, 0);
}

// Uncompressed rows, bottom-up unless the height was negative.
void DecodeRgb(const QByteArray& d, Range r, const ParseState& s, bool bottomUp, QImage& img)
{
    const int w = img.width(), h = img.height();
    // Rows are padded to four bytes: w = 3 at 24 bits gives (72 + 31) / 32 * 4 = 12, that is 9
    // data bytes and 3 pad bytes.
    const qsizetype stride = ((static_cast<qsizetype>(w) * s.bitCount + 31) / 32) * 4;
    if (stride * h > r.end - r.begin) return;  // short frame: keep the previous picture
    const auto* base = reinterpret_cast<const unsigned char*>(d.constData() + r.begin);
    for (int y = 0; y < h; ++y) {
        const unsigned char* row = base + stride * (bottomUp ? h - 1 - y : y);
        auto* out = reinterpret_cast<QRgb*>(img.scanLine(y));
        for (int x = 0; x < w; ++x) {
            switch (s.bitCount) {
            case 8: out[x] = PaletteColour(s.palette, row[x]); break;
            case 24: out[x] = qRgb(row[3 * x + 2], row[3 * x + 1], row[3 * x]); break;
            // Parse admits only 8, 24 and 32 bits, so this branch reads 32-bit BGRX and ignores
            // the fourth byte.
            default: out[x] = qRgb(row[4 * x + 2], row[4 * x + 1], row[4 * x]); break;
            }
        }
    }
}

// RLE8 over the previous picture: encoded runs, end of line, end of picture, deltas and
// absolute runs; every write is clipped to the picture and every read to the chunk.
void DecodeRle8(const QByteArray& d, Range r, const ParseState& s, bool bottomUp, QImage& img)
{
    const int w = img.width(), h = img.height();
    const auto* p = reinterpret_cast<const unsigned char*>(d.constData());
    qsizetype at = r.begin;
    int x = 0, y = 0;  // y counts DIB rows from the bottom
    // Off-picture writes are dropped, but x still advances, so later pixels of the run stay in
    // place.
    auto put = [&](unsigned index) {
        if (x < w && y < h) img.setPixel(x, bottomUp ? h - 1 - y : y, PaletteColour(s.palette, index));
        ++x;
    };
    while (at + 2 <= r.end) {
        const unsigned count = p[at], value = p[at + 1];
        at += 2;
        if (count > 0) {
            for (unsigned i = 0; i < count && x < w; ++i) put(value);
            continue;
        }
        // A zero count is an escape: 0 ends the line, 1 ends the picture and 2 is a delta of x and
        // y bytes. Anything else is an absolute run, where 00 03 05 06 07 00 puts 5, 6 and 7 and
        // skips one pad byte.
        if (value == 0) {
            x = 0;
            ++y;
        } else if (value == 1) {
            return;
        } else if (value == 2) {
            if (at + 2 > r.end) return;
            x += p[at];
            y += p[at + 1];
            at += 2;
        } else {
            if (value > r.end - at) return;
            for (unsigned i = 0; i < value; ++i) put(p[at + i]);
            at += value + (value & 1);
        }
        // Once y passes the top row nothing more can be drawn, so decoding stops.
        if (y >= h) return;
    }
}

}  // namespace

// Offsets 48, 64 and 68 are the avih total frames, width and height when the header list comes
// first, as WriteAviClipRle8 lays it out; other layouts yield whatever bytes sit there, and fields
// beyond the data keep their defaults.
TAviClipInfo ReadAviClipInfo(const QByteArray& data)
{
    TAviClipInfo info;
    if (Fits(data, 48, 4)) info.FrameCount = static_cast<int32_t>(Le32(data, 48));
    if (Fits(data, 64, 4)) info.Width = static_cast<int32_t>(Le32(data, 64));
    if (Fits(data, 68, 4)) info.Height = static_cast<int32_t>(Le32(data, 68));
    return info;
}

std::optional<TAviClip> TAviClip::Parse(const QByteArray& data)
{
    if (!IsFourCC(data, 0, "RIFF") || !IsFourCC(data, 8, "AVI ")) return std::nullopt;
    const uint32_t riffSize = Le32(data, 4);
    // The walk is limited to the declared RIFF body but never runs past the bytes present: 1000
    // bytes of data with a RIFF size of 5000 give an end of 1000.
    const qsizetype end = std::min<qsizetype>(data.size(), 8 + static_cast<qsizetype>(std::min<uint32_t>(riffSize, 0x7FFFFFF0u)));
    ParseState s{data, false, 0, false, 0, 0, 0, 0, {}, {}};
    WalkChunks(s, Range{12, end}, 0, false);
    if (!s.haveAvih || !s.haveFormat || s.frames.empty()) return std::nullopt;
    // Compression 1 is BI_RLE8, which is accepted only at 8 bits; compression 0 is BI_RGB.
    const bool rle = s.compression == 1 && s.bitCount == 8;
    const bool rgb = s.compression == 0 && (s.bitCount == 8 || s.bitCount == 24 || s.bitCount == 32);
    if (!rle && !rgb) return std::nullopt;
    const int64_t w = s.width;
    // A negative height marks top-down rows, so its magnitude is the picture height.
    const int64_t h = s.height < 0 ? -static_cast<int64_t>(s.height) : s.height;
    if (w <= 0 || h <= 0 || w * h > kMaxFramePixels) return std::nullopt;
    // Fewer frames are kept when the file has more than kMaxClipPixels allows at this frame size.
    const int64_t frames = std::min<int64_t>(static_cast<int64_t>(s.frames.size()), kMaxClipPixels / (w * h));
    if (frames <= 0) return std::nullopt;
    TAviClip clip;
    clip.FSize = QSize(static_cast<int>(w), static_cast<int>(h));
    clip.FMicroSecPerFrame = static_cast<int>(std::min<uint32_t>(s.microSec, 10'000'000));
    const bool bottomUp = s.height > 0;
    QImage picture(clip.FSize, QImage::Format_RGB32);
    // The picture starts as palette entry 0 (black without a palette), because RLE deltas and
    // short RGB frames leave earlier pixels showing.
    picture.fill(PaletteColour(s.palette, 0));
    for (int64_t i = 0; i < frames; ++i) {
        const Range r = s.frames[static_cast<size_t>(i)];
        if (rle)
            DecodeRle8(data, r, s, bottomUp, picture);
        else
            DecodeRgb(data, r, s, bottomUp, picture);
        // QImage::copy makes a deep copy, so each stored frame keeps its pixels while picture goes
        // on being overwritten.
        clip.FFrames.push_back(picture.copy());
    }
    return clip;
}

namespace {

void Put32(QByteArray& b, uint32_t v)
{
    const char bytes[4] = {static_cast<char>(v & 0xFF), static_cast<char>((v >> 8) & 0xFF),
                           static_cast<char>((v >> 16) & 0xFF), static_cast<char>((v >> 24) & 0xFF)};
    b.append(bytes, 4);
}
void Put16(QByteArray& b, uint16_t v)
{
    const char bytes[2] = {static_cast<char>(v & 0xFF), static_cast<char>(v >> 8)};
    b.append(bytes, 2);
}
void PutCC(QByteArray& b, const char* cc) { b.append(cc, 4); }
// Overwrites four bytes in place, to fill in a size field once its contents have been appended.
void Patch32(QByteArray& b, qsizetype at, uint32_t v)
{
    for (int i = 0; i < 4; ++i) b[at + i] = static_cast<char>((v >> (8 * i)) & 0xFF);
}

// Rows go from the bottom up in DIB order, using only encoded runs of up to 255. Each row ends
// with 00 00 and the top row with 00 01 (end of picture), so a row 5 5 5 7 becomes 03 05 01 07 00
// 00.
QByteArray EncodeRle8(const QImage& frame)
{
    QByteArray out;
    const int w = frame.width(), h = frame.height();
    for (int y = h - 1; y >= 0; --y) {
        const uchar* row = frame.constScanLine(y);
        int x = 0;
        while (x < w) {
            int run = 1;
            while (x + run < w && run < 255 && row[x + run] == row[x]) ++run;
            out.append(static_cast<char>(run));
            out.append(static_cast<char>(row[x]));
            x += run;
        }
        out.append('\0');
        out.append(y == 0 ? '\1' : '\0');
    }
    return out;
}

}  // namespace

// Every frame uses the first frame's size and colour table. The palette is always written as 256
// entries, padded with black.
QByteArray WriteAviClipRle8(const std::vector<QImage>& frames, int microSecPerFrame)
{
    if (frames.empty()) return QByteArray();
    const int w = frames[0].width(), h = frames[0].height();
    const QList<QRgb> table = frames[0].colorTable();
    QByteArray b;
    PutCC(b, "RIFF");
    Put32(b, 0);
    PutCC(b, "AVI ");
    // Header list: the main header's total frames, width and height land at 48, 64 and 68.
    PutCC(b, "LIST");
    // Each LIST records its size offset, and the size is patched later as the byte count after
    // that field.
    const qsizetype hdrlSize = b.size();
    Put32(b, 0);
    PutCC(b, "hdrl");
    PutCC(b, "avih");
    // Both avih and strh hold 56 bytes of fields.
    Put32(b, 56);
    Put32(b, static_cast<uint32_t>(microSecPerFrame));
    Put32(b, 0);                                   // max bytes per second
    Put32(b, 0);                                   // padding granularity
    Put32(b, 0);                                   // flags
    Put32(b, static_cast<uint32_t>(frames.size()));  // total frames
    Put32(b, 0);                                   // initial frames
    Put32(b, 1);                                   // streams
    Put32(b, 0);                                   // suggested buffer size
    Put32(b, static_cast<uint32_t>(w));
    Put32(b, static_cast<uint32_t>(h));
    for (int i = 0; i < 4; ++i) Put32(b, 0);
    PutCC(b, "LIST");
    const qsizetype strlSize = b.size();
    Put32(b, 0);
    PutCC(b, "strl");
    PutCC(b, "strh");
    Put32(b, 56);
    PutCC(b, "vids");
    PutCC(b, "RLE ");
    Put32(b, 0);
    Put16(b, 0);
    Put16(b, 0);
    Put32(b, 0);
    // scale / rate gives seconds per frame, so 40000 µs is 25 frames per second.
    Put32(b, static_cast<uint32_t>(microSecPerFrame));  // scale
    Put32(b, 1'000'000);                                 // rate
    Put32(b, 0);
    Put32(b, static_cast<uint32_t>(frames.size()));
    Put32(b, 0);
    Put32(b, 0xFFFFFFFFu);
    Put32(b, 0);
    Put16(b, 0);
    Put16(b, 0);
    Put16(b, static_cast<uint16_t>(w));
    Put16(b, static_cast<uint16_t>(h));
    PutCC(b, "strf");
    // The strf body is the 40-byte header plus 256 four-byte entries, 1064 bytes, and the parser
    // finds the palette after the header size of 40.
    Put32(b, 40 + 4 * 256);
    Put32(b, 40);
    Put32(b, static_cast<uint32_t>(w));
    Put32(b, static_cast<uint32_t>(h));
    Put16(b, 1);
    Put16(b, 8);
    Put32(b, 1);  // BI_RLE8
    Put32(b, 0);
    Put32(b, 0);
    Put32(b, 0);
    Put32(b, 256);
    Put32(b, 0);
    for (int i = 0; i < 256; ++i) {
        const QRgb c = i < table.size() ? table[i] : qRgb(0, 0, 0);
        b.append(static_cast<char>(qBlue(c)));
        b.append(static_cast<char>(qGreen(c)));
        b.append(static_cast<char>(qRed(c)));
        b.append('\0');
    }
    Patch32(b, strlSize, static_cast<uint32_t>(b.size() - strlSize - 4));
    Patch32(b, hdrlSize, static_cast<uint32_t>(b.size() - hdrlSize - 4));
    PutCC(b, "LIST");
    const qsizetype moviSize = b.size();
    Put32(b, 0);
    PutCC(b, "movi");
    for (const QImage& f : frames) {
        // Each frame is mapped onto the first frame's table, so colours it lacks become their
        // nearest entries.
        const QByteArray data = EncodeRle8(f.convertToFormat(QImage::Format_Indexed8, table));
        PutCC(b, "00dc");
        Put32(b, static_cast<uint32_t>(data.size()));
        b.append(data);
        // The odd-length pad matches the walker's skip of size & 1.
        if (data.size() & 1) b.append('\0');
    }
    Patch32(b, moviSize, static_cast<uint32_t>(b.size() - moviSize - 4));
    // The RIFF size counts everything after the first eight bytes.
    Patch32(b, 4, static_cast<uint32_t>(b.size() - 8));
    return b;
}
