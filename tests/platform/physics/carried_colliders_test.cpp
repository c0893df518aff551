// Colliders carried under a character: a prop copied onto the player as a disguise and a
// trigger volume that senses nearby props. They belong to the character's body, so the
// character's own sweep and its own sensors must not treat them as the outside world.
#include <gtest/gtest.h>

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

class Recorder : public Behaviour {
 public:
  Log* log = nullptr;
  void OnTriggerEnter(Collider& c) override { Add("enter", c); }
  void OnTriggerStay(Collider& c) override { Add("stay", c); }
  void OnTriggerExit(Collider& c) override { Add("exit", c); }

 private:
  void Add(const char* what, Collider& c) {
    if (c.gameObject()->name == "ground") return;  // the sensor reaches below the floor
    log->push_back(gameObject()->name + " " + what + " " + c.gameObject()->name);
  }
};

class CarriedColliders : public ::testing::Test {
 protected:
  void SetUp() override {
    GameObject* ground = CreateGameObject("ground");
    ground->transform()->position({0, -0.5f, 0});
    ground->AddComponent<BoxCollider>()->size = {200, 1, 200};
    // A crate standing in the level, the kind of prop the player copies.
    crate = CreateGameObject("crate");
    crate->layer = LayerMask::NameToLayer("Shapes");
    crate->transform()->position({-3, 0.6f, 0});
    crate->AddComponent<BoxCollider>()->size = {1.2f, 1.2f, 1.2f};
  }

  // The player's origin is the capsule's centre, as the character controller's own.
  CharacterController* Player(glm::vec3 at) {
    GameObject* go = CreateGameObject("player");
    go->layer = LayerMask::NameToLayer("Player");
    go->transform()->position(at);
    return go->AddComponent<CharacterController>();
  }

  // The crate copied under the player, its base at the player's feet, grown by 1.5.
  GameObject* Disguise(CharacterController* cc) {
    GameObject* copy = Instantiate(crate, cc->transform());
    copy->name = "disguise";
    copy->transform()->localPosition({0, -0.1f, 0});
    copy->transform()->localScale(glm::vec3(1.5f));
    return copy;
  }

  // Moves the character each frame by `velocity` plus a little gravity.
  void Walk(CharacterController* cc, glm::vec3 velocity, int frames, int* grounded = nullptr) {
    for (int i = 0; i < frames; ++i) {
      tw.Step();
      cc->Move((velocity + glm::vec3(0, -0.3f, 0)) * Time::deltaTime);
      if (grounded && cc->isGrounded()) ++*grounded;
    }
  }

  test::TestWorld tw;
  GameObject* crate = nullptr;
};

TEST_F(CarriedColliders, CharacterIsNotPushedByTheColliderItCarries) {
  CharacterController* cc = Player({5, 1.02f, 0});
  GameObject* copy = Disguise(cc);
  ASSERT_NE(copy->GetComponent<BoxCollider>(), nullptr);

  // Standing still: the copy overlaps the capsule and must not shove it anywhere.
  Walk(cc, {0, 0, 0}, 30);
  EXPECT_NEAR(cc->transform()->position().x, 5.0f, 1e-3f);
  EXPECT_NEAR(cc->transform()->position().z, 0.0f, 1e-3f);

  // Walking: the whole distance, on the ground every frame.
  int grounded = 0;
  Walk(cc, {6, 0, 0}, 60, &grounded);
  EXPECT_NEAR(cc->transform()->position().x, 11.0f, 0.02f);
  EXPECT_NEAR(cc->transform()->position().z, 0.0f, 1e-3f);
  EXPECT_NEAR(cc->transform()->position().y, 1.02f, 0.01f);
  EXPECT_EQ(grounded, 60);

  // Everything else still blocks: the crate stops a walk toward it.
  Walk(cc, {-9, 0, 0}, 120);
  EXPECT_GT(cc->transform()->position().x, -3.0f + 0.6f + 0.5f - 0.01f);

  // The copy is a real collider that goes where the player goes.
  const std::uint32_t shapes = LayerMask::GetMask({"Shapes"});
  const std::vector<Collider*> near =
      Physics::OverlapSphere(cc->transform()->position(), 0.2f, shapes);
  ASSERT_EQ(near.size(), 1u);
  EXPECT_EQ(near[0]->gameObject(), copy);
}

TEST_F(CarriedColliders, CarriedTriggerSensesTheWorldButNotItsOwnBody) {
  CharacterController* cc = Player({-1, 1.02f, 0});
  GameObject* sensor = CreateGameObject("sensor", cc->transform());
  auto* volume = sensor->AddComponent<SphereCollider>();
  volume->radius = 2.0f;
  volume->isTrigger = true;
  Log log;
  sensor->AddComponent<Recorder>()->log = &log;
  Disguise(cc);

  tw.Step(1, Time::fixedDeltaTime);
  EXPECT_EQ(log, (Log{"sensor enter crate"}));

  // Out of the crate's reach the sensor hears its leaving and then nothing at all, though
  // the capsule and the copy stay inside it.
  log.clear();
  cc->Warp({20, 1.02f, 0});
  tw.Step(3, Time::fixedDeltaTime);
  EXPECT_EQ(log, (Log{"sensor exit crate"}));

  // A body of its own (a Rigidbody further down) is another body again.
  GameObject* held = CreateGameObject("held", sensor->transform());
  held->AddComponent<Rigidbody>();
  held->AddComponent<SphereCollider>()->radius = 0.2f;
  log.clear();
  tw.Step(1, Time::fixedDeltaTime);
  EXPECT_EQ(log, (Log{"sensor enter held"}));
}

}  // namespace
}  // namespace tov
