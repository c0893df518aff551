#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "platform/core/engine.h"
#include "support/test_world.h"

using namespace tov;

namespace {

std::vector<std::string> g_calls;

struct Recorder : Behaviour {
  std::string id;
  std::function<void(Recorder&)> onUpdate;
  void Awake() override { g_calls.push_back(id + ".Awake"); }
  void OnEnable() override { g_calls.push_back(id + ".OnEnable"); }
  void Start() override { g_calls.push_back(id + ".Start@" + std::to_string(Time::frameCount)); }
  void Update() override {
    g_calls.push_back(id + ".Update@" + std::to_string(Time::frameCount));
    if (onUpdate) onUpdate(*this);
  }
  void LateUpdate() override {
    g_calls.push_back(id + ".LateUpdate@" + std::to_string(Time::frameCount));
  }
  void OnDisable() override { g_calls.push_back(id + ".OnDisable"); }
  void OnDestroy() override { g_calls.push_back(id + ".OnDestroy"); }
};

Recorder* Make(const std::string& id, Transform* parent = nullptr) {
  ConstructionScope scope;  // so Awake sees the id
  auto* r = CreateGameObject(id, parent)->AddComponent<Recorder>();
  r->id = id;
  return r;
}

struct LifecycleTest : ::testing::Test {
  test::TestWorld world;
  void SetUp() override { g_calls.clear(); }
};

// Awake/OnEnable happen at creation in creation order; inside a construction scope they
// wait until the tree is complete, so fields set by the builder are seen by Awake.
TEST_F(LifecycleTest, CreationOrderAndBatchedAwake) {
  struct Fielded : Behaviour {
    int value = 0;
    int seenInAwake = -1;
    void Awake() override { seenInAwake = value; }
  };
  Fielded* f = nullptr;
  {
    ConstructionScope scope;
    f = CreateGameObject("F")->AddComponent<Fielded>();
    f->value = 7;
    EXPECT_EQ(f->seenInAwake, -1);
  }
  EXPECT_EQ(f->seenInAwake, 7);

  auto* a = CreateGameObject("A")->AddComponent<Recorder>();  // outside a scope: at once
  (void)a;
  ASSERT_EQ(g_calls.size(), 2u);
  EXPECT_EQ(g_calls[0], ".Awake");
  EXPECT_EQ(g_calls[1], ".OnEnable");
}

TEST_F(LifecycleTest, FrameOrderAcrossFrames) {
  Recorder* spawner = nullptr;
  {
    ConstructionScope scope;
    Make("a");
    spawner = Make("b");
  }
  int spawned = 0;
  spawner->onUpdate = [&](Recorder&) {
    if (spawned++ == 0) Make("c");  // created during Update: first Update next frame
  };
  world.Step();
  world.Step();
  const std::vector<std::string> expected = {
      "a.Awake", "a.OnEnable", "b.Awake", "b.OnEnable",
      // frame 1: Start for all, then Update for all, then LateUpdate for all
      "a.Start@1", "b.Start@1", "a.Update@1", "b.Update@1", "c.Awake", "c.OnEnable",
      "a.LateUpdate@1", "b.LateUpdate@1",
      // frame 2: c starts now, before its first Update
      "c.Start@2", "a.Update@2", "b.Update@2", "c.Update@2", "a.LateUpdate@2", "b.LateUpdate@2",
      "c.LateUpdate@2"};
  EXPECT_EQ(g_calls, expected);
}

TEST_F(LifecycleTest, DestroyIsDeferredToTheEndOfTheFrame) {
  Recorder* victim = Make("v");
  Recorder* killer = Make("k");
  Ref<Recorder> ref = victim;
  Ref<GameObject> goRef = victim->gameObject();
  bool refDuringFrame = false;
  killer->onUpdate = [&](Recorder&) {
    if (Time::frameCount == 2) {
      Destroy(victim->gameObject());
      refDuringFrame = static_cast<bool>(ref);
    }
  };
  struct EndOfFrameProbe : Behaviour {
    Ref<Recorder> watched;
    bool aliveAtEndOfFrame = false;
    void Start() override { StartCoroutine(Probe()); }
    Routine Probe() {
      for (;;) {
        co_await WaitForEndOfFrame{};
        if (Time::frameCount == 2) aliveAtEndOfFrame = static_cast<bool>(watched);
      }
    }
  };
  auto* probe = CreateGameObject("probe")->AddComponent<EndOfFrameProbe>();
  probe->watched = victim;
  world.Step(2);
  EXPECT_TRUE(refDuringFrame);
  EXPECT_TRUE(probe->aliveAtEndOfFrame);
  EXPECT_FALSE(ref);
  EXPECT_FALSE(goRef);
  g_calls.clear();
  world.Step(2);
  for (const auto& c : g_calls) EXPECT_NE(c.rfind("v.", 0), 0u) << c;
}

TEST_F(LifecycleTest, DestroyRunsDisableThenDestroyAndSkipsLaterHooks) {
  Recorder* r = Make("r");
  Recorder* child = Make("child", r->transform());
  world.Step();
  g_calls.clear();
  r->onUpdate = [](Recorder& self) { Destroy(self.gameObject()); };
  world.Step();
  // Once marked, neither it nor its child gets another hook before OnDisable/OnDestroy.
  const std::vector<std::string> expected = {"r.Update@2", "r.OnDisable", "r.OnDestroy",
                                             "child.OnDisable", "child.OnDestroy"};
  EXPECT_EQ(g_calls, expected);
  (void)child;
}

TEST_F(LifecycleTest, InactiveObjectsWakeWhenActivated) {
  GameObject* go = CreateGameObject("sleeper");
  go->SetActive(false);
  auto* r = go->AddComponent<Recorder>();
  r->id = "s";
  world.Step();
  EXPECT_TRUE(g_calls.empty());
  go->SetActive(true);
  world.Step();
  const std::vector<std::string> expected = {"s.Awake", "s.OnEnable", "s.Start@2", "s.Update@2",
                                             "s.LateUpdate@2"};
  EXPECT_EQ(g_calls, expected);
  g_calls.clear();
  go->SetActive(false);
  r->enabled(false);
  EXPECT_EQ(g_calls, std::vector<std::string>{"s.OnDisable"});
}

TEST_F(LifecycleTest, ExceptionInUpdateIsLoggedAndTheFrameGoesOn) {
  Recorder* bad = Make("bad");
  Recorder* good = Make("good");
  bad->onUpdate = [](Recorder&) { throw std::runtime_error("boom"); };
  world.Step();
  EXPECT_TRUE(Debug::Contains("boom"));
  EXPECT_NE(std::find(g_calls.begin(), g_calls.end(), "good.Update@1"), g_calls.end());
  EXPECT_NE(std::find(g_calls.begin(), g_calls.end(), "good.LateUpdate@1"), g_calls.end());
  (void)good;
}

TEST_F(LifecycleTest, FindsSeeActiveObjectsOnly) {
  Recorder* r = Make("target");
  EXPECT_EQ(FindObjectOfType<Recorder>(), r);
  EXPECT_EQ(GameObject::Find("target"), r->gameObject());
  r->gameObject()->SetActive(false);
  EXPECT_EQ(FindObjectOfType<Recorder>(), nullptr);
  EXPECT_EQ(GameObject::Find("target"), nullptr);
  EXPECT_EQ(FindAnyObject("target"), r->gameObject());  // the driver's find sees inactive ones
}

}  // namespace

namespace {

// Whatever joins a tree after it was marked (a child parented under it, a component added to
// it) goes with the tree at the end of the frame instead of outliving its parent.
TEST_F(LifecycleTest, LateAdditionsToADyingTreeGoWithIt) {
  GameObject* doomed = CreateGameObject("doomed");
  GameObject* stray = CreateGameObject("stray");
  Ref<GameObject> strayRef = stray;
  Recorder* strayRecorder = stray->AddComponent<Recorder>();
  strayRecorder->id = "stray";
  const std::size_t componentsBefore = World::Get().components().size();

  Destroy(doomed);
  stray->transform()->SetParent(doomed->transform());
  Ref<Recorder> late = doomed->AddComponent<Recorder>();
  late->id = "late";
  world.Step();

  EXPECT_FALSE(strayRef);
  EXPECT_FALSE(late);
  EXPECT_EQ(FindAnyObject("stray"), nullptr);
  EXPECT_EQ(World::Get().components().size(), componentsBefore - 1);
  EXPECT_NE(std::find(g_calls.begin(), g_calls.end(), "stray.OnDestroy"), g_calls.end());
  g_calls.clear();
  world.Step(2);
  EXPECT_TRUE(g_calls.empty());
}

}  // namespace

namespace {

// Destroying one component leaves its object and the other components alone: the destroyed
// one hears OnDisable then OnDestroy at the end of the frame and nothing after.
TEST_F(LifecycleTest, DestroyingOneComponentDisablesThenDestroysItAndTheObjectStays) {
  Recorder* a = Make("a");
  Recorder* b = nullptr;
  {
    ConstructionScope scope;
    b = a->gameObject()->AddComponent<Recorder>();
    b->id = "b";
  }
  world.Step();
  g_calls.clear();
  Ref<Recorder> bRef = b;
  Destroy(b);
  world.Step();
  const std::vector<std::string> expected = {"a.Update@2", "a.LateUpdate@2", "b.OnDisable",
                                             "b.OnDestroy"};
  EXPECT_EQ(g_calls, expected);
  EXPECT_FALSE(bRef);
  ASSERT_TRUE(FindAnyObject("a"));
  EXPECT_EQ(FindAnyObject("a")->GetComponent<Recorder>(), a);
  g_calls.clear();
  world.Step();
  EXPECT_EQ(g_calls, (std::vector<std::string>{"a.Update@3", "a.LateUpdate@3"}));
}

// A component enabled by another's Update has missed this frame's Start phase: it starts at
// the next one, and never updates before it started. Both creation orders.
TEST_F(LifecycleTest, AComponentEnabledDuringUpdateStartsBeforeItsFirstUpdate) {
  for (bool enablerFirst : {true, false}) {
    World::Reset();
    g_calls.clear();
    Recorder* enabler = nullptr;
    Recorder* late = nullptr;
    if (enablerFirst) enabler = Make("enabler");
    late = Make("late");
    late->enabled(false);
    if (!enablerFirst) enabler = Make("enabler");
    world.Step(2);
    g_calls.clear();
    enabler->onUpdate = [late](Recorder& self) {
      late->enabled(true);
      self.onUpdate = nullptr;
    };
    world.Step(2);
    std::vector<std::string> lateCalls;
    for (const auto& c : g_calls)
      if (c.rfind("late.", 0) == 0) lateCalls.push_back(c);
    const std::vector<std::string> expected = {"late.OnEnable", "late.Start@4", "late.Update@4",
                                               "late.LateUpdate@4"};
    EXPECT_EQ(lateCalls, expected) << (enablerFirst ? "enabler first" : "enabler second");
  }
}

int g_fixedSteps = 0;

// The fixed-step cap holds after a stall, and the backlog it could not run is dropped
// instead of spilling into the frames after it.
TEST_F(LifecycleTest, AfterAStallTheFixedStepCapHoldsAndTheBacklogIsDropped) {
  World::AddSystem("lifecycle-test fixed-step count", SystemPhase::FixedStep, 100,
                   [] { ++g_fixedSteps; });
  struct Case {
    float timeScale;
    double stall;  // real seconds of the long frame
    int during;    // fixed steps run in it
  } cases[] = {
      {1.0f, 5.0, 5},   // real time capped at 0.1 s: five steps, not 250
      {4.0f, 0.1, 8},   // 0.4 s of game time: the cap of 8
      {50.0f, 0.1, 8},  // 5 s of game time: still 8
  };
  for (const Case& c : cases) {
    World::Reset();
    Time::timeScale = c.timeScale;
    g_fixedSteps = 0;
    world.Step(1, c.stall);
    EXPECT_EQ(g_fixedSteps, c.during) << c.timeScale;
    Time::timeScale = 1;
    g_fixedSteps = 0;
    world.Step(6, 1.0 / 60.0);  // 0.1 s of ordinary frames after the stall
    EXPECT_EQ(g_fixedSteps, 5) << c.timeScale;
  }
  EXPECT_EQ(Time::maximumFixedSteps, 8);
}

}  // namespace
