/*
 * Converts between UTF-8 bytes and code points. Decoding walks the text through a position that
 * moves forward by at least one byte per call, so the loop over a whole string ends even on broken
 * input. Encoding picks one to four bytes by the size of the value.
 */
#include "platform/render/utf8.h"

#include <cassert>
#include <cstdint>

namespace tov {

char32_t NextCodepoint(std::string_view text, std::size_t& pos) {
  assert(pos < text.size());
  const auto byte = [&](std::size_t i) { return static_cast<std::uint8_t>(text[i]); };
  const std::uint8_t lead = byte(pos);
  if (lead < 0x80) {
    ++pos;
    return lead;
  }
  // Well-formed sequences: the lead fixes the length and the range of the second byte
  // (which rules out overlong forms, surrogates and values above U+10FFFF).
  int length = 0;
  std::uint8_t low = 0x80, high = 0xBF;
  char32_t cp = 0;
  if (lead >= 0xC2 && lead <= 0xDF) {
    length = 2;
    cp = lead & 0x1F;
  } else if (lead >= 0xE0 && lead <= 0xEF) {
    length = 3;
    cp = lead & 0x0F;
    // E0 80 would spell a value below 0x800, which has a shorter form; ED A0 would start a
    // surrogate.
    if (lead == 0xE0) low = 0xA0;
    if (lead == 0xED) high = 0x9F;
  } else if (lead >= 0xF0 && lead <= 0xF4) {
    length = 4;
    cp = lead & 0x07;
    if (lead == 0xF0) low = 0x90;
    if (lead == 0xF4) high = 0x8F;
  } else {
    ++pos;  // continuation byte without a lead, or a byte that never appears in UTF-8
    return kReplacementChar;
  }
  std::size_t i = pos + 1;
  for (int k = 1; k < length; ++k, ++i) {
    if (i >= text.size()) {
      pos = i;
      return kReplacementChar;
    }
    const std::uint8_t b = byte(i);
    const std::uint8_t lo = k == 1 ? low : 0x80;
    const std::uint8_t hi = k == 1 ? high : 0xBF;
    if (b < lo || b > hi) {
      // For E2 82 41 this yields one U+FFFD and leaves pos on 41, so the letter A is not lost.
      pos = i;  // the offending byte starts the next sequence
      return kReplacementChar;
    }
    // Six payload bits join per byte: E2 82 AC goes 0x2, 0x82, 0x20AC.
    cp = (cp << 6) | (b & 0x3F);
  }
  pos = i;
  return cp;
}

std::u32string DecodeUtf8(std::string_view text) {
  std::u32string out;
  // A code point uses at least one byte, so the byte count is an upper bound and the string never
  // regrows.
  out.reserve(text.size());
  std::size_t pos = 0;
  while (pos < text.size()) out.push_back(NextCodepoint(text, pos));
  return out;
}

void AppendUtf8(std::string& out, char32_t cp) {
  // The replacement must come before the size tests, so that it takes the three-byte branch as EF
  // BF BD.
  if ((cp >= 0xD800 && cp <= 0xDFFF) || cp > 0x10FFFF) cp = kReplacementChar;
  if (cp < 0x80) {
    out.push_back(static_cast<char>(cp));
  } else if (cp < 0x800) {
    out.push_back(static_cast<char>(0xC0 | (cp >> 6)));
    out.push_back(static_cast<char>(0x80 | (cp & 0x3F)));
  } else if (cp < 0x10000) {
    out.push_back(static_cast<char>(0xE0 | (cp >> 12)));
    out.push_back(static_cast<char>(0x80 | ((cp >> 6) & 0x3F)));
    out.push_back(static_cast<char>(0x80 | (cp & 0x3F)));
  } else {
    out.push_back(static_cast<char>(0xF0 | (cp >> 18)));
    out.push_back(static_cast<char>(0x80 | ((cp >> 12) & 0x3F)));
    out.push_back(static_cast<char>(0x80 | ((cp >> 6) & 0x3F)));
    out.push_back(static_cast<char>(0x80 | (cp & 0x3F)));
  }
}

}  // namespace tov
