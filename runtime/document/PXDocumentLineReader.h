#pragma once

#include <cstddef>
#include <iosfwd>
#include <string>

// Reads document text line by line with a bound on what one line may hold, so that a damaged or
// endless input never grows memory without limit and every read ends at the end of the input or
// a failed stream. Lines end with LF or CR LF; the line end is not part of the line. A read error
// (a file stream's buffer throws when the disk or share fails) ends the input like its end, and
// Failed tells them apart; nothing here throws it on.
class PXDocumentLineReader {
public:
    // Far beyond any line a document writes (a plug-in with thousands of parameters and its
    // twenty presets stays well below it).
    static constexpr size_t kMaxLineLength = size_t{16} << 20;

    enum class Result {
        Line,       // a whole line
        Truncated,  // the line's first maxLength characters; the rest was skipped up to its line end
        End,        // nothing left (end of input or a failed stream)
    };

    explicit PXDocumentLineReader(std::istream& in, size_t maxLength = kMaxLineLength) noexcept
        : in(in), maxLength(maxLength)
    {
    }

    Result Next(std::string& line);
    // Whether the next line begins with a tab (an entry of the current section).
    bool NextIsEntry();
    // Skips the next line, whatever its length. False when nothing was left.
    bool Skip();
    bool AtEnd();
    // Whether the input ended in a read error rather than at its end.
    bool Failed() const noexcept { return failed; }

private:
    // The stream buffer's next character (taken, or only looked at); the end on a read error.
    int Take() noexcept;
    int Look() noexcept;
    template <class Access>
    int Guarded(Access access) noexcept;

    std::istream& in;
    size_t maxLength;
    bool failed = false;
};
