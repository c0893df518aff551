#pragma once
// The gameplay scene driven through the automation driver with the executable's own
// wiring, as a tester would play it: Mall, Seek, Medium unless a test picks others.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "content/gameplay/gameplay_scene.h"
#include "content/home/home_scene_content.h"
#include "driver_wiring.h"
#include "match/enums.h"
#include "match/game_manager.h"
#include "match/mode_manager.h"
#include "platform/automation/driver.h"
#include "platform/core/engine.h"
#include "platform/prefs/prefs.h"
#include "platform/services/services.h"
#include "support/test_world.h"

namespace tov::test {

using Json = Driver::Json;

struct GameplayDrive : ::testing::Test {
  TestWorld world;
  Driver driver{[](double dt) { World::Get().Step(dt); }};

  void SetUp() override {
    Prefs::Open(world.dataDir() + "/prefs.db");
    Services::Reset();
    app::WireDriver(false);  // the executable's own wiring
    GameManager::selectedMap = Maps::Mall;
    ModeManager::gameMode = GameMode::Seek;
    ModeManager::difficultyLevel = DifficultyLevel::Medium;
    content::RegisterGameplayScene();
    content::RegisterHomeScene();
  }
  void TearDown() override {
    World::Reset();
    Services::Reset();
    Prefs::Close();
  }

  Json Send(const Json& command) {
    Json reply = Json::parse(driver.HandleLine(command.dump()));
    EXPECT_TRUE(reply["ok"].get<bool>()) << command.dump() << " -> " << reply.dump();
    return reply;
  }
  Json Find(const std::string& name) { return Send({{"cmd", "find"}, {"name", name}}); }
  Json FindPath(const std::string& path) { return Send({{"cmd", "find"}, {"path", path}}); }
  bool Exists(const std::string& name) { return Find(name)["found"].get<bool>(); }
  bool Active(const std::string& name) { return Find(name)["activeInHierarchy"].get<bool>(); }
  std::string Text(const std::string& name) { return Find(name)["text"].get<std::string>(); }
  bool Click(const Json& target) {
    Json command = target;
    command["cmd"] = "click";
    return Send(command)["clicked"].get<bool>();
  }
  void Step(int frames) { Send({{"cmd", "step"}, {"frames", frames}}); }
  std::string Scene() { return Send({{"cmd", "scene"}})["scene"].get<std::string>(); }
  // The analytics and ad calls so far, as the driver reports them.
  std::vector<Json> Events(const std::string& kind) {
    std::vector<Json> out;
    const Json reply = Send({{"cmd", "events"}, {"since", 0}});
    for (const Json& e : reply["events"])
      if (e["kind"] == kind) out.push_back(e);
    return out;
  }
  std::vector<Json> Progressions() { return Events("progression"); }
  // Takes the player below the map, out of every enemy's reach, for a match that has to
  // end on its clock rather than by a capture.
  void HidePlayer() {
    if (Find("Player")["found"].get<bool>())
      Send({{"cmd", "move"}, {"name", "Player"}, {"position", {0.0f, -50.0f, 0.0f}}});
  }
};

}  // namespace tov::test
