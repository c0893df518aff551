/*
 * Checks text measuring, line layout and glyph packing of the font library against real fonts. The
 * fixture loads the default fonts once and shares them among its tests, so glyphs packed by one
 * test are still there for the next. Expected widths are measured from the same fonts instead of
 * being written down as numbers, and line positions are worked out from the glyph quads. Two tests
 * outside the fixture load their own libraries to cover missing font files.
 */
#include "platform/render/font.h"

#include <algorithm>

#include <gtest/gtest.h>

#include "platform/core/log.h"

namespace tov {
namespace {

class FontTest : public ::testing::Test {
 protected:
  static void SetUpTestSuite() {
    Debug::SetEcho(false);
    // The raw static pointer takes over ownership here and is deleted once the last test of the
    // suite has run.
    fonts_ = FontLibrary::LoadDefault().release();
  }
  static void TearDownTestSuite() {
    delete fonts_;
    fonts_ = nullptr;
  }
  void SetUp() override {
    if (!fonts_->Ok()) GTEST_SKIP() << "DejaVu fonts are not installed";
  }
  static TextLayoutOptions Options(float size, float maxWidth = 0, HAlign align = HAlign::Left) {
    TextLayoutOptions o;
    o.sizePx = size;
    o.maxWidth = maxWidth;
    o.align = align;
    return o;
  }
  // The line index of a glyph quad, from its vertical centre.
  static int LineOf(const GlyphQuad& q, float lineHeight) {
    return static_cast<int>(((q.p0.y + q.p1.y) * 0.5f) / lineHeight);
  }
  static FontLibrary* fonts_;
};
FontLibrary* FontTest::fonts_ = nullptr;

TEST_F(FontTest, EmptyTextHasNoSize) {
  TextLayout layout;
  fonts_->Layout("", Options(20), layout);
  EXPECT_EQ(layout.lineCount, 0);
  EXPECT_EQ(layout.size, glm::vec2(0.0f));
  EXPECT_TRUE(layout.quads.empty());
}

TEST_F(FontTest, WidthGrowsWithTextAndSize) {
  const float a = fonts_->Measure("a", Options(20)).x;
  const float ab = fonts_->Measure("ab", Options(20)).x;
  const float b = fonts_->Measure("b", Options(20)).x;
  EXPECT_GT(a, 5.0f);
  EXPECT_NEAR(ab, a + b, 1.0f);  // kerning may nudge the pair
  // Doubling the size should double the width; the slack leaves room for rounding of single
  // glyphs.
  EXPECT_NEAR(fonts_->Measure("ab", Options(40)).x, ab * 2, 2.0f);
  // Trailing spaces do not count, leading ones do.
  EXPECT_FLOAT_EQ(fonts_->Measure("ab   ", Options(20)).x, ab);
  EXPECT_GT(fonts_->Measure("  ab", Options(20)).x, ab);
  EXPECT_GT(fonts_->Measure("ab", {20, FontWeight::Bold, 0, HAlign::Left, 1}).x, ab);
}

TEST_F(FontTest, NewlinesStartLines) {
  TextLayout layout;
  // The empty third line counts as a line but adds no quads, so the glyphs are 3 + 3 + 0 + 4 = 10
  // and "four" sits on line index 3.
  fonts_->Layout("one\ntwo\n\nfour", Options(20), layout);
  EXPECT_EQ(layout.lineCount, 4);
  EXPECT_NEAR(layout.size.y, 4 * layout.lineHeight, 0.01f);
  EXPECT_NEAR(layout.lineHeight, fonts_->LineHeight(20, FontWeight::Regular), 1e-4f);
  int maxLine = 0;
  for (const GlyphQuad& q : layout.quads) maxLine = std::max(maxLine, LineOf(q, layout.lineHeight));
  EXPECT_EQ(maxLine, 3);
  EXPECT_EQ(layout.quads.size(), 10u);  // spaces and newlines draw nothing
}

TEST_F(FontTest, WrapsAtSpacesWithinTheWidth) {
  const float oneTwo = fonts_->Measure("one two", Options(20)).x;
  TextLayout layout;
  // The limit is just wide enough for the first two words, so the break has to fall before the
  // third.
  fonts_->Layout("one two three", Options(20, oneTwo + 2), layout);
  EXPECT_EQ(layout.lineCount, 2);
  EXPECT_LE(layout.size.x, oneTwo + 2);
  // "three" is on the second line and starts at the left edge.
  const GlyphQuad& t = layout.quads[6];
  EXPECT_EQ(LineOf(t, layout.lineHeight), 1);
  EXPECT_LT(t.p0.x, 3.0f);
  for (std::size_t i = 0; i < 6; ++i) EXPECT_EQ(LineOf(layout.quads[i], layout.lineHeight), 0) << i;
}

TEST_F(FontTest, BreaksAWordLongerThanTheWidth) {
  TextLayout layout;
  const float width = fonts_->Measure("abcd", Options(20)).x + 1;
  // There is no space to break at, so the word must be cut between letters: twelve letters at
  // about four to a line make three lines.
  fonts_->Layout("abcdefghijkl", Options(20, width), layout);
  EXPECT_EQ(layout.lineCount, 3);
  for (const GlyphQuad& q : layout.quads) EXPECT_LE(q.p1.x, width + 2.0f);
}

TEST_F(FontTest, AlignsLinesInTheWidth) {
  struct Case {
    HAlign align;
    float expectedLeft;  // fraction of the free space left of the text
  };
  const float textWidth = fonts_->Measure("Hi", Options(24)).x;
  const float width = 200;
  for (const Case& c :
       {Case{HAlign::Left, 0}, Case{HAlign::Center, 0.5f}, Case{HAlign::Right, 1}}) {
    TextLayout layout;
    fonts_->Layout("Hi", Options(24, width, c.align), layout);
    ASSERT_FALSE(layout.quads.empty());
    const float left = layout.quads.front().p0.x;
    // If the text were 24 wide, 176 of the 200 pixels would be free and the left edge would be at
    // 0, 88 or 176. The slack is needed because a glyph's box does not have to start exactly at
    // the pen position.
    EXPECT_NEAR(left, (width - textWidth) * c.expectedLeft, 4.0f) << static_cast<int>(c.align);
  }
}

TEST_F(FontTest, IllFormedBytesShowAsOneReplacementGlyphEach) {
  TextLayout good, bad;
  // The three bytes are the UTF-8 form of U+FFFD, the replacement character. The literal is split
  // because a hex escape takes in every hex digit after it, and "b" is one.
  fonts_->Layout(
      "a\xEF\xBF\xBD"
      "b",
      Options(20), good);
  fonts_->Layout(
      "a\xFF"
      "b",
      Options(20), bad);
  ASSERT_EQ(bad.quads.size(), 3u);
  ASSERT_EQ(good.quads.size(), 3u);
  EXPECT_EQ(bad.quads[1].uv0, good.quads[1].uv0);
  EXPECT_EQ(bad.size, good.size);
}

TEST_F(FontTest, GlyphsBeyondTheStartingSetArePackedWhenMet) {
  TextLayout layout;
  fonts_->Layout("warm-up", Options(18), layout);
  // Only the growth is compared, since earlier tests have already packed glyphs into the shared
  // library. Keep these two Cyrillic letters out of other tests, or the count may not grow by two
  // here.
  const int before = fonts_->PackedGlyphCount();
  const auto revision = fonts_->PageRevision(fonts_->PageCount() - 1);
  fonts_->Layout("\u0416\u0436", Options(18), layout);  // Cyrillic Zhe, both cases
  EXPECT_EQ(fonts_->PackedGlyphCount(), before + 2);
  EXPECT_NE(fonts_->PageRevision(fonts_->PageCount() - 1), revision);
  fonts_->Layout("\u0416\u0436", Options(18), layout);
  EXPECT_EQ(fonts_->PackedGlyphCount(), before + 2);  // second time from the cache
  // The glyph really is in the page: some coverage inside its atlas box.
  const GlyphQuad& q = layout.quads[0];
  const auto& pixels = fonts_->PagePixels(q.page);
  int covered = 0;
  // Atlas coordinates are fractions of the page, so multiplying by the page size gives texels. The
  // page is stored row by row with one coverage value per texel, and those above 128 are counted.
  for (int y = static_cast<int>(q.uv0.y * FontLibrary::kPageSize);
       y < static_cast<int>(q.uv1.y * FontLibrary::kPageSize); ++y) {
    for (int x = static_cast<int>(q.uv0.x * FontLibrary::kPageSize);
         x < static_cast<int>(q.uv1.x * FontLibrary::kPageSize); ++x) {
      covered += pixels[static_cast<std::size_t>(y) * FontLibrary::kPageSize +
                        static_cast<std::size_t>(x)] > 128;
    }
  }
  EXPECT_GT(covered, 10);
}

TEST(FontLoadTest, MissingFontsAreLoggedAndTextIsEmpty) {
  Debug::SetEcho(false);
  Debug::ClearBuffer();
  auto fonts = FontLibrary::Load("/nonexistent/a.ttf", "/nonexistent/b.ttf");
  // A failed load still returns an object; the failure shows in Ok() and the log, and measuring
  // gives zero.
  ASSERT_NE(fonts, nullptr);
  EXPECT_FALSE(fonts->Ok());
  EXPECT_TRUE(Debug::Contains("cannot open font /nonexistent/a.ttf"));
  EXPECT_EQ(fonts->Measure("hello", {}), glm::vec2(0.0f));
}

TEST(FontLoadTest, AMissingBoldFaceFallsBackToRegular) {
  Debug::SetEcho(false);
  auto fonts =
      FontLibrary::Load("/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf", "/nonexistent/b.ttf");
  if (!fonts->Ok()) GTEST_SKIP() << "DejaVu fonts are not installed";
  TextLayoutOptions regular, bold;
  bold.weight = FontWeight::Bold;
  EXPECT_EQ(fonts->Measure("Hello", regular), fonts->Measure("Hello", bold));
  // Without this check the comparison above would also pass if both measured zero.
  EXPECT_GT(fonts->Measure("Hello", bold).x, 0.0f);
}

}  // namespace
}  // namespace tov
