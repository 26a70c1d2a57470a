#include "PXOldDocumentUpgrade.h"

#include <istream>
#include <ostream>
#include <sstream>

#include "PXDocumentLineReader.h"
#include "PXTextFormat.h"

namespace {

constexpr const char* kLineEnd = "\r\n";
constexpr int kPresetCount = 20;

struct BadList {};

char NextNonBlank(std::istream& in)
{
    char c;
    if (!(in >> c)) throw BadList{};
    return c;
}

template <class T>
T Number(std::istream& in)
{
    T value{};
    if (!(in >> value)) throw BadList{};
    return value;
}

// Reads the opening brace and looks at the next character: true for an empty list "{ }", whose
// closing brace is then consumed; otherwise the character is put back.
bool OpenList(std::istream& in)
{
    NextNonBlank(in);
    const char second = NextNonBlank(in);
    if (second == '}') return true;
    in.putback(second);
    return false;
}

// LeftDelay, RightDelay, Feedback, WetDryMix, DelayUnits -> DelayUnits first.
void RewriteDelayList(std::istream& in, std::ostream& out)
{
    if (OpenList(in)) {
        out << "{  }";
        return;
    }
    const auto a = Number<int>(in);
    NextNonBlank(in);
    const auto b = Number<int>(in);
    NextNonBlank(in);
    const auto c = Number<double>(in);
    NextNonBlank(in);
    const auto d = Number<double>(in);
    NextNonBlank(in);
    const auto e = Number<int>(in);
    NextNonBlank(in);
    out << "{ " << e << ", " << a << ", " << b << ", " << c << ", " << d << " }";
}

// The first two values become one range value "low high"; the rest is copied as it stands.
void RewriteRangeList(std::istream& in, std::ostream& out)
{
    if (OpenList(in)) {
        out << "{  }";
        return;
    }
    const auto x = Number<float>(in);
    NextNonBlank(in);
    const auto y = Number<float>(in);
    NextNonBlank(in);
    out << "{ " << static_cast<double>(x) << " " << static_cast<double>(y) << ", ";
    for (;;) {
        const int c = in.get();
        if (c == std::char_traits<char>::eof()) throw BadList{};
        out.put(static_cast<char>(c));
        if (c == '}') break;
    }
}

// Reads up to the next tab (consumed) or the end of the line.
std::string UpToTab(std::istream& in)
{
    std::string text;
    std::getline(in, text, '\t');
    return text;
}

}  // namespace

std::string UpgradeOldContraptionLine(const std::string& line)
{
    std::istringstream in(line);
    PXClassicNumberFormat inFormat(in);
    const std::string type = UpToTab(in);
    void (*rewrite)(std::istream&, std::ostream&) = nullptr;
    if (type == "SDelay")
        rewrite = RewriteDelayList;
    else if (type == "Phaser" || type == "Flanger")
        rewrite = RewriteRangeList;
    if (!rewrite || !in) return line;

    std::ostringstream out;
    PXClassicNumberFormat outFormat(out);
    try {
        out << type << '\t' << UpToTab(in) << '\t';
        rewrite(in, out);
        if (OpenList(in)) {
            out << "\t{ }";  // a contraption without presets
        } else {
            out << "\t{ ";
            for (int i = 0; i < kPresetCount; ++i) {
                if (i > 0) out << ", ";
                rewrite(in, out);
                NextNonBlank(in);  // "," or the group's "}"
            }
            out << " }";
        }
    } catch (const BadList&) {
        return line;
    }
    in.clear();
    std::string rest;
    std::getline(in, rest, '\0');
    out << rest;
    return out.str();
}

bool UpgradeOldDocument(std::istream& in, std::ostream& out)
{
    PXDocumentLineReader lines(in);
    std::string line;
    out << ".pxh 0.6" << kLineEnd;
    if (lines.Next(line) != PXDocumentLineReader::Result::Line) return false;
    while (line != "end") {
        const bool contraptions = line == "contraptions:";
        out << line << kLineEnd;
        // Other sections' lines are copied as they are (the notes' as long as the user wrote them);
        // the reader of the upgraded text bounds each by its section.
        const size_t limit = contraptions ? PXDocumentLineReader::kMaxLineLength
                                          : PXDocumentLineReader::kMaxTextSectionLength;
        while (lines.NextIsEntry()) {
            if (lines.Next(line, limit) != PXDocumentLineReader::Result::Line) return false;
            if (contraptions)
                out << '\t' << UpgradeOldContraptionLine(line.substr(1)) << kLineEnd;
            else
                out << line << kLineEnd;
        }
        if (lines.Next(line) != PXDocumentLineReader::Result::Line) return false;
    }
    out << "end" << kLineEnd;
    return true;
}
