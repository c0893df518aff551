#pragma once
// An enemy's vision: a cone of sight about the forward direction of the object that
// carries it.
//
// Every 0.2 s of game time it searches for targets inside the cone that no obstacle
// hides; a player seen closer than maxDistance stays sensed, even out of sight, until it
// is maxDistance or farther away. After all per-frame updates it rebuilds a flat fan mesh
// in the horizontal plane through its own origin that shows the cone clipped by
// obstacles (edges found by bisection), reports its in-range flag to the enemy manager,
// and shows redMat while the player is in range, greenMat otherwise.
//
// Directions: yaw g degrees is (sin g, 0, cos g), with g converted to radians by the
// single-precision constant kDegToRad.
#include <cstdint>
#include <memory>
#include <nlohmann/json_fwd.hpp>
#include <optional>
#include <span>
#include <vector>

#include <glm/vec3.hpp>

#include "platform/core/engine.h"
#include "platform/physics/physics.h"
#include "platform/render/components.h"

namespace tov {

class Collider;
class EnemyManager;

// The result of one sight ray.
struct ViewCastInfo {
  bool hit = false;       // an obstacle was hit
  glm::vec3 point{0.0f};  // world position where the ray ended
  float dst = 0.0f;       // length of the ray to that point
  float angle = 0.0f;     // the ray's yaw, degrees
};

// The two sides of an edge between two neighbouring rays; the zero vector where no point
// was found.
struct EdgeInfo {
  glm::vec3 pointA{0.0f};  // last point found on the near side
  glm::vec3 pointB{0.0f};  // first point found on the far side
};

class EnemyFieldOfView : public Behaviour {
 public:
  static constexpr float kDegToRad = 0.017453292f;
  static constexpr float kRadToDeg = 57.29578f;
  // Seconds of game time between two searches.
  static constexpr float kSearchDelay = 0.2f;
  // A point whose squared length is below this counts as the zero vector (the
  // single-precision value nearest to 1e-10).
  static constexpr float kZeroSqrLength = 9.9999994e-11f;

  int instanceId = 0;
  float viewRadius = 8.0f;  // world units
  float viewAngle = 90.0f;  // full opening, degrees
  std::uint32_t targetMask = 0;
  std::uint32_t obstacleMask = 0;
  std::vector<Ref<Transform>> visibleTargets;
  float meshResolution = 0.5f;  // rays per degree
  int edgeResolveIterations = 4;
  float edgeDstThreshold = 0.5f;  // world units
  Ref<MeshFilter> viewMeshFilter;
  std::shared_ptr<Mesh> viewMesh;
  Ref<MeshRenderer> meshRenderer;
  std::shared_ptr<Material> redMat;
  std::shared_ptr<Material> greenMat;
  Ref<EnemyManager> enemyManager;
  // World units: a player already seen stays sensed while closer than this. The match
  // set-up writes 4, 5 or 6 by difficulty.
  inline static float maxDistance = 5.0f;
  Ref<Transform> playerTranform;  // the remembered player
  bool wasPlayerInViewFirst = false;
  bool playerIsClose = false;

  bool IsPlayerInRange() const { return playerIsClose || IsPlayerInFieldOfView(); }
  bool IsPlayerInFieldOfView() const { return !visibleTargets.empty(); }
  bool IsPlayerInCloseDistance() const { return playerIsClose; }
  Transform* Player() const { return playerTranform.get(); }

  // The direction of yaw `angleInDegrees`, to which the own yaw is added first unless
  // `angleIsGlobal`.
  glm::vec3 DirFromAngle(float angleInDegrees, bool angleIsGlobal) const;
  // The direction of the global yaw `angleInDegrees`.
  static glm::vec3 YawDirection(float angleInDegrees);
  // YawDirection of each angle, into the same place of `directions` (sized alike).
  static void YawDirections(std::span<const float> angles, std::span<glm::vec3> directions);

  // Endless: waits `delay` seconds of game time, searches, checks the distance of a player
  // seen close.
  Routine FindTargetsWithDelay(float delay);

  void Start() override;
  void LateUpdate() override;

  const char* ReportName() const override { return "EnemyFieldOfView"; }
  void Report(nlohmann::json& fields) const override;

 private:
  friend struct EnemyFieldOfViewAccess;  // tests and benchmarks drive the steps directly

  // The ways of working directions out that this machine has (wider vector lanes where it
  // has them, all giving the same bits); the widest is used unless a test picks another.
  static std::size_t DirectionKernelCount();
  static void UseDirectionKernel(std::size_t kernel);

  // Every sight ray goes through CastSight: Physics::Raycast, unless a benchmark swaps in
  // the caster it compares ours with.
  using SightCaster = bool (*)(const glm::vec3& origin, const glm::vec3& direction, float length,
                               std::uint32_t mask, RaycastHit* hit);
  inline static SightCaster castSight_ = nullptr;
  static bool CastSight(const glm::vec3& origin, const glm::vec3& direction, float length,
                        std::uint32_t mask, RaycastHit* hit);

  void FindVisibleTargets();
  void CheckDistance();
  void DrawFieldOfView();
  ViewCastInfo ViewCast(float globalAngle) const;
  // ViewCast along `dir`, which must be DirFromAngle(globalAngle, true), from `own`, which
  // must be the own position.
  ViewCastInfo ViewCast(float globalAngle, const glm::vec3& dir, const glm::vec3& own) const;
  EdgeInfo FindEdge(ViewCastInfo minViewCast, ViewCastInfo maxViewCast) const;

  // Buffers kept between frames, so the cone is rebuilt without allocating.
  std::vector<glm::vec3> viewPoints_;
  std::vector<int> triangles_;
  std::vector<Collider*> targetsInRadius_;
  std::vector<float> stepAngles_;  // the evenly spaced rays of the cone
  std::vector<glm::vec3> stepDirections_;
  std::vector<std::optional<RaycastHit>> stepHits_;
  std::vector<glm::vec3> stepPoints_;    // where each of them ended
  std::vector<std::uint32_t> edgeRays_;  // the rays that differ from the one before
  Physics::RayFan coneRays_;  // what the cone's rays can hit, gathered as each drawing starts
  bool drawing_ = false;      // the cone is being cast: its rays go through coneRays_
};

}  // namespace tov
