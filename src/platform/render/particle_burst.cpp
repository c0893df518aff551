/*
 * Drives a burst of puffs entirely from its age. OnEnable rebuilds the puffs if `count` has
 * changed, resets the age and shows them; Update adds game time; Place derives position, size and
 * fade from the age alone. At the end of the lifetime Place hides the puffs and Update idles until
 * the next enable.
 */
#include "platform/render/particle_burst.h"

#include <algorithm>
#include <cmath>
#include <string>

#include "platform/geometry/primitives.h"
#include "platform/render/components.h"

namespace tov {

namespace {

// Built on first use and shared by all bursts.
const std::shared_ptr<Mesh>& PuffMesh() {
  static const std::shared_ptr<Mesh> mesh = [] {
    auto m = std::make_shared<Mesh>(primitives::Sphere(0.5f, 1));
    m->name = "Puff";
    return m;
  }();
  return mesh;
}

// Evenly spread over the upper part of a sphere: a golden-angle spiral.
glm::vec3 SpiralDirection(int i, int n) {
  // The half step centres each sample in its slice: with n = 14, y runs from about 0.86 down to
  // -0.16.
  const float t = (static_cast<float>(i) + 0.5f) / static_cast<float>(std::max(n, 1));
  const float y = 0.9f - 1.1f * t;  // from near the top to a little below level
  const float ring = std::sqrt(std::max(0.0f, 1.0f - y * y));
  const float turn = 2.39996323f * static_cast<float>(i);
  return {ring * std::cos(turn), y, ring * std::sin(turn)};
}

}  // namespace

void ParticleBurst::OnEnable() {
  if (static_cast<int>(puffs_.size()) != count) MakePuffs();
  age_ = 0.0f;
  for (Puff& p : puffs_)
    if (p.object) p.object->SetActive(true);
  Place();
}

void ParticleBurst::Update() {
  if (!isPlaying()) return;
  age_ += Time::deltaTime;
  Place();
}

void ParticleBurst::MakePuffs() {
  for (Puff& p : puffs_)
    if (p.object) Destroy(p.object.get());
  puffs_.clear();
  paint_ = std::make_shared<Material>();
  paint_->name = "Puff";
  paint_->unlit = true;
  paint_->renderQueue = 3000;  // blended, after the see-through walls
  for (int i = 0; i < count; ++i) {
    GameObject* go = CreateGameObject("Puff " + std::to_string(i), transform());
    go->layer = gameObject()->layer;
    go->AddComponent<MeshFilter>()->mesh = PuffMesh();
    go->AddComponent<MeshRenderer>()->sharedMaterial = paint_;
    puffs_.push_back({go, SpiralDirection(i, count)});
  }
}

void ParticleBurst::Place() {
  const float t = std::min(age_, lifetime);
  // A lifetime of 0 counts as finished, which avoids dividing by zero. At the default speed and
  // lifetime the puffs have travelled 0.54 units by half-time and approach 0.72.
  const float k = lifetime > 0.0f ? t / lifetime : 1.0f;
  // Fast out, then slowing: the puffs drift to a stop as they fade.
  const float travel = speed * lifetime * (1.0f - (1.0f - k) * (1.0f - k)) * 0.5f;
  const float size = startSize + (endSize - startSize) * k;
  if (paint_) paint_->color = glm::vec4(glm::vec3(color), color.a * (1.0f - k));
  for (Puff& p : puffs_) {
    if (!p.object) continue;
    if (k >= 1.0f) {
      p.object->SetActive(false);
      continue;
    }
    Transform* tr = p.object->transform();
    tr->localPosition(p.direction * travel + glm::vec3(0.0f, rise * t, 0.0f));
    tr->localScale(glm::vec3(size));
  }
}

}  // namespace tov
