/*
 * Reads and writes the text form of a patch. Read walks the text section by section, hands each
 * contraption entry and each connection entry to its handler, skips the entries of any other
 * section and stops at the end marker or the end of the text. WriteConnection writes one
 * tab-separated connection entry in the order ReadConnections parses it. IsPatchText tests whether
 * a text starts with the contraptions header.
 */
#include "PXPatchText.h"

#include <sstream>

#include "PXDocumentLineReader.h"
#include "PXTextFormat.h"
#include "PXTextTokens.h"

namespace PXPatchText {

bool IsPatchText(std::string_view start)
{
    const std::string_view header(kContraptionsHeader);
    // The header alone, with nothing after it, is not patch text.
    return start.size() > header.size() && start.substr(0, header.size()) == header;
}

void WriteConnection(std::ostream& out, std::string_view source, int outlet, std::string_view target, int inlet)
{
    out << '\t';
    WriteToken(out, source);
    out << '\t' << outlet << '\t';
    WriteToken(out, target);
    out << '\t' << inlet << '\n';
}

namespace {

// The next entry line of the current section without its tab; over-long entries are skipped.
bool NextEntry(PXDocumentLineReader& lines, std::string& entry)
{
    while (lines.NextIsEntry()) {
        if (lines.Next(entry) == PXDocumentLineReader::Result::Line) {
            // Drops the tab that starts every entry line.
            entry.erase(0, 1);
            return true;
        }
    }
    return false;
}

void ReadContraptions(PXDocumentLineReader& lines, const std::function<void(const ContraptionEntry&)>& handler)
{
    std::string entry;
    while (NextEntry(lines, entry)) {
        std::istringstream text(entry);
        ContraptionEntry e;
        e.typeName = ReadToken(text);
        e.name = ReadToken(text);
        // An entry whose tokens fail or whose type name is empty is skipped; the rest of the line
        // is kept whole, read up to a NUL.
        if (!text || e.typeName.empty()) continue;
        std::getline(text, e.rest, '\0');
        if (handler) handler(e);
    }
}

void ReadConnections(PXDocumentLineReader& lines, const std::function<void(const ConnectionEntry&)>& handler)
{
    std::string entry;
    while (NextEntry(lines, entry)) {
        std::istringstream text(entry);
        PXClassicNumberFormat format(text);
        ConnectionEntry e;
        e.source = ReadToken(text);
        text >> e.outlet;
        e.target = ReadToken(text);
        text >> e.inlet;
        // A failed token or number anywhere skips the connection.
        if (!text) continue;
        if (handler) handler(e);
    }
}

}  // namespace

void Read(std::string_view text, const std::function<void(const ContraptionEntry&)>& onContraption,
          const std::function<void(const ConnectionEntry&)>& onConnection)
{
    std::istringstream in{std::string(text)};
    PXDocumentLineReader lines(in, kMaxLineLength);
    std::string header;
    for (;;) {
        const auto result = lines.Next(header);
        if (result == PXDocumentLineReader::Result::End) return;
        // A result other than Line, such as an over-long header, falls to the last branch, whose
        // entries are skipped.
        if (result == PXDocumentLineReader::Result::Line && header == kEnd) return;
        if (result == PXDocumentLineReader::Result::Line && header == kContraptionsHeader)
            ReadContraptions(lines, onContraption);
        else if (result == PXDocumentLineReader::Result::Line && header == kConnectionsHeader)
            ReadConnections(lines, onConnection);
        else
            while (lines.NextIsEntry()) lines.Skip();
    }
}

}  // namespace PXPatchText
