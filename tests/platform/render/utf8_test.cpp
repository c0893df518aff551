/*
 * Checks the UTF-8 decoder and encoder against each other and against byte sequences chosen at the
 * limits of the format. Ill-formed input is never an error: it turns into replacement characters,
 * and the tests fix how many.
 */
#include "platform/render/utf8.h"

#include <gtest/gtest.h>

namespace tov {
namespace {

constexpr char32_t R = kReplacementChar;

TEST(Utf8Test, DecodesWellFormedAndReplacesIllFormedSequences) {
  struct Case {
    const char* what;
    std::string bytes;
    std::u32string expected;
  };
  // A cut-off sequence that was valid so far gives one replacement, as E2 82 does. A byte that
  // cannot follow its lead starts afresh: after E0 the next byte must be at least A0, so E0 80 AF
  // gives three. Some literals are split because a hex escape would otherwise swallow a following
  // letter such as b.
  const std::vector<Case> cases = {
      {"ascii", "Hi!", U"Hi!"},
      {"empty", "", U""},
      {"two bytes", "\xC3\xA9", U"\u00E9"},
      {"three bytes", "\xE2\x82\xAC", U"\u20AC"},
      {"four bytes", "\xF0\x9F\x98\x80", U"\U0001F600"},
      {"largest", "\xF4\x8F\xBF\xBF", U"\U0010FFFF"},
      {"nul inside", std::string("a\0b", 3), std::u32string(U"a\0b", 3)},
      {"lone continuation",
       "a\x80"
       "b",
       {U'a', R, U'b'}},
      {"two continuations", "\x80\xBF", {R, R}},
      {"overlong two-byte C0", "\xC0\xAF", {R, R}},
      {"overlong two-byte C1", "\xC1\xBF", {R, R}},
      {"overlong three-byte", "\xE0\x80\xAF", {R, R, R}},
      {"overlong four-byte", "\xF0\x80\x80\xAF", {R, R, R, R}},
      {"surrogate", "\xED\xA0\x80", {R, R, R}},
      {"last before surrogates", "\xED\x9F\xBF", U"\uD7FF"},
      {"above U+10FFFF", "\xF4\x90\x80\x80", {R, R, R, R}},
      {"F5 lead", "\xF5\x80", {R, R}},
      {"FF byte",
       "\xFF"
       "a",
       {R, U'a'}},
      {"truncated at end", "a\xE2\x82", {U'a', R}},
      {"truncated four-byte at end", "\xF0\x9F\x98", {R}},
      {"truncated then ascii",
       "\xE2\x82"
       "a",
       {R, U'a'}},
      {"lead then lead", "\xC3\xC3\xA9", {R, U'\u00E9'}},
      {"lone lead at end", "ab\xC3", {U'a', U'b', R}},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(DecodeUtf8(c.bytes), c.expected) << c.what;
  }
}

TEST(Utf8Test, NeverReadsPastTheEnd) {
  // The view ends in the middle of a sequence whose continuation bytes follow in memory.
  const std::string storage = "x\xE2\x82\xAC";
  const std::string_view cut(storage.data(), 3);
  EXPECT_EQ(DecodeUtf8(cut), (std::u32string{U'x', R}));
  // The position moves past both bytes of the cut sequence, from 1 to 3, and stops at the end of
  // the view.
  std::size_t pos = 1;
  EXPECT_EQ(NextCodepoint(cut, pos), R);
  EXPECT_EQ(pos, 3u);
}

TEST(Utf8Test, EncodeThenDecodeRoundTrips) {
  // Mostly values at which the encoded length changes, such as 0x7F (one byte) and 0x80 (two).
  const std::u32string points = {U'A', 0x7F, 0x80, 0x7FF, 0x800, 0xFFFD, 0x10000, 0x10FFFF};
  std::string bytes;
  for (char32_t cp : points) AppendUtf8(bytes, cp);
  EXPECT_EQ(DecodeUtf8(bytes), points);
  std::string bad;
  AppendUtf8(bad, 0xD800);
  AppendUtf8(bad, 0x110000);
  // Exactly two replacements show that the encoder substituted the invalid values itself. Encoded
  // as they are, the surrogate alone would be ED A0 80 and decode to three.
  EXPECT_EQ(DecodeUtf8(bad), (std::u32string{R, R}));
}

}  // namespace
}  // namespace tov
