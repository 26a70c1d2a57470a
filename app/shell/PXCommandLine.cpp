/*
 * Turns the program's arguments into PXCommandLineOptions. Paths are made absolute, and the error
 * report and its text are produced here.
 */
#include "PXCommandLine.h"

#include <QMessageBox>
#include <QString>

#include <filesystem>
#include <system_error>

namespace {

constexpr const char* kErrorCaption = "Tessivox Command Line Error";

// Only a to z are changed, so the result does not depend on the C locale.
std::string UpperAscii(std::string text)
{
    for (char& c : text)
        if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 'a' + 'A');
    return text;
}

}  // namespace

void ParseCommandLine(PXCommandLineOptions& options, const std::vector<std::string>& arguments,
                      const PXCommandLineErrorReport& report)
{
    // Earlier contents are discarded. The switches are gathered in locals and copied only at the
    // end, because the effect of "STARTADCS" and "STARTCLOCK" depends on "STARTDACS".
    options = PXCommandLineOptions{};
    bool dacs = false, adcs = false, clock = false;
    for (size_t i = 0; i < arguments.size(); ++i) {
        const std::string& argument = arguments[i];
        const int number = static_cast<int>(i) + 1;
        // An argument not starting with "/" yields an empty word and so counts as a path. So does
        // "/home/a.pxh", whose word "HOME/A.PXH" matches no switch.
        const std::string word = argument.empty() || argument[0] != '/' ? std::string() : UpperAscii(argument.substr(1));
        if (word == "STARTDACS") {
            dacs = true;
        } else if (word == "STARTADCS") {
            adcs = true;
        } else if (word == "STARTCLOCK") {
            clock = true;
        } else if (options.documentPath) {
            if (report) report(number, argument);
            break;
        } else {
            options.documentPath = ExpandLongPathName(argument);
        }
    }
    if (dacs) {
        options.startAudio = true;
        options.startInputs = adcs;
        options.startClock = clock;
    }
}

std::string ExpandLongPathName(const std::string& path)
{
    std::error_code error;
    // The error_code overloads keep filesystem failures from throwing. Any failure returns the
    // input unchanged.
    if (path.empty() || !std::filesystem::exists(path, error)) return path;
    const std::filesystem::path absolute = std::filesystem::absolute(path, error);
    if (error) return path;
    // lexically_normal folds "." and ".." components without touching the disk.
    std::string normal = absolute.lexically_normal().string();
    // A directory keeps no trailing "/" (the root excepted).
    while (normal.size() > 1 && normal.back() == '/') normal.pop_back();
    return normal;
}

std::string CommandLineErrorText(int number, const std::string& argument)
{
    return "Bad command line parameter number " + std::to_string(number) + ": \"" + argument + "\"";
}

void ReportCommandLineError(int number, const std::string& argument)
{
    QMessageBox box(QMessageBox::Critical, kErrorCaption, QString::fromStdString(CommandLineErrorText(number, argument)),
                    QMessageBox::Ok);
    // With no owner window, this flag keeps the box from being hidden behind the stay-above
    // splash.
    box.setWindowFlag(Qt::WindowStaysOnTopHint);
    box.exec();
}
