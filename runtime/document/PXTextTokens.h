#pragma once

#include <iosfwd>
#include <string>
#include <string_view>

// Type and instance names in document text: a run of non-blank characters, or a text in double
// quotes (at most 99 characters kept) for names that hold blanks.
std::string ReadToken(std::istream& in);
// Writes a name so that ReadToken gives it back: quoted when it is empty or holds white space.
void WriteToken(std::ostream& out, std::string_view token);

// Longest unquoted token kept; the rest of a longer run is consumed and dropped.
inline constexpr size_t kMaxTokenLength = 1024;
inline constexpr size_t kMaxQuotedTokenLength = 99;
