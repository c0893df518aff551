// The whole vision of a Hard match on Mall: every enemy's cone rebuilt each frame plus its
// share of the 0.2-s target searches, over enemy poses recorded from the real patrol. Heap
// allocations are counted per frame after a warm-up. The same cones are then cast with
// plain Bullet ray tests against the same colliders, and the two are timed side by side,
// with a third pass whose rays cost nothing to measure the part both sides pay.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <atomic>
#include <cstdlib>
#include <ctime>
#include <memory>
#include <new>
#include <string>
#include <vector>

#include <btBulletCollisionCommon.h>
#include <glm/glm.hpp>
#include <glm/gtc/quaternion.hpp>

#include "content/gameplay/gameplay_scene.h"
#include "enemies/enemy.h"
#include "enemies/enemy_field_of_view.h"
#include "match/game_manager.h"
#include "match/mode_manager.h"
#include "platform/core/engine.h"
#include "platform/physics/collider.h"
#include "platform/physics/physics_world.h"
#include "platform/prefs/prefs.h"
#include "platform/services/services.h"
#include "player/player_movement.h"

namespace {

std::atomic<long long> g_allocations{0};

void* Allocate(std::size_t size, std::size_t alignment) {
  ++g_allocations;
  size = size ? size : 1;
  void* p = alignment > alignof(std::max_align_t)
                ? std::aligned_alloc(alignment, (size + alignment - 1) / alignment * alignment)
                : std::malloc(size);
  if (!p) throw std::bad_alloc();
  return p;
}

}  // namespace

void* operator new(std::size_t size) { return Allocate(size, 0); }
void* operator new[](std::size_t size) { return Allocate(size, 0); }
void* operator new(std::size_t size, std::align_val_t a) {
  return Allocate(size, static_cast<std::size_t>(a));
}
void* operator new[](std::size_t size, std::align_val_t a) {
  return Allocate(size, static_cast<std::size_t>(a));
}
void operator delete(void* p) noexcept { std::free(p); }
void operator delete[](void* p) noexcept { std::free(p); }
void operator delete(void* p, std::size_t) noexcept { std::free(p); }
void operator delete[](void* p, std::size_t) noexcept { std::free(p); }
void operator delete(void* p, std::align_val_t) noexcept { std::free(p); }
void operator delete[](void* p, std::align_val_t) noexcept { std::free(p); }
void operator delete(void* p, std::size_t, std::align_val_t) noexcept { std::free(p); }
void operator delete[](void* p, std::size_t, std::align_val_t) noexcept { std::free(p); }

namespace tov {

struct EnemyFieldOfViewAccess {
  static void Search(EnemyFieldOfView& v) {
    v.FindVisibleTargets();
    if (v.wasPlayerInViewFirst) v.CheckDistance();
  }
  static void UseCaster(EnemyFieldOfView::SightCaster caster) {
    EnemyFieldOfView::castSight_ = caster;
  }
};

namespace {

using Access = EnemyFieldOfViewAccess;

constexpr double kFrame = 1.0 / 60.0;
constexpr int kRecordedFrames = 600;
constexpr int kSearchEvery = 12;  // 0.2 s at 60 frames a second

struct Pose {
  glm::vec3 position;
  glm::quat rotation;
};

// The Gameplay scene of a Hard Mall match, its enemies walking, their poses recorded.
struct HardMall {
  std::vector<Transform*> enemies;
  std::vector<EnemyFieldOfView*> views;
  std::vector<std::vector<Pose>> frames;
  std::string error;
};

HardMall Load() {
  HardMall m;
  Debug::SetEcho(false);
  std::string dir = "/tmp/tovrane-bench-vision-XXXXXX";
  if (!mkdtemp(dir.data())) {
    m.error = "no temporary folder";
    return m;
  }
  Prefs::Open(dir + "/prefs.db");
  Services::Reset();
  GameManager::selectedMap = Maps::Mall;
  ModeManager::difficultyLevel = DifficultyLevel::Hard;
  content::RegisterGameplayScene();
  SceneManager::LoadScene("Gameplay");
  for (int i = 0; i < 12; ++i) World::Get().Step(kFrame);
  // A player standing at the start, where the searches find it when an enemy looks.
  if (!FindAnyObject("Player")) {
    GameObject* stand = CreateGameObject("Player");
    stand->layer = LayerMask::NameToLayer("Player");
    stand->AddComponent<SphereCollider>()->radius = 0.5f;
    if (GameObject* start = FindAnyObject("PlayerStart"))
      stand->transform()->position(start->transform()->position());
  }
  PlayerMovement::isGameEnded = false;
  for (Enemy* e : FindObjectsOfType<Enemy>()) {
    m.enemies.push_back(e->transform());
    m.views.push_back(e->view.get());
  }
  if (m.enemies.size() != 7)
    m.error = "expected 7 enemies, found " + std::to_string(m.enemies.size());
  for (int f = 0; f < kRecordedFrames; ++f) {
    World::Get().Step(kFrame);
    std::vector<Pose>& poses = m.frames.emplace_back();
    for (Transform* t : m.enemies) poses.push_back({t->position(), t->rotation()});
  }
  return m;
}

HardMall& Match() {
  static HardMall match = Load();
  return match;
}

// One frame of every enemy's vision, at recorded frame `frame`.
void VisionFrame(HardMall& m, long frame) {
  const std::vector<Pose>& poses = m.frames[static_cast<std::size_t>(frame % kRecordedFrames)];
  for (std::size_t e = 0; e < m.enemies.size(); ++e) {
    m.enemies[e]->position(poses[e].position);
    m.enemies[e]->rotation(poses[e].rotation);
  }
  const long n = static_cast<long>(m.views.size());
  for (long e = 0; e < n; ++e) {
    EnemyFieldOfView& view = *m.views[static_cast<std::size_t>(e)];
    // Each enemy searches every twelfth frame, the enemies spread over the twelve.
    if ((frame + e * kSearchEvery / n) % kSearchEvery == 0) Access::Search(view);
    view.LateUpdate();
  }
}

long long g_rays = 0;
bool CountingCast(const glm::vec3& origin, const glm::vec3& dir, float length, std::uint32_t mask,
                  RaycastHit* hit) {
  ++g_rays;
  return Physics::Raycast(origin, dir, hit, length, mask);
}

// Every collider of the scene in a plain Bullet collision world, each object's filter
// group its layer bit, so a ray test filters by layer mask the way Physics::Raycast does.
class BulletScene {
 public:
  BulletScene() : dispatcher_(&config_), world_(&dispatcher_, &broadphase_, &config_) {
    for (Collider* collider : FindObjectsOfType<Collider>()) {
      const BodyDesc* desc = Physics::world().Desc(collider->bodyId());
      if (!desc) continue;
      const ShapeDesc& s = desc->shape;
      const glm::vec3 scale = glm::abs(desc->scale);
      const float wide = std::max({scale.x, scale.y, scale.z});
      std::unique_ptr<btCollisionShape> shape;
      switch (s.kind) {
        case ShapeKind::Box: {
          const glm::vec3 half = s.size * scale * 0.5f;
          shape = std::make_unique<btBoxShape>(btVector3(half.x, half.y, half.z));
          break;
        }
        case ShapeKind::Sphere: shape = std::make_unique<btSphereShape>(s.radius * wide); break;
        case ShapeKind::Capsule: {
          const float r = s.radius * wide;
          const float h = std::max(0.0f, s.height * scale[s.direction] - 2.0f * r);
          if (s.direction == 0)
            shape = std::make_unique<btCapsuleShapeX>(r, h);
          else if (s.direction == 2)
            shape = std::make_unique<btCapsuleShapeZ>(r, h);
          else
            shape = std::make_unique<btCapsuleShape>(r, h);
          break;
        }
        case ShapeKind::Mesh: ++skipped_; continue;
      }
      shape->setMargin(0);
      const glm::vec3 c = desc->position + desc->rotation * (s.center * desc->scale);
      const glm::quat& q = desc->rotation;
      auto object = std::make_unique<btCollisionObject>();
      btTransform bt;
      bt.setIdentity();
      bt.setRotation(btQuaternion(q.x, q.y, q.z, q.w));
      bt.setOrigin(btVector3(c.x, c.y, c.z));
      object->setCollisionShape(shape.get());
      object->setWorldTransform(bt);
      world_.addCollisionObject(object.get(), static_cast<int>(LayerBit(desc->layer)), -1);
      shapes_.push_back(std::move(shape));
      objects_.push_back(std::move(object));
    }
  }
  ~BulletScene() {
    for (auto& o : objects_) world_.removeCollisionObject(o.get());
  }
  std::size_t Count() const { return objects_.size(); }
  int Skipped() const { return skipped_; }

  static BulletScene* active;
  static bool Cast(const glm::vec3& origin, const glm::vec3& dir, float length, std::uint32_t mask,
                   RaycastHit* hit) {
    const btVector3 from(origin.x, origin.y, origin.z);
    const glm::vec3 end = origin + dir * length;
    const btVector3 to(end.x, end.y, end.z);
    btCollisionWorld::ClosestRayResultCallback cb(from, to);
    cb.m_collisionFilterGroup = -1;
    cb.m_collisionFilterMask = static_cast<int>(mask);
    active->world_.rayTest(from, to, cb);
    if (!cb.hasHit()) return false;
    if (hit) {
      hit->distance = cb.m_closestHitFraction * length;
      hit->point = origin + dir * hit->distance;
    }
    return true;
  }

 private:
  btDefaultCollisionConfiguration config_;
  btCollisionDispatcher dispatcher_;
  btDbvtBroadphase broadphase_;
  btCollisionWorld world_;
  std::vector<std::unique_ptr<btCollisionShape>> shapes_;
  std::vector<std::unique_ptr<btCollisionObject>> objects_;
  int skipped_ = 0;
};
BulletScene* BulletScene::active = nullptr;

// Every cone ray misses, at no cost: what remains of a frame is the part both sides pay
// (the cone's trigonometry, its mesh, the target searches) and none of the ray casting.
bool NoHitCast(const glm::vec3&, const glm::vec3&, float, std::uint32_t, RaycastHit*) {
  return false;
}

void BM_VisionHardMall(benchmark::State& state) {
  HardMall& m = Match();
  if (!m.error.empty()) {
    state.SkipWithError(m.error.c_str());
    return;
  }
  long frame = 0;
  // Rays of one lap of the recorded patrol, counted apart from the timing.
  Access::UseCaster(&CountingCast);
  g_rays = 0;
  for (; frame < kRecordedFrames; ++frame) VisionFrame(m, frame);
  Access::UseCaster(nullptr);
  const double raysPerFrame = static_cast<double>(g_rays) / kRecordedFrames;

  const long long allocationsBefore = g_allocations.load();
  for (auto _ : state) VisionFrame(m, frame++);
  const long long allocations = g_allocations.load() - allocationsBefore;
  state.counters["enemies"] = static_cast<double>(m.views.size());
  state.counters["rays_per_frame"] = raysPerFrame;
  state.counters["allocs_per_frame"] =
      static_cast<double>(allocations) / static_cast<double>(state.iterations());
  if (allocations != 0) state.SkipWithError("the vision allocated on the heap after warm-up");
}
BENCHMARK(BM_VisionHardMall)->Unit(benchmark::kMicrosecond);

// This thread's CPU time: on a shared, loaded machine the wall clock also counts the time
// the thread waited for a core, which falls on either side at random.
double ThreadMicros() {
  timespec t{};
  clock_gettime(CLOCK_THREAD_CPUTIME_ID, &t);
  return static_cast<double>(t.tv_sec) * 1e6 + static_cast<double>(t.tv_nsec) * 1e-3;
}

// Each iteration: one frame with our physics, the same frame with Bullet and once more with
// free rays, timed apart. The ray-part ratio leaves out what all three pay alike.
void BM_VisionHardMallAgainstBullet(benchmark::State& state) {
  HardMall& m = Match();
  if (!m.error.empty()) {
    state.SkipWithError(m.error.c_str());
    return;
  }
  BulletScene scene;
  BulletScene::active = &scene;
  double ours = 0.0, bullet = 0.0, shared = 0.0;
  long frame = 0;
  for (auto _ : state) {
    const double a = ThreadMicros();
    VisionFrame(m, frame);
    const double b = ThreadMicros();
    Access::UseCaster(&BulletScene::Cast);
    VisionFrame(m, frame);
    const double c = ThreadMicros();
    Access::UseCaster(&NoHitCast);
    VisionFrame(m, frame);
    Access::UseCaster(nullptr);
    const double d = ThreadMicros();
    ours += b - a;
    bullet += c - b;
    shared += d - c;
    ++frame;
  }
  const double n = static_cast<double>(state.iterations());
  const double oursUs = ours / n;
  const double bulletUs = bullet / n;
  const double sharedUs = shared / n;
  state.counters["bodies"] = static_cast<double>(scene.Count());
  state.counters["meshes_left_out"] = scene.Skipped();
  state.counters["ours_us"] = oursUs;
  state.counters["bullet_us"] = bulletUs;
  state.counters["shared_us"] = sharedUs;
  state.counters["ray_ratio"] = (bulletUs - sharedUs) / (oursUs - sharedUs);
  state.counters["ratio"] = bulletUs / oursUs;
}
BENCHMARK(BM_VisionHardMallAgainstBullet)->Unit(benchmark::kMicrosecond);

}  // namespace
}  // namespace tov
