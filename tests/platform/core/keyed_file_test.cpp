/*
 * Takes one keyed file through the results a read can report here: missing before the first write,
 * read back whole under its key, stale under another key and damaged once its raw bytes are
 * altered. Contents and Overwrite go around the keyed format to fetch those bytes and put changed
 * ones back. The altered copies all derive from the one successful write.
 */
#include <gtest/gtest.h>

#include <cstdint>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "platform/core/keyed_file.h"
#include "support/test_world.h"

namespace tov {
namespace {

std::vector<char> Contents(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

void Overwrite(const std::string& path, const std::vector<char>& contents) {
  // Truncation matters: without it a shorter case would keep the tail of the file before it.
  std::ofstream out(path, std::ios::binary | std::ios::trunc);
  out.write(contents.data(), static_cast<std::streamsize>(contents.size()));
}

TEST(KeyedFile, GivesBackOnlyAWholeFileUnderItsOwnKey) {
  test::TestWorld world;
  const std::string path = world.dataDir() + "/kept/thing.kept";
  std::vector<std::uint8_t> payload(70000);
  for (std::size_t i = 0; i < payload.size(); ++i) payload[i] = static_cast<std::uint8_t>(i * 7);
  constexpr std::uint64_t kKey = 0x5eed;

  EXPECT_EQ(ReadKeyedFile(path, kKey).status, KeyedFileStatus::Missing);
  ASSERT_TRUE(WriteKeyedFile(path, kKey, payload));
  const KeyedFileRead read = ReadKeyedFile(path, kKey);
  EXPECT_EQ(read.status, KeyedFileStatus::Read);
  EXPECT_EQ(read.bytes, payload);
  const KeyedFileRead stale = ReadKeyedFile(path, kKey + 1);
  EXPECT_EQ(stale.status, KeyedFileStatus::Stale);
  EXPECT_TRUE(stale.bytes.empty());

  const std::vector<char> whole = Contents(path);
  ASSERT_EQ(whole.size(), 40 + payload.size());  // the header, then the bytes
  struct Case {
    const char* what;
    std::vector<char> contents;
  };
  std::vector<Case> cases{{"empty", {}},
                          {"half a header", {whole.begin(), whole.begin() + 20}},
                          {"the header alone", {whole.begin(), whole.begin() + 40}},
                          {"cut short", {whole.begin(), whole.end() - 1}},
                          {"bytes added", whole},
                          {"a byte changed", whole},
                          {"not ours", whole}};
  // The last three cases start as whole copies and are altered by index, so reordering the list
  // means changing these numbers too.
  cases[4].contents.push_back(0);
  // Flips one bit of payload byte 123. The size stays right, so a length check alone would not
  // notice.
  cases[5].contents[40 + 123] ^= 1;
  cases[6].contents[0] = 'X';
  for (const Case& c : cases) {
    Overwrite(path, c.contents);
    const KeyedFileRead damaged = ReadKeyedFile(path, kKey);
    EXPECT_EQ(damaged.status, KeyedFileStatus::Damaged) << c.what;
    EXPECT_TRUE(damaged.bytes.empty()) << c.what;
  }
}

}  // namespace
}  // namespace tov
