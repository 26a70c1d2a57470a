/*
 * Checks that unit, note and time formatting writes a decimal point under a comma locale, whether
 * that locale is set as the C++ global locale or through the C library. The second test first
 * looks for an installed comma locale, then tries to build one with localedef in a temporary
 * folder, and skips when both fail. Each test restores what it changed.
 */
#include <gtest/gtest.h>

#include <clocale>
#include <cstdlib>
#include <filesystem>
#include <locale>
#include <string>

#include <unistd.h>

#include "DQNoteFormatting.h"
#include "DQPropertyUnits.h"

namespace {

// Texts that carry a decimal point, checked under a locale whose decimal separator is a comma.
void ExpectPointTexts()
{
    EXPECT_EQ(DQFrequencyUnitsInstance.Format(1.5), "1.50 Hz");
    EXPECT_EQ(DQGainUnitsInstance.Format(0.5), "-6.02 dB");
    EXPECT_EQ(DQTimeMillisecondsUnitsInstance.Format(12.0), "12.000000 ms");
    EXPECT_EQ(DQDecibelUnitsInstance.GetWidestText(-60.0, 12.0), "-60.00 dB");
    // Rounding to nearest would give 261.63, so the expected text keeps two digits and drops the
    // rest.
    EXPECT_EQ(FormatDecimals(261.6255653, 2), "261.62");
    EXPECT_EQ(FormatDecimals(1e15, 2), "1.00e+15");
    EXPECT_EQ(FormatSeconds(12.3456), "12.34 (sec)");
}

// With this facet a stream would print 1234.5 as "1.234,5": a comma for the point, and a point
// between groups of three digits.
struct CommaDecimal : std::numpunct<char> {
    char do_decimal_point() const override { return ','; }
    char do_thousands_sep() const override { return '.'; }
    std::string do_grouping() const override { return "\3"; }
};

TEST(DecimalPoint, IgnoresTheGlobalStreamLocale)
{
    // std::locale::global returns the previous global locale, which is kept for the restore. The
    // facet made with new is owned by the locale and deleted with its last copy.
    const std::locale saved = std::locale::global(std::locale(std::locale::classic(), new CommaDecimal));
    ExpectPointTexts();
    std::locale::global(saved);
}

bool SetCommaCLocale()
{
    for (const char* name : {"de_DE.UTF-8", "de_DE.utf8", "fr_FR.UTF-8", "fr_FR.utf8", "nl_NL.UTF-8",
                             "it_IT.UTF-8", "es_ES.UTF-8", "ru_RU.UTF-8", "pt_BR.UTF-8", "de_DE", "fr_FR"}) {
        // setlocale returns null for a name that is not installed. The separator is checked too,
        // because an installed name does not prove a comma.
        if (std::setlocale(LC_NUMERIC, name) && std::localeconv()->decimal_point == std::string(","))
            return true;
    }
    return false;
}

// Builds a German locale into `folder` with the system's locale compiler and points the C library
// at it; false when the compiler or its sources are missing.
bool BuildCommaCLocale(const std::filesystem::path& folder)
{
    if (!std::filesystem::exists("/usr/share/i18n/locales/de_DE")) return false;
    const std::string command =
        "localedef -i de_DE -f UTF-8 '" + (folder / "de_DE.UTF-8").string() + "' >/dev/null 2>&1";
    if (std::system(command.c_str()) != 0) return false;
    setenv("LOCPATH", folder.c_str(), 1);
    return SetCommaCLocale();
}

TEST(DecimalPoint, IgnoresTheCLocale)
{
    // The name is copied at once, because later setlocale calls may overwrite the string it
    // returns.
    const std::string saved = std::setlocale(LC_NUMERIC, nullptr);
    std::string folderTemplate = (std::filesystem::temp_directory_path() / "tvx-locale-XXXXXX").string();
    std::filesystem::path folder;
    bool found = SetCommaCLocale();
    if (!found && mkdtemp(folderTemplate.data())) {
        folder = folderTemplate;
        found = BuildCommaCLocale(folder);
    }
    if (found) ExpectPointTexts();

    std::setlocale(LC_NUMERIC, saved.c_str());
    if (!folder.empty()) {
        unsetenv("LOCPATH");
        std::filesystem::remove_all(folder);
    }
    // The skip comes after the cleanup, because GTEST_SKIP returns from the test.
    if (!found) GTEST_SKIP() << "no C locale with a decimal comma could be found or built";
}

} // namespace
