#include "enemies/enemy_field_of_view.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <nlohmann/json.hpp>
#include <optional>

#include "enemies/enemy_manager.h"
#include "platform/geometry/vec3_lanes.h"
#include "platform/physics/collider.h"
#include "platform/physics/physics.h"

namespace tov {

namespace {

// std::bit_cast, which the web build's libc++ 14 lacks; both compilers have its builtin.
template <class To, class From>
To BitCast(const From& from) {
  return __builtin_bit_cast(To, from);
}

// Rounds to the nearest integer, halves to the even neighbour (2.5 -> 2, 3.5 -> 4).
int RoundHalfToEven(double value) {
  const double floor = std::floor(value);
  const double fraction = value - floor;
  double rounded = floor;
  if (fraction > 0.5 || (fraction == 0.5 && std::fmod(floor, 2.0) != 0.0)) rounded = floor + 1.0;
  return static_cast<int>(rounded);
}

// `v` normalised; the zero vector when its length is not above 0.00001.
glm::vec3 Normalized(const glm::vec3& v) {
  const float length = glm::length(v);
  return length > 0.00001f ? v / length : glm::vec3(0.0f);
}

// Degrees between two directions; 0 when either is (nearly) zero.
float AngleBetween(const glm::vec3& from, const glm::vec3& to) {
  const float denominator = std::sqrt(glm::dot(from, from) * glm::dot(to, to));
  if (denominator < 1e-15f) return 0.0f;
  const float cosine = std::clamp(glm::dot(from, to) / denominator, -1.0f, 1.0f);
  return static_cast<float>(std::acos(static_cast<double>(cosine))) * EnemyFieldOfView::kRadToDeg;
}

// sin and cos of x to double precision for each of `count` angles, without the
// rounding-mode guard the C library pays on every call. Reduced by pi/2 in two parts (the
// first exact for |x| < 2^20 * pi/2), then the classic minimax kernels on [-pi/4, pi/4];
// the quadrant's swap and signs are picked with bit masks, so that the loop vectorises.
// Angles of 1e5 radians or more go to the library.
[[gnu::always_inline]] inline void SinCosOfDegrees(const float* degrees, double* sines,
                                                   double* cosines, std::size_t count) {
  // Whether any angle is too large (or not a number) for the reduction, found in the same
  // vector loop: the lanes are then redone one by one only when one is.
  std::uint32_t far = 0;
  for (std::size_t i = 0; i < count; ++i) {
    const double x = static_cast<double>(degrees[i] * EnemyFieldOfView::kDegToRad);
    far |= !(std::fabs(x) < 1.0e5);
    constexpr double kInvPio2 = 6.36619772367581382433e-01;
    constexpr double kPio2Hi = 1.57079632673412561417e+00;
    constexpr double kPio2Lo = 6.07710050650619224932e-11;
    constexpr double kRound = 6755399441055744.0;  // 1.5 * 2^52: adding it rounds to integers
    const double shifted = x * kInvPio2 + kRound;  // the quadrant n in its low bits
    const double n = shifted - kRound;
    const double r = (x - n * kPio2Hi) - n * kPio2Lo;
    const double z = r * r;
    const double w = z * z;
    const double sr = 8.33333333332248946124e-03 +
                      z * (-1.98412698298579493134e-04 + z * 2.75573137070700676789e-06) +
                      z * w * (-2.50507602534068634195e-08 + z * 1.58969099521155010221e-10);
    const double s = r + z * r * (-1.66666666666666324348e-01 + z * sr);
    const double cr = z * (4.16666666666666019037e-02 +
                           z * (-1.38888888888741095749e-03 + z * 2.48015872894767294178e-05)) +
                      w * w *
                          (-2.75573143513906633035e-07 +
                           z * (2.08757232129817482790e-09 + z * -1.13596475577881948265e-11));
    const double hz = 0.5 * z;
    const double one = 1.0 - hz;
    const double c = one + (((1.0 - one) - hz) + z * cr);
    // Odd quadrants swap the two; quadrants 2 and 3 negate the sine, 1 and 2 the cosine.
    const std::uint64_t q = BitCast<std::uint64_t>(shifted);
    const std::uint64_t swap = 0 - (q & 1);
    const std::uint64_t sb = BitCast<std::uint64_t>(s);
    const std::uint64_t cb = BitCast<std::uint64_t>(c);
    sines[i] = BitCast<double>(((sb & ~swap) | (cb & swap)) ^ ((q & 2) << 62));
    cosines[i] = BitCast<double>(((cb & ~swap) | (sb & swap)) ^ (((q + 1) & 2) << 62));
  }
  if (far == 0) return;
  for (std::size_t i = 0; i < count; ++i) {
    const double x = static_cast<double>(degrees[i] * EnemyFieldOfView::kDegToRad);
    if (std::fabs(x) < 1.0e5) continue;
    sines[i] = std::sin(x);
    cosines[i] = std::cos(x);
  }
}

// The directions of `count` yaws in degrees, in chunks the stack holds.
[[gnu::always_inline]] inline void Directions(const float* angles, glm::vec3* directions,
                                              std::size_t count) {
  constexpr std::size_t kChunk = 64;
  double sines[kChunk], cosines[kChunk];
  for (std::size_t first = 0; first < count; first += kChunk) {
    const std::size_t n = std::min(kChunk, count - first);
    SinCosOfDegrees(angles + first, sines, cosines, n);
    for (std::size_t i = 0; i < n; ++i)
      directions[first + i] = {static_cast<float>(sines[i]), 0.0f, static_cast<float>(cosines[i])};
  }
}

using DirectionsFn = void (*)(const float*, glm::vec3*, std::size_t);

void DirectionsPlain(const float* angles, glm::vec3* directions, std::size_t count) {
  Directions(angles, directions, count);
}

#if defined(__x86_64__) && defined(__GNUC__) && !defined(__clang__)
// The same loop for wider vector lanes, where the machine has them. Multiplications and
// additions are not fused, so every lane does exactly the arithmetic of the plain loop.
__attribute__((target("avx2"), optimize("fp-contract=off"))) void DirectionsAvx2(
    const float* angles, glm::vec3* directions, std::size_t count) {
  Directions(angles, directions, count);
}
__attribute__((target("avx512f,avx512dq,avx512vl,prefer-vector-width=512"),
               optimize("fp-contract=off"))) void
DirectionsAvx512(const float* angles, glm::vec3* directions, std::size_t count) {
  Directions(angles, directions, count);
}
#endif

// Directions a vector of the widest lanes works out at once (eight doubles in 512 bits).
constexpr std::size_t kDirectionLanes = 8;

// Every way this machine has to work the directions out, the widest last.
struct DirectionKernels {
  DirectionsFn ways[3] = {DirectionsPlain};
  std::size_t count = 1;
  std::size_t chosen = 0;
};

DirectionKernels& Kernels() {
  static DirectionKernels kernels = [] {
    DirectionKernels k;
#if defined(__x86_64__) && defined(__GNUC__) && !defined(__clang__)
    if (__builtin_cpu_supports("avx2")) k.ways[k.count++] = DirectionsAvx2;
    if (__builtin_cpu_supports("avx512f") && __builtin_cpu_supports("avx512dq") &&
        __builtin_cpu_supports("avx512vl"))
      k.ways[k.count++] = DirectionsAvx512;
#endif
    k.chosen = k.count - 1;
    return k;
  }();
  return kernels;
}

// toLocal * (p, 1) without the w row and the multiplication by w = 1, added up in the same
// order, so the very same point comes out.
glm::vec3 ToLocalPoint(const glm::mat4& toLocal, const glm::vec3& p) {
  const glm::vec3 x(toLocal[0]), y(toLocal[1]), z(toLocal[2]), w(toLocal[3]);
  return (x * p.x + y * p.y) + (z * p.z + w);
}

// ToLocalPoint of each point into `out`.
void ToLocalPoints(const glm::mat4& toLocal, std::span<const glm::vec3> points, glm::vec3* out) {
  std::size_t k = 0;
#ifdef TOV_VEC3_LANES
  // Four points at a time, each lane ToLocalPoint's products and sums in its order.
  __m128 m[4][3];
  for (int c = 0; c < 4; ++c)
    for (int r = 0; r < 3; ++r) m[c][r] = _mm_set1_ps(toLocal[c][r]);
  for (; k + 4 <= points.size(); k += 4) {
    const Vec3Lanes p = LoadVec3Lanes(points.data() + k);
    __m128 row[3];
    for (int r = 0; r < 3; ++r)
      row[r] = _mm_add_ps(_mm_add_ps(_mm_mul_ps(m[0][r], p.x), _mm_mul_ps(m[1][r], p.y)),
                          _mm_add_ps(_mm_mul_ps(m[2][r], p.z), m[3][r]));
    StoreVec3Lanes(out + k, row[0], row[1], row[2]);
  }
#endif
  for (; k < points.size(); ++k) out[k] = ToLocalPoint(toLocal, points[k]);
}

bool IsZero(const glm::vec3& p) { return glm::dot(p, p) < EnemyFieldOfView::kZeroSqrLength; }

const char* MaterialName(const MeshRenderer* renderer, const EnemyFieldOfView& view) {
  if (!renderer || !renderer->sharedMaterial) return nullptr;
  if (renderer->sharedMaterial == view.redMat) return "redMat";
  if (renderer->sharedMaterial == view.greenMat) return "greenMat";
  return renderer->sharedMaterial->name.c_str();
}

}  // namespace

bool EnemyFieldOfView::CastSight(const glm::vec3& origin, const glm::vec3& direction, float length,
                                 std::uint32_t mask, RaycastHit* hit) {
  if (castSight_) return castSight_(origin, direction, length, mask, hit);
  return Physics::Raycast(origin, direction, hit, length, mask);
}

glm::vec3 EnemyFieldOfView::DirFromAngle(float angleInDegrees, bool angleIsGlobal) const {
  if (!angleIsGlobal) angleInDegrees += QuatToYaw(transform()->rotation());
  return YawDirection(angleInDegrees);
}

glm::vec3 EnemyFieldOfView::YawDirection(float angleInDegrees) {
  glm::vec3 direction;
  YawDirections({&angleInDegrees, 1}, {&direction, 1});
  return direction;
}

void EnemyFieldOfView::YawDirections(std::span<const float> angles,
                                     std::span<glm::vec3> directions) {
  const DirectionKernels& kernels = Kernels();
  kernels.ways[kernels.chosen](angles.data(), directions.data(),
                               std::min(angles.size(), directions.size()));
}

std::size_t EnemyFieldOfView::DirectionKernelCount() { return Kernels().count; }

void EnemyFieldOfView::UseDirectionKernel(std::size_t kernel) {
  DirectionKernels& kernels = Kernels();
  kernels.chosen = std::min(kernel, kernels.count - 1);
}

Routine EnemyFieldOfView::FindTargetsWithDelay(float delay) {
  for (;;) {
    co_await WaitForSeconds{delay};
    FindVisibleTargets();
    if (wasPlayerInViewFirst) CheckDistance();
  }
}

void EnemyFieldOfView::Start() {
  viewMesh = std::make_shared<Mesh>();
  viewMesh->name = "View Mesh";
  if (viewMeshFilter) viewMeshFilter->mesh = viewMesh;
  StartCoroutine("FindTargetsWithDelay", FindTargetsWithDelay(kSearchDelay));
  enemyManager = GetComponentInParent<EnemyManager>();
  if (enemyManager)
    enemyManager->AddInRecord(*this);
  else
    Debug::Log(gameObject()->name + ": no enemy manager on this object or above it");
}

void EnemyFieldOfView::LateUpdate() {
  DrawFieldOfView();
  if (enemyManager) enemyManager->UpdateInRangeValue(*this);
  if (meshRenderer) meshRenderer->sharedMaterial = IsPlayerInRange() ? redMat : greenMat;
}

void EnemyFieldOfView::FindVisibleTargets() {
  const Physics::QueryBatch batch;
  visibleTargets.clear();
  const glm::vec3 own = transform()->position();
  const glm::vec3 forward = transform()->forward();
  Physics::OverlapSphereNonAlloc(own + glm::vec3(0.0f, 1.0f, 0.0f), viewRadius, targetsInRadius_,
                                 targetMask);
  for (Collider* collider : targetsInRadius_) {
    Transform* target = collider->transform();
    const glm::vec3 dir = Normalized(target->position() - own);
    if (!(AngleBetween(forward, dir) < viewAngle * 0.5f)) continue;
    const float dstToTarget = glm::distance(own, target->position());
    if (CastSight(own, dir, dstToTarget, obstacleMask, nullptr)) continue;
    visibleTargets.emplace_back(target);
    wasPlayerInViewFirst = true;
    playerTranform = visibleTargets.front();
  }
}

void EnemyFieldOfView::CheckDistance() {
  // A remembered player that is gone can no longer be close.
  const float d = playerTranform
                      ? glm::distance(playerTranform->position(), transform()->position())
                      : maxDistance;
  playerIsClose = d < maxDistance;
  if (!playerIsClose) wasPlayerInViewFirst = false;
}

ViewCastInfo EnemyFieldOfView::ViewCast(float globalAngle) const {
  return ViewCast(globalAngle, DirFromAngle(globalAngle, true), transform()->position());
}

ViewCastInfo EnemyFieldOfView::ViewCast(float globalAngle, const glm::vec3& dir,
                                        const glm::vec3& own) const {
  RaycastHit hit;
  // While a cone is drawn its rays test only what they can reach; any other cast goes the
  // ordinary way.
  const bool hitSomething = drawing_ && !castSight_
                                ? coneRays_.Raycast(dir, &hit, viewRadius)
                                : CastSight(own, dir, viewRadius, obstacleMask, &hit);
  if (hitSomething) return {true, hit.point, hit.distance, globalAngle};
  return {false, own + dir * viewRadius, viewRadius, globalAngle};
}

EdgeInfo EnemyFieldOfView::FindEdge(ViewCastInfo minViewCast, ViewCastInfo maxViewCast) const {
  float minAngle = minViewCast.angle;
  float maxAngle = maxViewCast.angle;
  glm::vec3 minPoint(0.0f);
  glm::vec3 maxPoint(0.0f);
  const int iterations = edgeResolveIterations;
  const glm::vec3 own = transform()->position();
  // Each step halves the interval, so the angles a few steps may try form a binary tree:
  // node 1 the first midpoint, nodes 2n and 2n + 1 the midpoints of node n's lower and upper
  // half. Their directions all come out of one vector call, not one latency-bound call per
  // step; each angle is the very midpoint the steps would take, so each direction too.
  constexpr int kTabled = 4;
  constexpr std::size_t kNodes = std::size_t{1} << kTabled;  // node 0 unused
  float angles[kNodes];
  glm::vec3 directions[kNodes];
  const bool tabled = iterations >= 1 && iterations <= kTabled;
  if (tabled) {
    const std::size_t nodes = std::size_t{1} << iterations;
    float low[kNodes] = {}, high[kNodes] = {};
    angles[0] = minAngle;
    low[1] = minAngle;
    high[1] = maxAngle;
    for (std::size_t n = 1; n < nodes; ++n) {
      angles[n] = (low[n] + high[n]) * 0.5f;
      if (2 * n + 1 < nodes) {
        low[2 * n] = low[n];
        high[2 * n] = angles[n];
        low[2 * n + 1] = angles[n];
        high[2 * n + 1] = high[n];
      }
    }
    // The widest lanes work whole vectors best: the angles past the last node go unused.
    for (std::size_t n = nodes; n < kNodes; ++n) angles[n] = maxAngle;
    const std::size_t count = (nodes + kDirectionLanes - 1) / kDirectionLanes * kDirectionLanes;
    YawDirections(std::span(angles).first(count), std::span(directions).first(count));
  }
  std::size_t node = 1;
  for (int i = 0; i < iterations; ++i) {
    const float angle = tabled ? angles[node] : (minAngle + maxAngle) * 0.5f;
    const ViewCastInfo c =
        ViewCast(angle, tabled ? directions[node] : DirFromAngle(angle, true), own);
    const bool exceeded = std::abs(minViewCast.dst - c.dst) > edgeDstThreshold;
    if (c.hit == minViewCast.hit && !exceeded) {
      minAngle = angle;
      minPoint = c.point;
      node = 2 * node + 1;
    } else {
      maxAngle = angle;
      maxPoint = c.point;
      node = 2 * node;
    }
  }
  return {minPoint, maxPoint};
}

void EnemyFieldOfView::DrawFieldOfView() {
  if (!viewMesh) return;
  const Physics::QueryBatch batch;  // nothing moves while the cone is cast
  const int stepCount = RoundHalfToEven(static_cast<double>(viewAngle * meshResolution));
  viewPoints_.clear();
  // A cone of no step has no rays to draw: shown empty rather than as a broken mesh.
  if (stepCount >= 1) {
    const glm::vec3 own = transform()->position();
    const float stepAngleSize = viewAngle / static_cast<float>(stepCount);
    const float firstAngle = QuatToYaw(transform()->rotation()) + viewAngle * -0.5f;
    const auto rays = static_cast<std::size_t>(stepCount) + 1;
    // The angles run on to fill the widest vector lanes: a part-filled last vector costs
    // more than a full one. The directions past the last ray go unused.
    const std::size_t lanes = (rays + kDirectionLanes - 1) / kDirectionLanes * kDirectionLanes;
    stepAngles_.resize(lanes);
    stepDirections_.resize(lanes);
    stepHits_.resize(rays);
    // An int index converts to float in vector lanes; a size_t one only one at a time.
    for (int i = 0; i < static_cast<int>(lanes); ++i)
      stepAngles_[static_cast<std::size_t>(i)] = firstAngle + stepAngleSize * static_cast<float>(i);
    YawDirections(stepAngles_, stepDirections_);
    // The evenly spaced rays go out at once; a swapped-in caster casts every ray itself,
    // and nothing is gathered for it.
    if (!castSight_) {
      coneRays_.Gather(own, viewRadius, obstacleMask);
      coneRays_.Raycast(std::span(stepDirections_).first(rays), viewRadius, stepHits_);
    } else {
      for (std::size_t i = 0; i < rays; ++i) {
        RaycastHit hit;
        stepHits_[i].reset();
        if (CastSight(own, stepDirections_[i], viewRadius, obstacleMask, &hit)) stepHits_[i] = hit;
      }
    }
    drawing_ = true;
    // The rays' own points first, in a loop with no call in it (a call would make it keep
    // its values in memory); then the points between, with the few edges that a bisection
    // finds put in where they belong.
    stepPoints_.resize(rays);
    edgeRays_.clear();
    bool lastHit = false;
    float lastDst = 0.0f;
    for (std::size_t k = 0; k < rays; ++k) {
      const std::optional<RaycastHit>& hit = stepHits_[k];
      const bool hitSomething = hit.has_value();
      const float dst = hitSomething ? hit->distance : viewRadius;
      stepPoints_[k] = hitSomething ? hit->point : own + stepDirections_[k] * viewRadius;
      const bool dstExceeded = std::abs(lastDst - dst) > edgeDstThreshold;
      if (k > 0 && (lastHit != hitSomething || (lastHit && hitSomething && dstExceeded)))
        edgeRays_.push_back(static_cast<std::uint32_t>(k));
      lastHit = hitSomething;
      lastDst = dst;
    }
    const auto castOf = [&](std::size_t k) {
      const std::optional<RaycastHit>& hit = stepHits_[k];
      return ViewCastInfo{hit.has_value(), stepPoints_[k], hit ? hit->distance : viewRadius,
                          stepAngles_[k]};
    };
    std::size_t done = 0;  // rays whose points are in
    for (const std::uint32_t k : edgeRays_) {
      viewPoints_.insert(viewPoints_.end(), stepPoints_.begin() + static_cast<std::ptrdiff_t>(done),
                         stepPoints_.begin() + k);
      done = k;
      const EdgeInfo edge = FindEdge(castOf(k - 1), castOf(k));
      if (!IsZero(edge.pointA)) viewPoints_.push_back(edge.pointA);
      if (!IsZero(edge.pointB)) viewPoints_.push_back(edge.pointB);
    }
    viewPoints_.insert(viewPoints_.end(), stepPoints_.begin() + static_cast<std::ptrdiff_t>(done),
                       stepPoints_.end());
    drawing_ = false;
  }

  // Anything else put on the mesh goes: the cone has only these.
  if (!viewMesh->Colors().empty() || !viewMesh->Uvs().empty()) viewMesh->Clear();
  // Vertex 0 is the own origin, vertex k + 1 point k in local space, written straight into
  // the mesh.
  const glm::mat4 toLocal = transform()->worldToLocalMatrix();
  std::vector<glm::vec3>& vertices = viewMesh->MutableVertices();
  vertices.resize(viewPoints_.empty() ? 0 : viewPoints_.size() + 1);
  if (!vertices.empty()) {
    vertices[0] = glm::vec3(0.0f);
    ToLocalPoints(toLocal, viewPoints_, vertices.data() + 1);
  }
  // Triangle k is (0, k + 1, k + 2): the list changes only with the number of vertices.
  const std::size_t triangleCount = vertices.size() > 2 ? vertices.size() - 2 : 0;
  if (triangles_.size() != 3 * triangleCount) {
    triangles_.resize(3 * triangleCount);
    for (std::size_t k = 0; k < triangleCount; ++k) {
      triangles_[3 * k] = 0;
      triangles_[3 * k + 1] = static_cast<int>(k) + 1;
      triangles_[3 * k + 2] = static_cast<int>(k) + 2;
    }
  }
  // Set only when they differ, so that the mesh goes on knowing them for a fan.
  if (viewMesh->Triangles() != triangles_) viewMesh->SetTriangles(triangles_);
  viewMesh->RecalculateNormals();
}

void EnemyFieldOfView::Report(nlohmann::json& fields) const {
  fields["instanceId"] = instanceId;
  fields["isPlayerInRange"] = IsPlayerInRange();
  fields["isPlayerInFieldOfView"] = IsPlayerInFieldOfView();
  fields["playerIsClose"] = playerIsClose;
  fields["wasPlayerInViewFirst"] = wasPlayerInViewFirst;
  fields["visibleTargets"] = visibleTargets.size();
  fields["playerTranform"] = playerTranform ? nlohmann::json(PathOf(playerTranform->gameObject()))
                                            : nlohmann::json(nullptr);
  const char* material = MaterialName(meshRenderer.get(), *this);
  fields["material"] = material ? nlohmann::json(material) : nlohmann::json(nullptr);
  fields["coneShown"] = meshRenderer && meshRenderer->enabled();
  fields["viewMeshVertices"] = viewMesh ? viewMesh->Vertices().size() : 0;
  fields["viewRadius"] = viewRadius;
  fields["viewAngle"] = viewAngle;
  fields["maxDistance"] = maxDistance;
}

}  // namespace tov
