/*
 * Renders small scenes through the GL renderer, reads the frame back and compares chosen pixels
 * with colours worked out by hand. The fixture's Render runs one frame in order: BeginFrame, Draw
 * per item, then EndFrame with camera, light and fog; after that Frame() gives the image and
 * LastFrameStats() the counters of that frame. Many scenes use unlit materials, so a pixel depends
 * only on colour, blending and visibility. Tests of mesh uploads, merging and render scale rely on
 * state the renderer carries between frames, so the order of their frames matters. The choice of
 * render scale is tested as a plain function.
 */
#include <algorithm>
#include <cmath>
#include <limits>
#include <optional>
#include <vector>

#include <gtest/gtest.h>
#include <glm/gtc/matrix_transform.hpp>

#include "gl_fixture.h"
#include "platform/core/log.h"
#include "platform/geometry/primitives.h"
#include "platform/render/view_math.h"

namespace tov::testing {
namespace {

// The three channels differ, so swapped channels would show up in the background checks too.
const glm::vec3 kSky(0.1f, 0.2f, 0.3f);
constexpr float kAspect = static_cast<float>(kWidth) / kHeight;
constexpr int kCx = kWidth / 2, kCy = kHeight / 2;

Material Unlit(glm::vec4 color, int queue = Material::kOpaqueQueue) {
  Material m;
  m.color = color;
  m.unlit = true;
  m.renderQueue = queue;
  return m;
}

glm::mat4 At3(glm::vec3 p) { return glm::translate(glm::mat4(1), p); }

class Renderer3DTest : public GlTest {
 protected:
  // DrawItem holds pointers to its mesh and material, and the camera reaches the renderer only in
  // EndFrame, so culling and sorting cannot happen before that. Whatever the items point to must
  // stay alive and unchanged until this returns. The sky colour is passed twice so that the
  // background is one flat colour to compare with.
  void Render(const std::vector<DrawItem>& items, const CameraData& camera,
              const LightData& light = {}, const FogData& fog = {}) {
    r3d().BeginFrame(window().DrawableSize(), kSky, kSky);
    for (const DrawItem& item : items) r3d().Draw(item);
    r3d().EndFrame(camera, light, fog);
  }
  // The eye sits on the negative Z axis and looks towards +Z, so a smaller z is nearer: at
  // distance 5, an item at z = -1 is 4 away and one at z = 1 is 6 away.
  static CameraData FrontCamera(float distance = 5) {
    return MakeCamera({0, 0, -distance}, {0, 0, 0}, 60, kAspect);
  }
  Mesh box_ = primitives::Box();
};

TEST_F(Renderer3DTest, ABoxAtTheCentreShowsItsColourThere) {
  const Material red = Unlit({0.9f, 0.2f, 0.1f, 1});
  Render({{&box_, glm::mat4(1), &red}}, FrontCamera());
  const Image frame = Frame();
  EXPECT_LE(Diff(At(frame, kCx, kCy), Bytes(red.color)), 2);
  // A pixel near the corner must still be sky. Without this check, a box that filled the whole
  // window would pass.
  EXPECT_LE(Diff(At(frame, 2, 2), Bytes(glm::vec4(kSky, 1))), 2);
  EXPECT_EQ(r3d().LastFrameStats().itemsDrawn, 1);
}

TEST_F(Renderer3DTest, AnItemNotSubmittedDrawsNothing) {
  const Material red = Unlit({1, 0, 0, 1});
  Render({{&box_, glm::mat4(1), &red}}, FrontCamera());
  // The red box was drawn in the frame before, so an item left in the queue or an uncleared target
  // would show up as red in the grid of samples below.
  Render({}, FrontCamera());
  const Image frame = Frame();
  for (int y = 0; y < kHeight; y += 7) {
    for (int x = 0; x < kWidth; x += 7) {
      ASSERT_LE(Diff(At(frame, x, y), Bytes(glm::vec4(kSky, 1))), 2) << x << "," << y;
    }
  }
  // Items without a mesh or material are counted and skipped, not drawn.
  Render({{nullptr, glm::mat4(1), &red}, {&box_, glm::mat4(1), nullptr}}, FrontCamera());
  EXPECT_EQ(r3d().LastFrameStats().itemsSkipped, 2);
  EXPECT_EQ(r3d().LastFrameStats().itemsDrawn, 0);
}

// With the light travelling the way the camera looks, a face seen from outside is fully
// lit and a face seen from inside (culling the wrong side) would get ambient only.
TEST_F(Renderer3DTest, BoxFacesSeenFromOutsideAreDrawnFromEverySide) {
  Material grey;
  grey.color = {1, 1, 1, 1};
  // The direction here is a placeholder, replaced for each side. A face turned squarely to the
  // light gets 0.6 + 0.2 = 0.8 of white, which is 204; with ambient alone it would be 51, far
  // outside the tolerance.
  const LightData light{{0, 0, 0}, glm::vec3(0.6f), glm::vec3(0.2f)};
  const glm::vec3 sides[] = {{1, 0, 0}, {-1, 0, 0}, {0, 1, 0}, {0, -1, 0}, {0, 0, 1}, {0, 0, -1}};
  for (const glm::vec3& side : sides) {
    const glm::vec3 eye = side * 4.0f;
    LightData l = light;
    l.direction = -side;
    Render({{&box_, glm::mat4(1), &grey}}, MakeCamera(eye, {0, 0, 0}, 60, kAspect), l);
    const glm::ivec4 pixel = At(Frame(), kCx, kCy);
    EXPECT_LE(Diff(pixel, {204, 204, 204, 255}), 3)
        << "seen from " << side.x << "," << side.y << "," << side.z;
  }
}

TEST_F(Renderer3DTest, AMirroringModelMatrixStillShowsTheOutside) {
  Material grey;
  const LightData light{{0, 0, 1}, glm::vec3(0.6f), glm::vec3(0.2f)};
  // A scale of -1 on one axis reverses the winding of the triangles on screen. The box is
  // symmetric, so its outline stays the same and only the brightness tells whether the outer face
  // (204) or the inner one was drawn.
  const glm::mat4 mirrored = glm::scale(glm::mat4(1), glm::vec3(-1, 1, 1));
  Render({{&box_, mirrored, &grey}}, FrontCamera(), light);
  EXPECT_LE(Diff(At(Frame(), kCx, kCy), {204, 204, 204, 255}), 3);
}

TEST_F(Renderer3DTest, SingleSidedQuadIsCulledFromBehind) {
  const Mesh plane = primitives::Plane({4, 4});
  const Material green = Unlit({0, 1, 0, 1});
  // The small z offset keeps the view direction from being exactly vertical. The second camera
  // mirrors this one below the plane, so the facing of the triangles is what differs between the
  // two frames.
  Render({{&plane, glm::mat4(1), &green}}, MakeCamera({0, 5, -0.5f}, {0, 0, 0}, 60, kAspect));
  EXPECT_LE(Diff(At(Frame(), kCx, kCy), {0, 255, 0, 255}), 2) << "seen from above";
  Render({{&plane, glm::mat4(1), &green}}, MakeCamera({0, -5, -0.5f}, {0, 0, 0}, 60, kAspect));
  EXPECT_LE(Diff(At(Frame(), kCx, kCy), Bytes(glm::vec4(kSky, 1))), 2) << "seen from below";
}

TEST_F(Renderer3DTest, WorldToScreenFindsTheDrawnItemAndPlusXIsRight) {
  const Mesh small = primitives::Box(glm::vec3(0.6f));
  const Material blue = Unlit({0.1f, 0.3f, 1, 1});
  const CameraData camera = FrontCamera(6);
  // The point is off centre on both axes so that a flipped axis cannot go unnoticed. The box
  // covers x from 1.2 to 1.8, which leaves the mirrored column empty.
  const glm::vec3 where(1.5f, 0.5f, 0);
  Render({{&small, At3(where), &blue}}, camera);
  const Image frame = Frame();
  const ScreenPoint p = WorldToScreen(camera, where, window().DrawableSize());
  // The pixel is only worth checking for a point in front of the camera, hence ASSERT rather than
  // EXPECT.
  ASSERT_TRUE(p.inFront);
  EXPECT_GT(p.pixel.x, kCx + 10);
  // Pixel rows count downwards, so a point above the centre has a smaller y.
  EXPECT_LT(p.pixel.y, kCy);
  EXPECT_LE(
      Diff(At(frame, static_cast<int>(p.pixel.x), static_cast<int>(p.pixel.y)), Bytes(blue.color)),
      2);
  EXPECT_LE(Diff(At(frame, kWidth - static_cast<int>(p.pixel.x), static_cast<int>(p.pixel.y)),
                 Bytes(glm::vec4(kSky, 1))),
            2)
      << "nothing on the mirrored side";
}

TEST_F(Renderer3DTest, BlendedQueueMixesWithWhatIsBehind) {
  const Mesh quad = primitives::Quad({3, 3});
  const Material back = Unlit({0, 0, 1, 1});
  struct Case {
    const char* what;
    int queue;
    glm::ivec4 expected;
  };
  // Half red over blue gives 0.5 * 255 = 127.5 in both channels, hence 128. If the quad were drawn
  // in submission order and wrote depth, the box behind it would be rejected and the blue would be
  // missing.
  const Case cases[] = {
      {"queue 2900 blends half and half", 2900, {128, 0, 128, 255}},
      {"queue 2500 is the first blended one", 2500, {128, 0, 128, 255}},
      {"opaque queue ignores alpha", 2000, {255, 0, 0, 255}},
  };
  for (const Case& c : cases) {
    const Material front = Unlit({1, 0, 0, 0.5f}, c.queue);
    // The see-through quad is submitted first: order must come from the queue.
    Render({{&quad, At3({0, 0, -1}), &front}, {&box_, glm::mat4(1), &back}}, FrontCamera());
    EXPECT_LE(Diff(At(Frame(), kCx, kCy), c.expected), 2) << c.what;
  }
}

TEST_F(Renderer3DTest, BlendedItemsDrawBackToFront) {
  const Mesh quad = primitives::Quad({3, 3});
  const Material nearGreen = Unlit({0, 1, 0, 0.5f}, 2900);
  const Material farRed = Unlit({1, 0, 0, 0.5f}, 2900);
  // Near one first in submission order.
  Render({{&quad, At3({0, 0, -1}), &nearGreen}, {&quad, At3({0, 0, 1}), &farRed}}, FrontCamera());
  // The expected colour is built in the order the quads must be drawn. The sky is (25.5, 51,
  // 76.5); red over it gives (140, 26, 38), and green over that gives (70, 140, 19). The opposite
  // order would end near (134, 77, 19), so red and green reveal a wrong sort.
  const glm::vec3 sky = kSky * 255.0f;
  const glm::vec3 afterRed = glm::vec3(255, 0, 0) * 0.5f + sky * 0.5f;
  const glm::vec3 afterGreen = glm::vec3(0, 255, 0) * 0.5f + afterRed * 0.5f;
  EXPECT_LE(Diff(At(Frame(), kCx, kCy), glm::ivec4(glm::round(afterGreen), 255)), 2);
}

// Blended items at one distance keep their submission order, however many there are, and
// items whose transform gives no distance at all are skipped without upsetting the others.
TEST_F(Renderer3DTest, BlendedItemsAtOneDistanceDrawInSubmissionOrder) {
  const Mesh quad = primitives::Quad({3, 3});
  glm::mat4 broken(1);
  // NaN compares false with everything, so letting it into a sort by distance would break the
  // ordering that the sort relies on and could shuffle the valid items as well.
  broken[0][0] = std::nanf("");  // a scale gone wrong: no distance, no drawing
  std::vector<Material> colours;
  for (int i = 0; i < 24; ++i) {
    const float t = static_cast<float>(i) / 23.0f;
    // Blue alternates between 0 and 1, so neighbours that change places alter the result. Drawn in
    // order, blue ends near 170; in reverse it would end near 85.
    colours.push_back(Unlit({t, 1 - t, static_cast<float>(i % 2), 0.5f}, 3000));
  }
  std::vector<DrawItem> items;
  glm::vec3 expected = kSky * 255.0f;
  // The items keep the address of each material, so this loop starts only once the vector is
  // complete; a push_back that reallocated it would leave those pointers dangling. A broken item
  // follows each good one, so the bad distances are spread through the whole list.
  for (const Material& m : colours) {
    items.push_back({&quad, glm::mat4(1), &m});
    items.push_back({&quad, broken, &m});
    expected = glm::vec3(m.color) * 255.0f * 0.5f + expected * 0.5f;
  }
  Render(items, FrontCamera());
  EXPECT_LE(Diff(At(Frame(), kCx, kCy), glm::ivec4(glm::round(expected), 255)), 3);
  // Only the 24 good quads count as drawn, although 48 items were submitted.
  EXPECT_EQ(r3d().LastFrameStats().itemsDrawn, 24);
}

TEST_F(Renderer3DTest, LightingFollowsTheFaceAngle) {
  Material white;
  const LightData light{{0, 0, 1}, glm::vec3(0.5f), glm::vec3(0.25f)};
  // Yawed 60 degrees the front face turns away from the light: cos 60 = 0.5.
  const glm::mat4 turned = glm::rotate(glm::mat4(1), glm::radians(60.0f), glm::vec3(0, 1, 0));
  const Mesh quad = primitives::Quad({2, 2});
  Render({{&quad, turned, &white}}, FrontCamera(), light);
  // Ambient 0.25 plus half of the 0.5 light is 0.5, which rounds to 128. Had the angle been
  // ignored, the face would be 0.75, or 191.
  const int expected = static_cast<int>(std::lround((0.25f + 0.5f * 0.5f) * 255));
  EXPECT_LE(Diff(At(Frame(), kCx, kCy), {expected, expected, expected, 255}), 3);
}

TEST_F(Renderer3DTest, VertexColoursMultiplyTheMaterialColour) {
  Mesh painted;
  primitives::Append(painted, primitives::Box(), glm::mat4(1), {1, 0.5f, 0.2f, 1});
  // Multiplied per channel with the vertex colour, this gives (0.5 * 1, 1 * 0.5, 1 * 0.2). The two
  // colours differ in red and green, so using either one alone fails.
  const Material tint = Unlit({0.5f, 1, 1, 1});
  Render({{&painted, glm::mat4(1), &tint}}, FrontCamera());
  EXPECT_LE(Diff(At(Frame(), kCx, kCy), Bytes({0.5f, 0.5f, 0.2f, 1})), 2);
}

TEST_F(Renderer3DTest, FogTurnsFarItemsIntoTheFogColour) {
  const Material white = Unlit({1, 1, 1, 1});
  // Fog starts at 5 and ends at 20. The camera stands almost at the origin, so the z of a front
  // face is nearly its distance; the box is 8 deep, so that face lies 4 before its centre. At z =
  // 30 the face is 26 away, past the end. At z = 16.5 it is 12.5 away, and (12.5 - 5) / 15 = 0.5
  // mixes white and fog evenly into (0.6, 0.7, 0.8).
  const FogData fog{{0.2f, 0.4f, 0.6f}, 5, 20};
  const Mesh big = primitives::Box(glm::vec3(8));
  Render({{&big, At3({0, 0, 30}), &white}}, FrontCamera(0.01f), {}, fog);
  EXPECT_LE(Diff(At(Frame(), kCx, kCy), Bytes({0.2f, 0.4f, 0.6f, 1})), 2) << "beyond the fog end";
  Render({{&big, At3({0, 0, 12.5f + 4}), &white}}, FrontCamera(0.01f), {}, fog);
  EXPECT_LE(Diff(At(Frame(), kCx, kCy), Bytes({0.6f, 0.7f, 0.8f, 1})), 3)
      << "half way into the fog";
}

TEST_F(Renderer3DTest, BlobShadowDarkensTheGroundAroundTheItem) {
  const Mesh floor = primitives::Plane({20, 20});
  const Mesh body = primitives::Box(glm::vec3(0.4f));
  // Unlit white ground is 255 wherever nothing darkens it, so a drop in red near the body can come
  // only from the blob shadow.
  const Material ground = Unlit({1, 1, 1, 1});
  const Material bodyMat = Unlit({1, 0, 0, 1});
  const CameraData camera = MakeCamera({0, 8, -3}, {0, 0, 0}, 60, kAspect);
  const glm::ivec2 size = window().DrawableSize();
  const auto pixelAt = [&](const Image& frame, glm::vec3 world) {
    const glm::vec2 p = WorldToScreen(camera, world, size).pixel;
    return At(frame, static_cast<int>(p.x), static_cast<int>(p.y));
  };
  for (const bool casts : {true, false}) {
    DrawItem item{&body, At3({0, 0.5f, 0}), &bodyMat, casts, 1.2f, 0.0f};
    Render({{&floor, glm::mat4(1), &ground}, item}, camera);
    const Image frame = Frame();
    // The body reaches only 0.2 from its centre, so the point at x = 0.6 shows ground beside it,
    // not the body. The point at x = 3 lies beyond the shadow and serves as the reference.
    const glm::ivec4 near = pixelAt(frame, {0.6f, 0, 0});
    const glm::ivec4 far = pixelAt(frame, {3, 0, 0});
    EXPECT_EQ(far, glm::ivec4(255, 255, 255, 255));
    if (casts) {
      EXPECT_LT(near.r, 200) << "shadowed ground";
      EXPECT_GT(near.r, 100) << "a soft shadow, not black";
      EXPECT_EQ(r3d().LastFrameStats().blobShadows, 1);
    } else {
      EXPECT_EQ(near, far);
      EXPECT_EQ(r3d().LastFrameStats().blobShadows, 0);
    }
  }
}

TEST_F(Renderer3DTest, MeshesUploadOnlyWhenChangedAndReuseTheirBuffers) {
  Mesh mesh = primitives::Box();
  const Material white = Unlit({1, 1, 1, 1});
  // The mesh is captured by reference, so edits made between calls reach the next frame. The
  // counters cover one frame only, which is why an unchanged mesh reports zero uploads the second
  // time.
  const auto frameStats = [&](glm::mat4 model = glm::mat4(1)) {
    Render({{&mesh, model, &white}, {&mesh, At3({0, 3, 0}), &white}}, FrontCamera());
    return r3d().LastFrameStats();
  };
  Renderer3DStats s = frameStats();
  EXPECT_EQ(s.meshUploads, 1) << "two items, one mesh";
  EXPECT_EQ(s.bufferAllocations, 2) << "vertex and index buffers";
  s = frameStats();
  EXPECT_EQ(s.meshUploads, 0);
  EXPECT_EQ(s.bufferAllocations, 0);

  // Same size: uploaded again into the same buffers, and the change shows.
  for (glm::vec3& v : mesh.MutableVertices()) v += glm::vec3(2, 0, 0);
  s = frameStats();
  EXPECT_EQ(s.meshUploads, 1);
  EXPECT_EQ(s.bufferAllocations, 0);
  EXPECT_LE(Diff(At(Frame(), kCx, kCy), Bytes(glm::vec4(kSky, 1))), 2) << "moved aside";

  // Larger: the buffers grow once. Smaller: they are reused.
  mesh = primitives::Sphere(0.5f, 2);
  // The id is read after the assignment because it is the setters below that must keep it. With a
  // new id, the last frame would no longer test the reuse of this mesh's buffers.
  const std::uint64_t id = mesh.Id();
  s = frameStats();
  EXPECT_EQ(s.meshUploads, 1);
  EXPECT_GT(s.bufferAllocations, 0);
  EXPECT_LE(Diff(At(Frame(), kCx, kCy), {255, 255, 255, 255}), 2);
  Mesh smaller = primitives::Box();
  // Until SetTriangles runs, the old sphere indices may point past the shorter vertex list, so the
  // whole set of calls has to finish before the next frame is drawn.
  mesh.SetVertices(smaller.Vertices());
  mesh.SetNormals(smaller.Normals());
  mesh.SetTriangles(smaller.Triangles());
  mesh.SetUvs(smaller.Uvs());
  ASSERT_EQ(mesh.Id(), id);
  s = frameStats();
  EXPECT_EQ(s.meshUploads, 1);
  EXPECT_EQ(s.bufferAllocations, 0);
}

// What lies wholly outside the view (beside, behind, past the far plane) goes no further than
// the sort; a mesh changed meanwhile is uploaded when it comes back into view.
TEST_F(Renderer3DTest, ItemsOutsideTheViewAreCulledAndDrawnAgainWhenInView) {
  Mesh mesh = primitives::Box();
  const Material red = Unlit({1, 0, 0, 1});
  const CameraData camera = MakeCamera({0, 0, -5}, {0, 0, 0}, 60, kAspect, 0.1f, 50.0f);
  const auto render = [&](std::vector<glm::vec3> places) {
    r3d().BeginFrame(window().DrawableSize(), kSky, kSky);
    for (const glm::vec3& p : places) r3d().Draw({&mesh, At3(p), &red});
    r3d().EndFrame(camera, {}, {});
    return r3d().LastFrameStats();
  };
  // Just inside an edge: a corner of the box pokes into view, so it is drawn.
  const float edgeX = 5.0f * std::tan(glm::radians(30.0f)) * kAspect;
  Renderer3DStats s = render({{edgeX + 0.4f, 0, 0}});
  EXPECT_EQ(s.itemsCulled, 0);
  EXPECT_EQ(s.itemsDrawn, 1);
  // One place for each way out of view: beside it, behind the eye at z = -5, past the far distance
  // of 50 (65 away), and above it.
  s = render({{edgeX + 2.0f, 0, 0}, {0, 0, -8}, {0, 0, 60}, {0, 40, 0}});
  EXPECT_EQ(s.itemsCulled, 4);
  EXPECT_EQ(s.itemsDrawn, 0);
  EXPECT_LE(Diff(At(Frame(), kCx, kCy), Bytes(glm::vec4(kSky, 1))), 2);

  // Changing the vertices while the box is out of view leaves the upload pending. The first frame
  // below must not do it, and the second must, once a visible item needs the mesh.
  for (glm::vec3& v : mesh.MutableVertices()) v *= 2.0f;
  s = render({{0, 40, 0}});
  EXPECT_EQ(s.meshUploads, 0) << "not uploaded while out of view";
  s = render({{0, 40, 0}, {0, 0, 0}});
  EXPECT_EQ(s.itemsCulled, 1);
  EXPECT_EQ(s.meshUploads, 1);
  EXPECT_LE(Diff(At(Frame(), kCx, kCy), {255, 0, 0, 255}), 2);
  // The box grew to 2 wide: its edge now reaches the pixel just right of the old one.
  const int x = static_cast<int>(
      std::round(kCx + 0.75f / (5.0f * std::tan(glm::radians(30.0f))) * (kHeight / 2.0f)));
  EXPECT_LE(Diff(At(Frame(), x, kCy), {255, 0, 0, 255}), 2);
}

// Unchanging opaque items of one material draw as one merged mesh that looks the same: lit
// faces, a turned box and a mirrored one included. A moved item, or one given another
// material, takes its group back to single draws at once.
TEST_F(Renderer3DTest, UnchangingItemsOfOneMaterialMergeAndLookTheSame) {
  const Material white, grey = Unlit({0.5f, 0.5f, 0.5f, 1});
  const LightData light{{-0.5f, -0.6f, 0.7f}, glm::vec3(0.6f), glm::vec3(0.3f)};
  // All in one square of the ground, away from the origin, where the groups' squares meet.
  const glm::vec3 o(5, 0, 5);
  const CameraData camera = MakeCamera(o + glm::vec3(2, 3, -6), o, 60, kAspect);
  const glm::mat4 turned = glm::rotate(At3(o + glm::vec3(1.5f, 0, 0)), 0.6f, glm::vec3(0, 1, 0));
  const glm::mat4 mirrored = glm::scale(At3(o + glm::vec3(-1.5f, 0, 0)), glm::vec3(-1, 1, 1));
  std::vector<DrawItem> items{{&box_, At3(o + glm::vec3(0, 0, 1.5f)), &white},
                              {&box_, turned, &white},
                              {&box_, mirrored, &white},
                              {&box_, At3(o + glm::vec3(0, 1.5f, 0)), &grey}};
  // Items are captured by reference, so the edits to the list further down take effect at the next
  // call.
  const auto frame = [&] {
    Render(items, camera, light);
    return r3d().LastFrameStats();
  };
  Renderer3DStats s = frame();
  const Image single = Frame();
  const int singleCalls = s.drawCalls;
  EXPECT_EQ(s.staticBatches, 0);
  // Merging needs a run of frames without changes: the first frame had no batch, and 40 more are
  // enough for one to form.
  for (int i = 0; i < 40; ++i) s = frame();
  EXPECT_EQ(s.staticBatches, 1);
  EXPECT_EQ(s.batchedItems, 3);
  EXPECT_EQ(s.itemsDrawn, 4);
  // The three white boxes now take one call instead of three, while the grey one still has its
  // own. The item counter keeps counting members, so it stays at 4.
  EXPECT_EQ(s.drawCalls, singleCalls - 2);
  const Image merged = Frame();
  int worst = 0;
  for (int y = 0; y < kHeight; ++y)
    for (int x = 0; x < kWidth; ++x)
      worst = std::max(worst, Diff(At(merged, x, y), At(single, x, y)));
  EXPECT_LE(worst, 2);

  items[1].model = At3(o + glm::vec3(1.5f, 0, -1));
  s = frame();
  EXPECT_EQ(s.staticBatches, 0) << "a moved member";
  EXPECT_EQ(s.itemsDrawn, 4);
  for (int i = 0; i < 40; ++i) s = frame();
  ASSERT_EQ(s.staticBatches, 1);
  // The box now sits at z = -1 from the group's centre, so this is the middle of the face turned
  // to the camera. The next check follows that one pixel through the change of material.
  const ScreenPoint face = WorldToScreen(camera, o + glm::vec3(1.5f, 0, -1.5f), {kWidth, kHeight});
  const glm::ivec2 p(face.pixel);
  const glm::ivec4 before = At(Frame(), p.x, p.y);
  items[1].material = &grey;
  s = frame();
  EXPECT_EQ(s.staticBatches, 0) << "a member with another material";
  EXPECT_LE(Diff(At(Frame(), p.x, p.y), Bytes(grey.color)), 2);
  // Shows that the pixel was not already close to grey before the change; otherwise the check
  // above would prove nothing.
  EXPECT_GT(Diff(before, Bytes(grey.color)), 20);

  // Far apart, items of one material group by square: each square merges on its own.
  items[1].material = &white;
  // The two new boxes are 1.5 apart and can merge with each other, but they are about 40 from the
  // first group.
  items.push_back({&box_, At3(o + glm::vec3(40, 0, 0)), &white});
  items.push_back({&box_, At3(o + glm::vec3(41.5f, 0, 0)), &white});
  for (int i = 0; i < 40; ++i) s = frame();
  EXPECT_EQ(s.staticBatches, 2);
  // A merged mesh is culled as one item although it holds two boxes. The four drawn items are the
  // three white boxes near the camera and the grey one.
  EXPECT_EQ(s.itemsCulled, 1) << "the far square's merged mesh is out of view";
  EXPECT_EQ(s.itemsDrawn, 4);

  // Detailed meshes draw alone: merged copies of them would cost more memory than time.
  const Mesh ball = primitives::Sphere(0.5f, 3);
  ASSERT_GT(ball.Vertices().size(), 1000u);
  items = {{&ball, At3(o), &white}, {&ball, At3(o + glm::vec3(1, 0, 0)), &white}};
  for (int i = 0; i < 40; ++i) s = frame();
  EXPECT_EQ(s.staticBatches, 0);
  EXPECT_EQ(s.itemsDrawn, 2);
}

TEST_F(Renderer3DTest, AnInvalidMeshIsLoggedOnceAndSkipped) {
  Mesh bad = primitives::Box();
  bad.name = "broken";
  // The index points far past the box's vertices, so drawing it would make the GPU read outside
  // the vertex buffer. The mesh has to be checked before it is drawn.
  bad.MutableTriangles()[4] = 999;
  const Material red = Unlit({1, 0, 0, 1});
  Render({{&bad, glm::mat4(1), &red}}, FrontCamera());
  EXPECT_TRUE(Debug::Contains("mesh 'broken' not drawn"));
  EXPECT_EQ(r3d().LastFrameStats().itemsSkipped, 1);
  EXPECT_LE(Diff(At(Frame(), kCx, kCy), Bytes(glm::vec4(kSky, 1))), 2);
  // Taken after the first frame, so its message is already counted and the second frame must add
  // no line.
  const auto lines = Debug::LineCount();
  Render({{&bad, glm::mat4(1), &red}}, FrontCamera());
  EXPECT_EQ(Debug::LineCount(), lines) << "not logged again while unchanged";
}

TEST_F(Renderer3DTest, TexturedMaterialSamplesTheImage) {
  // Four different corners reveal a flip on either axis. Image row 0 is the top one, whereas GL
  // puts texture row 0 at the bottom, so the two conventions have to be reconciled somewhere on
  // the way to the screen.
  auto texture = std::make_shared<Image>(2, 2, glm::u8vec4(255));
  texture->SetPixel(0, 0, {255, 0, 0, 255});    // top-left
  texture->SetPixel(1, 0, {0, 255, 0, 255});    // top-right
  texture->SetPixel(0, 1, {0, 0, 255, 255});    // bottom-left
  texture->SetPixel(1, 1, {255, 255, 0, 255});  // bottom-right
  Material m = Unlit({1, 1, 1, 1});
  m.texture = texture;
  const Mesh quad = primitives::Quad({2, 2});
  const CameraData camera = FrontCamera(3);
  Render({{&quad, glm::mat4(1), &m}}, camera);
  const Image frame = Frame();
  const auto sample = [&](glm::vec3 world) {
    const glm::vec2 p = WorldToScreen(camera, world, window().DrawableSize()).pixel;
    return At(frame, static_cast<int>(p.x), static_cast<int>(p.y));
  };
  // The quad spans -1 to 1, so points at 0.5 from the centre fall at texture coordinates 0.25 and
  // 0.75. Those are the centres of the texels in a 2x2 image, where even linear filtering gives a
  // pure colour.
  EXPECT_LE(Diff(sample({-0.5f, 0.5f, 0}), {255, 0, 0, 255}), 2) << "top-left";
  EXPECT_LE(Diff(sample({0.5f, 0.5f, 0}), {0, 255, 0, 255}), 2) << "top-right";
  EXPECT_LE(Diff(sample({-0.5f, -0.5f, 0}), {0, 0, 255, 255}), 2) << "bottom-left";
  EXPECT_LE(Diff(sample({0.5f, -0.5f, 0}), {255, 255, 0, 255}), 2) << "bottom-right";
}

}  // namespace
}  // namespace tov::testing

namespace tov::testing {
namespace {

// A requested scale wins over the renderer's name and is limited to the range from kMinRenderScale
// to 1. With no request, only the SwiftShader name lowers the scale; llvmpipe, a hardware renderer
// and an empty name give 1. NaN also gives 1, and needs care because it passes through ordinary
// range comparisons unnoticed.
TEST(RenderScaleChoice, SoftwareWebGlDrawsTheSceneSmallerUnlessAskedOtherwise) {
  const char* kChromiumSoftware =
      "ANGLE (Google, Vulkan 1.3.0 (SwiftShader Device (Subzero) (0x0000C0DE)), SwiftShader "
      "driver)";
  struct Case {
    const char* renderer;
    std::optional<float> asked;
    float scale;
  };
  const Case cases[] = {
      {kChromiumSoftware, std::nullopt, kSoftwareRenderScale},
      {kChromiumSoftware, 1.0f, 1.0f},
      {kChromiumSoftware, 0.75f, 0.75f},
      {"llvmpipe (LLVM 15.0.6, 256 bits)", std::nullopt, 1.0f},  // the desktop's look stays
      {"ANGLE (NVIDIA, NVIDIA GeForce GTX 1060 Direct3D11 vs_5_0 ps_5_0)", std::nullopt, 1.0f},
      {"", std::nullopt, 1.0f},
      {"llvmpipe", 0.5f, 0.5f},
      {"llvmpipe", 0.1f, kMinRenderScale},
      {"llvmpipe", 3.0f, 1.0f},
      {kChromiumSoftware, std::numeric_limits<float>::quiet_NaN(), 1.0f},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(ChooseRenderScale(c.renderer, c.asked), c.scale)
        << c.renderer << " asked " << (c.asked ? *c.asked : -1.0f);
  }
}

class ScaledSceneTest : public Renderer3DTest {
 protected:
  // The scale stays set on the renderer from frame to frame. Resetting it here, not only at the
  // end of the test, also covers a failed ASSERT that leaves the test body early. The check avoids
  // using a renderer that was never created.
  void TearDown() override {
    if (Gl().r3d) r3d().SetRenderScale(1.0f);
  }
};

// Half the resolution: the scene still fills the whole window in the same places, and the
// interface drawn after it is at full resolution on top.
TEST_F(ScaledSceneTest, AHalfScaleSceneCoversTheWindowLikeTheFullOne) {
  const Mesh small = primitives::Box(glm::vec3(1.2f));
  const Material red = Unlit({0.9f, 0.2f, 0.1f, 1});
  const CameraData camera = FrontCamera(6);
  // Off centre on both axes, so a scaled scene that is shifted, flipped or fills only part of the
  // window cannot match the full-size frame.
  const DrawItem item{&small, At3({1.0f, 0.5f, 0}), &red};
  Render({item}, camera);
  const Image full = Frame();
  EXPECT_EQ(r3d().LastFrameStats().sceneWidth, kWidth);

  r3d().SetRenderScale(0.5f);
  EXPECT_EQ(r3d().RenderScale(), 0.5f);
  Render({item}, camera);
  const Renderer3DStats stats = r3d().LastFrameStats();
  EXPECT_EQ(stats.sceneWidth, kWidth / 2);
  EXPECT_EQ(stats.sceneHeight, kHeight / 2);
  r2d().Begin(window().DrawableSize());
  // The rectangle is given as position and size: it covers columns 3 to 9 and rows 3 to 7, so (9,
  // 7) below is its last pixel and (10, 3) is already outside.
  r2d().DrawRect({3, 3, 7, 5}, {0, 1, 0, 1});
  r2d().End();
  const Image half = Frame();

  // Away from the box's outline every pixel is what the full-size frame has there.
  const auto isBox = [&](int x, int y) { return Diff(At(full, x, y), Bytes(red.color)) <= 2; };
  // One pixel of the half-size scene covers two by two on the window, so edges may shift or blur
  // slightly. Pixels within two of a change between box and sky are left out, with coordinates
  // clamped at the border of the image.
  const auto nearOutline = [&](int x, int y) {
    for (int dy = -2; dy <= 2; ++dy)
      for (int dx = -2; dx <= 2; ++dx) {
        const int nx = std::clamp(x + dx, 0, kWidth - 1), ny = std::clamp(y + dy, 0, kHeight - 1);
        if (isBox(nx, ny) != isBox(x, y)) return true;
      }
    return false;
  };
  // These counts keep the comparison from passing emptily: the box has to be visible, and the
  // skipped outline has to be smaller than the box.
  int boxPixels = 0, outline = 0;
  for (int y = 0; y < kHeight; ++y) {
    for (int x = 0; x < kWidth; ++x) {
      if (x < 12 && y < 10) continue;  // the rectangle's corner
      if (isBox(x, y)) ++boxPixels;
      if (nearOutline(x, y)) {
        ++outline;
        continue;
      }
      ASSERT_LE(Diff(At(half, x, y), At(full, x, y)), 3) << "at " << x << "," << y;
    }
  }
  ASSERT_GT(boxPixels, 200) << "the box shows";
  ASSERT_LT(outline, boxPixels) << "most of the frame is compared";
  EXPECT_LE(Diff(At(half, kWidth - 1, kHeight - 1), Bytes(glm::vec4(kSky, 1))), 2);
  // The interface's edges are sharp: its pixels and the sky's meet with nothing between.
  EXPECT_LE(Diff(At(half, 3, 3), {0, 255, 0, 255}), 2);
  EXPECT_LE(Diff(At(half, 9, 7), {0, 255, 0, 255}), 2);
  EXPECT_LE(Diff(At(half, 10, 3), Bytes(glm::vec4(kSky, 1))), 2);

  // Going back to full size must leave nothing of the smaller target behind, so the new frame is
  // compared with the first one almost exactly.
  r3d().SetRenderScale(1.0f);
  Render({item}, camera);
  EXPECT_EQ(r3d().LastFrameStats().sceneWidth, kWidth);
  const Image again = Frame();
  for (int y = 0; y < kHeight; y += 3)
    for (int x = 0; x < kWidth; x += 3)
      ASSERT_LE(Diff(At(again, x, y), At(full, x, y)), 1)
          << "back to full size at " << x << "," << y;
}

}  // namespace
}  // namespace tov::testing
