// Fuzzes the driver's command lines: each input is a session of lines handed to
// Driver::HandleLine against a small world (a canvas with a panel and a button, a player
// with a game component). Every reply must be one JSON object with a boolean "ok" and, when
// it is false, a string "error"; the shifted clock must stay readable. Anything else (an
// exception, a sanitizer report) is a finding.
#include <chrono>
#include <sstream>
#include <stdexcept>
#include <string>

#include "fuzz_harness.h"
#include "platform/automation/driver.h"
#include "platform/core/engine.h"
#include "platform/prefs/prefs.h"
#include "support/test_world.h"

namespace {

using namespace tov;
using Json = Driver::Json;

struct Score : Behaviour {
  int score = 3;
  Ref<GameObject> target;
  void Update() override { ++score; }
  const char* ReportName() const override { return "Score"; }
  void Report(Json& fields) const override {
    fields["score"] = score;
    fields["target"] = target ? Json(PathOf(target.get())) : Json(nullptr);
  }
};

void BuildWorld() {
  World::Reset();
  Clock::ResetShift();
  GameObject* canvas = CreateGameObject("Canvas");
  GameObject* panel = CreateGameObject("instructionsPanel", canvas->transform());
  panel->layer = LayerMask::NameToLayer("UI");
  GameObject* button = CreateGameObject("LetsStartTheGame", panel->transform());
  button->SetActive(false);
  auto* score = CreateGameObject("Player")->AddComponent<Score>();
  score->target = button;
}

// Frames a single input may run in all: a line may ask for a million.
constexpr long kFrameBudget = 2000;

void Check(const std::string& line, const std::string& reply) {
  const Json r = Json::parse(reply, nullptr, false);
  if (r.is_discarded() || !r.is_object()) throw std::runtime_error("reply is not a JSON object");
  if (!r.contains("ok") || !r["ok"].is_boolean()) throw std::runtime_error("reply has no ok");
  if (!r["ok"].get<bool>() && (!r.contains("error") || !r["error"].is_string()))
    throw std::runtime_error("failed reply without an error: " + reply);
  const int year = Clock::LocalNow().year;
  if (year < 1969 || year > 9999)
    throw std::runtime_error("the clock left its years after: " + line);
}

}  // namespace

int main(int argc, char** argv) {
  tov::test::TestWorld world;
  Prefs::Open(world.dataDir() + "/prefs.db");
  long budget = 0;
  const int status = fuzz::Main(argc, argv, [&](const std::string& input) {
    BuildWorld();
    budget = kFrameBudget;
    Driver driver([&budget](double dt) {
      if (budget-- > 0) World::Get().Step(dt);
    });
    std::istringstream lines(input);
    std::string line;
    while (!driver.quitRequested() && std::getline(lines, line)) {
      if (line.find_first_not_of(" \t\r") == std::string::npos) continue;
      Check(line, driver.HandleLine(line));
    }
  });
  Prefs::Close();
  World::Reset();
  return status;
}
