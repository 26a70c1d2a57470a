#pragma once

#include <atomic>
#include <optional>
#include <string>

#include "KWDocumentDialogs.h"

// A document with a file: path, title, modified flag, and the New, Open, Save, Save As, Revert
// and close-query sequences. A derived class supplies Clear, Read and Write. UI thread, except
// SetModified, which any thread may call.
class KWDocument {
public:
    explicit KWDocument(KWDocumentDialogs* dialogs) noexcept : dialogs(dialogs) {}
    KWDocument(const KWDocument&) = delete;
    KWDocument& operator=(const KWDocument&) = delete;
    virtual ~KWDocument() = default;

    // The file, null when untitled.
    const char* GetPath() const noexcept { return path ? path->c_str() : nullptr; }
    // The file name without directory and extension, null when untitled.
    const char* GetTitle();
    bool IsModified() const noexcept { return modified.load(); }
    // Any thread (also the audio thread, when a MIDI preset recall changes the patch).
    void SetModified() noexcept { modified.store(true); }
    void GetCommandStates(bool& canSave, bool& canRevert) const noexcept;

    bool New();
    bool Open();
    // Open for a given path (recent files, command line); a null path only asks about changes.
    bool OpenFile(const char* path);
    bool Save();
    bool SaveAs();
    bool Revert();
    bool QueryClose();

    // The title of a path: after the last "/", up to its last "." unless that dot starts the name.
    static std::string TitleOf(const std::string& path);

protected:
    // Empties the contents.
    virtual void Clear() = 0;
    // True when the file was adopted. On false, `changed` tells whether the contents were
    // replaced already (the document then becomes untitled).
    virtual bool Read(const std::string& path, bool& changed) = 0;
    virtual bool Write(const std::string& path) = 0;

    KWDocumentDialogs* dialogs;  // not owned

private:
    bool QueryUnsavedChanges();
    bool ReadInto(const std::string& name);
    void ForgetPath() noexcept;
    void ClearModified() noexcept { modified.store(false); }

    std::optional<std::string> path;   // null = untitled
    std::optional<std::string> title;  // built on first request
    std::atomic<bool> modified{false};
};
