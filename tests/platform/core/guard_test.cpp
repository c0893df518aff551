#include <gtest/gtest.h>

#include <stdexcept>
#include <thread>

#include "platform/core/engine.h"
#include "support/test_world.h"

using namespace tov;

namespace {

struct GuardTest : ::testing::Test {
  test::TestWorld world;
  std::string LastLine() {
    std::size_t next = 0;
    auto lines = Debug::Lines(0, &next);
    return lines.empty() ? std::string() : lines.back();
  }
};

TEST_F(GuardTest, LogsWhatUserCodeThrowsAndSaysWhetherItFinished) {
  EXPECT_TRUE(Guard("quiet", [] {}));
  EXPECT_FALSE(Guard("a handler", [] { throw std::runtime_error("boom"); }));
  EXPECT_EQ(LastLine(), "Exception in a handler: boom");
  EXPECT_FALSE(Guard("a handler", [] { throw 42; }));
  EXPECT_EQ(LastLine(), "Exception in a handler: unknown");

  // A name that costs a string is made only when something was thrown.
  int named = 0;
  const auto what = [&] {
    ++named;
    return std::string("Update of 'Player'");
  };
  for (int i = 0; i < 3; ++i) Guard(what, [] {});
  EXPECT_EQ(named, 0);
  Guard(what, [] { throw std::logic_error("late"); });
  EXPECT_EQ(named, 1);
  EXPECT_EQ(LastLine(), "Exception in Update of 'Player': late");
}

struct Thrower : Behaviour {
  void Update() override { throw std::runtime_error("bad update"); }
};
struct Counter : Behaviour {
  int updates = 0;
  void Update() override { ++updates; }
};

// The engine's hooks go through the guard: a throwing Update is logged with its object and
// the frame goes on for the others.
TEST_F(GuardTest, AThrowingHookIsLoggedWithItsObject) {
  CreateGameObject("Broken")->AddComponent<Thrower>();
  auto* counter = CreateGameObject("Fine")->AddComponent<Counter>();
  world.Step(2);
  EXPECT_EQ(counter->updates, 2);
  EXPECT_EQ(LastLine(), "Exception in Update of 'Broken': bad update");
}

TEST(ResultTest, CarriesAValueOrTheReasonThereIsNone) {
  const auto half = [](int n) -> Result<int> {
    if (n % 2) return Result<int>::Fail(std::to_string(n) + " is odd");
    return n / 2;
  };
  EXPECT_TRUE(half(8));
  EXPECT_EQ(half(8).value(), 4);
  EXPECT_TRUE(half(8).error().empty());
  EXPECT_FALSE(half(3));
  EXPECT_EQ(half(3).error(), "3 is odd");
  EXPECT_EQ(half(3).value_or(-1), -1);
  EXPECT_FALSE(half(3).status().ok());
  EXPECT_EQ(half(3).status().error(), "3 is odd");
  EXPECT_TRUE(Status::Ok());
  EXPECT_EQ(Status::Fail("no").error(), "no");
}

// Programmer mistakes at the engine's edges stop a debug build at once, with a message that
// says what went wrong.
struct Reenter : Behaviour {
  void Update() override { World::Get().Step(0.01); }
};

TEST(EngineAssertsDeathTest, MistakesAtTheEdgesAreCaughtInDebugBuilds) {
#ifdef NDEBUG
  GTEST_SKIP() << "asserts are compiled out of this build";
#else
  GTEST_FLAG_SET(death_test_style, "threadsafe");
  EXPECT_DEATH(
      {
        Ref<GameObject> gone;
        std::printf("%s", gone->name.c_str());
      },
      "Ref whose object is gone");
  EXPECT_DEATH(std::thread([] { CreateGameObject("from a worker"); }).join(), "main thread");
  EXPECT_DEATH(
      {
        test::TestWorld world;
        CreateGameObject("x")->AddComponent<Reenter>();
        world.Step(1);
      },
      "inside a frame");
#endif
}

}  // namespace
