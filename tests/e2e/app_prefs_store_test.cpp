// The real executable with a preferences file it cannot use for a while, driven line by line
// as a tester would: the progress already saved is never lost, and `quit` says honestly
// whether the session's changes reached the disk.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>

#include <nlohmann/json.hpp>

#include "support/store_conditions.h"

namespace tov::testing {
namespace {

namespace fs = std::filesystem;
using nlohmann::json;

// One run of the game under the driver, answering one command at a time.
class Session {
 public:
  // Starts the game with its stdin and stdout on two pipes. O_CLOEXEC closes the original pipe
  // ends at exec, while the dup2 copies stay open because they do not inherit the flag; so the
  // game holds no write end of its own input and sees it end when the parent closes to_. If a pipe
  // cannot be made, pid_ stays -1 and both streams null, which Send and Finish accept.
  explicit Session(const std::string& dataDir) {
    int in[2], out[2];
    if (pipe2(in, O_CLOEXEC) != 0 || pipe2(out, O_CLOEXEC) != 0) return;
    pid_ = fork();
    if (pid_ == 0) {
      dup2(in[0], STDIN_FILENO);
      dup2(out[1], STDOUT_FILENO);
      const int null = open("/dev/null", O_WRONLY);
      dup2(null, STDERR_FILENO);
      execl(TOVRANE_EXECUTABLE, TOVRANE_EXECUTABLE, "--headless", "--drive", "--data-dir",
            dataDir.c_str(), static_cast<char*>(nullptr));
      // Reached only if execl fails; _exit leaves out the exit handlers and stream flushing that
      // fork copied from the test process.
      _exit(127);
    }
    close(in[0]);
    // With this end still open here, Send would wait forever for a reply from a game that has
    // exited.
    close(out[1]);
    to_ = fdopen(in[1], "w");
    from_ = fdopen(out[0], "r");
  }
  ~Session() { Finish(); }
  Session(const Session&) = delete;
  Session& operator=(const Session&) = delete;

  // Works in lockstep, one reply line per command; the flush is needed because the game cannot
  // answer what still sits in the buffer. A finished session, the end of the output or an empty
  // line gives a null json.
  json Send(const json& command) {
    if (!to_ || !from_) return json();
    std::fputs((command.dump() + "\n").c_str(), to_);
    std::fflush(to_);
    std::string line;
    for (int c; (c = std::fgetc(from_)) != EOF && c != '\n';) line += static_cast<char>(c);
    return line.empty() ? json() : json::parse(line);
  }

  // Ends the input and waits for the game to exit; its exit status.
  int Finish() {
    // The input is closed before waitpid, since the game may be waiting for more of it. The result
    // is the raw wait status: 0 for exit code 0, but 127 * 256 = 32512 for exit code 127. A second
    // call, such as the destructor's, finds nothing left to do and returns -1.
    if (to_) std::fclose(to_);
    if (from_) std::fclose(from_);
    to_ = from_ = nullptr;
    int status = -1;
    if (pid_ > 0) waitpid(pid_, &status, 0);
    pid_ = -1;
    return status;
  }

 private:
  pid_t pid_ = -1;
  std::FILE* to_ = nullptr;
  std::FILE* from_ = nullptr;
};

std::string ReadBytes(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

json SetCoins(int coins) {
  return {{"cmd", "prefs_set"}, {"key", "Tovrane_Coins"}, {"int", coins}};
}
const json kQuit = {{"cmd", "quit"}};

class BlockedStoreAppTest : public ::testing::TestWithParam<Blocked> {
 protected:
  void SetUp() override {
    dir_ = fs::temp_directory_path() / ("tovrane-app-store-" + std::to_string(getpid()));
    fs::remove_all(dir_);
    fs::create_directories(dir_ / "data");
  }
  void TearDown() override { fs::remove_all(dir_); }

  std::string data() const { return (dir_ / "data").string(); }
  std::string db() const { return (dir_ / "data" / "prefs.db").string(); }
  bool AnythingSetAside() const {
    for (const auto& e : fs::directory_iterator(dir_ / "data"))
      if (e.path().filename().string().find(".damaged-") != std::string::npos) return true;
    return false;
  }

  fs::path dir_;
};

TEST_P(BlockedStoreAppTest, SavedProgressStaysAndQuitSaysWhetherTheChangesReachedTheDisk) {
  {
    Session first(data());
    first.Send(SetCoins(777));
    first.Send({{"cmd", "prefs_set"}, {"key", "PlayerName"}, {"string", "Ana"}});
    EXPECT_EQ(first.Send(kQuit)["saved"], true);
    EXPECT_EQ(first.Finish(), 0);
  }
  const std::string before = ReadBytes(db());
  auto block = Block(GetParam(), db());
  if (!block->unavailable().empty()) GTEST_SKIP() << block->unavailable();

  {
    Session blocked(data());
    const json coins = blocked.Send({{"cmd", "prefs"}, {"key", "Tovrane_Coins"}});
    ASSERT_EQ(coins.value("ok", false), true) << coins.dump();
    // A store that cannot be read must show up as a missing key, not as a failed command.
    EXPECT_EQ(coins["exists"], ContentsReadable(GetParam()));
    if (ContentsReadable(GetParam())) {
      EXPECT_EQ(coins["int"], 777);
    }
    blocked.Send(SetCoins(900));
    const json quit = blocked.Send(kQuit);
    EXPECT_EQ(quit.value("ok", false), true) << quit.dump();
    EXPECT_EQ(quit["saved"], false);
    EXPECT_EQ(blocked.Finish(), 0);
  }
  EXPECT_EQ(ReadBytes(db()), before);
  EXPECT_FALSE(AnythingSetAside());

  {
    // The file becomes usable while the game runs.
    Session freed(data());
    // Send returns after the reply, so the change is made while the store is still blocked; only
    // the quit follows the release.
    freed.Send(SetCoins(901));
    block.reset();
    EXPECT_EQ(freed.Send(kQuit)["saved"], true);
    EXPECT_EQ(freed.Finish(), 0);
  }
  Session next(data());
  EXPECT_EQ(next.Send({{"cmd", "prefs"}, {"key", "Tovrane_Coins"}})["int"], 901);
  // The name dates from the first run, so saving 901 must have kept the entries already stored.
  EXPECT_EQ(next.Send({{"cmd", "prefs"}, {"key", "PlayerName"}})["string"], "Ana");
  EXPECT_EQ(next.Send(kQuit)["saved"], true);
  EXPECT_FALSE(AnythingSetAside());
}

INSTANTIATE_TEST_SUITE_P(Kinds, BlockedStoreAppTest,
                         ::testing::Values(Blocked::kImmutableFile, Blocked::kReadOnlyFolder,
                                           Blocked::kWriteLocked, Blocked::kExclusivelyLocked,
                                           Blocked::kFolderAsJournal),
                         [](const auto& info) { return std::string(NameOf(info.param)); });

}  // namespace
}  // namespace tov::testing
