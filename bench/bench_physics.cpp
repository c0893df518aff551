// Ray casts against a furnished 60 x 60 room (about 300 boxes), our static tree against a
// plain Bullet collision world of the same boxes (closest-hit rayTest), plus sphere
// overlaps and character moves in the same room. The Component variants build the room
// from BoxCollider objects and go through Physics::, mirroring included.
#include <benchmark/benchmark.h>

#include <memory>
#include <random>
#include <vector>

#include <btBulletCollisionCommon.h>
#include <glm/glm.hpp>
#include <glm/gtc/quaternion.hpp>

#include "platform/core/engine.h"
#include "platform/physics/collider.h"
#include "platform/physics/physics.h"
#include "platform/physics/physics_world.h"
#include "platform/physics/rigidbody.h"

namespace {

using namespace tov;

// Size holds full edge lengths and yaw is in radians about the vertical axis. BulletRoom halves
// the size itself because btBoxShape takes half extents.
struct Box {
  glm::vec3 center, size;
  float yaw;
};

// Floor, four walls, inner wall segments and props (crates, shelves, pillars).
std::vector<Box> Room() {
  // The fixed seed makes repeated calls in one build return the same boxes, so the tree, Bullet
  // and component variants are measured on equal geometry. Adding or removing a draw shifts the
  // boxes that follow it.
  std::mt19937 rng(2024);
  std::uniform_real_distribution<float> u(0.0f, 1.0f);
  std::vector<Box> boxes;
  // The slab is centred half a unit down, which puts its top at y = 0, the level the walls and
  // props stand on.
  boxes.push_back({{0, -0.5f, 0}, {60, 1, 60}, 0});
  boxes.push_back({{0, 2, 30}, {60, 4, 0.4f}, 0});
  boxes.push_back({{0, 2, -30}, {60, 4, 0.4f}, 0});
  boxes.push_back({{30, 2, 0}, {0.4f, 4, 60}, 0});
  boxes.push_back({{-30, 2, 0}, {0.4f, 4, 60}, 0});
  for (int i = 0; i < 40; ++i) {
    const bool alongX = u(rng) < 0.5f;
    const float len = 3 + 6 * u(rng);
    // Centres stay within 25 of the middle and lengths below 9, so an end reaches at most 25 + 4.5
    // = 29.5, short of the outer walls' inner face at 29.8.
    boxes.push_back({{u(rng) * 50 - 25, 2, u(rng) * 50 - 25},
                     alongX ? glm::vec3(len, 4, 0.3f) : glm::vec3(0.3f, 4, len),
                     0});
  }
  // Fills up to 300 boxes whatever came before: 5 for the shell and 40 inner walls leave 255
  // props. Props may overlap walls or each other, since positions are not checked.
  while (boxes.size() < 300) {
    const glm::vec3 size(0.4f + 2 * u(rng), 0.4f + 2 * u(rng), 0.4f + 2 * u(rng));
    // Half the height as the centre's y rests the prop on the floor: a crate 1.6 high is centred
    // at 0.8.
    boxes.push_back(
        {{u(rng) * 56 - 28, size.y * 0.5f, u(rng) * 56 - 28}, size, u(rng) * 6.2831853f});
  }
  return boxes;
}

struct Ray {
  // Callers pass dir as a unit vector, so length is a distance in world units.
  glm::vec3 origin, dir;
  float length;
};

// Vision-cone rays: from eye height inside the room, horizontal-ish, 10 to 15 units.
std::vector<Ray> Rays() {
  std::mt19937 rng(77);
  std::uniform_real_distribution<float> u(0.0f, 1.0f);
  std::vector<Ray> rays;
  // The count must stay a power of two, because the benchmarks wrap their index with & 4095.
  // Another count needs that mask changed in each of them.
  for (int i = 0; i < 4096; ++i) {
    const float yaw = u(rng) * 6.2831853f;
    // Before normalising, y lies within 0.05 of zero, so a ray 15 long rises or falls by less than
    // 0.75.
    const glm::vec3 dir =
        glm::normalize(glm::vec3(std::sin(yaw), (u(rng) - 0.5f) * 0.1f, std::cos(yaw)));
    rays.push_back(
        {{u(rng) * 56 - 28, 0.2f + u(rng) * 1.5f, u(rng) * 56 - 28}, dir, 10 + 5 * u(rng)});
  }
  return rays;
}

// Takes radians, as angleAxis does, and turns about +y just as the btQuaternion in BulletRoom
// does, so both rooms have the same orientation.
glm::quat Yaw(float yaw) { return glm::angleAxis(yaw, glm::vec3(0, 1, 0)); }

std::unique_ptr<PhysicsWorld> OurRoom() {
  Debug::SetEcho(false);
  auto world = std::make_unique<PhysicsWorld>();
  for (const Box& b : Room()) {
    BodyDesc d;
    d.shape = ShapeDesc::Box({0, 0, 0}, b.size);
    d.position = b.center;
    d.rotation = Yaw(b.yaw);
    d.isStatic = true;
    world->Add(d);
  }
  return world;
}

// Holds the reference room. Bullet keeps raw pointers to shapes and objects, so this class owns
// both and must outlive its last cast.
class BulletRoom {
 public:
  BulletRoom() : dispatcher_(&config_), world_(&dispatcher_, &broadphase_, &config_) {
    for (const Box& b : Room()) {
      auto shape = std::make_unique<btBoxShape>(btVector3(b.size.x, b.size.y, b.size.z) * 0.5f);
      shape->setMargin(0);
      auto object = std::make_unique<btCollisionObject>();
      btTransform t;
      t.setIdentity();
      t.setRotation(btQuaternion(btVector3(0, 1, 0), b.yaw));
      t.setOrigin(btVector3(b.center.x, b.center.y, b.center.z));
      object->setCollisionShape(shape.get());
      object->setWorldTransform(t);
      // The shape and transform have to be set first, because adding the object computes its
      // broadphase bounds from them. The mask leaves out the static group, so boxes do not pair
      // with each other, while a ray callback with default filters still hits them.
      world_.addCollisionObject(object.get(), btBroadphaseProxy::StaticFilter,
                                btBroadphaseProxy::AllFilter ^ btBroadphaseProxy::StaticFilter);
      shapes_.push_back(std::move(shape));
      objects_.push_back(std::move(object));
    }
  }
  ~BulletRoom() {
    // Objects_ is destroyed before world_, so the objects are taken out here. Otherwise the
    // world's own destructor would go through pointers to freed objects.
    for (auto& o : objects_) world_.removeCollisionObject(o.get());
  }
  // Returns whether a box was hit and writes the distance in both cases. The fraction starts at 1,
  // so a miss gives the full length; a hit at fraction 0.4 of a ray 12 long gives 4.8.
  bool Cast(const Ray& r, float& distance) {
    const btVector3 from(r.origin.x, r.origin.y, r.origin.z);
    const glm::vec3 end = r.origin + r.dir * r.length;
    const btVector3 to(end.x, end.y, end.z);
    btCollisionWorld::ClosestRayResultCallback cb(from, to);
    world_.rayTest(from, to, cb);
    distance = cb.m_closestHitFraction * r.length;
    return cb.hasHit();
  }

 private:
  // Declaration order matters here: the dispatcher uses the configuration and the world uses all
  // three members above it, so they are built first and destroyed last. Likewise objects_ comes
  // after shapes_, so that objects go before the shapes they point to.
  btDefaultCollisionConfiguration config_;
  btCollisionDispatcher dispatcher_;
  btDbvtBroadphase broadphase_;
  btCollisionWorld world_;
  std::vector<std::unique_ptr<btBoxShape>> shapes_;
  std::vector<std::unique_ptr<btCollisionObject>> objects_;
};

void BM_RaycastStatic(benchmark::State& state) {
  auto world = OurRoom();
  const std::vector<Ray> rays = Rays();
  world->Raycast({0, 1, 0}, {1, 0, 0});  // builds the tree outside the timing
  std::size_t i = 0, hits = 0;
  for (auto _ : state) {
    // The mask wraps the index, so ray 0 follows ray 4095 and long runs repeat the same set.
    const Ray& r = rays[i++ & 4095];
    const auto hit = world->Raycast(r.origin, r.dir, r.length);
    hits += hit.has_value();
    benchmark::DoNotOptimize(hit);
  }
  state.SetItemsProcessed(static_cast<std::int64_t>(state.iterations()));
  // BM_RaycastBullet reports the same ratio over the same ray order, so a clear gap between the
  // two means the rooms or hit rules differ, and the timings no longer compare equal work.
  state.counters["hit_ratio"] = static_cast<double>(hits) / static_cast<double>(state.iterations());
}
BENCHMARK(BM_RaycastStatic);

void BM_RaycastBullet(benchmark::State& state) {
  BulletRoom room;
  const std::vector<Ray> rays = Rays();
  std::size_t i = 0, hits = 0;
  for (auto _ : state) {
    float d = 0;
    hits += room.Cast(rays[i++ & 4095], d);
    benchmark::DoNotOptimize(d);
  }
  state.SetItemsProcessed(static_cast<std::int64_t>(state.iterations()));
  state.counters["hit_ratio"] = static_cast<double>(hits) / static_cast<double>(state.iterations());
}
BENCHMARK(BM_RaycastBullet);

void BM_OverlapSphere(benchmark::State& state) {
  auto world = OurRoom();
  const std::vector<Ray> rays = Rays();
  std::vector<BodyId> out;
  const float radius = static_cast<float>(state.range(0));
  // An untimed first query keeps one-off setup out of the measurement, as the first cast does in
  // BM_RaycastStatic.
  world->OverlapSphere({0, 0, 0}, 1.0f, kAllLayers, QueryTriggers::Collide, out);
  std::size_t i = 0, found = 0;
  for (auto _ : state) {
    // Only the ray origins serve here, as sphere centres. The vector is reused between queries,
    // and the count below relies on it holding just the latest result.
    world->OverlapSphere(rays[i++ & 4095].origin, radius, kAllLayers, QueryTriggers::Collide, out);
    found += out.size();
    benchmark::DoNotOptimize(out.data());
  }
  state.SetItemsProcessed(static_cast<std::int64_t>(state.iterations()));
  state.counters["bodies_found"] =
      static_cast<double>(found) / static_cast<double>(state.iterations());
}
BENCHMARK(BM_OverlapSphere)->Arg(2)->Arg(8)->Unit(benchmark::kMicrosecond);

// One frame of a running character (9 u/s at 60 fps plus gravity) across the room.
void BM_CharacterMove(benchmark::State& state) {
  auto world = OurRoom();
  CapsuleParams params;
  glm::vec3 pos(0, 1.1f, -20);
  float yaw = 0;
  for (auto _ : state) {
    yaw += 0.01f;
    // The speed is 9 / 60 = 0.15 per frame. Turning 0.01 radians a frame bends an unblocked path
    // into a circle of radius 0.15 / 0.01 = 15, so the character keeps meeting different boxes.
    const glm::vec3 motion(std::sin(yaw) * 0.15f, -0.0056f, std::cos(yaw) * 0.15f);
    const CharacterMoveResult r = world->CharacterMove(params, pos, motion);
    pos = r.position;
    // Starts again when the character nears the outer walls or has climbed above the 4-unit-high
    // walls. An unblocked first lap heads for x = 30 and so restarts after roughly 260 frames. Yaw
    // carries on, so the next run leaves in another direction.
    if (std::abs(pos.x) > 28 || std::abs(pos.z) > 28 || pos.y > 5) pos = glm::vec3(0, 1.1f, -20);
    benchmark::DoNotOptimize(r);
  }
  state.SetItemsProcessed(static_cast<std::int64_t>(state.iterations()));
}
BENCHMARK(BM_CharacterMove)->Unit(benchmark::kMicrosecond);

// The same room as scene objects with BoxColliders, queried the way the game does.
void ComponentRoom() {
  Debug::SetEcho(false);
  // The world is shared by the whole process, so it is emptied before building; leftover objects
  // would add colliders to the measured room.
  World::Reset();
  for (const Box& b : Room()) {
    GameObject* go = CreateGameObject("box");
    go->transform()->position(b.center);
    go->transform()->rotation(Yaw(b.yaw));
    // The size is assigned while this scope is still open; it closes at the end of each loop pass,
    // once the collider has its final size.
    ConstructionScope scope;
    go->AddComponent<BoxCollider>()->size = b.size;
  }
}

void BM_RaycastStaticComponents(benchmark::State& state) {
  ComponentRoom();
  const std::vector<Ray> rays = Rays();
  Physics::Raycast({0, 1, 0}, {1, 0, 0});  // builds the tree outside the timing
  std::size_t i = 0, hits = 0;
  RaycastHit hit;
  for (auto _ : state) {
    const Ray& r = rays[i++ & 4095];
    hits += Physics::Raycast(r.origin, r.dir, &hit, r.length);
    benchmark::DoNotOptimize(hit);
  }
  state.SetItemsProcessed(static_cast<std::int64_t>(state.iterations()));
  state.counters["hit_ratio"] = static_cast<double>(hits) / static_cast<double>(state.iterations());
  // Clears the shared world so that these colliders do not reach the next benchmark.
  World::Reset();
}
BENCHMARK(BM_RaycastStaticComponents);

void BM_OverlapSphereComponents(benchmark::State& state) {
  ComponentRoom();
  const std::vector<Ray> rays = Rays();
  std::vector<Collider*> out;
  const float radius = static_cast<float>(state.range(0));
  Physics::OverlapSphereNonAlloc({0, 0, 0}, 1.0f, out);
  std::size_t i = 0, found = 0;
  for (auto _ : state) {
    // The return value is the number of colliders found, and out is kept across iterations so its
    // storage can be reused.
    found += static_cast<std::size_t>(
        Physics::OverlapSphereNonAlloc(rays[i++ & 4095].origin, radius, out));
    benchmark::DoNotOptimize(out.data());
  }
  state.SetItemsProcessed(static_cast<std::int64_t>(state.iterations()));
  state.counters["bodies_found"] =
      static_cast<double>(found) / static_cast<double>(state.iterations());
  World::Reset();
}
BENCHMARK(BM_OverlapSphereComponents)->Arg(2)->Arg(8)->Unit(benchmark::kMicrosecond);

// A frame's mirroring cost once something moved: the full check of every collider.
void BM_SyncAfterAMove(benchmark::State& state) {
  ComponentRoom();
  GameObject* mover = CreateGameObject("mover");
  mover->AddComponent<Rigidbody>();
  mover->AddComponent<SphereCollider>();
  // Mirrors the newly built room before timing starts, so the loop measures the repeated check and
  // not the first registration of 300 boxes.
  Physics::SyncTransforms();
  float x = 0;
  for (auto _ : state) {
    x += 0.001f;
    // The position has to change in each iteration, or the query below would find nothing moved
    // and skip the work being measured.
    mover->transform()->position({x, 1, 0});
    // The ray is only 0.5 long, which keeps the cast itself a small part of the time next to the
    // mirroring it sets off.
    benchmark::DoNotOptimize(Physics::Raycast({0, 1, 0}, {1, 0, 0}, 0.5f));
  }
  state.SetItemsProcessed(static_cast<std::int64_t>(state.iterations()));
  World::Reset();
}
BENCHMARK(BM_SyncAfterAMove)->Unit(benchmark::kMicrosecond);

// One fixed physics step of a level with coins (trigger spheres) and a moving player, after
// the level was destroyed and built again `range(0)` times: the cost must not grow with the
// bodies earlier levels made.
void BuildTriggerLevel() {
  // Boxes and coins hang under this one root, while the player is created apart from it and
  // outlives the level.
  GameObject* level = CreateGameObject("level");
  for (const Box& b : Room()) {
    GameObject* go = CreateGameObject("box", level->transform());
    go->transform()->position(b.center);
    go->transform()->rotation(Yaw(b.yaw));
    ConstructionScope scope;
    go->AddComponent<BoxCollider>()->size = b.size;
  }
  for (int i = 0; i < 60; ++i) {
    GameObject* coin = CreateGameObject("coin", level->transform());
    // Lays 60 coins out in 10 columns and 6 rows; i / 10 is an integer division done before the
    // cast. Coin 23 is column 3, row 2, at x = -10, z = -8. Row 3 lies on z = 0, the line the
    // player moves along.
    coin->transform()->position(
        {static_cast<float>(i % 10) * 5 - 25, 1, static_cast<float>(i / 10) * 8 - 24});
    ConstructionScope scope;
    coin->AddComponent<SphereCollider>()->isTrigger = true;
  }
}

void BM_TriggerStepAfterReloads(benchmark::State& state) {
  Debug::SetEcho(false);
  World::Reset();
  World& world = World::Get();
  GameObject* player = CreateGameObject("player");
  // The player must survive DestroySceneObjects below, because the timed loop still moves it
  // through this pointer.
  DontDestroyOnLoad(player);
  player->AddComponent<Rigidbody>();
  player->AddComponent<SphereCollider>();
  BuildTriggerLevel();
  world.Step(Time::fixedDeltaTime);
  for (std::int64_t i = 0; i < state.range(0); ++i) {
    world.DestroySceneObjects(false);
    BuildTriggerLevel();
    // Stepping each rebuilt level before the next replaces it lets its bodies enter the physics
    // world, so the reloads leave behind whatever they would in play.
    world.Step(Time::fixedDeltaTime);
    world.Step(Time::fixedDeltaTime);
  }
  float x = 0;
  for (auto _ : state) {
    // Sweeps x from -25 to just past 25 in about 500 steps and then jumps back, so the player
    // keeps entering and leaving the coins of row 3.
    x = x > 25 ? -25 : x + 0.1f;
    player->transform()->position({x, 1, 0});
    world.Step(Time::fixedDeltaTime);  // one fixed step: mirroring and trigger contacts
  }
  state.SetItemsProcessed(static_cast<std::int64_t>(state.iterations()));
  World::Reset();
}
// Arg 0 steps a level built once and is the baseline for the run after 100 rebuilds.
BENCHMARK(BM_TriggerStepAfterReloads)->Arg(0)->Arg(100)->Unit(benchmark::kMicrosecond);

}  // namespace
