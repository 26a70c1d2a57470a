/*
 * Builds RIFF WAVE files in memory, byte by byte in little-endian order, for tests of code that
 * reads sound files. A Spec describes the format fields, the sample bytes and any extra chunks,
 * and Build assembles the whole file from it: extra chunks can go before the format chunk, between
 * it and the data chunk or after the data. The data chunk can also come first or carry a false
 * size. Samples16 and Generated16 make 16-bit sample bytes, and TempDirTest gives each test a
 * folder in which Write stores a built file and returns its path.
 */
#pragma once

#include <gtest/gtest.h>

#include <cstdint>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "TempDir.h"

// Small WAVE files written byte by byte for tests that read sound files.
namespace wavetest {

// Keeps only the low 16 bits of v, low byte first, so Put16(b, 0x12345) appends the same two bytes
// as Put16(b, 0x2345).
inline void Put16(std::vector<uint8_t>& b, uint32_t v)
{
    b.push_back(static_cast<uint8_t>(v));
    b.push_back(static_cast<uint8_t>(v >> 8));
}
// Two 16-bit halves, low half first, which gives the whole value in little-endian order.
inline void Put32(std::vector<uint8_t>& b, uint32_t v)
{
    Put16(b, v);
    Put16(b, v >> 16);
}
// Exactly four characters are copied and nothing else is checked, so id must hold at least four.
inline void PutId(std::vector<uint8_t>& b, const char* id)
{
    for (int i = 0; i < 4; ++i) b.push_back(static_cast<uint8_t>(id[i]));
}

// An extra chunk for Spec: a four-character id and a body that PutChunk pads when its size is odd.
struct Chunk {
    std::string id;
    std::vector<uint8_t> body;
};

// A file's description: the format fields, the sample bytes, and chunks around them.
struct Spec {
    uint16_t formatTag = 1;
    uint16_t channels = 2;
    uint32_t rate = 44100;
    uint16_t bits = 16;
    uint32_t formatSize = 16;                // bytes of the "fmt " chunk (extra bytes are zeros)
    std::vector<uint8_t> data;               // the "data" chunk's contents
    int64_t dataSizeField = -1;              // the size written for "data"; -1: its real size
    std::vector<Chunk> before;               // chunks before "fmt "
    std::vector<Chunk> between;              // chunks between "fmt " and "data"
    std::vector<Chunk> after;                // chunks after "data"
    bool dataFirst = false;                  // "data" before "fmt "
};

// The size field counts the body without the pad byte, and the pad keeps the next chunk at an even
// offset, as RIFF requires.
inline void PutChunk(std::vector<uint8_t>& b, const Chunk& c)
{
    PutId(b, c.id.c_str());
    Put32(b, static_cast<uint32_t>(c.body.size()));
    b.insert(b.end(), c.body.begin(), c.body.end());
    if (c.body.size() & 1) b.push_back(0);
}

inline std::vector<uint8_t> Build(const Spec& s)
{
    std::vector<uint8_t> fmt;
    Put16(fmt, s.formatTag);
    Put16(fmt, s.channels);
    Put32(fmt, s.rate);
    // Channels times whole bytes per sample: 2 channels of 16 bits give 4, so 44100 Hz gives a
    // byte rate of 176400 and a block align of 4.
    const uint32_t frameBytes = s.channels * (s.bits / 8u);
    Put32(fmt, s.rate * frameBytes);
    Put16(fmt, frameBytes);
    Put16(fmt, s.bits);
    // The 16 bytes written above are grown with zeros to formatSize, or cut when formatSize is
    // smaller.
    fmt.resize(s.formatSize, 0);

    std::vector<uint8_t> data;
    PutId(data, "data");
    // A non-negative dataSizeField changes only the header; the bytes written and the pad still
    // follow the real length of s.data.
    Put32(data, s.dataSizeField < 0 ? static_cast<uint32_t>(s.data.size()) : static_cast<uint32_t>(s.dataSizeField));
    data.insert(data.end(), s.data.begin(), s.data.end());
    if (s.data.size() & 1) data.push_back(0);

    std::vector<uint8_t> body;
    PutId(body, "WAVE");
    for (const auto& c : s.before) PutChunk(body, c);
    if (s.dataFirst) body.insert(body.end(), data.begin(), data.end());
    PutChunk(body, {"fmt ", fmt});
    for (const auto& c : s.between) PutChunk(body, c);
    if (!s.dataFirst) body.insert(body.end(), data.begin(), data.end());
    for (const auto& c : s.after) PutChunk(body, c);

    std::vector<uint8_t> file;
    PutId(file, "RIFF");
    // Counts everything after this field, from "WAVE" to the end of the last chunk, pad bytes
    // included.
    Put32(file, static_cast<uint32_t>(body.size()));
    file.insert(file.end(), body.begin(), body.end());
    return file;
}

inline std::vector<uint8_t> Samples16(const std::vector<int16_t>& samples)
{
    std::vector<uint8_t> b;
    for (int16_t s : samples) Put16(b, static_cast<uint16_t>(s));
    return b;
}

inline void WriteBytes(const std::string& path, const std::vector<uint8_t>& bytes)
{
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
}

inline std::vector<uint8_t> ReadBytes(const std::string& path)
{
    std::ifstream in(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

// The caller keeps at + 3 inside b; no bounds are checked.
inline uint32_t Le32At(const std::vector<uint8_t>& b, size_t at)
{
    return b[at] | (b[at + 1] << 8) | (b[at + 2] << 16) | (static_cast<uint32_t>(b[at + 3]) << 24);
}

// A 16-bit file whose sample n of channel c is f(n, c).
template <class F>
std::vector<uint8_t> Generated16(uint16_t channels, uint32_t rate, uint32_t frames, F f)
{
    // Samples are interleaved frame by frame, so frame n holds f(n, 0) up to f(n, channels - 1);
    // every other Spec field keeps its default.
    std::vector<int16_t> s;
    s.reserve(static_cast<size_t>(frames) * channels);
    for (uint32_t n = 0; n < frames; ++n)
        for (uint16_t c = 0; c < channels; ++c) s.push_back(f(n, c));
    Spec spec;
    spec.channels = channels;
    spec.rate = rate;
    spec.data = Samples16(s);
    return Build(spec);
}

// A fresh temporary directory per test, removed afterwards.
class TempDirTest : public ::testing::Test {
protected:
    // A folder that could not be made stops the test here, before its body runs.
    void SetUp() override { ASSERT_TRUE(folder.isValid()); }
    std::string Path(const std::string& name) const { return dir + "/" + name; }
    std::string Write(const std::string& name, const std::vector<uint8_t>& bytes) const
    {
        WriteBytes(Path(name), bytes);
        return Path(name);
    }

    TempDir folder;
    // Initialised after folder because it is declared after it, so path() is called on a
    // constructed TempDir.
    const std::string dir = folder.path();
};

}  // namespace wavetest
