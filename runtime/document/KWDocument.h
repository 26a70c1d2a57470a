#pragma once

#include <atomic>
#include <optional>
#include <string>

#include "KWDocumentDialogs.h"

// Told when what a document's file commands can do may have changed: the modified flag was set or
// cleared, the path changed, or (in a derived document) the contents those commands depend on
// changed. Called on the thread that made the change: the UI thread, except that SetModified may
// run on any thread (the audio thread, when a MIDI preset recall marks the patch); there the
// observer must only queue the news and return, without a lock or a widget.
class KWDocumentObserver {
public:
    virtual void DocumentStateChanged() noexcept = 0;

protected:
    ~KWDocumentObserver() = default;
};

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
    // Any thread (also the audio thread, when a MIDI preset recall changes the patch). The
    // observer hears of the change from clean to modified, not of every edit.
    void SetModified() noexcept
    {
        if (!modified.exchange(true)) NotifyStateChanged();
    }
    void GetCommandStates(bool& canSave, bool& canRevert) const noexcept;
    // The one observer (null for none); not owned. UI thread, before audio can mark the document.
    void SetObserver(KWDocumentObserver* o) noexcept { observer.store(o); }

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

    // Tells the observer that the commands' states may have changed.
    void NotifyStateChanged() noexcept
    {
        if (KWDocumentObserver* o = observer.load()) o->DocumentStateChanged();
    }

    KWDocumentDialogs* dialogs;  // not owned

private:
    bool QueryUnsavedChanges();
    bool ReadInto(const std::string& name);
    void ForgetPath() noexcept;
    // Every change of the path comes with this, so the observer hears of both.
    void ClearModified() noexcept
    {
        modified.store(false);
        NotifyStateChanged();
    }

    std::optional<std::string> path;   // null = untitled
    std::optional<std::string> title;  // built on first request
    std::atomic<bool> modified{false};
    std::atomic<KWDocumentObserver*> observer{nullptr};
};
