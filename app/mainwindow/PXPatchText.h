#pragma once

#include <functional>
#include <iosfwd>
#include <string>
#include <string_view>

// A part of a patch as clipboard text:
//
//   contraptions:
//   <tab>Type<tab>Name<tab>properties ... window state      (positions relative to the group)
//   connections:
//   <tab>Source<tab>outlet<tab>Target<tab>inlet
//   end
//
// Names with blanks are written in double quotes. The reader takes text from anywhere: lines end
// with LF or CR LF, a line longer than kMaxLineLength is skipped whole, an entry whose numbers do
// not read is skipped, and text without "end" ends where it ends. No Qt; any thread.
namespace PXPatchText {

inline constexpr const char* kContraptionsHeader = "contraptions:";
inline constexpr const char* kConnectionsHeader = "connections:";
inline constexpr const char* kEnd = "end";
// Far beyond a contraption line with twenty presets of a large plug-in.
inline constexpr size_t kMaxLineLength = size_t{4} << 20;
// The clipboard test looks at this many characters only.
inline constexpr size_t kProbeLength = 62;

// Whether `start` (the first kProbeLength characters of a text suffice) is patch text: it begins
// with "contraptions:" and holds at least one more character.
bool IsPatchText(std::string_view start);

// One connection entry, the names quoted where needed, with its tab and line end.
void WriteConnection(std::ostream& out, std::string_view source, int outlet, std::string_view target, int inlet);

// An entry of the "contraptions:" section: the two names, and the rest of the line for the new
// contraption to read (properties, presets, window state).
struct ContraptionEntry {
    std::string typeName;
    std::string name;
    std::string rest;
};
struct ConnectionEntry {
    std::string source;
    int outlet = 0;
    std::string target;
    int inlet = 0;
};

// Reads `text` section by section, in text order, up to "end" or the end of the text, and calls
// the handlers once per readable entry. Entries of other sections are skipped.
void Read(std::string_view text, const std::function<void(const ContraptionEntry&)>& onContraption,
          const std::function<void(const ConnectionEntry&)>& onConnection);

}  // namespace PXPatchText
