#include <gtest/gtest.h>

#include <vector>

#include "platform/core/engine.h"
#include "support/test_world.h"

using namespace tov;

namespace {

Event<int> g_broadcast;

struct Listener : Behaviour {
  std::vector<int>* heard = nullptr;
  int tag = 0;
  Subscription subscription;
  void Awake() override {
    subscription = g_broadcast.Subscribe([this](int v) { heard->push_back(tag * 100 + v); }, this);
  }
};

struct EventTest : ::testing::Test {
  test::TestWorld world;
  std::vector<int> heard;
  Listener* Make(int tag) {
    ConstructionScope scope;
    auto* l = CreateGameObject("listener")->AddComponent<Listener>();
    l->heard = &heard;
    l->tag = tag;
    return l;
  }
};

TEST_F(EventTest, HandlersRunInSubscriptionOrder) {
  Make(1);
  Make(2);
  Make(3);
  g_broadcast.Invoke(5);
  EXPECT_EQ(heard, (std::vector<int>{105, 205, 305}));
}

TEST_F(EventTest, DestroyedComponentIsNeverCalled) {
  Listener* a = Make(1);
  Make(2);
  Destroy(a->gameObject());
  g_broadcast.Invoke(1);  // marked, not yet removed: already silent
  world.Step();
  g_broadcast.Invoke(2);  // removed: its subscription went with it
  EXPECT_EQ(heard, (std::vector<int>{201, 202}));
  EXPECT_EQ(g_broadcast.SubscriberCount(), 1);
}

TEST_F(EventTest, ThrowingHandlerIsLoggedAndTheRestStillRun) {
  Make(1);
  Subscription bad = g_broadcast.Subscribe([](int) { throw std::runtime_error("handler broke"); });
  Make(2);
  g_broadcast.Invoke(7);
  EXPECT_EQ(heard, (std::vector<int>{107, 207}));
  EXPECT_TRUE(Debug::Contains("handler broke"));
}

TEST_F(EventTest, SubscribingOrUnsubscribingDuringABroadcastIsSafe) {
  Subscription late;
  Subscription self;
  int lateCalls = 0;
  self = g_broadcast.Subscribe([&](int) {
    self.Unsubscribe();
    late = g_broadcast.Subscribe([&](int) { ++lateCalls; });
  });
  Make(1);
  g_broadcast.Invoke(1);
  EXPECT_EQ(heard, std::vector<int>{101});
  EXPECT_EQ(lateCalls, 0);  // joined during the broadcast: hears the next one
  g_broadcast.Invoke(2);
  EXPECT_EQ(lateCalls, 1);
}

}  // namespace

namespace {

TEST_F(EventTest, ASubscriptionUnsubscribesWhenItGoesAway) {
  int calls = 0;
  {
    Subscription scoped = g_broadcast.Subscribe([&](int) { ++calls; });
    g_broadcast.Invoke(1);
  }
  g_broadcast.Invoke(2);
  EXPECT_EQ(calls, 1);
  EXPECT_EQ(g_broadcast.SubscriberCount(), 0);
}

}  // namespace

namespace {

// A process-wide event outlives the scenes whose components subscribed to it: a handler
// whose owner is gone must leave the list even when nothing unsubscribed it.
TEST_F(EventTest, HandlersOfGoneOwnersAreDroppedFromTheList) {
  Event<int> longLived;
  std::vector<Subscription> kept;  // held elsewhere, so only the owner's end removes them
  for (int round = 0; round < 10; ++round) {
    auto* owner = CreateGameObject("owner")->AddComponent<Listener>();
    kept.push_back(longLived.Subscribe([&](int v) { heard.push_back(v); }, owner));
    Destroy(owner->gameObject());
    world.Step();
  }
  EXPECT_LE(longLived.SlotCount(), 1u);  // the last owner's, dropped at the next tidy-up
  longLived.Invoke(3);
  EXPECT_EQ(longLived.SlotCount(), 0u);
  EXPECT_TRUE(heard.empty());
}

}  // namespace
