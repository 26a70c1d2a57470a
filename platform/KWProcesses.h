#pragma once

#include <string>
#include <vector>

// Other programs: finding them and starting them, never through a shell. The program and each
// argument travel apart, so no character of a path or a file name is ever interpreted.

// The running executable (/proc/self/exe) and its directory; empty when the system does not say.
// Any thread.
std::string KWExecutablePath();
std::string KWExecutableDirectory();

// The full path of `program`: a name holding "/" is taken as it is, any other is looked for in
// the directories of $PATH. Empty when it is not an executable file. Any thread.
std::string KWFindProgram(const std::string& program);

// Starts `program` (a path or a name looked up in $PATH) detached from this process, with the
// standard streams closed to it; false when it could not be started. UI thread.
bool KWStartDetached(const std::string& program, const std::vector<std::string>& arguments);
