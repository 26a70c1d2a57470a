/*
 * Reads and writes names in document text one token at a time. ReadToken skips white space, then
 * takes either a double-quoted text or a run of non-blank characters. WriteToken adds quotes
 * wherever a bare run would not read back as one token.
 */
#include "PXTextTokens.h"

#include <istream>
#include <ostream>

namespace {
// Takes the int that peek returns and matches the six white-space characters of the classic
// locale.
bool IsBlank(int c) { return c == ' ' || c == '\t' || c == '\n' || c == '\r' || c == '\v' || c == '\f'; }
}  // namespace

std::string ReadToken(std::istream& in)
{
    std::string token;
    int c = in.peek();
    while (c != std::char_traits<char>::eof() && IsBlank(c)) {
        in.get();
        c = in.peek();
    }
    // Only white space was left before the end: the stream fails and the token is empty, so a
    // caller can stop on the stream state.
    if (c == std::char_traits<char>::eof()) {
        in.setstate(std::ios::failbit);
        return token;
    }
    if (c == '"') {
        in.get();
        // Up to the closing quote; a quote left open ends at the line end, which stays unread.
        while ((c = in.peek()) != std::char_traits<char>::eof() && c != '"' && c != '\n' && c != '\r') {
            in.get();
            if (token.size() < kMaxQuotedTokenLength) token.push_back(static_cast<char>(c));
        }
        if (c == '"') in.get();
        return token;
    }
    while ((c = in.peek()) != std::char_traits<char>::eof() && !IsBlank(c)) {
        in.get();
        if (token.size() < kMaxTokenLength) token.push_back(static_cast<char>(c));
    }
    return token;
}

void WriteToken(std::ostream& out, std::string_view token)
{
    // Without quotes, a leading quote would be read as the start of a quoted text.
    bool quote = token.empty() || token.front() == '"';
    for (char c : token)
        if (IsBlank(static_cast<unsigned char>(c))) quote = true;
    if (quote)
        out << '"' << token << '"';
    else
        out << token;
}
