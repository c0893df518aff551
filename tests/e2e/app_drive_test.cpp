// The real executable, driven through its standard input as a tester would drive it:
// the command line, the scene wiring, the driver doubles and a quit that keeps the prefs.
#include <gtest/gtest.h>

#include <sys/wait.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

namespace {

namespace fs = std::filesystem;
using nlohmann::json;

class AppDriveTest : public ::testing::Test {
 protected:
  void SetUp() override {
    dir_ =
        fs::temp_directory_path() /
        ("tovrane-app-drive-" + std::to_string(::testing::UnitTest::GetInstance()->random_seed()) +
         "-" + ::testing::UnitTest::GetInstance()->current_test_info()->name());
    fs::remove_all(dir_);
    fs::create_directories(dir_);
  }
  void TearDown() override { fs::remove_all(dir_); }

  // Runs the game headless (or in an offscreen window) with `commands` on stdin; returns one
  // parsed reply per line.
  std::vector<json> Drive(const std::string& arguments, const std::vector<json>& commands,
                          int* status, bool windowed = false) {
    const fs::path in = dir_ / "commands.jsonl", out = dir_ / "replies.jsonl";
    {
      std::ofstream file(in);
      for (const json& c : commands) file << c.dump() << '\n';
    }
    const std::string command =
        std::string("SDL_AUDIODRIVER=dummy ") + (windowed ? "SDL_VIDEODRIVER=offscreen '" : "'") +
        TOVRANE_EXECUTABLE + "'" + (windowed ? "" : " --headless") + " --drive --data-dir '" +
        (dir_ / "data").string() + "' " + arguments + " < '" + in.string() + "' > '" +
        out.string() + "' 2>/dev/null";
    *status = std::system(command.c_str());
    std::vector<json> replies;
    std::ifstream file(out);
    for (std::string line; std::getline(file, line);) replies.push_back(json::parse(line));
    return replies;
  }

  fs::path dir_;
};

TEST_F(AppDriveTest, AMatchFromTheCommandLineStartsAndReportsItsEvents) {
  int status = -1;
  const auto replies = Drive("--map Mall --mode Seek --difficulty Medium",
                             {{{"cmd", "scene"}},
                              {{"cmd", "step"}, {"frames", 60}},
                              {{"cmd", "click"}, {"name", "LetsStartTheGame"}},
                              {{"cmd", "step"}, {"frames", 120}},
                              {{"cmd", "find"}, {"name", "timerText"}},
                              {{"cmd", "events"}, {"since", 0}},
                              {{"cmd", "quit"}}},
                             &status);
  EXPECT_EQ(status, 0);
  ASSERT_EQ(replies.size(), 7u);
  for (const json& r : replies) EXPECT_EQ(r.value("ok", false), true) << r.dump();
  EXPECT_EQ(replies[0]["scene"], "Gameplay");
  EXPECT_EQ(replies[2]["clicked"], true);
  EXPECT_EQ(replies[4]["text"], "00 : 02");
  const json start = {{"kind", "progression"}, {"status", "Start"}, {"name", "LevelSeek"}};
  bool sawStart = false;
  for (const json& e : replies[5]["events"]) sawStart = sawStart || e == start;
  EXPECT_TRUE(sawStart) << replies[5].dump();
  EXPECT_EQ(replies[6]["saved"], true);
}

TEST_F(AppDriveTest, PreferencesSetInOneRunAreThereInTheNext) {
  int status = -1;
  Drive("", {{{"cmd", "prefs_set"}, {"key", "Tovrane_Coins"}, {"int", 1234}}, {{"cmd", "quit"}}},
        &status);
  EXPECT_EQ(status, 0);
  const auto replies = Drive("", {{{"cmd", "prefs"}, {"key", "Tovrane_Coins"}}}, &status);
  EXPECT_EQ(status, 0);  // the end of the input ends the run like a quit
  ASSERT_EQ(replies.size(), 1u);
  EXPECT_EQ(replies[0]["exists"], true);
  EXPECT_EQ(replies[0]["int"], 1234);
}

// In a window the commands are read on a thread: the run ends cleanly on quit however much
// input still follows, and at the end of the input without one.
TEST_F(AppDriveTest, AWindowedRunEndsOnQuitOrAtTheEndOfInput) {
  std::vector<json> quitThenMore = {{{"cmd", "step"}, {"frames", 2}}, {{"cmd", "quit"}}};
  for (int i = 0; i < 200; ++i) quitThenMore.push_back({{"cmd", "step"}, {"frames", 1}});
  std::vector<json> noQuit = {{{"cmd", "step"}, {"frames", 2}}, {{"cmd", "scene"}}};
  for (const auto* commands : {&quitThenMore, &noQuit}) {
    int status = -1;
    const auto replies = Drive("--map Home", *commands, &status, /*windowed=*/true);
    ASSERT_TRUE(WIFEXITED(status)) << status;
    EXPECT_EQ(WEXITSTATUS(status), 0);
    ASSERT_EQ(replies.size(), 2u);
    for (const json& r : replies) EXPECT_EQ(r.value("ok", false), true) << r.dump();
    EXPECT_EQ(replies[0]["frame"], 3);  // the frame shown before the first command, then two
  }
}

TEST_F(AppDriveTest, BadArgumentsAreRefusedWithTheUsage) {
  int status = -1;
  Drive("--map Moon", {}, &status);
  ASSERT_TRUE(WIFEXITED(status));
  EXPECT_EQ(WEXITSTATUS(status), 2);
}

// A shipped map with one number too large for a double: a problem line naming the field and
// exit status 1, where the JSON library alone would abort the program.
TEST_F(AppDriveTest, ValidateMapReportsANumberBeyondADouble) {
  std::ifstream shipped(std::string(TOVRANE_ASSETS_DIR) + "/levels/mall.json");
  ASSERT_TRUE(shipped) << "no mall.json";
  json map = json::parse(shipped);
  map["coinPoints"][4][0] = 4242.5;
  std::string text = map.dump(2);
  text.replace(text.find("4242.5"), 6, "-1e400");
  const fs::path file = dir_ / "overflow.json", err = dir_ / "stderr.txt";
  std::ofstream(file) << text;
  const std::string command = std::string("'") + TOVRANE_EXECUTABLE + "' --data-dir '" +
                              (dir_ / "data").string() + "' --validate-map '" + file.string() +
                              "' > /dev/null 2> '" + err.string() + "'";
  const int status = std::system(command.c_str());
  ASSERT_TRUE(WIFEXITED(status)) << "killed by a signal";
  EXPECT_EQ(WEXITSTATUS(status), 1);
  std::ifstream problems(err);
  std::vector<std::string> lines;
  for (std::string line; std::getline(problems, line);) lines.push_back(line);
  ASSERT_EQ(lines.size(), 1u);
  EXPECT_EQ(lines[0], "coinPoints[4][0]: number out of range (-1e400)");
}

}  // namespace
