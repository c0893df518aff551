// The match recorder's bounded path, its in-range places and its routes, fed frame by
// frame as a match would feed it.
#include "match/match_recorder.h"

#include <gtest/gtest.h>

#include <cmath>
#include <vector>

#include "support/test_world.h"

namespace tov {
namespace {

constexpr float kDt = 1.0f / 60.0f;

class MatchRecorderTest : public ::testing::Test {
 protected:
  test::TestWorld world;
  MatchRecorder* recorder = CreateGameObject("MatchRecorder")->AddComponent<MatchRecorder>();
};

// The player walks along x at one unit per second, so a sample's x is its game time.
TEST_F(MatchRecorderTest, PathStaysWithinItsCapacityOverAVeryLongMatchAndSpansIt) {
  const int frames = 6 * 3600 * 60;  // six hours of play
  int most = 0;
  float t = 0.0f;
  double clock = 0.0;
  for (int f = 0; f < frames; ++f) {
    recorder->Record(f == 0 ? 0.0f : kDt, {t, 0.0f, 0.0f}, false);
    most = std::max(most, static_cast<int>(recorder->Samples().size()));
    if (f + 1 < frames) {
      clock += kDt;
      t = static_cast<float>(clock);
    }
  }
  recorder->Finish({t, 0.0f, 0.0f});
  const auto samples = recorder->Samples();
  EXPECT_LE(most, MatchRecorder::kPathCapacity);
  EXPECT_GE(static_cast<int>(samples.size()), MatchRecorder::kPathCapacity / 2);
  // Six hours need 86400 intervals: the stride has doubled up to 256.
  EXPECT_EQ(recorder->stride(), 256);
  EXPECT_FLOAT_EQ(samples.front().x, 0.0f);
  EXPECT_FLOAT_EQ(recorder->Latest().x, t);
  // Evenly spaced on the stride's grid all the way, and the last one within a stride of
  // the end: the kept path covers the whole match.
  const float step = MatchRecorder::kSampleInterval * static_cast<float>(recorder->stride());
  for (std::size_t i = 1; i < samples.size(); ++i)
    ASSERT_NEAR(samples[i].x - samples[i - 1].x, step, 0.05f) << "sample " << i;
  EXPECT_GT(samples.back().x, t - step - 0.05f);
}

TEST_F(MatchRecorderTest, HalvingKeepsTheFirstAndTheLastPosition) {
  const glm::vec3 start{-3.0f, 0.5f, 7.0f};
  recorder->Record(0.0f, start, false);
  // One interval per call: the sample that overflows the array is the one after this loop.
  for (int i = 1; i < MatchRecorder::kPathCapacity; ++i)
    recorder->Record(MatchRecorder::kSampleInterval, {float(i), 0.0f, 0.0f}, false);
  ASSERT_EQ(recorder->Samples().size(), std::size_t(MatchRecorder::kPathCapacity));
  EXPECT_EQ(recorder->stride(), 1);

  // The next one is due at interval kPathCapacity, on the doubled grid.
  const glm::vec3 last{float(MatchRecorder::kPathCapacity), 0.0f, 2.0f};
  recorder->Record(MatchRecorder::kSampleInterval, last, false);
  const auto samples = recorder->Samples();
  EXPECT_EQ(recorder->stride(), 2);
  ASSERT_EQ(samples.size(), std::size_t(MatchRecorder::kPathCapacity / 2 + 1));
  EXPECT_EQ(samples.front(), start);
  EXPECT_EQ(samples.back(), last);
  EXPECT_EQ(recorder->Latest(), last);
  for (std::size_t i = 1; i + 1 < samples.size(); ++i)
    EXPECT_EQ(samples[i].x, float(2 * i)) << "kept sample " << i;

  // Between samples the path's end follows the player.
  recorder->Record(MatchRecorder::kSampleInterval, {9.0f, 9.0f, 9.0f}, false);
  EXPECT_EQ(recorder->Samples().size(), samples.size());
  EXPECT_EQ(recorder->Latest(), glm::vec3(9.0f));
}

TEST_F(MatchRecorderTest, InRangePlacesAreMarkedOnlyWhileInRange) {
  struct Frame {
    glm::vec3 player;
    bool inRange;
  };
  struct Case {
    const char* what;
    std::vector<Frame> frames;
    std::vector<glm::vec3> places;
  };
  const float gap = MatchRecorder::kPlaceSpacing;
  const Case cases[] = {
      {"never in range", {{{0, 0, 0}, false}, {{5, 0, 0}, false}, {{9, 0, 0}, false}}, {}},
      {"in range standing still marks once",
       {{{1, 0, 0}, false}, {{2, 0, 0}, true}, {{2, 0, 0}, true}, {{2, 0, 0}, true}},
       {{2, 0, 0}}},
      {"moving in range marks once per spacing",
       {{{0, 0, 0}, true},
        {{gap * 0.5f, 0, 0}, true},
        {{gap, 0, 0}, true},
        {{gap * 1.5f, 0, 0}, true},
        {{gap * 2.5f, 0, 0}, false},
        {{gap * 3.0f, 0, 0}, false}},
       {{0, 0, 0}, {gap, 0, 0}}},
      {"a new spell in range marks again at the same place",
       {{{4, 0, 4}, true}, {{4, 0, 4}, false}, {{4, 0, 4}, true}},
       {{4, 0, 4}, {4, 0, 4}}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    MatchRecorder* r = CreateGameObject("Recorder")->AddComponent<MatchRecorder>();
    for (const Frame& f : c.frames) r->Record(kDt, f.player, f.inRange);
    const auto places = r->InRangePlaces();
    ASSERT_EQ(places.size(), c.places.size());
    for (std::size_t i = 0; i < places.size(); ++i) EXPECT_EQ(places[i], c.places[i]);
  }
}

TEST_F(MatchRecorderTest, InRangePlacesStayBoundedAndNothingIsRecordedAfterTheEnd) {
  // Chased in range for a long way: the marks thin out instead of growing.
  for (int i = 0; i < 100000; ++i) recorder->Record(kDt, {0.5f * float(i), 0.0f, 0.0f}, true);
  const auto places = recorder->InRangePlaces();
  EXPECT_LE(places.size(), std::size_t(MatchRecorder::kPlaceCapacity));
  EXPECT_GE(places.size(), std::size_t(MatchRecorder::kPlaceCapacity / 2));
  EXPECT_EQ(places.front(), glm::vec3(0.0f));

  recorder->RecordRoute({{{1, 0, 1}}, {{2, 0, 2}}});
  recorder->Finish({7.0f, 0.0f, 7.0f});
  const std::size_t samples = recorder->Samples().size(), marks = places.size();
  recorder->Record(10.0f, {100.0f, 0.0f, 0.0f}, true);
  recorder->RecordRoute({{{3, 0, 3}}});
  EXPECT_TRUE(recorder->finished());
  EXPECT_EQ(recorder->Samples().size(), samples);
  EXPECT_EQ(recorder->InRangePlaces().size(), marks);
  EXPECT_EQ(recorder->Latest(), glm::vec3(7.0f, 0.0f, 7.0f));
  EXPECT_EQ(recorder->Routes().size(), 1u);
}

TEST_F(MatchRecorderTest, RoutesAreKeptUpToTheirCapacities) {
  std::vector<Waypoint> longRoute;
  for (int i = 0; i < MatchRecorder::kRoutePointCapacity + 3; ++i)
    longRoute.push_back({{float(i), 0.0f, 0.0f}});
  recorder->RecordRoute(longRoute);
  recorder->RecordRoute({});  // an enemy without a route draws none
  for (int i = 0; i < MatchRecorder::kRouteCapacity + 2; ++i)
    recorder->RecordRoute({{{0, 0, float(i)}}, {{1, 0, float(i)}}});
  const auto routes = recorder->Routes();
  ASSERT_EQ(routes.size(), std::size_t(MatchRecorder::kRouteCapacity));
  EXPECT_EQ(routes[0].count, MatchRecorder::kRoutePointCapacity);
  EXPECT_EQ(routes[0].points[MatchRecorder::kRoutePointCapacity - 1].x,
            float(MatchRecorder::kRoutePointCapacity - 1));
  EXPECT_EQ(routes[1].count, 2);
  EXPECT_EQ(routes[1].points[0].z, 0.0f);
}

}  // namespace
}  // namespace tov
