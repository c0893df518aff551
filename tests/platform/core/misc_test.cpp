/*
 * Covers small engine services: random numbers, the main-thread queue, the clock, layers, time
 * scale, lookup by path, the debug log and the list of systems. Frames advance only through
 * TestWorld's Step, so work that is posted or registered can be checked before and after a known
 * frame. Tests that read log lines first note Debug::LineCount and count from there instead of
 * from zero. Echo, gathering and the log file are global settings, so each test that switches them
 * on also switches them off again.
 */
#include <gtest/gtest.h>

#include <fstream>
#include <set>
#include <sstream>
#include <thread>

#include "platform/core/engine.h"
#include "support/test_world.h"

using namespace tov;

namespace {

struct MiscTest : ::testing::Test {
  test::TestWorld world;
};

TEST_F(MiscTest, RandomRangeExcludesUpperBoundAndRepeatsForASeed) {
  // With 2000 draws the chance of missing one of five evenly drawn values is about 5 * 0.8^2000,
  // so expecting all five does not make the test flaky.
  std::set<int> seen;
  for (int i = 0; i < 2000; ++i) {
    int v = Random::Range(0, 5);
    ASSERT_GE(v, 0);
    ASSERT_LT(v, 5);
    seen.insert(v);
  }
  EXPECT_EQ(seen.size(), 5u);
  // An empty range gives back its lower bound.
  EXPECT_EQ(Random::Range(3, 3), 3);
  Random::InitState(99);
  std::vector<int> first;
  for (int i = 0; i < 20; ++i) first.push_back(Random::Range(-100, 100));
  Random::InitState(99);
  for (int i = 0; i < 20; ++i) EXPECT_EQ(Random::Range(-100, 100), first[static_cast<size_t>(i)]);
}

TEST_F(MiscTest, MainThreadQueueRunsPostedCallsInTheNextFrame) {
  std::thread::id ranOn;
  std::thread other([&] { MainThread::Post([&] { ranOn = std::this_thread::get_id(); }); });
  // Joining first makes sure the call is posted, and that reading ranOn below does not race with
  // the other thread.
  other.join();
  // A default-constructed id stands for no thread, so this shows the call has not run yet, not
  // even on the thread that posted it.
  EXPECT_EQ(ranOn, std::thread::id());
  world.Step();
  EXPECT_EQ(ranOn, std::this_thread::get_id());
}

TEST_F(MiscTest, ClockShiftMovesNow) {
  auto before = Clock::Now();
  Clock::Shift(86400);
  auto after = Clock::Now();
  double days = std::chrono::duration<double>(after - before).count() / 86400.0;
  // The tolerance of 0.01 days is over 14 minutes, ample for the real time that passes between the
  // two readings.
  EXPECT_NEAR(days, 1.0, 0.01);
}

TEST_F(MiscTest, LayersAndMasksByName) {
  struct Case {
    const char* name;
    int layer;
  };
  const Case cases[] = {{"Default", 0}, {"IgnoreRaycast", 2}, {"Player", 8},
                        {"Shapes", 9},  {"Walls", 10},        {"NoSuchLayer", -1}};
  for (const Case& c : cases) EXPECT_EQ(LayerMask::NameToLayer(c.name), c.layer) << c.name;
  // A mask has one bit per layer, at the layer's number: 9 and 10 give 512 + 1024 = 1536.
  EXPECT_EQ(LayerMask::GetMask({"Shapes", "Walls"}), (1u << 9) | (1u << 10));
  EXPECT_EQ(LayerMask::LayerToName(10), "Walls");
}

TEST_F(MiscTest, TimeScaleZeroStopsGameTimeNotRealTime) {
  world.Step(10);
  double game = Time::time;
  Time::timeScale = 0;
  world.Step(10);
  EXPECT_EQ(Time::time, game);
  EXPECT_EQ(Time::deltaTime, 0.0f);
  // Both runs of ten frames count here, at 1/60 s each, while game time kept only the first ten.
  EXPECT_NEAR(Time::realtimeSinceStartup, 20.0 / 60.0, 1e-5);
  EXPECT_EQ(Time::frameCount, 20);
}

TEST_F(MiscTest, FindByPathAndPathOf) {
  GameObject* canvas = CreateGameObject("Canvas");
  GameObject* panel = CreateGameObject("Panel", canvas->transform());
  GameObject* button = CreateGameObject("Button", panel->transform());
  EXPECT_EQ(FindByPath("Canvas/Panel/Button"), button);
  EXPECT_EQ(PathOf(button), "Canvas/Panel/Button");
  EXPECT_EQ(FindByPath("Canvas/Nope"), nullptr);
}

// A page takes a frame's echoed lines at once instead of one console message per line.
TEST_F(MiscTest, GatheredEchoHoldsEveryLineForOneTakeAndNoneReachStderr) {
  Debug::SetEcho(true);
  Debug::SetEchoGathered(true);
  ::testing::internal::CaptureStderr();
  const std::size_t start = Debug::LineCount();
  Debug::Log("in animator");
  // Joined at once, so this line is sure to fall between the other two and the expected text has a
  // fixed order.
  std::thread([] { Debug::Log("from the loading thread"); }).join();
  Debug::Log(" coins get");
  const std::string taken = Debug::TakeEchoed();
  const std::string again = Debug::TakeEchoed();
  Debug::Log("left when gathering stops");
  // Turning gathering off must hand the line still held to stderr, ahead of the next one logged.
  Debug::SetEchoGathered(false);
  Debug::Log("straight to stderr");
  const std::string stderrText = ::testing::internal::GetCapturedStderr();
  Debug::SetEcho(false);

  EXPECT_EQ(taken, "in animator\nfrom the loading thread\n coins get\n");
  EXPECT_EQ(again, "");
  EXPECT_EQ(stderrText, "left when gathering stops\nstraight to stderr\n");
  EXPECT_EQ(Debug::Lines(start).size(), 5u) << "the log keeps every line";
  EXPECT_EQ(Debug::TakeEchoed(), "");
}

// Nobody taking them (a page whose frames stopped) must not grow memory without end.
TEST_F(MiscTest, GatheredEchoNobodyTakesGoesToStderrPastItsLimit) {
  Debug::SetEcho(true);
  Debug::SetEchoGathered(true);
  ::testing::internal::CaptureStderr();
  const std::string line(99, 'x');
  // Each line is 100 bytes with its newline, so 300000 bytes meet a limit of 262144 and some have
  // to spill over.
  for (int i = 0; i < 3000; ++i) Debug::Log(line);  // 300 kB
  const std::string held = Debug::TakeEchoed();
  const std::string stderrText = ::testing::internal::GetCapturedStderr();
  Debug::SetEchoGathered(false);
  Debug::SetEcho(false);

  EXPECT_LE(held.size(), 256u * 1024);
  // An exact sum rules out duplicates as well as losses: each line went to one place only.
  EXPECT_EQ(held.size() + stderrText.size(), 3000u * 100) << "no line lost";
  EXPECT_GT(stderrText.size(), 0u);
}

}  // namespace

namespace {

TEST_F(MiscTest, LogLinesReachTheBufferAndTheLogFile) {
  const std::string file = world.dataDir() + "/log.txt";
  Debug::SetFile(file);
  const std::size_t start = Debug::LineCount();
  Debug::Log(" coins get");
  Debug::Log("second line");
  Debug::SetFile("");  // closes, so everything is on disk

  std::size_t next = 0;
  EXPECT_EQ(Debug::Lines(start, &next), (std::vector<std::string>{" coins get", "second line"}));
  EXPECT_EQ(next, start + 2);
  // next is the index after the last line returned, so passing it back asks only for newer lines.
  EXPECT_TRUE(Debug::Lines(next).empty());

  std::ifstream in(file);
  std::stringstream text;
  text << in.rdbuf();
  EXPECT_EQ(text.str(), " coins get\nsecond line\n");
}

// A line written every frame for hours must not fill memory or the disk.
TEST_F(MiscTest, LogBufferAndFileStayBoundedAndIndicesKeepCounting) {
  const std::string file = world.dataDir() + "/log.txt";
  Debug::SetFile(file);
  const std::size_t start = Debug::LineCount();
  const std::string line(99, 'x');     // 100 bytes with the newline
  const std::size_t written = 100000;  // 10 MB: past the file limit once
  for (std::size_t i = 0; i < written; ++i) Debug::Log(line);
  Debug::Log("last");
  Debug::SetFile("");

  EXPECT_EQ(Debug::LineCount(), start + written + 1);
  std::size_t next = 0;
  const std::vector<std::string> kept = Debug::Lines(start, &next);
  // Counts the lines that were dropped too, so a reader must continue from next and not from start
  // + kept.size(), which would be far too low.
  EXPECT_EQ(next, start + written + 1);
  EXPECT_EQ(kept.size(), 20000u);
  EXPECT_EQ(kept.back(), "last");
  EXPECT_EQ(Debug::Lines(next - 1), std::vector<std::string>{"last"});

  const auto size = [](const std::string& path) {
    std::ifstream in(path, std::ios::binary | std::ios::ate);
    // A missing file gives -1, which makes the check on the older copy fail instead of passing as
    // an empty file.
    return in ? static_cast<long>(in.tellg()) : -1L;
  };
  EXPECT_LE(size(file), 8L * 1024 * 1024);
  EXPECT_GT(size(file + ".1"), 0L) << "the full file is kept as one older copy";
  // The lines come to 100000 * 100 + 5 = 10000005 bytes, below this bound of 10485776, so the two
  // files together hold no more than was logged.
  EXPECT_LE(size(file) + size(file + ".1"), 10L * 1024 * 1024 + 16);

  Debug::ClearBuffer();
  EXPECT_EQ(Debug::LineCount(), start + written + 1) << "clearing keeps the numbering";
  EXPECT_TRUE(Debug::Lines(start).empty());
}

}  // namespace

namespace tov {
namespace {

// A system that registers others while its phase runs (an audio source first played from
// a trigger callback does this): the loop over the systems is not disturbed, and the
// newcomers run from their own phase on, this frame already.
TEST(SystemRegistry, SystemsAddedWhileAPhaseRunsJoinAfterIt) {
  test::TestWorld world;
  static int added = 0, lateRuns = 0, animateRuns = 0;
  // Statics let the lambdas go without captures, but they outlive the test body, so they are reset
  // in case the test is repeated in one process.
  added = lateRuns = animateRuns = 0;
  World::AddSystem("test.adder", SystemPhase::FixedStep, 1000, [] {
    // The adder runs again in the second step and must not register its batch twice.
    if (added > 0) return;
    // Enough to make the list grow its storage several times over.
    for (int i = 0; i < 64; ++i)
      World::AddSystem("test.late." + std::to_string(i), SystemPhase::FixedStep, 2000 + i,
                       [] { ++lateRuns; });
    World::AddSystem("test.animate", SystemPhase::Animate, 1000, [] { ++animateRuns; });
    World::AddSystem("test.adder", SystemPhase::FixedStep, 0, [] {});  // already there
    added = 65;
  });
  world.Step(1, 0.02);  // one fixed step
  EXPECT_EQ(added, 65);
  EXPECT_EQ(lateRuns, 0);  // they joined after the loop that added them
  EXPECT_EQ(animateRuns, 1);
  world.Step(1, 0.02);
  // Exactly one run each: the newcomers take part in the second step's fixed-step phase and were
  // not registered twice.
  EXPECT_EQ(lateRuns, 64);
  EXPECT_EQ(animateRuns, 2);
}

}  // namespace
}  // namespace tov
