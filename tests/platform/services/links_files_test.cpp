// Links open only web pages and the store and social app links; files stay in the data
// folder.
#include <gtest/gtest.h>

#include <cstdint>
#include <filesystem>
#include <string>
#include <vector>

#include "platform/core/log.h"
#include "platform/services/files.h"
#include "platform/services/links.h"
#include "services_test_util.h"

namespace tov::testing {
namespace {

namespace fs = std::filesystem;

// Checks which links are handed to the system and which file names are accepted in the data
// folder. The link tests swap the real opener for one that records the address, so nothing leaves
// the process and a refusal shows as an empty record plus a log line. The file tests write real
// files in a temporary folder and look at them both through Files and directly on disk, so a wrong
// answer and a wrong effect are both noticed. Both fixtures build on DataDirTest, whose SetUp has
// to run before the opener is installed and whose TearDown comes last.
class LinksTest : public DataDirTest {
 protected:
  void SetUp() override {
    DataDirTest::SetUp();
    Links::SetOpener([this](const std::string& url) {
      opened_.push_back(url);
      return true;
    });
  }
  void TearDown() override {
    // The opener captures this fixture, so it is replaced before the fixture goes away; otherwise
    // a later Open would call into a dead object.
    Links::SetOpener({});
    DataDirTest::TearDown();
  }
  std::vector<std::string> opened_;
};

TEST_F(LinksTest, OpensWebPagesAndStoreAndSocialAppLinks) {
  const std::vector<std::string> allowed = {
      "https://play.google.com/store/apps/details?id=com.tovrane.hideandseek",
      "http://www.amazon.com/gp/mas/dl/android?p=com.tovrane.hideandseek",
      "market://details?id=com.tovrane.hideandseek",
      "market://search?q=pub:Tovrane",
      "amzn://apps/android?p=com.tovrane.hideandseek",
      "amzn://apps/android?showAll=1&p=com.tovrane.hideandseek",
      "fb://page/1234567890",
      "HTTPS://www.facebook.com/tovrane",
  };
  for (const std::string& url : allowed) EXPECT_TRUE(Links::Open(url)) << url;
  // Comparing the whole list also proves the order and that the upper-case scheme is not rewritten
  // to lower case.
  EXPECT_EQ(opened_, allowed) << "handed on exactly as given";
}

TEST_F(LinksTest, RefusesAndLogsEverythingElse) {
  // Each entry breaks the rules in its own way: a missing or foreign scheme, nothing after the
  // scheme, a user part before the host, a space, control character or backslash, or bytes outside
  // ASCII. The last one is the 20 characters of the prefix plus kMaxLength, so it is too long by
  // 20.
  const std::vector<std::string> refused = {
      "",
      "file:///etc/passwd",
      "javascript:alert(1)",
      "mailto:someone@example.com",
      "intent://scan/#Intent;scheme=zxing;end",
      "tel:+15551234",
      "/home/user/picture.png",
      "play.google.com/store",
      "https://",
      "https:example.com",
      "https://store.example@evil.example/",
      "https://example.com/a b",
      "https://example.com/\n",
      "https://example.com/\\..\\",
      "https://ex\xC3\xA4mple.com/",
      "market:",
      "fb://",
      "https://example.com/" + std::string(Links::kMaxLength, 'a'),
  };
  for (const std::string& url : refused) {
    // Remembering the line count limits the check to what this one call logs; the size is asserted
    // first because lines[0] would be invalid on an empty list.
    const std::size_t before = Debug::LineCount();
    EXPECT_FALSE(Links::Open(url)) << url;
    const auto lines = Debug::Lines(before);
    ASSERT_EQ(lines.size(), 1u) << url;
    EXPECT_NE(lines[0].find("links: refused"), std::string::npos) << lines[0];
  }
  EXPECT_TRUE(opened_.empty());
}

TEST_F(LinksTest, ASystemThatCannotOpenTheLinkIsReportedAsSuch) {
  // Replaces the recording opener with one that fails, so the address passes the rules and the
  // false result comes from the system's side.
  Links::SetOpener([](const std::string&) { return false; });
  EXPECT_FALSE(Links::Open("https://example.com/"));
  EXPECT_NE(LogSinceStart().find("could not open"), std::string::npos);
}

TEST(LinksWebPage, OnlyAllowedHttpAndHttpsLinksAreWebPages) {
  for (const char* url : {"https://example.com/", "HTTP://example.com", "https://example.com?a"})
    EXPECT_TRUE(Links::IsWebPage(url)) << url;
  // The first three are links that Open accepts, which shows that IsWebPage is the narrower test.
  for (const char* url :
       {"market://details?id=x", "fb://page/1", "amzn://apps/android?p=x", "javascript:alert(1)",
        "https://", "https://a@b.example/", "httpx://a", "https:example.com", ""})
    EXPECT_FALSE(Links::IsWebPage(url)) << url;
}

class FilesTest : public DataDirTest {};

TEST_F(FilesTest, WritesListsAndDeletesInTheDataFolder) {
  ASSERT_TRUE(Files::WriteBytes("screenshot.png", std::string("first")));
  ASSERT_TRUE(Files::WriteBytes("screenshot.png", std::string("second")));  // replaced whole
  ASSERT_TRUE(Files::WriteBytes("01-02-2025_10:11:12_screenshot.png", std::string("x")));
  ASSERT_TRUE(Files::WriteBytes("notes.txt", std::string("y")));
  // A folder whose name fits the pattern, to show that List and Delete look at the kind of entry
  // and not just at its name.
  fs::create_directories(In("folder.png"));

  EXPECT_EQ(ReadFile(In("screenshot.png")), "second");
  EXPECT_TRUE(Files::Exists("screenshot.png"));
  EXPECT_EQ(Files::List("*.png"),
            (std::vector<std::string>{"01-02-2025_10:11:12_screenshot.png", "screenshot.png"}))
      << "files only, sorted, no temporaries";
  // The range is evaluated once before the loop starts, so deleting files does not disturb the
  // names being walked.
  for (const std::string& name : Files::List("*.png")) EXPECT_TRUE(Files::Delete(name)) << name;
  EXPECT_TRUE(Files::List("*.png").empty());
  EXPECT_FALSE(Files::Delete("screenshot.png")) << "already gone";
  EXPECT_FALSE(Files::Delete("folder.png")) << "a folder is never deleted";
  EXPECT_TRUE(fs::is_directory(In("folder.png")));
  EXPECT_EQ(Files::List("*"), std::vector<std::string>{"notes.txt"});
}

TEST_F(FilesTest, AReplacedFileStaysGoneOnceItsSuccessorIsDeleted) {
  // Emscripten 3.1.6's file system kept a file replaced by a rename findable by name: once
  // its successor was deleted, the old bytes were back.
  ASSERT_TRUE(Files::WriteBytes("wallet.bak", std::string("old")));
  ASSERT_TRUE(Files::WriteBytes("wallet.bak", std::string("new")));
  ASSERT_TRUE(Files::Delete("wallet.bak"));
  EXPECT_FALSE(Files::Exists("wallet.bak"));
  // A missing file reads as nullopt, which keeps it distinct from a file that exists but is empty.
  EXPECT_EQ(Files::ReadBytes("wallet.bak"), std::nullopt);
  EXPECT_FALSE(Files::Delete("wallet.bak")) << "already gone";
}

TEST_F(FilesTest, RefusesNamesThatLeaveTheDataFolder) {
  fs::create_directories(In("sub"));
  WriteFile(In("sub/inner.png"), "inner");
  // Placed beside the data folder, so "../" plus its name leads to a real file. A false result
  // then comes from the refusal and not from a file that is missing.
  const std::string outside = dir_ + "-outside.png";
  WriteFile(outside, "outside");
  const std::string outsideName = fs::path(outside).filename().string();
  // The name with a zero byte is built with its length, 5; without it the string would end at
  // "nul" and be an ordinary name.
  const std::vector<std::string> refused = {
      "",
      ".",
      "..",
      "../" + outsideName,
      "sub/inner.png",
      "sub\\inner.png",
      outside,
      "/etc/passwd",
      "bad\nname",
      std::string(Files::kMaxNameLength + 1, 'a'),
      std::string("nul\0x", 5),
  };
  for (const std::string& name : refused) {
    EXPECT_FALSE(Files::IsValidName(name)) << name;
    EXPECT_FALSE(Files::Exists(name)) << name;
    EXPECT_FALSE(Files::Delete(name)) << name;
    EXPECT_FALSE(Files::WriteBytes(name, std::string("overwritten"))) << name;
    EXPECT_FALSE(Files::ReadBytes(name)) << name;
    EXPECT_TRUE(Files::List(name).empty()) << name;
  }
  // The return values alone would not show a write that went through, so the contents are compared
  // with what was put there.
  EXPECT_EQ(ReadFile(In("sub/inner.png")), "inner");
  EXPECT_EQ(ReadFile(outside), "outside");
  EXPECT_NE(LogSinceStart().find("files: refused the name"), std::string::npos);
  fs::remove(outside);
}

// A star stands for zero or more characters and a question mark for exactly one, and the whole
// name has to match. "*a*b*" fits "xxaxxbxx" as xx, a, xx, b, xx, but not "xxbxxaxx", where no b
// follows the a.
TEST(FilesPattern, StarAndQuestionMark) {
  struct Case {
    const char* pattern;
    const char* name;
    bool matches;
  };
  const Case cases[] = {
      {"*.png", "screenshot.png", true},
      {"*.png", ".png", true},
      {"*.png", "screenshot.PNG", false},
      {"*.png", "a.png.txt", false},
      {"*_screenshot.png", "01-02-2025_10:11:12_screenshot.png", true},
      {"shot?.png", "shot1.png", true},
      {"shot?.png", "shot.png", false},
      {"*a*b*", "xxaxxbxx", true},
      {"*a*b*", "xxbxxaxx", false},
      {"*", "", true},
      {"", "", true},
      {"", "a", false},
      {"a*", "a", true},
  };
  for (const Case& c : cases)
    EXPECT_EQ(Files::Matches(c.pattern, c.name), c.matches) << c.pattern << " " << c.name;
}

}  // namespace
}  // namespace tov::testing
