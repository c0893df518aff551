#pragma once
// Animation: an Animator with boolean parameters picks a state of a small state machine;
// each state is a procedural pose over a rig of named child objects (bones). Changing
// state cross-fades the bones from the old pose to the new one.
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "platform/core/component_registry.h"
#include "platform/core/engine.h"

namespace tov {

// One bone's local offset from its rest pose: a rotation (Euler degrees) and a translation.
struct BonePose {
  glm::vec3 eulerDegrees{0.0f};
  glm::vec3 offset{0.0f};
};
using Pose = std::map<std::string, BonePose>;

struct AnimatorState {
  std::string name;
  // The state is chosen when every listed boolean has the listed value; states are tried in
  // order and the last one should have no conditions (the default).
  std::vector<std::pair<std::string, bool>> conditions;
  // The pose `seconds` after entering the state.
  std::function<Pose(float seconds)> pose;
  // Once entered, the state plays at least this long even when its conditions stop holding
  // (a jump flagged for a single frame still shows); only an earlier state cuts it short.
  float holdSeconds = 0.0f;
};

struct AnimatorController {
  std::vector<AnimatorState> states;
  float crossFadeSeconds = 0.15f;
};

// Kept in a registry while enabled: the animation phase walks only the animators.
class Animator : public RegisteredBehaviour<Animator> {
 public:
  std::shared_ptr<const AnimatorController> controller;

  void SetBool(const std::string& name, bool value) { parameters_[name] = value; }
  bool GetBool(const std::string& name) const;
  const std::string& currentState() const { return current_; }
  float stateTime() const { return stateTime_; }

  void Awake() override;

  // Runs in the engine's animation phase (game time: a paused game freezes poses).
  void Evaluate(float deltaTime);

 private:
  struct Bone {
    Ref<Transform> transform;
    glm::vec3 restPosition{0.0f};
    glm::quat restRotation{1, 0, 0, 0};
  };
  void BindRig();
  const AnimatorState* Choose(float deltaTime) const;

  std::map<std::string, bool> parameters_;
  std::map<std::string, Bone> bones_;
  std::string current_;
  float stateTime_ = 0;
  Pose fadeFrom_;
  float fadeTime_ = 0;
  Pose lastPose_;
};

// The humanoid rig's bone names, children of the character root (any depth).
namespace humanoid {
inline constexpr const char* kHead = "Head";
inline constexpr const char* kBody = "Body";
inline constexpr const char* kArmLeft = "ArmLeft";
inline constexpr const char* kArmRight = "ArmRight";
inline constexpr const char* kLegLeft = "LegLeft";
inline constexpr const char* kLegRight = "LegRight";

// Idle, run ("Run"), jump ("Jump") and dance ("Taunt"), in priority order Taunt, Jump, Run;
// a jump holds its pose for a leap even when "Jump" was up for a single frame.
std::shared_ptr<const AnimatorController> Controller();
}  // namespace humanoid

}  // namespace tov
