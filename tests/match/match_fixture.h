#pragma once
// A headless gameplay stage for the match components: a game manager with its panels,
// labels and bars, a clock, the panel animator, a sound service whose cues can be read
// back, and recording doubles for the ads and analytics services.
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "frontend/panel_animations.h"
#include "frontend/sound_manager.h"
#include "match/game_manager.h"
#include "match/stopwatch.h"
#include "platform/core/engine.h"
#include "platform/prefs/prefs.h"
#include "platform/services/scripted_ads.h"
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
    {
      // Without a main source every cue plays on a source of its own, so the cue sources
      // list the cues in the order they were played.
      ConstructionScope scope;
      auto* sound = CreateGameObject("SoundManager")->AddComponent<SoundManager>();
      sound->gameCompletion = Clip("GameCompletion");
      sound->gameLose = Clip("GameLose");
      sound->buttonClick = Clip("ButtonClick");
    }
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

  // The cues played so far, by clip name; `since` skips the first ones.
  static std::vector<std::string> Cues(std::size_t since = 0) {
    std::vector<std::string> out;
    for (GameObject* go : World::Get().HierarchyOrder()) {
      if (go->name != "Cue Source") continue;
      auto* source = go->GetComponent<AudioSource>();
      if (source && source->clip) out.push_back(source->clip->Name());
    }
    if (since >= out.size()) return {};
    return {out.begin() + static_cast<std::ptrdiff_t>(since), out.end()};
  }

  static GameObject* Find(const std::string& name) { return FindAnyObject(name); }
  static std::string TextOf(const std::string& name) {
    return Find(name)->GetComponent<ui::Text>()->text;
  }

 private:
  // Long enough to outlast the frames a test steps after a cue.
  static AudioClipPtr Clip(const std::string& name) {
    return MakeClip(name, std::vector<float>(AudioClip::kDefaultSampleRate * 2, 0.0f));
  }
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
