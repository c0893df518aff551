#pragma once
// A headless gameplay stage for the match components: a game manager with its panels,
// labels and bars, a clock, the panel animator, and recording doubles for the ads and
// analytics services.
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "frontend/panel_animations.h"
#include "match/game_manager.h"
#include "match/stopwatch.h"
#include "platform/core/engine.h"
#include "platform/prefs/prefs.h"
#include "platform/services/services.h"
#include "platform/ui/image.h"
#include "platform/ui/text.h"
#include "player/player_movement.h"
#include "support/test_world.h"

namespace tov::test {

class MatchStage {
 public:
  TestWorld world;
  GameManager* manager = nullptr;
  Stopwatch* clock = nullptr;

  MatchStage() {
    Prefs::Open(world.dataDir() + "/prefs.db");
    Services::Reset();
    Services::SetAnalytics(std::make_unique<RecordingAnalytics>(Services::Events()));
    Services::SetAds(std::make_unique<ScriptedAds>(RunInline, Services::Events()));
    PlayerMovement::isGameEnded = false;

    CreateGameObject("PanelAnimations")->AddComponent<PanelAnimations>();
    GameObject* holder = CreateGameObject("GameManager");
    manager = holder->AddComponent<GameManager>();
    manager->instructionsPanel = Panel("instructionsPanel");
    manager->gameplayUI = Panel("gameplayUI");
    manager->gameEndPanel = Panel("gameEndPanel");
    manager->pausePanel = Panel("pausePanel");
    manager->coinsProgress = CreateGameObject("coinsProgress")->AddComponent<ui::Image>();
    manager->diamondProgress = CreateGameObject("diamondProgress")->AddComponent<ui::Image>();
    manager->targetCoins = Label("targetCoins");
    manager->targetDiamonds = Label("targetDiamonds");
    manager->targetTime = Label("targetTime");
    manager->userCoins = Label("userCoins");
    manager->userDiamonds = Label("userDiamonds");
    manager->userTime = Label("userTime");
    manager->vicotryImage = Hidden("vicotryImage");
    manager->loseImage = Hidden("loseImage");
    manager->particleSystem = Hidden("particleSystem");

    GameObject* clockHolder = CreateGameObject("Stopwatch");
    clock = clockHolder->AddComponent<Stopwatch>();
    clock->timerText = Label("timerText");
  }
  ~MatchStage() {
    Services::Reset();
    Prefs::Close();
  }

  // Analytics and ad requests in order, without the ads' result entries.
  static std::vector<nlohmann::json> Calls() {
    std::vector<nlohmann::json> out;
    for (auto& e : Services::Events().Since(0))
      if (e["kind"] != "ad_result") out.push_back(e);
    return out;
  }
  static nlohmann::json Progression(const std::string& status, const std::string& name) {
    return {{"kind", "progression"}, {"status", status}, {"name", name}};
  }
  static nlohmann::json Interstitial() {
    return {{"kind", "ad"}, {"type", "interstitial"}, {"available", true}};
  }

  static GameObject* Find(const std::string& name) { return FindAnyObject(name); }
  static std::string TextOf(const std::string& name) {
    return Find(name)->GetComponent<ui::Text>()->text;
  }

 private:
  static GameObject* Panel(const std::string& name) {
    GameObject* panel = CreateGameObject(name);
    CreateGameObject("Content", panel->transform());
    panel->SetActive(false);
    return panel;
  }
  static ui::Text* Label(const std::string& name) {
    return CreateGameObject(name)->AddComponent<ui::Text>();
  }
  static GameObject* Hidden(const std::string& name) {
    GameObject* go = CreateGameObject(name);
    go->SetActive(false);
    return go;
  }
};

}  // namespace tov::test
