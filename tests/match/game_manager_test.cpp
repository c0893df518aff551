/*
 * Exercises the match manager without drawing anything, judging it by what it leaves behind:
 * recorded analytics and ad calls, played cues, active panels, label texts, the clock and a few
 * static flags. A typical test builds a MatchStage, steps the world once so Start runs, calls
 * LetsStartTheGame, changes objectives or calls a button handler, then reads the results back
 * through MatchStage's static helpers. The game mode, time scale, ended flag and selected map are
 * statics that outlive a stage, so tests set them before use and put changed ones back.
 */
#include "match/game_manager.h"

#include <gtest/gtest.h>

#include <optional>

#include "enemies/enemy_manager.h"
#include "match/mode_manager.h"
#include "match_fixture.h"
#include "platform/services/app_info.h"

namespace tov {
namespace {

using test::MatchStage;
using Json = nlohmann::json;

// What the enemies would hear.
struct BroadcastLog {
  // Holds copies of the broadcast's arguments, so a row can inspect them after the call that
  // raised them has returned.
  struct Broadcast {
    EnemyState state;
    std::string name;
    bool value;
  };
  std::vector<Broadcast> heard;
  // The handler captures this, so a log has to stay where it was built; a copy's callback would
  // still fill the original. Declared after heard, so the vector exists before the first broadcast
  // can arrive and outlives the subscription.
  Subscription listening =
      EnemyManager::ChangeState.Subscribe([this](EnemyState s, std::string n, bool v) {
        heard.push_back({s, n, v});
      });
};

// GoogleTest builds a new fixture for each test. The stage must stay declared above gm, because
// the reference is bound from the manager that the stage's constructor creates.
struct GameManagerTest : ::testing::Test {
  MatchStage stage;
  GameManager& gm = *stage.manager;

  void SetUp() override {
    ModeManager::gameMode = GameMode::Hide;
    Time::timeScale = 0;  // as a restart from the pause panel leaves it
    stage.world.Step();   // Start: instructions open, the world held
  }
  // Empties the service log after starting, so Calls() begins with what the test itself causes and
  // not with the "Start" progression. Cues are read from the world's cue sources and are not
  // cleared here, which is why tests take a cue count first and pass it to Cues().
  void Started() {
    gm.LetsStartTheGame();
    Services::Events().Clear();
  }
};

TEST_F(GameManagerTest, SceneStartOpensTheInstructionsAndHoldsTheWorld) {
  EXPECT_TRUE(GameManager::instance == &gm);
  // The stage's constructor set this flag to false and SetUp set the time scale to 0, so both
  // values checked here must have been changed by the first step.
  EXPECT_TRUE(PlayerMovement::isGameEnded);
  EXPECT_EQ(Time::timeScale, 1.0f);
  EXPECT_TRUE(MatchStage::Find("instructionsPanel")->activeSelf());
  EXPECT_FALSE(MatchStage::Find("gameplayUI")->activeSelf());
}

TEST_F(GameManagerTest, StartingRunsTheClockAndSwapsThePanels) {
  // A leftover fill from an earlier match; without it the zero expected below would not show that
  // starting resets the bar.
  gm.coinsProgress->fillAmount(0.7f);
  gm.LetsStartTheGame();
  EXPECT_EQ(MatchStage::Calls(), std::vector<Json>{MatchStage::Progression("Start", "LevelHide")});
  EXPECT_EQ(MatchStage::Cues(), std::vector<std::string>{"ButtonClick"});
  EXPECT_TRUE(stage.clock->running);
  EXPECT_FALSE(PlayerMovement::isGameEnded);
  EXPECT_EQ(gm.coinsProgress->fillAmount(), 0.0f);
  EXPECT_EQ(gm.diamondProgress->fillAmount(), 0.0f);
  EXPECT_TRUE(MatchStage::Find("gameplayUI")->activeSelf());
  stage.world.StepSeconds(0.5);  // the close animation hides the instructions
  EXPECT_FALSE(MatchStage::Find("instructionsPanel")->activeSelf());
}

TEST(GameManagerNames, ProgressionNameFollowsTheMode) {
  const std::pair<GameMode, const char*> cases[] = {
      {GameMode::Hide, "LevelHide"},
      {GameMode::Seek, "LevelSeek"},
      {GameMode::CoinCollection, "LevelCoinCollection"},
      {GameMode::DiamondCollection, "LevelDiamondCollection"},
  };
  for (auto [mode, name] : cases) {
    // A new stage for each mode gives each case an empty service log. The log is not cleared after
    // the start here, since the "Start" entry is part of what is checked.
    MatchStage stage;
    ModeManager::gameMode = mode;
    stage.world.Step();
    stage.manager->LetsStartTheGame();
    stage.manager->GoToHome();
    EXPECT_EQ(MatchStage::Calls(), (std::vector<Json>{MatchStage::Progression("Start", name),
                                                      MatchStage::Progression("Fail", name),
                                                      MatchStage::Interstitial()}));
  }
  ModeManager::gameMode = GameMode::Hide;
}

// One row of the outcome table: the slots as they stand when IsGameCompleted is called.
struct OutcomeRow {
  const char* what;
  // An empty slot means the match has no such record, which differs from Objective{}. The rows
  // expect a missing diamond record not to block a win, and a missing time record to leave an open
  // match undecided unless the player is caught.
  std::optional<Objective> coins, diamonds, agents, time;
  bool caught;
  bool endedBefore;  // the world was already held (a match that had ended)
  // expectations
  bool complete, fail, ended, victory;
};

TEST(GameManagerOutcome, OutcomeTableRowByRow) {
  // Each pair is the current amount, then the goal: {1, 3} is one of three collected, and {2, 2}
  // is a time limit just reached.
  const Objective met{3, 3}, open{1, 3}, timeUp{2, 2}, timeLeft{1, 2};
  // Winning and being caught are not exclusive: "won and caught" expects Complete, then Fail, then
  // one advert, both cues, the enemies' taunt and still the victory image. "undecided after the
  // end" expects neither progression, yet the end panel opens with the lose image and an advert is
  // requested, because the world was already held.
  const OutcomeRow rows[] = {
      {"won, time reached", met, met, Objective{}, timeUp, false, false, true, false, true, true},
      {"won, time left", met, met, Objective{}, timeLeft, false, false, true, false, true, true},
      {"won and caught", met, std::nullopt, Objective{}, timeLeft, true, false, true, true, true,
       true},
      {"not won, time reached", open, met, Objective{}, timeUp, false, false, false, true, true,
       false},
      {"not won, time reached, caught", met, open, Objective{}, timeUp, true, false, false, true,
       true, false},
      {"not won, caught", open, open, Objective{}, timeLeft, true, false, false, true, true, false},
      {"undecided", open, met, Objective{}, timeLeft, false, false, false, false, false, false},
      {"undecided after the end", open, met, Objective{}, timeLeft, false, true, false, false, true,
       false},
      {"agents goal open", met, met, Objective{0, 1}, timeLeft, false, false, false, false, false,
       false},
      {"no time record", open, met, Objective{}, std::nullopt, false, false, false, false, false,
       false},
      {"no time record, caught", open, met, Objective{}, std::nullopt, true, false, false, true,
       true, false},
  };
  for (const OutcomeRow& row : rows) {
    SCOPED_TRACE(row.what);
    MatchStage s;
    GameManager& m = *s.manager;
    s.world.Step();
    m.LetsStartTheGame();
    Services::Events().Clear();
    const std::size_t cuesBefore = MatchStage::Cues().size();
    // Subscribed after the start, so only broadcasts raised by the IsGameCompleted call below are
    // counted.
    BroadcastLog broadcasts;
    m.coinObjective = row.coins;
    m.diamondsObjective = row.diamonds;
    m.agentObjective = row.agents;
    m.timeObjective = row.time;
    // Has to come after LetsStartTheGame, which clears this flag and would wipe out the row's
    // starting state.
    PlayerMovement::isGameEnded = row.endedBefore;

    m.IsGameCompleted(row.caught, "");

    // Built in the order the calls must arrive: Complete before Fail, and the advert last. The
    // vectors are compared whole, so an extra or swapped call fails the row.
    std::vector<Json> expected;
    if (row.complete) expected.push_back(MatchStage::Progression("Complete", "LevelHide"));
    if (row.fail) expected.push_back(MatchStage::Progression("Fail", "LevelHide"));
    if (row.ended) expected.push_back(MatchStage::Interstitial());
    EXPECT_EQ(MatchStage::Calls(), expected);
    std::vector<std::string> cues;
    if (row.complete) cues.push_back("GameCompletion");
    if (row.fail) cues.push_back("GameLose");
    EXPECT_EQ(MatchStage::Cues(cuesBefore), cues);
    EXPECT_EQ(PlayerMovement::isGameEnded, row.ended);
    EXPECT_EQ(MatchStage::Find("gameEndPanel")->activeSelf(), row.ended);
    EXPECT_EQ(MatchStage::Find("particleSystem")->activeSelf(), row.complete);
    EXPECT_EQ(s.clock->running, !row.ended);
    // Both images start hidden and an undecided match shows neither, so they are compared only
    // when the match has ended.
    if (row.ended) {
      EXPECT_EQ(MatchStage::Find("vicotryImage")->activeSelf(), row.victory);
      EXPECT_EQ(MatchStage::Find("loseImage")->activeSelf(), !row.victory);
    }
    // An assertion rather than an expectation, because heard[0] is read next. If it fails, the
    // test function returns and the remaining rows do not run.
    ASSERT_EQ(broadcasts.heard.size(), row.fail ? 1u : 0u);
    if (row.fail) {
      EXPECT_EQ(broadcasts.heard[0].state, EnemyState::Dance);
      EXPECT_EQ(broadcasts.heard[0].name, "Taunt");
      EXPECT_TRUE(broadcasts.heard[0].value);
    }
  }
}

// With a goal of 4 the first coin fills a quarter of the bar, the third still reports nothing, and
// the fourth sends Complete and the advert. A fifth coin must leave the amount at 4 and the log at
// two entries.
TEST_F(GameManagerTest, LastCoinWinsAndLaterCoinsChangeNothing) {
  gm.coinObjective = Objective{0, 4};
  gm.diamondsObjective = std::nullopt;
  gm.agentObjective = Objective{};
  gm.timeObjective = Objective{0, 5};
  Started();
  gm.UpdateCoinsObjective();
  EXPECT_FLOAT_EQ(gm.coinsProgress->fillAmount(), 0.25f);
  gm.UpdateCoinsObjective();
  gm.UpdateCoinsObjective();
  EXPECT_TRUE(MatchStage::Calls().empty());
  gm.UpdateCoinsObjective();
  EXPECT_EQ(gm.coinObjective->currentAmount, 4);
  EXPECT_EQ(MatchStage::Calls(),
            (std::vector<Json>{MatchStage::Progression("Complete", "LevelHide"),
                               MatchStage::Interstitial()}));
  EXPECT_TRUE(PlayerMovement::isGameEnded);

  gm.UpdateCoinsObjective();
  EXPECT_EQ(gm.coinObjective->currentAmount, 4);
  EXPECT_EQ(MatchStage::Calls().size(), 2u);
}

// Unlike coins, diamonds keep counting after the win. With a goal of 2, the second and third
// pickups each send Complete and an advert, giving four entries; the amount reaches 3 while the
// bar reads 1.0.
TEST_F(GameManagerTest, DiamondsBeyondTheGoalCountAndDecideAgain) {
  gm.coinObjective = std::nullopt;
  gm.diamondsObjective = Objective{0, 2};
  gm.agentObjective = Objective{};
  gm.timeObjective = Objective{0, 3};
  Started();
  gm.UpdateDiamondsObjective();
  EXPECT_FLOAT_EQ(gm.diamondProgress->fillAmount(), 0.5f);
  gm.UpdateDiamondsObjective();
  gm.UpdateDiamondsObjective();
  EXPECT_EQ(gm.diamondsObjective->currentAmount, 3);
  EXPECT_FLOAT_EQ(gm.diamondProgress->fillAmount(), 1.0f);
  const std::vector<Json> once{MatchStage::Progression("Complete", "LevelHide"),
                               MatchStage::Interstitial()};
  std::vector<Json> twice = once;
  // Copies from once rather than from twice itself, since growing a vector can invalidate
  // iterators into it.
  twice.insert(twice.end(), once.begin(), once.end());
  EXPECT_EQ(MatchStage::Calls(), twice);
  EXPECT_EQ(MatchStage::TextOf("userDiamonds"), "3");
  EXPECT_EQ(MatchStage::TextOf("targetDiamonds"), "2");
}

TEST_F(GameManagerTest, EndPanelLabelsShowTheRecordsAndTheClockTextOnlyWhenItDecided) {
  gm.coinObjective = Objective{0, 1};
  gm.diamondsObjective = Objective{2, 3};
  gm.agentObjective = Objective{};
  gm.timeObjective = Objective{0, 4};
  Started();
  gm.UpdateCoinsObjective();  // coins met, diamonds open: nothing decided yet
  EXPECT_FALSE(PlayerMovement::isGameEnded);
  gm.UpdateDiamondsObjective();  // won through a pickup: no clock text
  EXPECT_EQ(MatchStage::TextOf("targetCoins"), "1");
  EXPECT_EQ(MatchStage::TextOf("userCoins"), "1");
  EXPECT_EQ(MatchStage::TextOf("targetDiamonds"), "3");
  EXPECT_EQ(MatchStage::TextOf("userDiamonds"), "3");
  EXPECT_EQ(MatchStage::TextOf("targetTime"), "4");
  EXPECT_EQ(MatchStage::TextOf("userTime"), "");

  // The clock needs its own match, because the first one has already been decided by a pickup.
  // Time 1 of 2 decides nothing; time 2 of 2 ends the match with the coins still open, and the
  // text passed with that call is the one shown.
  MatchStage other;
  other.world.Step();
  GameManager& m = *other.manager;
  m.coinObjective = Objective{0, 9};
  m.diamondsObjective = std::nullopt;
  m.agentObjective = Objective{};
  m.timeObjective = Objective{0, 2};
  m.LetsStartTheGame();
  m.UpdateTimeObjective(1, "01 : 00");
  EXPECT_FALSE(PlayerMovement::isGameEnded);
  m.UpdateTimeObjective(2, "02 : 00");
  EXPECT_TRUE(PlayerMovement::isGameEnded);
  EXPECT_EQ(MatchStage::TextOf("userTime"), "02 : 00");
  EXPECT_EQ(MatchStage::TextOf("targetTime"), "2");
  EXPECT_EQ(MatchStage::TextOf("userCoins"), "0");
  EXPECT_EQ(MatchStage::TextOf("userDiamonds"), "");  // no diamond record
}

TEST_F(GameManagerTest, PauseHoldsGameTimeAndTheClock) {
  gm.timeObjective = Objective{0, 10};
  Started();
  stage.world.StepSeconds(3);
  const std::size_t cuesBefore = MatchStage::Cues().size();
  gm.PauseGame(true);
  EXPECT_EQ(MatchStage::Cues(cuesBefore), std::vector<std::string>{"ButtonClick"});
  EXPECT_EQ(Time::timeScale, 0.0f);
  EXPECT_TRUE(MatchStage::Find("pausePanel")->activeSelf());
  const float at = stage.clock->GetRawElapsedTime();
  const std::string shown = MatchStage::TextOf("timerText");
  // Twenty seconds is well past the ten-second goal, so a clock that kept running would show up
  // here.
  stage.world.StepSeconds(20);
  EXPECT_FLOAT_EQ(stage.clock->GetRawElapsedTime(), at);
  EXPECT_EQ(MatchStage::TextOf("timerText"), shown);
  // The panel pops up in real time although game time stands still.
  EXPECT_FLOAT_EQ(MatchStage::Find("pausePanel")->transform()->GetChild(0)->localScale().x, 1.0f);

  // Counted again because the twenty seconds stepped above outlast the two-second test clips, so
  // the earlier count may no longer match the listed cue sources.
  const std::size_t cuesBeforeResume = MatchStage::Cues().size();
  gm.PauseGame(false);
  EXPECT_EQ(MatchStage::Cues(cuesBeforeResume), std::vector<std::string>{"ButtonClick"});
  EXPECT_EQ(Time::timeScale, 1.0f);
  stage.world.StepSeconds(1);
  EXPECT_FALSE(MatchStage::Find("pausePanel")->activeSelf());
  // A little under the full second stepped, so the check does not depend on exact frame timing.
  EXPECT_GT(stage.clock->GetRawElapsedTime(), at + 0.9f);
  EXPECT_TRUE(MatchStage::Calls().empty());  // pausing tells no service
}

TEST_F(GameManagerTest, RestartSendsTheDesignEventAndReloadsGameplay) {
  int built = 0;
  SceneManager::Register("Gameplay", [&built] { ++built; });
  Started();
  const std::size_t cuesBefore = MatchStage::Cues().size();
  gm.RestartGame();
  EXPECT_EQ(MatchStage::Cues(cuesBefore), std::vector<std::string>{"ButtonClick"});
  const std::string name = std::string(AppInfo::DisplayName()) + ":" +
                           std::string(AppInfo::Version()) + ":Restart:Restart Game";
  EXPECT_EQ(MatchStage::Calls(), (std::vector<Json>{{{"kind", "design"}, {"name", name}}}));
  stage.world.Step();
  EXPECT_EQ(built, 1);
  EXPECT_EQ(SceneManager::ActiveSceneName(), "Gameplay");
}

TEST_F(GameManagerTest, HomeFailsTheMatchLoadsHomeAndRequestsAnAdvert) {
  SceneManager::Register("Home Scene", [] { CreateGameObject("home marker"); });
  ModeManager::gameMode = GameMode::CoinCollection;
  Started();
  const std::size_t cuesBefore = MatchStage::Cues().size();
  gm.GoToHome();
  EXPECT_EQ(MatchStage::Cues(cuesBefore), std::vector<std::string>{"ButtonClick"});
  EXPECT_EQ(MatchStage::Calls(),
            (std::vector<Json>{MatchStage::Progression("Fail", "LevelCoinCollection"),
                               MatchStage::Interstitial()}));
  // The scene change is checked after this step. From here on the test looks only at statics and
  // lookups by name, not at gm, whose scene has been replaced.
  stage.world.Step();
  EXPECT_EQ(SceneManager::ActiveSceneName(), "Home Scene");
  EXPECT_NE(FindAnyObject("home marker"), nullptr);
  EXPECT_FALSE(GameManager::instance);
  ModeManager::gameMode = GameMode::Hide;
}

TEST(GameManagerLevel, CreatesTheSelectedMapsLevelNamedAfterIt) {
  test::TestWorld world;
  // Each template puts one named child under its root, so the child's name tells which template
  // was used.
  auto level = [](const std::string& marker) {
    return Prefab{marker,
                  [marker](GameObject& root) { CreateGameObject(marker, root.transform()); }};
  };
  const Maps saved = GameManager::selectedMap;
  for (Maps map : {Maps::Mall, Maps::Home}) {
    // Clears the previous map's objects, so the lookup by name below cannot find an older level.
    World::Reset();
    GameManager::selectedMap = map;
    GameObject* holder = CreateGameObject("GameManager");
    {
      // The templates are assigned inside the scope, and the level is looked up as soon as it
      // closes, with no world step between.
      ConstructionScope scope;
      auto* gm = holder->AddComponent<GameManager>();
      gm->levelsPrefab = {level("mall floor"), level("home floor"), level("playground floor")};
    }
    GameObject* created = FindAnyObject(NameOf(map));
    ASSERT_NE(created, nullptr);
    EXPECT_EQ(created->transform()->parent(), nullptr);
    ASSERT_EQ(created->transform()->childCount(), 1);
    EXPECT_EQ(created->transform()->GetChild(0)->gameObject()->name,
              map == Maps::Mall ? "mall floor" : "home floor");
  }
  // A map without a template is logged, not a crash.
  World::Reset();
  GameManager::selectedMap = Maps::PlayGround;
  {
    // Only one template is given, whereas the playground's was third in the list above, so the
    // selected map has no entry.
    ConstructionScope scope;
    CreateGameObject("GameManager")->AddComponent<GameManager>()->levelsPrefab = {level("x")};
  }
  EXPECT_TRUE(Debug::Contains("No level template for the map PlayGround"));
  GameManager::selectedMap = saved;
}

}  // namespace
}  // namespace tov
