// The one-shot puff effect, headless: its puffs and their fade in game time.
#include "platform/render/particle_burst.h"

#include <gtest/gtest.h>

#include "platform/render/components.h"
#include "support/test_world.h"

namespace tov {
namespace {

struct ParticleBurstTest : ::testing::Test {
  test::TestWorld world;
  GameObject* effect = nullptr;
  ParticleBurst* burst = nullptr;

  void SetUp() override {
    ConstructionScope scope;  // set up before it first plays
    effect = CreateGameObject("particleSystem");
    effect->transform()->position({3.0f, 0.0f, 0.0f});
    burst = effect->AddComponent<ParticleBurst>();
    burst->count = 8;
    burst->lifetime = 0.5f;
  }
  int Shown() const {
    int shown = 0;
    for (Transform* c : effect->transform()->children()) shown += c->gameObject()->activeSelf();
    return shown;
  }
  float Alpha() const {
    return effect->transform()
        ->GetChild(0)
        ->gameObject()
        ->GetComponent<MeshRenderer>()
        ->drawnMaterial()
        ->color.a;
  }
};

TEST_F(ParticleBurstTest, PuffsSpreadFadeAndEndAndAnotherShowRestartsThem) {
  EXPECT_EQ(Shown(), 8);
  EXPECT_TRUE(burst->isPlaying());
  const float startAlpha = Alpha();
  world.Step(15);  // a quarter of a second
  EXPECT_LT(Alpha(), startAlpha);
  float nearest = 1e9f, farthest = 0.0f;
  for (Transform* c : effect->transform()->children()) {
    const float d = glm::distance(c->position(), effect->transform()->position());
    nearest = std::min(nearest, d);
    farthest = std::max(farthest, d);
  }
  EXPECT_GT(nearest, 0.2f) << "every puff has left the centre";
  EXPECT_LT(farthest, 2.0f);

  world.Step(30);
  EXPECT_FALSE(burst->isPlaying());
  EXPECT_EQ(Shown(), 0);

  // Hide and show, as the player's change of shape does: the same puffs again.
  effect->SetActive(false);
  effect->SetActive(true);
  EXPECT_EQ(effect->transform()->childCount(), 8);
  EXPECT_EQ(Shown(), 8);
  EXPECT_TRUE(burst->isPlaying());
  EXPECT_FLOAT_EQ(Alpha(), startAlpha);
}

TEST_F(ParticleBurstTest, APausedGameHoldsThePuffs) {
  world.Step(5);
  const float alpha = Alpha();
  Time::timeScale = 0;
  world.Step(60);
  EXPECT_EQ(Alpha(), alpha);
  Time::timeScale = 1;
}

}  // namespace
}  // namespace tov
