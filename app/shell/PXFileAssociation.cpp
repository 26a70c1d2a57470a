/*
 * Writes the desktop entry and MIME type files that tie documents to the program. Each text is
 * built in memory; WriteIfChanged compares it with the file on disk and replaces the file only
 * when it differs. The desktop's cache updater for that directory is started only after a write,
 * so an unchanged start costs two reads and launches nothing.
 */
#include "PXFileAssociation.h"

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <sstream>
#include <system_error>

#include "KWProcesses.h"
#include "PXFileReplacement.h"

namespace {

constexpr const char* kMimeType = "application/x-tessivox-document";

// Characters that make an Exec argument need quotes (the desktop-entry rules).
bool IsReserved(char c)
{
    switch (c) {
    case ' ': case '\t': case '\n': case '"': case '\'': case '\\': case '>': case '<': case '~': case '|':
    case '&': case ';': case '$': case '*': case '?': case '#': case '(': case ')': case '`':
        return true;
    default:
        return false;
    }
}

// A file that cannot be opened reads as empty.
std::string ReadWholeFile(const std::string& path)
{
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

// Writes `text` when the file does not already hold it; whether it was written.
bool WriteIfChanged(const std::string& path, const std::string& text)
{
    std::error_code error;
    // Identical content is left alone, so an unchanged file is not rewritten and its cache updater
    // is not rerun. The result of create_directories is ignored; PXReplaceFile's result decides
    // the return value.
    if (std::filesystem::is_regular_file(path, error) && ReadWholeFile(path) == text) return false;
    std::filesystem::create_directories(std::filesystem::path(path).parent_path(), error);
    return PXReplaceFile(path, text);
}

std::string XmlEscaped(const std::string& text)
{
    std::string out;
    for (char c : text) {
        switch (c) {
        case '&': out += "&amp;"; break;
        case '<': out += "&lt;"; break;
        case '>': out += "&gt;"; break;
        case '"': out += "&quot;"; break;
        default: out += c;
        }
    }
    return out;
}

}  // namespace

std::string DesktopStringValue(const std::string& text)
{
    std::string out;
    for (char c : text) {
        switch (c) {
        case '\\': out += "\\\\"; break;
        case '\n': out += "\\n"; break;
        case '\t': out += "\\t"; break;
        case '\r': out += "\\r"; break;
        default: out += c;
        }
    }
    return out;
}

std::string DesktopExecArgument(const std::string& argument)
{
    // An empty argument must be quoted, or it would vanish from the Exec line.
    bool quote = argument.empty();
    for (char c : argument) quote = quote || IsReserved(c);
    std::string quoted;
    if (quote) quoted += '"';
    for (char c : argument) {
        // Only inside quotes are these four characters backslash-escaped. For example, "a$b"
        // becomes "a\$b" in quotes, and DesktopStringValue then writes it as "a\\$b".
        if (quote && (c == '"' || c == '`' || c == '$' || c == '\\')) quoted += '\\';
        // Percent signs are doubled whether or not the argument is quoted, because a single "%"
        // would start a field code.
        if (c == '%') quoted += '%';  // a literal percent sign is written twice
        quoted += c;
    }
    if (quote) quoted += '"';
    // String escaping comes last, over the already quoted text, so the backslashes added above are
    // doubled too.
    return DesktopStringValue(quoted);
}

std::string DesktopEntryText(const std::string& executablePath, const std::string& iconPath)
{
    std::ostringstream out;
    out << "[Desktop Entry]\n"
        << "Type=Application\n"
        << "Name=Tessivox\n"
        << "GenericName=Modular Audio Environment\n"
        << "Comment=Build patches of audio modules and play them live\n"
        << "Exec=" << DesktopExecArgument(executablePath) << " %f\n";
    // Without an icon path the Icon key is left out entirely.
    if (!iconPath.empty()) out << "Icon=" << DesktopStringValue(iconPath) << "\n";
    out << "Terminal=false\n"
        << "MimeType=" << kMimeType << ";\n"
        << "Categories=AudioVideo;Audio;Midi;\n"
        << "StartupWMClass=tessivox\n";
    return out.str();
}

std::string MimeTypeText()
{
    std::ostringstream out;
    out << "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n"
        << "<mime-info xmlns=\"http://www.freedesktop.org/standards/shared-mime-info\">\n"
        << "  <mime-type type=\"" << XmlEscaped(kMimeType) << "\">\n"
        << "    <comment>Tessivox Document</comment>\n"
        << "    <generic-icon name=\"audio-x-generic\"/>\n"
        << "    <sub-class-of type=\"text/plain\"/>\n"
        << "    <magic priority=\"50\">\n"
        << "      <match type=\"string\" value=\".pxh \" offset=\"0\"/>\n"
        << "    </magic>\n"
        << "    <glob pattern=\"*.pxh\"/>\n"
        << "  </mime-type>\n"
        << "</mime-info>\n";
    return out.str();
}

std::string XdgDataHome()
{
    const char* xdg = std::getenv("XDG_DATA_HOME");
    // A relative XDG_DATA_HOME is ignored, as the XDG rules require. If HOME is unset too, the
    // result is "/.local/share".
    if (xdg && *xdg == '/') return xdg;
    const char* home = std::getenv("HOME");
    return std::string(home ? home : "") + "/.local/share";
}

PXFileAssociationFiles RegisterDocumentFileType(const std::string& executablePath, const std::string& iconPath)
{
    const std::string data = XdgDataHome();
    PXFileAssociationFiles files{data + "/applications/tessivox.desktop", data + "/mime/packages/tessivox.xml"};
    if (WriteIfChanged(files.desktopEntry, DesktopEntryText(executablePath, iconPath)))
        KWStartDetached("update-desktop-database", {data + "/applications"});
    if (WriteIfChanged(files.mimeType, MimeTypeText())) KWStartDetached("update-mime-database", {data + "/mime"});
    return files;
}
