#include "DQPropertyText.h"

#include <array>
#include <charconv>
#include <istream>
#include <limits>
#include <ostream>
#include <string>

#include "DQProperty.h"

namespace {

// Collects the characters of one number after white space: stops before the first character that
// cannot belong to it, so "0.5," leaves the comma and "1}" the brace for the list reader.
bool ReadNumberToken(std::istream& in, std::string& token, bool floating)
{
    std::istream::sentry sentry(in);  // skips white space; fails at the end of the input
    if (!sentry) return false;
    for (;;) {
        const int c = in.peek();
        if (c == std::char_traits<char>::eof()) break;
        const bool digit = c >= '0' && c <= '9';
        const bool sign = c == '+' || c == '-';
        // Letters let "inf" and "nan" through, so that every double this system writes reads back.
        const bool floatingPart = c == '.' || (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z');
        if (!(digit || sign || (floating && floatingPart))) break;
        token.push_back(static_cast<char>(in.get()));
    }
    // from_chars takes no leading "+"; stream extraction does.
    if (token.size() > 1 && token[0] == '+' && token[1] != '-' && token[1] != '+') token.erase(0, 1);
    return true;
}

template <class T>
bool ParseWhole(const std::string& token, T& value)
{
    T parsed{};
    const char* end = token.data() + token.size();
    const auto [stop, error] = std::from_chars(token.data(), end, parsed);
    if (token.empty() || error != std::errc() || stop != end) return false;
    value = parsed;
    return true;
}

template <class T>
bool ReadNumber(std::istream& in, T& value, bool floating)
{
    std::string token;
    if (!ReadNumberToken(in, token, floating)) return false;
    if (ParseWhole(token, value)) return true;
    in.setstate(std::ios::failbit);
    return false;
}

// Steps over everything up to and including the closing brace. `c` is the character in hand.
// Quoted texts are passed whole, escapes included, so a brace inside one does not end the list.
void SkipToClosingBrace(std::istream& in, char c)
{
    bool quoted = false;
    for (;;) {
        if (quoted) {
            if (c == '\\') {
                if (in.get() == std::char_traits<char>::eof()) return;
            } else if (c == '"') {
                quoted = false;
            }
        } else if (c == '}') {
            return;
        } else if (c == '"') {
            quoted = true;
        }
        const int next = in.get();
        if (next == std::char_traits<char>::eof()) return;  // get() has failed the stream
        c = static_cast<char>(next);
    }
}

}  // namespace

void DQWriteDouble(std::ostream& out, double value)
{
    std::array<char, 64> text;
    std::streamsize precision = out.precision();
    if (precision < 1) precision = 1;
    if (precision > 17) precision = 17;
    const auto result = std::to_chars(text.data(), text.data() + text.size(), value, std::chars_format::general,
                                      static_cast<int>(precision));
    out.write(text.data(), result.ptr - text.data());
}

void DQWriteInteger(std::ostream& out, int64_t value)
{
    std::array<char, 24> text;
    const auto result = std::to_chars(text.data(), text.data() + text.size(), value);
    out.write(text.data(), result.ptr - text.data());
}

bool DQReadDouble(std::istream& in, double& value) { return ReadNumber(in, value, true); }

bool DQReadInteger(std::istream& in, int32_t& value) { return ReadNumber(in, value, false); }

std::ostream& DQWritePropertyList(std::ostream& out, std::span<DQProperty* const> properties)
{
    out << "{ ";
    for (size_t k = 0; k < properties.size(); ++k) {
        if (k > 0) out << ", ";
        properties[k]->Write(out);
    }
    return out << " }";
}

bool DQReadOpeningBrace(std::istream& in)
{
    char c;
    if (!(in >> c)) return false;
    if (c == '{') return true;
    in.setstate(std::ios::failbit);
    return false;
}

std::istream& DQReadPropertyList(std::istream& in, std::span<DQProperty* const> properties)
{
    char c;
    if (!(in >> c)) return in;
    size_t k = 0;
    while (c != '}' && k < properties.size()) {
        in.unget();
        properties[k]->Read(in);
        if (!in || !(in >> c)) return in;
        if (c == ',') {
            ++k;
            if (!(in >> c)) return in;
        } else if (c != '}') {
            in.setstate(std::ios::failbit);
            return in;
        }
    }
    SkipToClosingBrace(in, c);
    return in;
}
