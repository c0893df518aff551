// The post-match map drawn on real GL (Mesa llvmpipe, offscreen): a known path shows as
// a line exactly where it runs, the route and the in-range mark beside it, and the mark
// stays apart from the path for a deuteranope.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <string>
#include <vector>

#include <glm/geometric.hpp>

#include "match/match_map.h"
#include "match/match_recorder.h"
#include "ui_gl_fixture.h"

namespace tov::testing {
namespace {

const glm::vec4 kCard{0.17f, 0.18f, 0.28f, 1.0f};

// Distance from `p` to the segment a-b.
float ToSegment(glm::vec2 p, glm::vec2 a, glm::vec2 b) {
  const glm::vec2 d = b - a;
  const float t = std::clamp(glm::dot(p - a, d) / std::max(glm::dot(d, d), 1e-6f), 0.0f, 1.0f);
  return glm::distance(p, a + t * d);
}

float ToPolyline(glm::vec2 p, const std::vector<glm::vec2>& line) {
  float best = INFINITY;
  for (std::size_t i = 1; i < line.size(); ++i)
    best = std::min(best, ToSegment(p, line[i - 1], line[i]));
  return best;
}

class MatchMapGlTest : public UiGlFixture {
 protected:
  void SetUp() override {
    UiGlFixture::SetUp();
    if (IsSkipped()) return;
    recorder = CreateGameObject("MatchRecorder")->AddComponent<MatchRecorder>();
    GameObject* element = CreateGameObject("MatchMap", canvas->transform());
    element->AddComponent<ui::RectTransform>()->Stretch();
    map = element->AddComponent<MatchMap>();
    map->recorder = recorder;
    map->color = kCard;
    // Sizes in screen pixels on this small window (the canvas scales reference pixels).
    const float s = ui::Canvas::ScaleFactor();
    map->padding = 0.0f;
    map->cornerRadius = 0.0f;
    map->pathWidth = 4.0f / s;
    map->routeWidth = 2.0f / s;
    map->placeRadius = 5.0f / s;
    map->placeRing = 2.0f / s;
  }

  MatchRecorder* recorder = nullptr;
  MatchMap* map = nullptr;
};

TEST_F(MatchMapGlTest, PathIsDrawnAlongItsLineFittedToTheMapAndNowhereElse) {
  ASSERT_EQ(screen, glm::ivec2(kWidth, kHeight));
  // The player went down one side, across the bottom and back up slantwise; an enemy was
  // near at the first corner.
  const glm::vec3 walk[] = {{5, 0, 5}, {5, 0, 25}, {35, 0, 25}, {30, 0, 10}};
  struct Case {
    const char* what;
    glm::vec2 outlineMax;             // from (0, 0)
    std::vector<glm::vec2> onScreen;  // where the walk must land, pixels
  };
  const Case cases[] = {
      // 4:3 like the window: 4 pixels a unit, filling it.
      {"same shape as the window", {40, 30}, {{20, 20}, {20, 100}, {140, 100}, {120, 40}}},
      // Taller: 2 pixels a unit, centred across.
      {"taller than the window", {40, 60}, {{50, 10}, {50, 50}, {110, 50}, {100, 20}}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    recorder = CreateGameObject("MatchRecorder")->AddComponent<MatchRecorder>();
    map->recorder = recorder;
    recorder->outline.min = {0, 0};
    recorder->outline.max = c.outlineMax;
    recorder->Record(0.0f, walk[0], false);
    recorder->Record(MatchRecorder::kSampleInterval, walk[1], true);
    recorder->Record(MatchRecorder::kSampleInterval, walk[2], false);
    recorder->Record(MatchRecorder::kSampleInterval, walk[3], false);
    recorder->Finish(walk[3]);

    const Image frame = Draw();
    const glm::ivec4 path = Bytes(map->pathColor), card = Bytes(kCard);
    const std::vector<glm::vec2>& line = c.onScreen;
    // Along each leg, clear of the marks at its ends, every pixel is the path's colour.
    int checked = 0;
    for (std::size_t leg = 1; leg < line.size(); ++leg) {
      const glm::vec2 a = line[leg - 1], b = line[leg];
      const float length = glm::distance(a, b);
      for (float d = 10.0f; d <= length - 10.0f; d += 1.0f) {
        const glm::vec2 p = a + (b - a) * (d / length);
        ASSERT_LE(Diff(At(frame, int(p.x), int(p.y)), path), 12)
            << "leg " << leg << " at " << p.x << "," << p.y;
        ++checked;
      }
    }
    EXPECT_GT(checked, 60);
    // Away from it nothing has the path's colour, and the card shows.
    int pathLike = 0, strayPath = 0;
    for (int y = 0; y < frame.height; ++y) {
      for (int x = 0; x < frame.width; ++x) {
        const glm::ivec4 pixel = At(frame, x, y);
        if (Diff(pixel, path) > 40) continue;
        ++pathLike;
        if (ToPolyline({x + 0.5f, y + 0.5f}, line) > 7.0f) ++strayPath;
      }
    }
    EXPECT_GT(pathLike, checked);
    EXPECT_EQ(strayPath, 0);
    EXPECT_LE(Diff(At(frame, int(line[0].x) + 30, int(line[0].y) + 30), card), 4);

    // The mark where the enemy had the player in range sits on the corner, darker than
    // the path even for a deuteranope.
    const glm::ivec4 mark = At(frame, int(line[1].x), int(line[1].y));
    EXPECT_LE(Diff(mark, Bytes(map->placeColor)), 12);
    EXPECT_GT(DeuteranopeContrast(mark, path), 3.0f);
    recorder->gameObject()->SetActive(false);
  }
}

TEST_F(MatchMapGlTest, RoutesAndWallsAreDrawnFaintlyInTheirOwnColours) {
  recorder->outline.min = {0, 0};
  recorder->outline.max = {40, 30};
  // A wall across the top, a floor on the left half, a looped route on the right.
  recorder->outline.walls.push_back({{2, 2}, {38, 2}, 0.5f});
  recorder->outline.floors.push_back({{0, 10}, {15, 30}});
  recorder->RecordRoute({{{20, 0, 10}}, {{35, 0, 10}}, {{35, 0, 20}}, {{20, 0, 20}}});
  const Image frame = Draw();

  const glm::ivec4 card = Bytes(kCard);
  const auto over = [&](glm::vec4 colour) {
    return Bytes(glm::mix(kCard, glm::vec4(glm::vec3(colour), 1.0f), colour.a));
  };
  // Each of the route's four legs, the closing one too, in the seekers' red.
  for (const glm::ivec2 p :
       {glm::ivec2{110, 40}, glm::ivec2{140, 60}, glm::ivec2{110, 80}, glm::ivec2{80, 60}})
    EXPECT_LE(Diff(At(frame, p.x, p.y), over(map->routeColor)), 10) << p.x << "," << p.y;
  EXPECT_LE(Diff(At(frame, 110, 60), card), 4);  // inside the loop
  EXPECT_LE(Diff(At(frame, 80, 8), over(map->wallColor)), 10);
  EXPECT_LE(Diff(At(frame, 30, 80), over(map->floorColor)), 10);
  // The faint outline stays well apart from the path's colour.
  EXPECT_GT(Diff(At(frame, 80, 8), Bytes(map->pathColor)), 60);
}

}  // namespace
}  // namespace tov::testing
