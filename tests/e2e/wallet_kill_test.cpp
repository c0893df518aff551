// The real executable killed in the middle of a count-up: the whole payment is in the
// store when it starts again, and none of it is paid twice.
#include <gtest/gtest.h>

#include <signal.h>
#include <sys/types.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <filesystem>
#include <string>
#include <thread>

#include <nlohmann/json.hpp>

namespace {

namespace fs = std::filesystem;
using nlohmann::json;

constexpr int kStart = 200;    // a first run's balance
constexpr int kPayment = 999;  // 199 frames of count-up

// One run of the game, driven line by line over pipes.
class Game {
 public:
  explicit Game(const fs::path& dataDir) {
    int in[2], out[2];
    if (pipe(in) != 0 || pipe(out) != 0) return;
    pid_ = fork();
    if (pid_ == 0) {
      dup2(in[0], STDIN_FILENO);
      dup2(out[1], STDOUT_FILENO);
      close(in[0]), close(in[1]), close(out[0]), close(out[1]);
      if (FILE* null = std::fopen("/dev/null", "w")) dup2(fileno(null), STDERR_FILENO);
      setenv("SDL_AUDIODRIVER", "dummy", 1);
      const std::string dir = dataDir.string();
      execl(TOVRANE_EXECUTABLE, TOVRANE_EXECUTABLE, "--headless", "--drive", "--data-dir",
            dir.c_str(), "--map", "Mall", "--mode", "CoinCollection", static_cast<char*>(nullptr));
      _exit(127);
    }
    close(in[0]);
    close(out[1]);
    to_ = fdopen(in[1], "w");
    from_ = fdopen(out[0], "r");
  }
  ~Game() {
    if (to_) std::fclose(to_);
    if (from_) std::fclose(from_);
    if (pid_ > 0) Kill();
  }

  bool running() const { return pid_ > 0 && to_ && from_; }

  // Sends without reading the reply.
  void Post(const json& command) {
    const std::string line = command.dump() + "\n";
    std::fputs(line.c_str(), to_);
    std::fflush(to_);
  }
  json Send(const json& command) {
    Post(command);
    std::string line;
    for (int c; (c = std::fgetc(from_)) != EOF && c != '\n';) line.push_back(static_cast<char>(c));
    return line.empty() ? json{{"ok", false}, {"error", "no reply"}} : json::parse(line);
  }
  int Prefs(const std::string& key) {
    const json reply = Send({{"cmd", "prefs"}, {"key", key}});
    return reply.value("exists", false) ? reply["int"].get<int>() : -1;
  }
  // SIGKILL: no quit, no save, no clean-up of any kind.
  void Kill() {
    kill(pid_, SIGKILL);
    int status = 0;
    waitpid(pid_, &status, 0);
    pid_ = -1;
  }
  int Quit() {
    Send({{"cmd", "quit"}});
    int status = 0;
    waitpid(pid_, &status, 0);
    pid_ = -1;
    return status;
  }

 private:
  pid_t pid_ = -1;
  FILE* to_ = nullptr;
  FILE* from_ = nullptr;
};

class WalletKill : public ::testing::Test {
 protected:
  void SetUp() override {
    base_ = fs::temp_directory_path() /
            ("tovrane-wallet-kill-" + std::to_string(getpid()) + "-" +
             ::testing::UnitTest::GetInstance()->current_test_info()->name());
    fs::remove_all(base_);
    fs::create_directories(base_);
  }
  void TearDown() override { fs::remove_all(base_); }

  // Starts a run, makes the payment and returns the running game.
  void Pay(Game& game) {
    ASSERT_TRUE(game.running());
    ASSERT_EQ(game.Send({{"cmd", "step"}, {"frames", 2}})["ok"], true);
    ASSERT_EQ(game.Prefs("Tovrane_Coins"), kStart);
    const json paid = game.Send({{"cmd", "wallet"}, {"add_coins", kPayment}});
    ASSERT_EQ(paid["ok"], true) << paid.dump();
  }
  // A new run on the same data finds the whole payment, once.
  void ExpectWholePaymentAfterRestart(const fs::path& data) {
    Game again(data);
    ASSERT_TRUE(again.running());
    again.Send({{"cmd", "step"}, {"frames", 1}});
    EXPECT_EQ(again.Prefs("Tovrane_Coins"), kStart + kPayment);
    EXPECT_EQ(again.Prefs("Tovrane_Coins_Unpaid"), 0);
    // Long past any count-up: nothing more arrives.
    again.Send({{"cmd", "step"}, {"frames", 300}});
    EXPECT_EQ(again.Prefs("Tovrane_Coins"), kStart + kPayment);
    const json wallet = again.Send({{"cmd", "find"}, {"name", "CurrencyManager"}});
    EXPECT_EQ(wallet["CurrencyManager"]["Coins"], kStart + kPayment) << wallet.dump();
    EXPECT_EQ(again.Send({{"cmd", "find"}, {"name", "coinText"}})["text"],
              std::to_string(kStart + kPayment));
    EXPECT_EQ(again.Quit(), 0);
  }

  fs::path base_;
};

// Killed between frames, at moments from before the first step to the last one.
TEST_F(WalletKill, BetweenFramesOfTheCountUp) {
  for (int frames : {0, 1, 37, 120, 198}) {
    SCOPED_TRACE("killed after " + std::to_string(frames) + " frames");
    const fs::path data = base_ / ("between-" + std::to_string(frames));
    {
      Game game(data);
      Pay(game);
      if (frames > 0) game.Send({{"cmd", "step"}, {"frames", frames}});
      const json wallet =
          game.Send({{"cmd", "find"}, {"name", "CurrencyManager"}})["CurrencyManager"];
      // Truly in the middle: part paid, the rest owed, the two adding up.
      EXPECT_LT(wallet["Coins"].get<int>(), kStart + kPayment);
      EXPECT_EQ(wallet["Coins"].get<int>() + wallet["unpaidCoins"].get<int>(), kStart + kPayment);
      game.Kill();
    }
    ExpectWholePaymentAfterRestart(data);
  }
}

// Killed while a long step runs, wherever in the frame (or in a save) that happens to be.
TEST_F(WalletKill, WhileFramesAreRunning) {
  for (int delayMs : {0, 2, 8, 25, 60}) {
    SCOPED_TRACE("killed " + std::to_string(delayMs) + " ms into the step");
    const fs::path data = base_ / ("during-" + std::to_string(delayMs));
    {
      Game game(data);
      Pay(game);
      game.Post({{"cmd", "step"}, {"frames", 400}});
      std::this_thread::sleep_for(std::chrono::milliseconds(delayMs));
      game.Kill();
    }
    ExpectWholePaymentAfterRestart(data);
  }
}

}  // namespace
