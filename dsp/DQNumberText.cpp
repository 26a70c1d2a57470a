/*
 * Turns doubles into locale-independent text by writing them with std::to_chars into a
 * 512-character stack buffer, after clamping decimals to 0..100 and significant digits to 1..100.
 * Infinities and NaN never reach to_chars; NonFiniteText gives their text.
 */
#include "DQNumberText.h"

#include <array>
#include <charconv>
#include <cmath>

namespace {

// Room for the longest fixed text of a double: 309 integer digits, sign, point and decimals.
constexpr int kMaxDecimals = 100;
using TextBuffer = std::array<char, 512>;

std::string NonFiniteText(double value, bool showPlus)
{
    if (std::isnan(value)) return "nan";
    if (value < 0.0) return "-oo";
    return showPlus ? "+oo" : "oo";
}

} // namespace

std::string DQFixedText(double value, int decimals, bool showPlus)
{
    if (!std::isfinite(value)) return NonFiniteText(value, showPlus);
    if (decimals < 0) decimals = 0;
    // With at most 100 decimals, the longest fixed text fits the buffer: 309 integer digits, sign,
    // point and 100 decimals make 411 characters.
    if (decimals > kMaxDecimals) decimals = kMaxDecimals;
    TextBuffer buffer;
    char* first = buffer.data();
    // The plus is written first and to_chars writes behind it. signbit keeps the plus off -0.0,
    // which comes out as "-0.00" for two decimals.
    if (showPlus && !std::signbit(value)) *first++ = '+';
    const auto [end, ec] =
        std::to_chars(first, buffer.data() + buffer.size(), value, std::chars_format::fixed, decimals);
    if (ec != std::errc()) return NonFiniteText(std::nan(""), false);  // cannot happen with this buffer
    return std::string(buffer.data(), end);
}

std::string DQGeneralText(double value, int significant)
{
    if (!std::isfinite(value)) return NonFiniteText(value, false);
    if (significant < 1) significant = 1;
    if (significant > kMaxDecimals) significant = kMaxDecimals;
    TextBuffer buffer;
    const auto [end, ec] = std::to_chars(buffer.data(), buffer.data() + buffer.size(), value,
                                         std::chars_format::general, significant);
    if (ec != std::errc()) return NonFiniteText(std::nan(""), false);
    return std::string(buffer.data(), end);
}

std::string DQPadLeft(std::string text, std::size_t width)
{
    if (text.size() < width) text.insert(0, width - text.size(), ' ');
    return text;
}
