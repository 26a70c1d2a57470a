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
    // Far beyond any line of numbers a document writes (a plug-in with thousands of parameters and
    // its twenty presets stays well below it).
    static constexpr size_t kMaxLineLength = size_t{16} << 20;
    // The sections the application keeps hold the user's own text (the notes), in lines as long as
    // the user wrote them: all their lines together may hold this much.
    static constexpr size_t kMaxTextSectionLength = size_t{1} << 30;

    enum class Result {
        Line,       // a whole line
        Truncated,  // the line's first maxLength characters; the rest was skipped up to its line end
        End,        // nothing left (end of input or a failed stream)
    };

    explicit PXDocumentLineReader(std::istream& in, size_t maxLength = kMaxLineLength) noexcept
        : in(in), maxLength(maxLength)
    {
    }

    Result Next(std::string& line) { return Next(line, maxLength); }
    // The same with a bound of this line's own.
    Result Next(std::string& line, size_t lineLimit)
    {
        line.clear();
        return Append(line, lineLimit);
    }
    // Appends the next line (at most `lineLimit` characters of it) to `text`, which keeps what it
    // held: a section gathered line by line is not copied once more for each line.
    Result Append(std::string& text, size_t lineLimit);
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
