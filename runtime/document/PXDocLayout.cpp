#include "PXDocLayout.h"

#include <istream>
#include <ostream>
#include <sstream>
#include <utility>

#include "PXTextFormat.h"

namespace {

constexpr const char* kLineEnd = "\r\n";

// The next entry line of the section without its tab. The stream holds only the entry lines, one
// per line feed, their line ends already taken off: a carriage return left at the end of a line
// belongs to the text (a note line ending in one reads back as it was written).
bool NextEntry(std::istream& in, std::string& line)
{
    if (!std::getline(in, line)) return false;
    if (!line.empty() && line.front() == '\t') line.erase(0, 1);
    return true;
}

// Reads the integers of one entry line into `values`; each that cannot be read is left alone.
template <class... Values>
void ReadIntegers(std::istream& in, Values&... values)
{
    std::string line;
    if (!NextEntry(in, line)) return;
    std::istringstream text(line);
    PXClassicNumberFormat format(text);
    auto readOne = [&text](auto& value) {
        long long v = 0;
        if (text >> v) value = static_cast<std::remove_reference_t<decltype(value)>>(v);
    };
    (readOne(values), ...);
}

void ReadFlag(std::istream& in, bool& flag)
{
    int value = flag ? 1 : 0;
    ReadIntegers(in, value);
    flag = value != 0;
}

}  // namespace

void PXDocLayout::SetNotesText(const std::string& text)
{
    notes.clear();
    if (text.empty()) return;
    size_t start = 0;
    for (;;) {
        const size_t end = text.find('\n', start);
        std::string line = text.substr(start, end == std::string::npos ? std::string::npos : end - start);
        if (!line.empty() && line.back() == '\r') line.pop_back();
        notes.push_back(std::move(line));
        if (end == std::string::npos) break;
        start = end + 1;
    }
}

std::string PXDocLayout::NotesText() const
{
    std::string text;
    for (size_t i = 0; i < notes.size(); ++i) {
        if (i > 0) text += '\n';
        text += notes[i];
    }
    return text;
}

void PXDocLayout::WriteSections(std::ostream& out) const
{
    PXClassicNumberFormat format(out);
    out << "splitter:" << kLineEnd << '\t' << patcherWidth << kLineEnd;
    out << "visual1:" << kLineEnd << '\t' << patcherWidth << kLineEnd << '\t' << (patcherVisible ? 1 : 0) << kLineEnd
        << '\t' << (propertiesVisible ? 1 : 0) << kLineEnd;
    out << "visual2:" << kLineEnd << '\t' << automationHeight << kLineEnd << '\t' << (automationVisible ? 1 : 0)
        << kLineEnd;
    if (!notesVisible && notes.empty()) return;
    out << "notes:" << kLineEnd << '\t' << (notesVisible ? 1 : 0) << ' ' << notesLeft << ' ' << notesTop << ' '
        << notesWidth << ' ' << notesHeight << kLineEnd;
    for (const std::string& line : notes) out << '\t' << line << kLineEnd;
}

int PXDocLayout::LimitedSize(int size, int maximum) noexcept
{
    return static_cast<unsigned>(size) > static_cast<unsigned>(maximum) ? maximum : size;
}

bool PXDocLayout::ReadSection(const std::string& name, std::istream& in)
{
    if (name == "splitter:") {
        ReadIntegers(in, patcherWidth);
    } else if (name == "visual1:") {
        ReadIntegers(in, patcherWidth);
        ReadFlag(in, patcherVisible);
        ReadFlag(in, propertiesVisible);
    } else if (name == "visual2:") {
        ReadIntegers(in, automationHeight);
        ReadFlag(in, automationVisible);
    } else if (name == "notes:") {
        ReadIntegers(in, notesVisible, notesLeft, notesTop, notesWidth, notesHeight);
        std::string line;
        while (NextEntry(in, line)) notes.push_back(std::move(line));
    } else {
        return false;
    }
    return true;
}
