/*
 * Reads lines straight from the stream's buffer, one character at a time, so that a line's length
 * is bounded while it is read. Take and Look send each buffer access through Guarded. Append, Skip
 * and NextIsEntry first ask AtEnd, which sets eofbit once the buffer has nothing left.
 */
#include "PXDocumentLineReader.h"

#include <istream>

namespace {
using Traits = std::char_traits<char>;
}  // namespace

template <class Access>
int PXDocumentLineReader::Guarded(Access access) noexcept
{
    try {
        return access(*in.rdbuf());
    } catch (...) {
        // A buffer that throws marks the reader failed, and the badbit set below makes every later
        // AtEnd report the end.
        failed = true;
    }
    try {
        in.setstate(std::ios::badbit);
    } catch (...) {
        // A stream that throws on a bad state: the state is set all the same.
    }
    return Traits::eof();
}

int PXDocumentLineReader::Take() noexcept
{
    return Guarded([](std::streambuf& b) { return b.sbumpc(); });
}

int PXDocumentLineReader::Look() noexcept
{
    return Guarded([](std::streambuf& b) { return b.sgetc(); });
}

PXDocumentLineReader::Result PXDocumentLineReader::Append(std::string& text, size_t lineLimit)
{
    if (AtEnd()) return Result::End;
    const size_t start = text.size();
    bool truncated = false;
    for (;;) {
        const int c = Take();
        if (Traits::eq_int_type(c, Traits::eof())) {
            in.setstate(std::ios::eofbit);
            break;
        }
        if (c == '\n') break;
        // Past the limit, characters are still consumed up to the line end, so the next read
        // starts on the next line: with a limit of 3, "abcdef\n" keeps "abc" and yields Truncated.
        if (text.size() - start < lineLimit)
            text.push_back(Traits::to_char_type(c));
        else
            truncated = true;
    }
    // A CR before the line end (or the end of the input) belongs to the line end.
    if (!truncated && text.size() > start && text.back() == '\r') text.pop_back();
    return truncated ? Result::Truncated : Result::Line;
}

bool PXDocumentLineReader::NextIsEntry()
{
    return !AtEnd() && Look() == '\t';
}

bool PXDocumentLineReader::Skip()
{
    if (AtEnd()) return false;
    for (;;) {
        const int c = Take();
        if (Traits::eq_int_type(c, Traits::eof())) {
            in.setstate(std::ios::eofbit);
            return true;
        }
        if (c == '\n') return true;
    }
}

bool PXDocumentLineReader::AtEnd()
{
    if (!in.good() || !in.rdbuf()) return true;
    if (Traits::eq_int_type(Look(), Traits::eof())) {
        in.setstate(std::ios::eofbit);
        return true;
    }
    return false;
}
