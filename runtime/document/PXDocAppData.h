#pragma once

#include <iosfwd>
#include <string>

// The application's own sections of the document (window layout, notes). The document offers
// it every section name it does not handle itself and tells it when it is cleared. The
// application owns the object; the document never deletes it. UI thread.
class PXDocAppData {
public:
    // The document is about to delete its contraptions (a New, an Open, a Revert): whatever shows
    // their controllers lets go of them now.
    virtual void Clearing() {}
    // The document was cleared.
    virtual void Reset() = 0;
    // `in` holds exactly the section's entry lines (each a tab, the text, "\n"). True when the
    // name was recognised and the section consumed; false, without reading, otherwise.
    virtual bool ReadSection(const std::string& name, std::istream& in) = 0;
    // Writes every section line and its tab-led lines, each line ended with CR LF.
    virtual void WriteSections(std::ostream& out) = 0;

protected:
    ~PXDocAppData() = default;
};
