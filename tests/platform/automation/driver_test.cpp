#include <gtest/gtest.h>

#include <chrono>
#include <sstream>
#include <string>
#include <vector>

#include "platform/automation/driver.h"
#include "platform/core/engine.h"
#include "platform/prefs/prefs.h"
#include "support/test_world.h"

using namespace tov;
using Json = Driver::Json;

namespace {

struct Spinner : Behaviour {
  int updates = 0;
  void Update() override { ++updates; }
};

// Reports its fields the way every game component does.
struct Reporter : Behaviour {
  int score = 7;
  Ref<GameObject> target;
  const char* ReportName() const override { return "Reporter"; }
  void Report(Json& fields) const override {
    fields["score"] = score;
    fields["target"] = target ? Json(PathOf(target.get())) : Json(nullptr);
  }
};

double SecondsFromNowTo(Clock::TimePoint t) {
  return std::chrono::duration<double>(t - Clock::Now()).count();
}

struct DriverTest : ::testing::Test {
  test::TestWorld world;
  Driver driver{[](double dt) { World::Get().Step(dt); }};
  void SetUp() override {
    Prefs::Open(world.dataDir() + "/prefs.db");
    GameObject* canvas = CreateGameObject("Canvas");
    GameObject* panel = CreateGameObject("instructionsPanel", canvas->transform());
    panel->layer = LayerMask::NameToLayer("UI");
    panel->transform()->localScale({0.5f, 0.5f, 1});
    CreateGameObject("LetsStartTheGame", panel->transform())->SetActive(false);
    CreateGameObject("Player")->AddComponent<Spinner>();
  }
  void TearDown() override { Prefs::Close(); }
  Json Send(const std::string& line) { return Json::parse(driver.HandleLine(line)); }
};

// A scripted session as a tester would run it, line by line.
TEST_F(DriverTest, ScriptedSessionRoundTrips) {
  Json r = Send(R"({"cmd":"find","name":"LetsStartTheGame"})");
  ASSERT_TRUE(r["ok"]);
  EXPECT_TRUE(r["found"]);
  EXPECT_EQ(r["path"], "Canvas/instructionsPanel/LetsStartTheGame");
  EXPECT_FALSE(r["active"]);
  EXPECT_FALSE(r["activeInHierarchy"]);

  r = Send(R"({"cmd":"find","path":"Canvas/instructionsPanel"})");
  EXPECT_EQ(r["layer"], "UI");
  EXPECT_EQ(r["childCount"], 1);
  EXPECT_EQ(r["children"][0], "LetsStartTheGame");
  EXPECT_EQ(r["localScale"][0], 0.5);

  r = Send(R"({"cmd":"step","frames":30})");
  EXPECT_EQ(r["frame"], 30);
  EXPECT_NEAR(r["time"].get<double>(), 0.5, 1e-4);
  EXPECT_EQ(FindAnyObject("Player")->GetComponent<Spinner>()->updates, 30);

  r = Send(R"({"cmd":"step","frames":1,"dt":0.05})");
  EXPECT_NEAR(r["time"].get<double>(), 0.55, 1e-4);

  Send(R"({"cmd":"prefs_set","key":"Coins","int":120})");
  Send(R"({"cmd":"prefs_set","key":"PlayerName","string":"Ada"})");
  r = Send(R"({"cmd":"prefs","key":"Coins"})");
  EXPECT_TRUE(r["exists"]);
  EXPECT_EQ(r["int"], 120);
  EXPECT_EQ(Send(R"({"cmd":"prefs","key":"PlayerName"})")["string"], "Ada");
  Send(R"({"cmd":"prefs_delete","key":"Coins"})");
  EXPECT_FALSE(Send(R"({"cmd":"prefs","key":"Coins"})")["exists"]);

  Debug::Log("a line for the tester");
  r = Send(R"({"cmd":"log","since":0})");
  std::size_t next = r["next"];
  EXPECT_GT(next, 0u);
  EXPECT_EQ(r["lines"].back(), "a line for the tester");
  r = Send(R"({"cmd":"log","since":)" + std::to_string(next) + "}");
  EXPECT_TRUE(r["lines"].empty());

  auto before = Clock::Now();
  r = Send(R"({"cmd":"clock","shift_seconds":90000})");
  EXPECT_TRUE(r["now"].is_string());
  EXPECT_GT(std::chrono::duration<double>(Clock::Now() - before).count(), 89000);

  Send(R"({"cmd":"seed","value":7})");
  int a = Random::Range(0, 1000000);
  Send(R"({"cmd":"seed","value":7})");
  EXPECT_EQ(Random::Range(0, 1000000), a);

  Send(R"({"cmd":"move","name":"Player","position":[1,2,3]})");
  r = Send(R"({"cmd":"find","name":"Player"})");
  EXPECT_EQ(r["position"], Json::parse("[1.0,2.0,3.0]"));

  EXPECT_EQ(Send(R"({"cmd":"scene"})")["frame"], 31);
  Send(R"({"cmd":"prefs_set","key":"Diamonds","int":3})");
#ifdef __EMSCRIPTEN__
  // Under node the data folder has no IndexedDB behind it: a save lasts only in memory.
  const char* const lastingStore = "memory";
  const bool lasting = false;
#else
  const char* const lastingStore = "disk";
  const bool lasting = true;
#endif
  r = Send(R"({"cmd":"storage"})");
  EXPECT_EQ(r["store"], lastingStore);
  EXPECT_EQ(r["kept"], lasting);
  r = Send(R"({"cmd":"quit"})");
  EXPECT_TRUE(r["ok"]);
  EXPECT_TRUE(r["saved"]);
  EXPECT_EQ(r["kept"], lasting) << "a save is kept only where the folder lasts";
  EXPECT_EQ(Prefs::DirtyCount(), 0u);  // on disk before the answer
  EXPECT_TRUE(driver.quitRequested());
}

TEST_F(DriverTest, BadCommandsAnswerWithAnErrorAndTheSessionGoesOn) {
  const char* bad[] = {
      "not json",
      R"({"nocmd":1})",
      R"({"cmd":"teleport"})",
      R"({"cmd":"step","frames":"ten"})",
      R"({"cmd":"step","frames":-1})",
      R"({"cmd":"move","name":"Player","position":[1,2]})",
      R"({"cmd":"move","name":"Nobody","position":[1,2,3]})",
      R"({"cmd":"prefs_set","key":"K"})",
      R"({"cmd":"seed","value":"x"})",
  };
  std::vector<std::string> lines(std::begin(bad), std::end(bad));
  // A day past the last the clock can show, wherever this build's clock ends.
  lines.push_back(R"({"cmd":"clock","shift_seconds":)" +
                  std::to_string(SecondsFromNowTo(Clock::Latest()) + 86400) + "}");
  for (const std::string& line : lines) {
    Json r = Send(line);
    EXPECT_FALSE(r["ok"]) << line;
    EXPECT_TRUE(r["error"].is_string()) << line;
  }
  EXPECT_FALSE(Send(R"({"cmd":"find","name":"Nobody"})")["found"]);
  EXPECT_TRUE(Send(R"({"cmd":"scene"})")["ok"]);
}

TEST_F(DriverTest, RegisteredCommandsAndInspectorsExtendTheProtocol) {
  Driver::RegisterCommand("echo", [](const Json& req) { return Json{{"said", req["text"]}}; });
  Driver::AddInspector("test-score", [](GameObject& go, Json& reply) {
    if (go.GetComponent<Spinner>()) reply["updates"] = go.GetComponent<Spinner>()->updates;
  });
  Json r = Send(R"({"cmd":"echo","text":"hi"})");
  EXPECT_TRUE(r["ok"]);
  EXPECT_EQ(r["said"], "hi");
  Send(R"({"cmd":"step","frames":2})");
  EXPECT_EQ(Send(R"({"cmd":"find","name":"Player"})")["updates"], 2);
}

TEST_F(DriverTest, FindReportsGameComponentsUnderTheirClassName) {
  GameObject* enemy = CreateGameObject("Enemy : 0");
  auto* reporter = enemy->AddComponent<Reporter>();
  Json r = Send(R"({"cmd":"find","name":"Enemy : 0"})");
  EXPECT_EQ(r["Reporter"]["score"], 7);
  EXPECT_TRUE(r["Reporter"]["target"].is_null());
  reporter->score = 9;
  reporter->target = FindAnyObject("LetsStartTheGame");
  r = Send(R"({"cmd":"find","name":"Enemy : 0"})");
  EXPECT_EQ(r["Reporter"]["score"], 9);
  EXPECT_EQ(r["Reporter"]["target"], "Canvas/instructionsPanel/LetsStartTheGame");
  // Components that give no name stay out of the reply.
  EXPECT_FALSE(Send(R"({"cmd":"find","name":"Player"})").contains("Spinner"));
}

TEST_F(DriverTest, RunReadsLinesUntilQuit) {
  std::istringstream in(
      "{\"cmd\":\"step\",\"frames\":3}\n\n{\"cmd\":\"quit\"}\n{\"cmd\":\"step\"}\n");
  std::ostringstream out;
  driver.Run(in, out);
  std::istringstream replies(out.str());
  std::string line;
  int count = 0;
  while (std::getline(replies, line)) ++count;
  EXPECT_EQ(count, 2);  // nothing after quit, nothing for the blank line
  EXPECT_EQ(Time::frameCount, 3);
}

}  // namespace

namespace {

TEST_F(DriverTest, MisusedCommandsFailWithAnError) {
  Driver::RegisterCommand("throws-other", [](const Json&) -> Json { throw 42; });
  const char* bad[] = {
      R"({"cmd":"find"})",
      R"({"cmd":"find","name":3})",
      R"({"cmd":"prefs_set","key":"Coins","int":4294967296})",
      R"({"cmd":"throws-other"})",
  };
  std::vector<std::string> lines(std::begin(bad), std::end(bad));
  // A day past the last the clock can show, wherever this build's clock ends.
  lines.push_back(R"({"cmd":"clock","shift_seconds":)" +
                  std::to_string(SecondsFromNowTo(Clock::Latest()) + 86400) + "}");
  for (const std::string& line : lines) {
    Json r = Send(line);
    EXPECT_FALSE(r["ok"]) << line;
    EXPECT_TRUE(r["error"].is_string()) << line;
  }
  EXPECT_FALSE(Prefs::HasKey("Coins"));
}

// A step advances by exactly the asked "dt", even beyond the cap on real frame time.
TEST_F(DriverTest, StepAdvancesTheGivenDt) {
  const double dts[] = {0.01, 0.25, 1.0};
  double expected = 0;
  for (double dt : dts) {
    expected += 2 * dt;
    Json r = Send(R"({"cmd":"step","frames":2,"dt":)" + std::to_string(dt) + "}");
    EXPECT_NEAR(r["time"].get<double>(), expected, 1e-4) << dt;
  }
  EXPECT_EQ(Time::maximumDeltaTime, 0.1f);  // the cap itself is left as it was
}

}  // namespace

namespace {

// The driver alone serves its own commands; the rest come from whoever wires them, and until
// then each answers with an error that names it.
TEST_F(DriverTest, ACommandNobodyRegisteredSaysSo) {
  const std::pair<const char*, const char*> cases[] = {
      {R"({"cmd":"click","name":"Player"})", "\"click\" needs the user interface"},
      {R"({"cmd":"ads","reward":true})", "unknown command \"ads\""},
      {R"({"cmd":"events"})", "unknown command \"events\""},
  };
  for (const auto& [line, error] : cases) {
    const Json r = Send(line);
    EXPECT_FALSE(r["ok"]) << line;
    EXPECT_NE(r["error"].get<std::string>().find(error), std::string::npos) << r.dump();
  }
}

int g_fixedSteps = 0;

// Physics advances with the step: a long "dt" runs every fixed step it covers, not only the
// few a real frame may run after a stall.
TEST_F(DriverTest, StepWithALongDtRunsEveryFixedStepItCovers) {
  World::AddSystem("driver-test fixed-step count", SystemPhase::FixedStep, 100,
                   [] { ++g_fixedSteps; });
  struct Case {
    const char* line;
    int fixedSteps;
  } cases[] = {
      {R"({"cmd":"step","frames":1,"dt":1.0})", 50},
      {R"({"cmd":"step","frames":2,"dt":0.5})", 50},
      {R"({"cmd":"step","frames":4,"dt":0.25})", 50},
      {R"({"cmd":"step","frames":5,"dt":0.02})", 5},
  };
  for (const Case& c : cases) {
    g_fixedSteps = 0;
    ASSERT_TRUE(Send(c.line)["ok"]) << c.line;
    EXPECT_NEAR(g_fixedSteps, c.fixedSteps, 1) << c.line;
  }
  EXPECT_EQ(Time::maximumFixedSteps, 8);  // a real stall is still capped afterwards
}

// Lines that must be refused, and change nothing when they are.
TEST_F(DriverTest, OutOfRangeAndAmbiguousFieldsAreRefused) {
  const char* bad[] = {
      R"({"cmd":"step","frames":2.5})",
      R"({"cmd":"step","frames":1e300})",
      R"({"cmd":"step","frames":-1e300})",
      R"({"cmd":"step","frames":18446744073709551615})",
      R"({"cmd":"step","frames":1000001})",
      R"({"cmd":"step","frames":"3"})",
      R"({"cmd":"step","dt":0})",
      R"({"cmd":"step","dt":0.00005})",
      R"({"cmd":"step","dt":1.5})",
      R"({"cmd":"step","dt":"0.1"})",
      R"({"cmd":"step","frames":1,"frames":1000})",
      R"({"cmd":"step","cmd":"quit"})",
      R"({"cmd":"move","name":"Player","position":[1,2,3],"name":"Canvas"})",
      R"({"cmd":"fields","options":{"a":1,"a":2}})",
      R"({"cmd":"log","since":1.5})",
      R"({"cmd":"log","since":1e300})",
      R"({"cmd":"clock","shift_seconds":-9e9})",
      R"({"cmd":"clock","shift_seconds":-1e308})",
      R"({"cmd":"clock","shift_seconds":1e308})",
  };
  Driver::RegisterCommand("fields", [](const Json& req) { return Json{{"count", req.size()}}; });
  const glm::vec3 before = FindAnyObject("Player")->transform()->position();
  std::vector<std::string> lines(std::begin(bad), std::end(bad));
  // A day past the last the clock can show, wherever this build's clock ends.
  lines.push_back(R"({"cmd":"clock","shift_seconds":)" +
                  std::to_string(SecondsFromNowTo(Clock::Latest()) + 86400) + "}");
  for (const std::string& line : lines) {
    Json r = Send(line);
    EXPECT_FALSE(r["ok"]) << line;
    EXPECT_TRUE(r["error"].is_string()) << line;
  }
  EXPECT_EQ(Time::frameCount, 0);
  EXPECT_EQ(Clock::ShiftSeconds(), 0.0);
  EXPECT_FALSE(driver.quitRequested());
  EXPECT_EQ(FindAnyObject("Player")->transform()->position(), before);
  EXPECT_NE(Send(R"({"cmd":"step","dt":0.00005})")["error"].get<std::string>().find("0.0001"),
            std::string::npos);
  EXPECT_NE(Send(R"({"cmd":"step","frames":1,"frames":2})")["error"].get<std::string>().find(
                "\"frames\""),
            std::string::npos);

  // The same fields, well formed, are taken; a whole float counts as whole.
  EXPECT_TRUE(Send(R"({"cmd":"step","frames":3.0,"dt":0.0001})")["ok"]);
  EXPECT_EQ(Time::frameCount, 3);
  EXPECT_TRUE(Send(R"({"cmd":"step","frames":0})")["ok"]);
  EXPECT_EQ(Send(R"({"cmd":"fields","a":{"x":1},"b":{"x":2}})")["count"], 3);
}

// Shifts are checked against where they would take the clock, so shifts that are each
// fine but add up past the end are refused too.
TEST_F(DriverTest, ClockShiftsStayWithinTheYearsTheClockCanShow) {
  const auto shiftBy = [this](double seconds) {
    return Send(R"({"cmd":"clock","shift_seconds":)" + std::to_string(seconds) + "}");
  };
  const double span = SecondsFromNowTo(Clock::Latest());
  ASSERT_GT(span, 86400.0 * 365);
  const int realYear = Clock::Local(std::chrono::system_clock::now()).year;
  const int lastYear = Clock::Local(Clock::Latest()).year;
  Json r = shiftBy(0.6 * span);
  ASSERT_TRUE(r["ok"]) << r.dump();
  const double shifted = Clock::ShiftSeconds();
  EXPECT_NEAR(shifted, 0.6 * span, 1.0);
  r = shiftBy(0.6 * span);
  EXPECT_FALSE(r["ok"]);
  // The refusal names the span, as far as this build's clock reaches.
  EXPECT_NE(r["error"].get<std::string>().find("1970 to " + std::to_string(lastYear)),
            std::string::npos)
      << r.dump();
  EXPECT_EQ(Clock::ShiftSeconds(), shifted);
  // Still readable, still where it was.
  EXPECT_GT(Clock::LocalNow().year, realYear);
  EXPECT_LE(Clock::LocalNow().year, lastYear);

  // From there, a shift back past 1970 is refused and one back to today is taken.
  const double sinceEpoch = std::chrono::duration<double>(Clock::Now().time_since_epoch()).count();
  r = shiftBy(-sinceEpoch - 86400);
  EXPECT_FALSE(r["ok"]);
  EXPECT_EQ(Clock::ShiftSeconds(), shifted);
  r = shiftBy(-shifted);
  EXPECT_TRUE(r["ok"]);
  EXPECT_EQ(Clock::ShiftSeconds(), 0.0);
  // Back to the start of 1970 is allowed, a second before it is not.
  const double toEpoch = -std::chrono::duration<double>(Clock::Now().time_since_epoch()).count();
  EXPECT_FALSE(shiftBy(toEpoch - 60)["ok"]);
  EXPECT_TRUE(shiftBy(toEpoch + 60)["ok"]);
}

}  // namespace
