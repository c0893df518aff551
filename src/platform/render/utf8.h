#pragma once
// Safe UTF-8 decoding for text drawing. Ill-formed input (stray continuation bytes,
// overlong forms, surrogates, values above U+10FFFF, truncated sequences) becomes U+FFFD,
// one replacement per maximal ill-formed subsequence; nothing is read past the end.
#include <cstddef>
#include <string>
#include <string_view>

namespace tov {

inline constexpr char32_t kReplacementChar = 0xFFFD;

// Decodes the code point starting at `pos` and moves `pos` past it. Asserts pos < size.
char32_t NextCodepoint(std::string_view text, std::size_t& pos);

std::u32string DecodeUtf8(std::string_view text);

// Appends the UTF-8 form of `cp` (U+FFFD for surrogates and values above U+10FFFF).
void AppendUtf8(std::string& out, char32_t cp);

}  // namespace tov
