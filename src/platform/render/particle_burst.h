#pragma once
// A small one-shot particle effect: each time its object is enabled, `count` soft puffs
// fly out from the object's origin, rise, swell and fade over `lifetime` seconds of game
// time, then stay hidden until the next enable. Hiding and showing the object restarts
// it. The puffs are child objects "Puff <i>" with one blended material; their
// directions follow a fixed spiral, so the effect uses no random numbers.
#include <memory>
#include <vector>

#include <glm/glm.hpp>

#include "platform/core/engine.h"

namespace tov {

struct Material;
class Mesh;

class ParticleBurst : public Behaviour {
 public:
  int count = 14;
  float lifetime = 0.6f;  // seconds
  float speed = 2.4f;     // world units per second outward at the start
  float rise = 1.2f;      // world units per second upward
  float startSize = 0.25f;
  float endSize = 0.7f;  // world units, diameter
  glm::vec4 color{1.0f, 1.0f, 1.0f, 0.85f};

  // Seconds since the last start; the burst is over once this reaches `lifetime`.
  float age() const { return age_; }
  bool isPlaying() const { return age_ < lifetime; }

  void OnEnable() override;
  void Update() override;

 private:
  void MakePuffs();
  void Place();

  struct Puff {
    Ref<GameObject> object;
    glm::vec3 direction{0.0f};
  };
  std::vector<Puff> puffs_;
  std::shared_ptr<Material> paint_;  // all puffs fade together
  float age_ = 0.0f;
};

}  // namespace tov
