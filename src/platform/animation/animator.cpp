/*
 * Animates rigs from code: a state is picked, its pose computed and the result written to the
 * bones each frame. Awake registers the system that calls Evaluate and binds the child transforms
 * by name. Evaluate asks Choose for the state, blends from the last shown pose after a change, and
 * applies the result on top of each bone's rest transform. Poses and bones meet only through their
 * names, so a pose entry without a matching child has no effect. The humanoid controller at the
 * end supplies a list of states in order of priority.
 */
#include "platform/animation/animator.h"

#include <cmath>
#include <cstddef>
#include <vector>

namespace tov {

namespace {

void EnsureSystem() {
  World::AddSystem("animator", SystemPhase::Animate, 10, [] {
    // By index, re-reading the size: a pose that switches an animator off shortens the list.
    const std::vector<Animator*>& animators = ComponentRegistry<Animator>::Get().items();
    for (std::size_t i = 0; i < animators.size(); ++i)
      if (!animators[i]->isBeingDestroyed()) animators[i]->Evaluate(Time::deltaTime);
  });
}

// Angles are mixed component by component, not along the shortest turn: halfway from 150 to -20
// degrees is 65.
BonePose Lerp(const BonePose& a, const BonePose& b, float t) {
  return {glm::mix(a.eulerDegrees, b.eulerDegrees, t), glm::mix(a.offset, b.offset, t)};
}

void CollectBones(Transform* t, std::map<std::string, Transform*>& out) {
  for (Transform* c : t->children()) {
    // emplace keeps the first entry, so of two descendants with one name the first met, depth
    // first, is animated. The animator's own transform is not collected and stays free for other
    // code to move.
    out.emplace(c->gameObject()->name, c);
    CollectBones(c, out);
  }
}

}  // namespace

bool Animator::GetBool(const std::string& name) const {
  auto it = parameters_.find(name);
  // A parameter that was never set reads as false, so a condition asking for false holds for it.
  return it != parameters_.end() && it->second;
}

void Animator::Awake() {
  EnsureSystem();
  BindRig();
}

void Animator::BindRig() {
  std::map<std::string, Transform*> found;
  CollectBones(transform(), found);
  bones_.clear();
  // The transform at this moment becomes the rest pose. Binding again in the middle of an
  // animation would take the posed bones as rest.
  for (auto& [name, t] : found) bones_[name] = Bone{t, t->localPosition(), t->localRotation()};
}

const AnimatorState* Animator::Choose(float deltaTime) const {
  if (!controller) return nullptr;
  // List order is priority: the first state whose conditions all hold wins, and one without
  // conditions always does.
  for (const AnimatorState& s : controller->states) {
    bool all = true;
    for (const auto& [param, value] : s.conditions)
      if (GetBool(param) != value) all = false;
    if (all) return &s;
    // Keeps the current state for its hold time after its conditions lapse. With a hold of 0.6 and
    // frames of 0.05, it stays at 0.5 (0.55) but not at 0.58 (0.63). States earlier in the list
    // were tested already and can still cut in; later ones cannot.
    if (s.name == current_ && stateTime_ + deltaTime < s.holdSeconds) return &s;
  }
  return nullptr;
}

void Animator::Evaluate(float deltaTime) {
  const AnimatorState* state = Choose(deltaTime);
  if (!state) return;
  if (state->name != current_) {
    // lastPose_ is the blended pose last shown, so a change in the middle of a fade carries on
    // from there without a jump.
    fadeFrom_ = lastPose_;
    fadeTime_ = 0;
    current_ = state->name;
    stateTime_ = 0;
  } else {
    // Raising the trigger again while its state is current does not restart it, because the name
    // is unchanged.
    stateTime_ += deltaTime;
    fadeTime_ += deltaTime;
  }
  Pose pose = state->pose ? state->pose(stateTime_) : Pose{};
  // The first frame of a new state has fade 0 and still shows the old pose. A fade length of 0
  // skips blending and the division.
  float fade = controller->crossFadeSeconds > 0
                   ? std::min(1.0f, fadeTime_ / controller->crossFadeSeconds)
                   : 1.0f;
  if (fade < 1.0f) {
    // Bones known only to the old pose get a zero target, so they ease back to rest instead of
    // snapping. Bones new to the pose start from rest in the loop below.
    for (auto& [name, from] : fadeFrom_) pose.try_emplace(name, BonePose{});
    for (auto& [name, target] : pose) {
      auto it = fadeFrom_.find(name);
      target = Lerp(it != fadeFrom_.end() ? it->second : BonePose{}, target, fade);
    }
  }
  for (auto& [name, bone] : bones_) {
    Transform* t = bone.transform.get();
    if (!t) continue;
    auto it = pose.find(name);
    BonePose p = it != pose.end() ? it->second : BonePose{};
    // Built from the rest transform each frame, not from the current one, so offsets do not pile
    // up. A bone the pose does not name returns to rest.
    t->localRotation(bone.restRotation * EulerToQuat(p.eulerDegrees));
    t->localPosition(bone.restPosition + p.offset);
  }
  lastPose_ = std::move(pose);
}

namespace humanoid {

std::shared_ptr<const AnimatorController> Controller() {
  static const std::shared_ptr<const AnimatorController> controller = [] {
    auto c = std::make_shared<AnimatorController>();
    // One full turn in radians: sin(t * kTau * f) completes f cycles a second.
    constexpr float kTau = 6.2831853f;
    constexpr float kJumpHoldSeconds = 0.6f;
    // First in the list, so a taunt overrides a jump that is still held as well as running.
    c->states.push_back({"Dance", {{"Taunt", true}}, [=](float t) {
                           float s = std::sin(t * kTau * 1.5f);
                           float bounce = std::abs(std::sin(t * kTau * 1.5f));
                           return Pose{{kArmLeft, {{0, 0, 150 + 20 * s}, {}}},
                                       {kArmRight, {{0, 0, -150 + 20 * s}, {}}},
                                       {kBody, {{0, 25 * s, 0}, {0, 0.12f * bounce, 0}}},
                                       {kHead, {{10 * s, 0, 12 * s}, {}}},
                                       {kLegLeft, {{-15 * bounce, 0, 0}, {}}},
                                       {kLegRight, {{15 * bounce, 0, 0}, {}}}};
                         }});
    // The game raises "Jump" for the one frame the jump starts; the pose lasts the leap.
    c->states.push_back({"Jump",
                         {{"Jump", true}},
                         [](float) {
                           return Pose{{kArmLeft, {{-160, 0, 20}, {}}},
                                       {kArmRight, {{-160, 0, -20}, {}}},
                                       {kLegLeft, {{-35, 0, 0}, {}}},
                                       {kLegRight, {{20, 0, 0}, {}}},
                                       {kHead, {{-10, 0, 0}, {}}}};
                         },
                         kJumpHoldSeconds});
    c->states.push_back({"Run", {{"Run", true}}, [=](float t) {
                           float s = std::sin(t * kTau * 2.2f);
                           // The body is highest when the limbs pass mid-swing, twice per cycle.
                           // Each arm swings against the leg on its own side.
                           float bob = std::abs(std::cos(t * kTau * 2.2f));
                           return Pose{{kArmLeft, {{50 * s, 0, 0}, {}}},
                                       {kArmRight, {{-50 * s, 0, 0}, {}}},
                                       {kLegLeft, {{-45 * s, 0, 0}, {}}},
                                       {kLegRight, {{45 * s, 0, 0}, {}}},
                                       {kBody, {{8, 0, 0}, {0, 0.06f * bob, 0}}}};
                         }});
    // Must stay last: with no conditions it always matches, and a state after it would never be
    // chosen.
    c->states.push_back({"Idle", {}, [=](float t) {
                           float breathe = std::sin(t * kTau * 0.4f);
                           return Pose{{kBody, {{0, 0, 0}, {0, 0.02f * breathe, 0}}},
                                       {kArmLeft, {{0, 0, 4 * breathe}, {}}},
                                       {kArmRight, {{0, 0, -4 * breathe}, {}}},
                                       {kHead, {{2 * breathe, 0, 0}, {}}}};
                         }});
    return c;
  }();
  return controller;
}

}  // namespace humanoid

}  // namespace tov
