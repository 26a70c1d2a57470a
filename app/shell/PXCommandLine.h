#pragma once

#include <functional>
#include <optional>
#include <string>
#include <vector>

// What the program was started with: one document and the start switches "/STARTDACS",
// "/STARTADCS" and "/STARTCLOCK" (any case). An argument is a switch only when it is one of those
// words after "/"; every other argument is a path, so absolute paths work.
struct PXCommandLineOptions {
    std::optional<std::string> documentPath;  // absolute form of the document argument
    bool startAudio = false;                  // "STARTDACS": enable audio after the document opened
    bool startInputs = false;                 // "STARTADCS": accepted, no further effect
    bool startClock = false;                  // "STARTCLOCK": play from the start after that
};

// Shows the error for argument `number` (counted from 1); the program goes on starting.
using PXCommandLineErrorReport = std::function<void(int number, const std::string& argument)>;

// Fills `options` from the arguments after the program's name. A second document stops the
// parsing with one report; what was parsed before still counts. The three flags are stored only
// when "STARTDACS" was given.
void ParseCommandLine(PXCommandLineOptions& options, const std::vector<std::string>& arguments,
                      const PXCommandLineErrorReport& report);

// The absolute, normalised form of an existing path; a path that does not exist comes back as it is.
std::string ExpandLongPathName(const std::string& path);

// "Bad command line parameter number <number>: "<argument>"".
std::string CommandLineErrorText(int number, const std::string& argument);
// The error box, without an owner window (the main window may not exist yet), above the splash.
void ReportCommandLineError(int number, const std::string& argument);
