#pragma once

#include <string>
#include <string_view>

// Replaces the file at `path` with `contents` so that the old file stays whole unless the new
// one was written completely: the text goes to a new file beside the target, every write is
// checked and flushed to the disk, and only then is it renamed over the target. A target that is
// a symbolic link has the file it points to replaced. The new file keeps the old one's
// permissions (a new file gets the usual ones). A target that exists but cannot be opened for
// writing (no write permission for its owner, whoever runs the program, or none for this user) is
// refused and left as it is. False, with no file left behind, on any failure.
bool PXReplaceFile(const std::string& path, std::string_view contents);
