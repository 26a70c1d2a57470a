#pragma once

#include <cstdio>

// Sound files are read only when they are regular files: a pipe with nobody at its other end, or
// a device, would hold the opening thread (the sample loader's, which every sample-playing voice
// waits on) or feed it without end. Any thread.

// A descriptor open for reading, or -1 when `path` is not a regular file or cannot be opened.
int PXOpenRegularFile(const char* path) noexcept;
// The same as a C stream ("rb"), or null.
std::FILE* PXOpenRegularFileStream(const char* path) noexcept;
// Whether nothing stands at `path` or a regular file does (the target a writer may create or
// replace); false for a pipe, a device, a folder.
bool PXMayWriteFile(const char* path) noexcept;
