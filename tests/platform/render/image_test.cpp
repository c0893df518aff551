/*
 * Checks the image type and its PNG functions: pixels must survive encoding and decoding, in
 * memory and through a file, and bad input must end in an empty result and a log message. The
 * fixture clears the log before each test, so a message found there comes from that test. The rest
 * covers revision numbers and the size check.
 */
#include "platform/render/image.h"

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iterator>

#include <gtest/gtest.h>

#include "platform/core/log.h"

namespace tov {
namespace {

// Every channel follows the position, alpha included, so swapped rows, columns or channels would
// show up in a comparison. Products above 255 wrap: y = 8 gives 424, stored as 168.
Image Pattern(int w, int h) {
  Image image(w, h);
  for (int y = 0; y < h; ++y) {
    for (int x = 0; x < w; ++x) {
      image.SetPixel(x, y,
                     {static_cast<std::uint8_t>(x * 37), static_cast<std::uint8_t>(y * 53),
                      static_cast<std::uint8_t>((x ^ y) * 11), static_cast<std::uint8_t>(255 - x)});
    }
  }
  return image;
}

class ImageTest : public ::testing::Test {
 protected:
  void SetUp() override {
    Debug::SetEcho(false);
    Debug::ClearBuffer();
  }
};

TEST_F(ImageTest, PngRoundTripKeepsEveryPixel) {
  const Image original = Pattern(7, 5);
  const std::vector<std::uint8_t> png = EncodePng(original);
  // The PNG signature alone takes eight bytes, with the letters starting at index 1.
  ASSERT_GT(png.size(), 8u);
  EXPECT_EQ(png[1], 'P');
  EXPECT_EQ(png[2], 'N');
  const std::optional<Image> decoded = DecodePng(png);
  ASSERT_TRUE(decoded.has_value());
  EXPECT_EQ(decoded->width, 7);
  EXPECT_EQ(decoded->height, 5);
  EXPECT_EQ(decoded->rgba, original.rgba);
  EXPECT_EQ(decoded->Pixel(3, 4), original.Pixel(3, 4));
}

TEST_F(ImageTest, WritePngWritesADecodableFile) {
  const auto path = std::filesystem::temp_directory_path() / "tov_render_image_test.png";
  const Image original = Pattern(4, 9);
  ASSERT_TRUE(WritePng(path.string(), original));
  std::ifstream file(path, std::ios::binary);
  // The extra parentheses keep this from being parsed as a function declaration.
  const std::vector<std::uint8_t> bytes((std::istreambuf_iterator<char>(file)),
                                        std::istreambuf_iterator<char>());
  std::filesystem::remove(path);
  const auto decoded = DecodePng(bytes);
  ASSERT_TRUE(decoded.has_value());
  EXPECT_EQ(decoded->rgba, original.rgba);
}

TEST_F(ImageTest, BadInputIsLoggedNotFatal) {
  Image broken;
  broken.width = 4;
  broken.height = 4;
  // A 4 x 4 image needs 64 bytes.
  broken.rgba.resize(10);
  EXPECT_TRUE(EncodePng(broken).empty());
  EXPECT_TRUE(Debug::Contains("EncodePng: invalid image"));

  // Starts like a PNG signature but goes wrong at the fifth byte.
  const std::vector<std::uint8_t> garbage = {0x89, 'P', 'N', 'G', 1, 2, 3, 4, 5};
  EXPECT_FALSE(DecodePng(garbage).has_value());
  EXPECT_FALSE(DecodePng({}).has_value());
  EXPECT_TRUE(Debug::Contains("DecodePng:"));

  EXPECT_FALSE(WritePng("/nonexistent-folder/x.png", Pattern(2, 2)));
  EXPECT_TRUE(Debug::Contains("WritePng: cannot open"));
}

TEST_F(ImageTest, RevisionChangesWithContentAndCopies) {
  Image a(2, 2, {1, 2, 3, 4});
  const auto first = a.Revision();
  EXPECT_EQ(a.Pixel(1, 1), glm::u8vec4(1, 2, 3, 4));
  a.SetPixel(0, 0, {9, 9, 9, 9});
  EXPECT_NE(a.Revision(), first);
  const Image b = a;
  // A copy has equal pixels yet a revision of its own.
  EXPECT_NE(b.Revision(), a.Revision());
  EXPECT_EQ(b.rgba, a.rgba);
  const auto beforeMark = a.Revision();
  // No pixel changes here, but the revision still has to.
  a.MarkChanged();
  EXPECT_NE(a.Revision(), beforeMark);
}

TEST_F(ImageTest, ValidityFollowsSizes) {
  EXPECT_FALSE(Image().Valid());
  EXPECT_TRUE(Image(3, 2).Valid());
  EXPECT_FALSE(Image(-3, 2).Valid());
  Image shrunk(3, 2);
  // Leaves 23 of the 24 bytes that 3 x 2 pixels need.
  shrunk.rgba.pop_back();
  EXPECT_FALSE(shrunk.Valid());
}

}  // namespace
}  // namespace tov
