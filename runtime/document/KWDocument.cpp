/*
 * Implements a document's file commands. New, Open and OpenFile first ask about unsaved changes,
 * then call the derived Clear or Read; Save, SaveAs and Revert call Write or Read. On success they
 * update the path, drop the cached title and clear the modified flag, which also tells the
 * observer. A Read that fails after it has replaced the contents leaves the document untitled, so
 * a plain Save cannot overwrite that file.
 */
#include "KWDocument.h"

const char* KWDocument::GetTitle()
{
    if (!path) return nullptr;
    // Built once per path; every change of the path resets the title, so the next call builds it
    // again.
    if (!title) title = TitleOf(*path);
    return title->c_str();
}

std::string KWDocument::TitleOf(const std::string& path)
{
    const size_t slash = path.rfind('/');
    const size_t start = slash == std::string::npos ? 0 : slash + 1;
    const size_t dot = path.rfind('.');
    // A dot at or before start is not an extension: "/a/.cfg" gives ".cfg", and "a.b/c" gives "c"
    // because its dot (1) comes before start (4).
    if (dot == std::string::npos || dot <= start) return path.substr(start);
    return path.substr(start, dot - start);
}

void KWDocument::GetCommandStates(bool& canSave, bool& canRevert) const noexcept
{
    const bool isModified = IsModified();
    canSave = isModified || !path;
    canRevert = isModified && path;
}

bool KWDocument::QueryUnsavedChanges()
{
    if (!IsModified()) return true;
    bool cancel = false;
    // Choosing to save runs Save, which falls back to SaveAs when untitled; a failed or cancelled
    // save abandons the operation.
    if (dialogs->QuerySaveChanges(cancel)) return Save();
    return !cancel;
}

void KWDocument::ForgetPath() noexcept
{
    path.reset();
    title.reset();
}

bool KWDocument::New()
{
    if (!QueryUnsavedChanges()) return false;
    Clear();
    ForgetPath();
    ClearModified();
    return true;
}

bool KWDocument::ReadInto(const std::string& name)
{
    bool changed = false;
    if (Read(name, changed)) {
        path = name;
    } else if (changed) {
        path.reset();
    } else {
        return false;
    }
    title.reset();
    ClearModified();
    return true;
}

bool KWDocument::Open()
{
    if (!QueryUnsavedChanges()) return false;
    const std::optional<std::string> name = dialogs->GetOpenFileName();
    // A cancelled file dialog still returns true: only the unsaved-changes question can abandon
    // the operation.
    if (!name) return true;
    return ReadInto(*name);
}

bool KWDocument::OpenFile(const char* name)
{
    if (!QueryUnsavedChanges()) return false;
    if (!name) return true;
    return ReadInto(name);
}

bool KWDocument::Save()
{
    if (!path) return SaveAs();
    if (!Write(*path)) return false;
    ClearModified();
    return true;
}

bool KWDocument::SaveAs()
{
    const std::optional<std::string> name = dialogs->GetSaveFileName(path ? *path : std::string());
    if (!name) return false;
    if (!Write(*name)) return false;
    path = *name;
    title.reset();
    ClearModified();
    return true;
}

bool KWDocument::Revert()
{
    if (!path || !dialogs->ConfirmRevert()) return false;
    const std::string name = *path;  // Read must not see the path change under it
    bool changed = false;
    if (Read(name, changed)) {
        ClearModified();
        return true;
    }
    // The failed read left the contents alone, so the path and the modified flag stay as they
    // were.
    if (!changed) return false;
    ForgetPath();
    ClearModified();
    return true;
}

bool KWDocument::QueryClose() { return QueryUnsavedChanges(); }
