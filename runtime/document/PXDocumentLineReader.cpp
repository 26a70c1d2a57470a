#include "PXDocumentLineReader.h"

#include <istream>

namespace {
using Traits = std::char_traits<char>;
}  // namespace

PXDocumentLineReader::Result PXDocumentLineReader::Next(std::string& line)
{
    line.clear();
    if (AtEnd()) return Result::End;
    std::streambuf* buffer = in.rdbuf();
    bool truncated = false;
    for (;;) {
        const int c = buffer->sbumpc();
        if (Traits::eq_int_type(c, Traits::eof())) {
            in.setstate(std::ios::eofbit);
            break;
        }
        if (c == '\n') break;
        if (line.size() < maxLength)
            line.push_back(Traits::to_char_type(c));
        else
            truncated = true;
    }
    // A CR before the line end (or the end of the input) belongs to the line end.
    if (!truncated && !line.empty() && line.back() == '\r') line.pop_back();
    return truncated ? Result::Truncated : Result::Line;
}

bool PXDocumentLineReader::NextIsEntry()
{
    return !AtEnd() && in.rdbuf()->sgetc() == '\t';
}

bool PXDocumentLineReader::Skip()
{
    if (AtEnd()) return false;
    std::streambuf* buffer = in.rdbuf();
    for (;;) {
        const int c = buffer->sbumpc();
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
    if (Traits::eq_int_type(in.rdbuf()->sgetc(), Traits::eof())) {
        in.setstate(std::ios::eofbit);
        return true;
    }
    return false;
}
