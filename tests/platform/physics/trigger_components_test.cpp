// Trigger contacts delivered to components on fixed steps.
#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <stdexcept>
#include <string>
#include <vector>

#include "platform/core/engine.h"
#include "platform/physics/character_controller.h"
#include "platform/physics/collider.h"
#include "platform/physics/physics.h"
#include "platform/physics/rigidbody.h"
#include "support/test_world.h"

namespace tov {
namespace {

using Log = std::vector<std::string>;

// Records every trigger callback as "<own object> <phase> <other object>".
class Recorder : public Behaviour {
 public:
  Log* log = nullptr;
  std::function<void(Collider&)> onEnter;
  void OnTriggerEnter(Collider& c) override {
    Add("enter", c);
    if (onEnter) onEnter(c);
  }
  void OnTriggerStay(Collider& c) override { Add("stay", c); }
  void OnTriggerExit(Collider& c) override { Add("exit", c); }

 private:
  void Add(const char* what, Collider& c) {
    log->push_back(gameObject()->name + " " + what + " " + c.gameObject()->name);
  }
};

class TriggerContacts : public ::testing::Test {
 protected:
  // A static trigger box of size 2 at the origin.
  BoxCollider* Zone(const std::string& name = "zone", glm::vec3 at = {0, 0, 0}) {
    GameObject* go = CreateGameObject(name);
    go->transform()->position(at);
    go->layer = LayerMask::NameToLayer("Pickups");
    auto* box = go->AddComponent<BoxCollider>();
    box->size = {2, 2, 2};
    box->isTrigger = true;
    Listen(go);
    return box;
  }
  // A sphere of radius 0.5 carried by a Rigidbody: a moving body.
  SphereCollider* Body(const std::string& name, glm::vec3 at, bool moving = true) {
    GameObject* go = CreateGameObject(name);
    go->transform()->position(at);
    go->layer = LayerMask::NameToLayer("Player");
    if (moving) go->AddComponent<Rigidbody>();
    auto* sphere = go->AddComponent<SphereCollider>();
    Listen(go);
    return sphere;
  }
  Recorder* Listen(GameObject* go) {
    auto* r = go->AddComponent<Recorder>();
    r->log = &log;
    return r;
  }
  // One frame of exactly one fixed step.
  Log Step() {
    log.clear();
    tw.Step(1, Time::fixedDeltaTime);
    return log;
  }

  test::TestWorld tw;
  Log log;
};

TEST_F(TriggerContacts, EnterOnceStayEveryStepExitOnLeavingOnBothSides) {
  Zone();
  SphereCollider* player = Body("player", {5, 0, 0});
  EXPECT_EQ(Step(), Log{});
  player->transform()->position({1.4f, 0, 0});  // surface at 0.9: inside
  EXPECT_EQ(Step(), (Log{"zone enter player", "player enter zone"}));
  EXPECT_EQ(Step(), (Log{"zone stay player", "player stay zone"}));
  // Several fixed steps in one frame give a Stay each.
  log.clear();
  tw.Step(1, 3 * Time::fixedDeltaTime);
  EXPECT_EQ(std::count(log.begin(), log.end(), "zone stay player"), 3);
  player->transform()->position({1.6f, 0, 0});  // surface at 1.1: apart
  EXPECT_EQ(Step(), (Log{"zone exit player", "player exit zone"}));
  EXPECT_EQ(Step(), Log{});
}

TEST_F(TriggerContacts, NothingWhileTheTimeScaleIsZero) {
  Zone();
  SphereCollider* player = Body("player", {5, 0, 0});
  Step();
  Time::timeScale = 0;
  player->transform()->position({0, 0, 0});
  EXPECT_EQ(Step(), Log{});
  EXPECT_EQ(Step(), Log{});
  Time::timeScale = 1;
  EXPECT_EQ(Step(), (Log{"zone enter player", "player enter zone"}));
  Time::timeScale = 0;
  player->transform()->position({5, 0, 0});
  EXPECT_EQ(Step(), Log{});
  Time::timeScale = 1;
  EXPECT_EQ(Step(), (Log{"zone exit player", "player exit zone"}));
}

TEST_F(TriggerContacts, OnlyPairsWithAMovingBodyReport) {
  Zone();
  Body("still", {0.5f, 0, 0}, /*moving=*/false);
  EXPECT_EQ(Step(), Log{});

  // A collider on a child of a moving body counts; so does a character controller.
  GameObject* carrier = CreateGameObject("carrier");
  carrier->transform()->position({0, 0.5f, 0});
  Rigidbody* rb = carrier->AddComponent<Rigidbody>();
  GameObject* child = CreateGameObject("child", carrier->transform());
  child->AddComponent<SphereCollider>();
  Listen(child);
  GameObject* walker = CreateGameObject("walker");
  walker->transform()->position({0, -0.5f, 0});
  walker->AddComponent<CharacterController>();
  Listen(walker);
  EXPECT_EQ(Step(), (Log{"zone enter child", "child enter zone", "zone enter walker",
                         "walker enter zone"}));

  // Without its Rigidbody the child is static again: the pair ends.
  Destroy(rb);
  tw.Step(1, 0.001);  // the removal happens at the end of this frame, before any fixed step
  EXPECT_EQ(Step(),
            (Log{"zone exit child", "child exit zone", "zone stay walker", "walker stay zone"}));
}

TEST_F(TriggerContacts, TheLayerMatrixIsHonoured) {
  Zone();
  SphereCollider* player = Body("player", {5, 0, 0});
  const int pickups = LayerMask::NameToLayer("Pickups");
  const int playerLayer = LayerMask::NameToLayer("Player");
  Physics::IgnoreLayerCollision(pickups, playerLayer);
  player->transform()->position({0, 0, 0});
  EXPECT_EQ(Step(), Log{});
  Physics::IgnoreLayerCollision(playerLayer, pickups, false);
  EXPECT_EQ(Step(), (Log{"zone enter player", "player enter zone"}));
  // Moving onto an ignored layer ends the contact like leaving would.
  Physics::IgnoreLayerCollision(pickups, LayerMask::NameToLayer("IgnoreRaycast"));
  player->gameObject()->layer = LayerMask::NameToLayer("IgnoreRaycast");
  EXPECT_EQ(Step(), (Log{"zone exit player", "player exit zone"}));
}

TEST_F(TriggerContacts, ExitWhenASideIsDisabledDeactivatedOrDestroyed) {
  struct Case {
    const char* name;
    std::function<void(BoxCollider& zone, SphereCollider& player)> leave;
    Log expected;  // what the first fixed step after leaving reports
  };
  const Case cases[] = {
      {"trigger collider disabled",
       [](BoxCollider& z, SphereCollider&) { z.enabled(false); },
       {"zone exit player", "player exit zone"}},
      {"other collider disabled",
       [](BoxCollider&, SphereCollider& p) { p.enabled(false); },
       {"zone exit player", "player exit zone"}},
      // An inactive object's components hear nothing; the other side still does.
      {"trigger object deactivated",
       [](BoxCollider& z, SphereCollider&) { z.gameObject()->SetActive(false); },
       {"player exit zone"}},
      {"other object deactivated",
       [](BoxCollider&, SphereCollider& p) { p.gameObject()->SetActive(false); },
       {"zone exit player"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    World::Reset();
    BoxCollider* zone = Zone();
    SphereCollider* player = Body("player", {0, 0, 0});
    ASSERT_EQ(Step().size(), 2u);
    c.leave(*zone, *player);
    EXPECT_EQ(Step(), c.expected);
    EXPECT_EQ(Step(), Log{});
  }
}

TEST_F(TriggerContacts, DestroyedSideReportsExitToTheSurvivorBeforeItGoes) {
  for (const bool destroyTrigger : {true, false}) {
    SCOPED_TRACE(destroyTrigger ? "trigger destroyed" : "other destroyed");
    World::Reset();
    BoxCollider* zone = Zone();
    SphereCollider* player = Body("player", {0, 0, 0});
    ASSERT_EQ(Step().size(), 2u);
    log.clear();
    Destroy(destroyTrigger ? zone->gameObject() : player->gameObject());
    tw.Step(1, 0.001);  // no fixed step: the exit comes from the removal itself
    EXPECT_EQ(log, Log{destroyTrigger ? "player exit zone" : "zone exit player"});
    EXPECT_EQ(Step(), Log{});
  }
}

TEST_F(TriggerContacts, ACollectorThatSwitchesItselfOffCountsOneEntry) {
  BoxCollider* coin = Zone("coin");
  int credited = 0;
  auto* coinRecorder = coin->GetComponent<Recorder>();
  coinRecorder->onEnter = [&](Collider&) {
    ++credited;
    coin->enabled(false);
  };
  Body("a", {0.5f, 0, 0});
  Body("b", {-0.5f, 0, 0});
  const Log events = Step();
  EXPECT_EQ(credited, 1);
  EXPECT_EQ(events, (Log{"coin enter a", "a enter coin", "coin exit a", "a exit coin"}));
  EXPECT_EQ(Step(), Log{});
}

// A pickup that shrinks to nothing once collected and keeps its trigger on: a body that
// leaves and comes back where it stood must not find it again.
TEST_F(TriggerContacts, ATriggerScaledToNothingTouchesNothing) {
  BoxCollider* box = Zone("box");
  Transform* t = box->transform();
  Body("player", {0, 0, 0});
  EXPECT_EQ(Step(), (Log{"box enter player", "player enter box"}));
  t->localScale(glm::vec3(0.0f));
  EXPECT_EQ(Step(), (Log{"box exit player", "player exit box"}));
  EXPECT_EQ(Step(), Log{});
  EXPECT_TRUE(Physics::OverlapSphere({0, 0, 0}, 1.0f, LayerMask::GetMask({"Pickups"})).empty());
  EXPECT_FALSE(Physics::Raycast({-5, 0, 0}, {1, 0, 0}, 10.0f, LayerMask::GetMask({"Pickups"})));
  // Grown back, it is there again.
  t->localScale(glm::vec3(0.5f));
  EXPECT_EQ(Step(), (Log{"box enter player", "player enter box"}));
}

TEST_F(TriggerContacts, TwoOverlappingTriggersReportOnceToEachSide) {
  Zone("left", {0, 0, 0});
  BoxCollider* right = Zone("right", {1, 0, 0});
  right->gameObject()->AddComponent<Rigidbody>();
  EXPECT_EQ(Step(), (Log{"left enter right", "right enter left"}));
  EXPECT_EQ(Step(), (Log{"left stay right", "right stay left"}));
  right->enabled(false);
  EXPECT_EQ(Step(), (Log{"left exit right", "right exit left"}));
}

TEST_F(TriggerContacts, DisabledReceiversAreSkippedAndAThrowingOneDoesNotStopOthers) {
  class Thrower : public Behaviour {
   public:
    void OnTriggerEnter(Collider&) override { throw std::runtime_error("boom"); }
  };
  BoxCollider* zone = Zone();
  zone->gameObject()->AddComponent<Thrower>();
  Listen(zone->gameObject());  // after the thrower
  Recorder* off = Listen(zone->gameObject());
  off->enabled(false);
  Body("player", {0, 0, 0});
  const Log events = Step();
  // The zone's first recorder, then `late` after the thrower; `off` hears nothing.
  EXPECT_EQ(std::count(events.begin(), events.end(), "zone enter player"), 2);
  EXPECT_EQ(std::count(events.begin(), events.end(), "player enter zone"), 1);
  EXPECT_EQ(events.size(), 3u);
}

}  // namespace
}  // namespace tov
