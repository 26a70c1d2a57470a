#pragma once

#include <string>

// A new, uniquely named, empty file in the system's temporary directory, removed when the
// object goes. UI thread.
class PXTemporaryFile {
public:
    // `prefix` starts the file name; the file is made at once. Empty() tells when it could not be.
    explicit PXTemporaryFile(const char* prefix);
    PXTemporaryFile(const PXTemporaryFile&) = delete;
    PXTemporaryFile& operator=(const PXTemporaryFile&) = delete;
    ~PXTemporaryFile();

    bool Empty() const noexcept { return path.empty(); }
    const std::string& Path() const noexcept { return path; }

private:
    std::string path;
};
