#include "enemies/enemy_field_of_view.h"

#include <cmath>
#include <functional>
#include <span>
#include <string>
#include <utility>
#include <vector>

#include <gtest/gtest.h>

#include "enemy_stage.h"

namespace tov {
namespace {

using enemytest::EnemyStage;

// A vision on its own, at `at` facing `yaw`, under the stage's enemy manager.
class VisionTest : public EnemyStage {
 protected:
  EnemyFieldOfView* view = nullptr;

  EnemyFieldOfView* Vision(glm::vec3 at, float yaw = 0.0f, float radius = 8.0f,
                           float angle = 90.0f) {
    GameObject* go = CreateGameObject("view", enemies->transform());
    go->transform()->position(at);
    go->transform()->eulerAngles({0.0f, yaw, 0.0f});
    ConstructionScope scope;
    auto* filter = go->AddComponent<MeshFilter>();
    auto* renderer = go->AddComponent<MeshRenderer>();
    view = go->AddComponent<EnemyFieldOfView>();
    view->viewRadius = radius;
    view->viewAngle = angle;
    view->meshResolution = 0.5f;
    view->edgeResolveIterations = 4;
    view->edgeDstThreshold = 0.5f;
    view->targetMask = LayerMask::GetMask({"Player"});
    view->obstacleMask = LayerMask::GetMask({"Walls"});
    view->viewMeshFilter = filter;
    view->meshRenderer = renderer;
    view->redMat = templates::ConeMaterials().red;
    view->greenMat = templates::ConeMaterials().green;
    renderer->sharedMaterial = view->greenMat;
    return view;
  }
  const std::vector<glm::vec3>& Vertices() const { return view->viewMesh->Vertices(); }
  // World positions of the cone's outline (every vertex after the first).
  std::vector<glm::vec3> Outline() const {
    std::vector<glm::vec3> out;
    for (std::size_t i = 1; i < Vertices().size(); ++i)
      out.push_back(view->transform()->TransformPoint(Vertices()[i]));
    return out;
  }
  float Dst(const glm::vec3& world) const {
    return glm::distance(world, view->transform()->position());
  }
};

TEST_F(VisionTest, OpenConeIsAFanOfStepCountPlusTwoVertices) {
  Vision({3, 0, -2}, 30.0f);
  Step(1);
  ASSERT_EQ(view->viewMesh->name, "View Mesh");
  EXPECT_EQ(view->viewMeshFilter->mesh, view->viewMesh);
  // 90 degrees at 0.5 rays a degree: 45 steps of 2 degrees, 46 rays.
  ASSERT_EQ(Vertices().size(), 47u);
  const std::vector<int>& t = view->viewMesh->Triangles();
  ASSERT_EQ(t.size(), 3u * 45u);
  for (int k = 0; k < 45; ++k) {
    EXPECT_EQ(t[3 * k], 0);
    EXPECT_EQ(t[3 * k + 1], k + 1);
    EXPECT_EQ(t[3 * k + 2], k + 2);
  }
  // Vertex 0 at the own origin, the rest on the arc from -45 to +45 degrees in local space.
  EXPECT_EQ(Vertices()[0], glm::vec3(0.0f));
  for (int i = 0; i <= 45; ++i) {
    const float yaw = glm::radians(-45.0f + 2.0f * static_cast<float>(i));
    const glm::vec3 expected(8.0f * std::sin(yaw), 0.0f, 8.0f * std::cos(yaw));
    EXPECT_LT(glm::distance(Vertices()[i + 1], expected), 1e-4f) << "ray " << i;
  }
  // Drawn facing up, toward the camera.
  EXPECT_GT(view->viewMesh->Normals()[1].y, 0.99f);
}

// The cone's mesh is shared with its filter: whatever else changed it, the next drawing holds
// only the cone again, its triangles the fan of its vertices and its normals theirs.
TEST_F(VisionTest, TheNextDrawingUndoesOtherChangesToTheMesh) {
  Vision({1, 0, 2}, 20.0f);
  Wall({1.0f, 0.0f, 6.0f}, {3.0f, 2.0f, 1.0f});
  Step(2);
  const Mesh drawn = *view->viewMesh;
  ASSERT_GT(drawn.Vertices().size(), 47u);  // the wall's ends added edge points
  const std::vector<std::pair<const char*, std::function<void(Mesh&)>>> changes = {
      {"triangles wound the other way",
       [](Mesh& m) {
         std::vector<int>& t = m.MutableTriangles();
         for (std::size_t k = 0; k + 2 < t.size(); k += 3) std::swap(t[k + 1], t[k + 2]);
       }},
      {"a triangle dropped",
       [](Mesh& m) { m.MutableTriangles().resize(m.Triangles().size() - 3); }},
      {"colours",
       [](Mesh& m) {
         m.SetColors(std::vector<glm::vec4>(m.Vertices().size(), glm::vec4(1, 0, 0, 1)));
       }},
      {"uvs",
       [](Mesh& m) { m.SetUvs(std::vector<glm::vec2>(m.Vertices().size(), glm::vec2(0.5f))); }},
      {"normals",
       [](Mesh& m) {
         m.MutableNormals().assign(m.Vertices().size(), {1, 0, 0});
       }},
  };
  for (const auto& [name, change] : changes) {
    SCOPED_TRACE(name);
    change(*view->viewMesh);
    Step(1);
    const Mesh& mesh = *view->viewMesh;
    EXPECT_EQ(mesh.Vertices(), drawn.Vertices());
    EXPECT_EQ(mesh.Triangles(), drawn.Triangles());
    EXPECT_EQ(mesh.Normals(), drawn.Normals());
    EXPECT_TRUE(mesh.Colors().empty());
    EXPECT_TRUE(mesh.Uvs().empty());
  }
}

TEST_F(VisionTest, StepCountRoundsHalvesToEven) {
  struct Case {
    float angle, resolution;
    std::size_t vertices;
  };
  const Case cases[] = {
      {45.0f, 0.5f, 24},   // 22.5 -> 22 steps
      {90.0f, 0.25f, 24},  // 22.5 -> 22
      {7.0f, 0.5f, 6},     // 3.5 -> 4
      {5.0f, 0.5f, 4},     // 2.5 -> 2
      {90.0f, 0.26f, 25},  // 23.4 -> 23
      {60.0f, 1.0f, 62},
  };
  Vision({0, 0, 0});
  for (const Case& c : cases) {
    SCOPED_TRACE(std::to_string(c.angle) + " x " + std::to_string(c.resolution));
    view->viewAngle = c.angle;
    view->meshResolution = c.resolution;
    Step(1);
    EXPECT_EQ(Vertices().size(), c.vertices);
    EXPECT_EQ(view->viewMesh->Triangles().size(), 3 * (c.vertices - 2));
  }
  // Less than half a step: nothing to draw, and nothing broken drawn.
  view->viewAngle = 0.9f;
  view->meshResolution = 0.5f;
  Step(1);
  EXPECT_TRUE(Vertices().empty());
  EXPECT_TRUE(view->viewMesh->Validate().empty());
}

// A wall across the right half of the cone, 4 units ahead.
TEST_F(VisionTest, AWallEdgeAddsItsTwoBisectedPointsBeforeTheCrossingRay) {
  Vision({0, 0, 0});
  Wall({5.0f, 0.0f, 4.5f}, {10.0f, 2.0f, 1.0f});  // x 0..10, near face z = 4
  Step(1);
  const std::vector<glm::vec3> outline = Outline();
  ASSERT_EQ(outline.size(), 46u + 2u);
  // Rays -45..-1 go past the wall's end at x = 0; +1..+45 stop on its face.
  for (int i = 0; i < 23; ++i) EXPECT_NEAR(Dst(outline[i]), 8.0f, 1e-4f) << i;
  const glm::vec3 a = outline[23], b = outline[24];
  EXPECT_NEAR(Dst(a), 8.0f, 1e-4f);  // the last open ray of the bisection
  EXPECT_NEAR(b.z, 4.0f, 1e-3f);     // the first point on the wall
  EXPECT_LT(std::abs(a.x), 8.0f * std::sin(glm::radians(0.25f)));
  EXPECT_LT(std::abs(b.x), 4.0f * std::tan(glm::radians(0.25f)));
  for (std::size_t i = 25; i < outline.size(); ++i) EXPECT_NEAR(outline[i].z, 4.0f, 1e-3f) << i;

  // Without bisection steps no edge point is added.
  view->edgeResolveIterations = 0;
  Step(1);
  EXPECT_EQ(Vertices().size(), 47u);
}

// Vertex k + 1 is point k of the outline in the enemy's local space, exactly as its
// world-to-local matrix gives it, for an enemy turned and moved off the origin.
TEST_F(VisionTest, VerticesAreTheOutlineInLocalSpace) {
  Vision({2.5f, 0.3f, -1.25f}, 37.0f);
  view->transform()->localScale({1.5f, 1.0f, 0.75f});
  Wall({4.0f, 0.0f, 3.0f}, {6.0f, 2.0f, 1.0f}, 20.0f);
  Step(1);
  const std::vector<glm::vec3>& points = EnemyFieldOfViewAccess::ViewPoints(*view);
  ASSERT_EQ(Vertices().size(), points.size() + 1);
  ASSERT_GT(points.size(), 47u);  // the wall's ends added edge points
  EXPECT_EQ(Vertices()[0], glm::vec3(0.0f));
  const glm::mat4 toLocal = view->transform()->worldToLocalMatrix();
  for (std::size_t k = 0; k < points.size(); ++k)
    ASSERT_EQ(Vertices()[k + 1], glm::vec3(toLocal * glm::vec4(points[k], 1.0f))) << k;
}

// The outline as single rays cast one by one through Physics::Raycast give it: the evenly
// spaced rays and, between two that differ, the bisection's midpoints.
std::vector<glm::vec3> OutlineOfSingleRays(const EnemyFieldOfView& v) {
  const glm::vec3 own = v.transform()->position();
  auto cast = [&](float angle) {
    const glm::vec3 dir = EnemyFieldOfView::YawDirection(angle);
    RaycastHit hit;
    if (Physics::Raycast(own, dir, &hit, v.viewRadius, v.obstacleMask))
      return ViewCastInfo{true, hit.point, hit.distance, angle};
    return ViewCastInfo{false, own + dir * v.viewRadius, v.viewRadius, angle};
  };
  auto differ = [&](const ViewCastInfo& a, const ViewCastInfo& b) {
    return a.hit != b.hit || (a.hit && std::abs(a.dst - b.dst) > v.edgeDstThreshold);
  };
  std::vector<glm::vec3> out;
  auto add = [&](const glm::vec3& p) {
    if (glm::dot(p, p) >= EnemyFieldOfView::kZeroSqrLength) out.push_back(p);
  };
  const int steps = static_cast<int>(std::nearbyint(v.viewAngle * v.meshResolution));
  const float first = v.transform()->eulerAngles().y + v.viewAngle * -0.5f;
  const float step = v.viewAngle / static_cast<float>(steps);
  ViewCastInfo old;
  for (int i = 0; i <= steps; ++i) {
    const ViewCastInfo c = cast(first + step * static_cast<float>(i));
    if (i > 0 && differ(old, c)) {
      float lo = old.angle, hi = c.angle;
      glm::vec3 a(0.0f), b(0.0f);
      for (int k = 0; k < v.edgeResolveIterations; ++k) {
        const float mid = (lo + hi) * 0.5f;
        const ViewCastInfo m = cast(mid);
        if (m.hit == old.hit && !(std::abs(old.dst - m.dst) > v.edgeDstThreshold)) {
          lo = mid;
          a = m.point;
        } else {
          hi = mid;
          b = m.point;
        }
      }
      add(a);
      add(b);
    }
    out.push_back(c.point);
    old = c;
  }
  return out;
}

// Pillars and slanted walls all round, so that the cone finds many edges, and bisections
// of every depth: the outline has the very bits of single rays cast one by one.
TEST_F(VisionTest, OutlineHasTheBitsOfSingleRaysCastOneByOne) {
  Wall({3.0f, 0.0f, 4.0f}, {1.0f, 2.0f, 1.0f}, 10.0f);
  Wall({-2.5f, 0.0f, 5.0f}, {0.6f, 2.0f, 2.0f}, 33.0f);
  Wall({-5.0f, 0.0f, -1.0f}, {4.0f, 2.0f, 0.5f}, -20.0f);
  Wall({1.0f, 0.0f, -6.0f}, {0.8f, 2.0f, 0.8f});
  Wall({6.0f, 0.0f, -2.0f}, {0.5f, 2.0f, 3.0f}, 65.0f);
  Wall({0.5f, 0.0f, 7.5f}, {6.0f, 2.0f, 0.5f});
  // Under a moved parent, so that its own position is not its local one.
  enemies->transform()->position({0.5f, 0.0f, -0.25f});
  Vision({0.2f, 0.0f, 0.1f});
  Step(1);  // started: it has its mesh
  std::size_t edgePoints = 0;
  for (const int iterations : {1, 2, 3, 4, 5, 9}) {
    for (float yaw = 0.0f; yaw < 360.0f; yaw += 23.5f) {
      SCOPED_TRACE(testing::Message() << iterations << " steps, yaw " << yaw);
      view->edgeResolveIterations = iterations;
      view->transform()->eulerAngles({0.0f, yaw, 0.0f});
      EnemyFieldOfViewAccess::DrawFieldOfView(*view);
      const std::vector<glm::vec3> want = OutlineOfSingleRays(*view);
      const std::vector<glm::vec3>& got = EnemyFieldOfViewAccess::ViewPoints(*view);
      ASSERT_EQ(got.size(), want.size());
      for (std::size_t k = 0; k < got.size(); ++k) ASSERT_EQ(got[k], want[k]) << k;
      edgePoints += got.size() - 46;
    }
  }
  EXPECT_GT(edgePoints, 6u * 16u * 4u);  // a few edges in every cone
}

// The wall's end, where the bisection closes in, sits at the world origin or just off it.
TEST_F(VisionTest, AnEdgePointAtTheWorldOriginIsDroppedLikeAMissingOne) {
  struct Case {
    float cornerX;
    std::size_t vertices;
  };
  for (const Case c : {Case{0.0f, 48u}, Case{-0.01f, 49u}}) {
    SCOPED_TRACE(c.cornerX);
    Vision({0, 0, -5});
    view->edgeResolveIterations = 24;
    GameObject* wall = Wall({c.cornerX - 5.0f, 0.0f, 0.5f}, {10.0f, 2.0f, 1.0f});
    Step(1);
    EXPECT_EQ(Vertices().size(), c.vertices);
    Destroy(wall);
    Destroy(view->gameObject());
    Step(1);
  }
}

TEST_F(VisionTest, TargetAheadIsSeenAndOneAtHalfTheOpeningIsNot) {
  struct Case {
    const char* name;
    glm::vec3 at;
    bool wall;
    bool seen;
  };
  const Case cases[] = {
      {"straight ahead", {0, 0, 3}, false, true},
      {"just inside the opening", {3, 0, 0.05f}, false, true},
      {"exactly at half the opening", {3, 0, 0}, false, false},
      {"behind", {0, 0, -3}, false, false},
      {"beyond the radius", {0, 0, 9.6f}, false, false},
      {"behind a wall", {0, 0, 3}, true, false},
  };
  Vision({0, 0, 0}, 0.0f, 8.0f, 180.0f);
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    GameObject* target = Target(c.at);
    GameObject* wall = c.wall ? Wall({0, 0, 1.5f}, {4, 2, 0.2f}) : nullptr;
    EnemyFieldOfViewAccess::FindVisibleTargets(*view);
    EXPECT_EQ(view->IsPlayerInFieldOfView(), c.seen);
    if (c.seen) {
      EXPECT_EQ(view->Player(), target->transform());
    }
    Destroy(target);
    if (wall) Destroy(wall);
    Step(1);
  }
}

// Easy: the close distance is 4.
TEST_F(VisionTest, SeenCloseStaysSensedBehindAWallUntilTheCloseDistance) {
  EnemyFieldOfView::maxDistance = 4.0f;
  Vision({0, 0, 0});
  GameObject* target = Target({0, 0, 3});
  StepSeconds(0.25);
  ASSERT_TRUE(view->IsPlayerInFieldOfView());
  EXPECT_TRUE(view->playerIsClose);
  EXPECT_TRUE(view->wasPlayerInViewFirst);

  GameObject* wall = Wall({0, 0, 1.5f}, {6, 2, 0.2f});
  StepSeconds(0.25);
  EXPECT_FALSE(view->IsPlayerInFieldOfView());
  EXPECT_TRUE(view->IsPlayerInRange());
  target->transform()->position({0, 0, 3.95f});
  StepSeconds(0.25);
  EXPECT_TRUE(view->IsPlayerInRange());
  target->transform()->position({0, 0, 4.0f});
  StepSeconds(0.25);
  EXPECT_FALSE(view->IsPlayerInRange());
  EXPECT_FALSE(view->wasPlayerInViewFirst);
  // Back within reach, still behind the wall: only a new sighting counts.
  target->transform()->position({0, 0, 3.0f});
  StepSeconds(0.4);
  EXPECT_FALSE(view->IsPlayerInRange());
  Destroy(wall);
  StepSeconds(0.25);
  EXPECT_TRUE(view->IsPlayerInRange());
}

TEST_F(VisionTest, SeenFirstBeyondTheCloseDistanceIsSensedOnlyWhileVisible) {
  EnemyFieldOfView::maxDistance = 4.0f;
  Vision({0, 0, 0});
  Target({0, 0, 4.5f});
  StepSeconds(0.25);
  EXPECT_TRUE(view->IsPlayerInFieldOfView());
  EXPECT_FALSE(view->playerIsClose);
  EXPECT_FALSE(view->wasPlayerInViewFirst);
  Wall({0, 0, 1.5f}, {6, 2, 0.2f});
  StepSeconds(0.25);
  EXPECT_FALSE(view->IsPlayerInRange());
}

TEST_F(VisionTest, ConeTurnsRedInTheFrameOfTheSightingAndGreenWhenBothFlagsClear) {
  Vision({0, 0, 0});
  GameObject* target = Target({0, 0, 3});
  Step(1);
  EXPECT_EQ(view->meshRenderer->sharedMaterial, view->greenMat);
  int frames = 1;
  while (!view->IsPlayerInFieldOfView() && frames < 30) {
    Step(1);
    ++frames;
  }
  ASSERT_TRUE(view->IsPlayerInFieldOfView());
  EXPECT_NEAR(frames, 13, 1);  // the first search, 0.2 s after the start
  EXPECT_EQ(view->meshRenderer->sharedMaterial, view->redMat);
  EXPECT_EQ(manager->inRangeVariableList, std::vector<bool>{true});
  EXPECT_TRUE(manager->IsPlayerInRange());

  target->transform()->position({0, 0, 12});  // out of sight and out of reach
  while (view->IsPlayerInRange() && frames < 60) {
    Step(1);
    ++frames;
    if (view->IsPlayerInRange()) {
      EXPECT_EQ(view->meshRenderer->sharedMaterial, view->redMat);
    }
  }
  EXPECT_FALSE(view->IsPlayerInRange());
  EXPECT_EQ(view->meshRenderer->sharedMaterial, view->greenMat);
  EXPECT_FALSE(manager->IsPlayerInRange());
}

// Yaw g is (sin g, 0, cos g) as the C library gives them in double precision, rounded to
// float: every quarter turn, exact degrees, and a fine sweep over four turns either way;
// for every way this machine has to work them out (wider vector lanes where it has them).
TEST(YawDirection, IsTheRoundedDoubleSineAndCosine) {
  auto expected = [](float degrees) {
    const double r = static_cast<double>(degrees * EnemyFieldOfView::kDegToRad);
    return glm::vec3(static_cast<float>(std::sin(r)), 0.0f, static_cast<float>(std::cos(r)));
  };
  std::vector<float> angles = {0.0f,   -0.0f,  90.0f,     180.0f,     270.0f,    -90.0f,
                               45.0f,  1e-30f, 1439.999f, -1439.999f, 100000.0f, -250000.5f,
                               6.0e6f, 1.0e9f, -3.0e10f,  1.0e20f,    -7.5e25f,  3.0e38f};
  for (int d = -1440; d <= 1440; ++d) angles.push_back(static_cast<float>(d));
  for (float a = -1440.0f; a < 1440.0f; a += 0.0173f) angles.push_back(a);
  for (int i = 0; i < 200; ++i) angles.push_back(1.0e9f * (1.0f + 0.37f * static_cast<float>(i)));
  const std::size_t kernels = EnemyFieldOfViewAccess::DirectionKernelCount();
  ASSERT_GE(kernels, 1u);
  struct Widest {
    std::size_t kernel;
    ~Widest() { EnemyFieldOfViewAccess::UseDirectionKernel(kernel); }
  } restore{kernels - 1};
  for (std::size_t kernel = 0; kernel < kernels; ++kernel) {
    SCOPED_TRACE("kernel " + std::to_string(kernel));
    EnemyFieldOfViewAccess::UseDirectionKernel(kernel);
    for (float a : angles) {
      const glm::vec3 got = EnemyFieldOfView::YawDirection(a);
      const glm::vec3 want = expected(a);
      ASSERT_EQ(got.x, want.x) << a;
      ASSERT_EQ(got.y, 0.0f) << a;
      ASSERT_EQ(got.z, want.z) << a;
    }
    // All at once, as a cone works them out, and in odd-sized runs.
    for (std::size_t count : {angles.size(), std::size_t{47}, std::size_t{3}}) {
      std::vector<glm::vec3> many(count, glm::vec3(-2.0f));
      EnemyFieldOfView::YawDirections(std::span<const float>(angles).first(count), many);
      for (std::size_t i = 0; i < count; ++i) ASSERT_EQ(many[i], expected(angles[i])) << angles[i];
    }
  }
}

TEST_F(VisionTest, DirectionsFollowTheOwnYawUnlessGlobal) {
  Vision({0, 0, 0}, 90.0f);
  const glm::vec3 global = view->DirFromAngle(0.0f, true);
  EXPECT_EQ(global, glm::vec3(0.0f, 0.0f, 1.0f));
  const glm::vec3 local = view->DirFromAngle(0.0f, false);
  EXPECT_NEAR(local.x, 1.0f, 1e-6f);
  EXPECT_NEAR(local.z, 0.0f, 1e-6f);
  // A miss ends at the full radius, a hit on the wall it met.
  Wall({0, 0, 5}, {4, 2, 1});
  const ViewCastInfo miss = EnemyFieldOfViewAccess::ViewCast(*view, 90.0f);
  EXPECT_FALSE(miss.hit);
  EXPECT_EQ(miss.dst, 8.0f);
  EXPECT_NEAR(miss.point.x, 8.0f, 1e-5f);
  const ViewCastInfo hit = EnemyFieldOfViewAccess::ViewCast(*view, 0.0f);
  EXPECT_TRUE(hit.hit);
  EXPECT_NEAR(hit.dst, 4.5f, 1e-4f);
  EXPECT_EQ(hit.angle, 0.0f);
}

// The template's vision: the masks and looks the game relies on.
TEST_F(VisionTest, TemplateVisionSeesThroughPropsAndDrawsSeeThroughCones) {
  Routes({{{0, 0, 0}, {0, 0, 6}}});
  Enemy* enemy = Spawn("Enemy : 0");
  EnemyFieldOfView& v = *enemy->view;
  EXPECT_NE(v.obstacleMask & LayerMask::GetMask({"Walls"}), 0u);
  EXPECT_EQ(v.obstacleMask & LayerMask::GetMask({"Shapes"}), 0u);
  EXPECT_EQ(v.targetMask, LayerMask::GetMask({"Player"}));
  for (const auto& m : {v.redMat, v.greenMat}) {
    ASSERT_TRUE(m);
    EXPECT_GE(m->renderQueue, Material::kFirstBlendedQueue);
    EXPECT_LT(m->color.a, 1.0f);
  }
  EXPECT_EQ(v.redMat->name, "redMat");
  EXPECT_EQ(v.greenMat->name, "greenMat");
  EXPECT_EQ(v.gameObject()->name, "view");
  EXPECT_EQ(v.meshRenderer->gameObject(), v.gameObject());
  EXPECT_GE(std::lround(v.viewAngle * v.meshResolution), 1);
  EXPECT_GT(v.viewRadius, 6.0f);  // beyond the largest close distance

  PlayerMovement::isGameEnded = true;
  Step(1);
  GameObject* prop = CreateGameObject("Prop");
  prop->layer = LayerMask::NameToLayer("Shapes");
  prop->transform()->position({0, 1, 2});
  prop->AddComponent<BoxCollider>()->size = {3, 2, 0.5f};
  Target({0, 0, 4});
  StepSeconds(0.25);
  EXPECT_TRUE(v.IsPlayerInFieldOfView());
  EXPECT_EQ(v.meshRenderer->sharedMaterial, v.redMat);
}

}  // namespace
}  // namespace tov
