#pragma once
// The gameplay scene driven through the automation driver with the executable's own
// wiring, as a tester would play it: Mall, Seek, Medium unless a test picks others.
#include <gtest/gtest.h>

#include <chrono>
#include <cmath>
#include <set>
#include <string>
#include <thread>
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
  // The index the next event will have.
  std::size_t EventsNext() { return Send({{"cmd", "events"}, {"since", 0}})["next"]; }
  // The calls into the ads and analytics services from event `since` on, in order: requests
  // and availability tests, without the services' answers or the share sheet's traffic.
  std::vector<Json> ServiceCallsSince(std::size_t since) {
    static const std::set<std::string> kCalls = {"ad", "ad_check", "analytics", "progression",
                                                 "design"};
    std::vector<Json> out;
    const Json reply = Send({{"cmd", "events"}, {"since", since}});
    for (const Json& e : reply["events"])
      if (kCalls.count(e["kind"].get<std::string>())) out.push_back(e);
    return out;
  }
  // The loading thread works in real time: frames until `done`, at most about ten seconds.
  template <class Pred>
  void StepUntil(Pred done) {
    for (int i = 0; i < 5000 && !done(); ++i) {
      Step(1);
      std::this_thread::sleep_for(std::chrono::milliseconds(2));
    }
  }
  // Puts the player `ahead` units in front of the enemy, at the player's own height.
  void InFrontOf(const std::string& enemy, float ahead) {
    const Json e = FindPath("Enemies/" + enemy);
    const float yaw = glm::radians(e["eulerAngles"][1].get<float>());
    const glm::vec3 at =
        glm::vec3(e["position"][0].get<float>(), 1.02f, e["position"][2].get<float>()) +
        ahead * glm::vec3(std::sin(yaw), 0.0f, std::cos(yaw));
    Send({{"cmd", "move"}, {"name", "Player"}, {"position", {at.x, at.y, at.z}}});
  }
  // Walks the player onto a coin or diamond (`kind`): put down beside it on the floor, then
  // onto it; the pickup's trigger goes off when it is taken.
  void Collect(const std::string& name, const char* kind) {
    SCOPED_TRACE(name);
    const Json pickup = Find(name);
    ASSERT_TRUE(pickup["found"].get<bool>());
    EXPECT_NEAR(pickup["position"][1].get<double>(), 1.5, 0.05);
    EXPECT_EQ(pickup[kind]["colliderEnabled"], true);
    const Json at = pickup["position"];
    const double x = at[0].get<double>(), z = at[2].get<double>();
    Send({{"cmd", "move"}, {"name", "Player"}, {"position", {x + 3.0, 0.0, z}}});
    Step(2);
    EXPECT_EQ(Find(name)[kind]["colliderEnabled"], true);  // not yet touched
    Send({{"cmd", "move"}, {"name", "Player"}, {"position", {x, 0.0, z}}});
    Step(3);
    EXPECT_EQ(Find(name)[kind]["colliderEnabled"], false);
  }
  // Takes the player below the map, out of every enemy's reach, for a match that has to
  // end on its clock rather than by a capture.
  void HidePlayer() {
    if (Find("Player")["found"].get<bool>())
      Send({{"cmd", "move"}, {"name", "Player"}, {"position", {0.0f, -50.0f, 0.0f}}});
  }
};

}  // namespace tov::test
