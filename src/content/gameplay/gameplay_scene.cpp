#include "content/gameplay/gameplay_scene.h"

#include <algorithm>
#include <cmath>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "content/level/level_builder.h"
#include "content/level/map_parser.h"
#include "content/player/player_object.h"
#include "content/scene_parts.h"
#include "content/sounds/sounds.h"
#include "content/templates/flip_sprites.h"
#include "content/templates/templates.h"
#include "content/templates/wallet.h"
#include "enemies/enemy_manager.h"
#include "frontend/panel_animations.h"
#include "frontend/toast.h"
#include "match/game_manager.h"
#include "match/match_map.h"
#include "match/match_recorder.h"
#include "match/mode_manager.h"
#include "match/stopwatch.h"
#include "platform/core/engine.h"
#include "platform/render/components.h"
#include "platform/ui/button.h"
#include "platform/ui/canvas.h"
#include "platform/ui/canvas_group.h"
#include "platform/ui/image.h"
#include "platform/ui/rect_transform.h"
#include "platform/ui/text.h"
#include "platform/ui/theme.h"
#include "spawning/spawn_manager.h"

namespace tov::content {

namespace {

namespace theme = ui::theme;
using theme::Place;

void Bind(ui::Button* button, GameManager* manager, void (*action)(GameManager&)) {
  BindTo(button, manager, action);
}

ui::Text* Label(Transform* parent, const std::string& name, const std::string& text,
                const Place& place, float size = theme::kFontBody) {
  return theme::MakeLabel(parent, name, text, place, size);
}

// Where the follow camera stands over the player: 10 units out along the diagonal between
// +x and +z, 20 units up.
constexpr glm::vec3 kFollowOffset{7.0710678f, 20.0f, 7.0710678f};

// `focus` is where the player starts: the camera opens on the view it will follow from.
GameObject* BuildWorldView(glm::vec3 focus) {
  GameObject* camera = CreateGameObject("Main Camera");
  camera->tag = "MainCamera";
  camera->AddComponent<Camera>();
  camera->transform()->position(focus + kFollowOffset);
  camera->transform()->LookAt(focus, {0.0f, 1.0f, 0.0f});

  GameObject* sun = CreateGameObject("Directional Light");
  sun->AddComponent<Light>();
  // Turned to shine from behind the camera, so the wall faces it sees are the lit ones.
  sun->transform()->eulerAngles({50.0f, 210.0f, 0.0f});
  return camera;
}

// A full-screen panel without backing whose first child "Content" holds the controls.
GameObject* HudPanel(Transform* parent, const std::string& name) {
  GameObject* panel = theme::MakeElement(parent, name, Place::Fill());
  panel->AddComponent<ui::CanvasGroup>();
  theme::MakeElement(panel->transform(), "Content", Place::Fill());
  return panel;
}

struct EndLabels {
  ui::Text* target;
  ui::Text* user;
};

// The goals' columns on the end panel sit this far right of its centre, beside the map.
constexpr float kGoalsShift = 360.0f;

EndLabels EndRow(Transform* content, const std::string& title, const std::string& targetName,
                 const std::string& userName, float y) {
  const auto column = [y](float x, float width) {
    return Place::At({0.5f, 0.0f}, {kGoalsShift + x, y}, {width, 70});
  };
  Label(content, title + " Caption", title, column(-260, 300));
  ui::Text* target = Label(content, targetName, "", column(40, 200), theme::kFontHeading);
  ui::Text* user = Label(content, userName, "", column(260, 240), theme::kFontHeading);
  return {target, user};
}

// A coloured ribbon with a title across the top of the end panel, hidden at first.
GameObject* Banner(Transform* content, const std::string& name, const std::string& title,
                   glm::vec4 colour) {
  ui::Image* ribbon = theme::MakeImage(content, name, Place::At({0.5f, 0.0f}, {0, 40}, {760, 140}),
                                       colour, theme::kRadiusLarge);
  ribbon->raycastTarget = false;
  theme::MakeHudLabel(ribbon->transform(), "Text", title, Place::Fill(), theme::kFontTitle);
  ribbon->gameObject()->SetActive(false);
  return ribbon->gameObject();
}

// What the post-match map's lines and marks stand for, in one row under the goals.
void MapLegend(Transform* content, const MatchMap& map, float y) {
  GameObject* legend = theme::MakeElement(
      content, "MapLegend", Place::At({0.5f, 0.0f}, {kGoalsShift + 40, y}, {780, 60}));
  struct Entry {
    const char* label;
    glm::vec4 colour;
    glm::vec2 swatch;   // reference pixels
    float ring = 0.0f;  // a light ring around it, reference pixels
  };
  const float mark = 2.0f * map.placeRadius;
  const Entry entries[] = {{"Your path", map.pathColor, {44, map.pathWidth}},
                           {"Seekers", map.routeColor, {44, map.routeWidth}},
                           {"Seen", map.placeColor, {mark, mark}, map.placeRing}};
  float x = 0.0f;
  for (const Entry& entry : entries) {
    // The swatch sits on a piece of the map's card, so it looks as it does on the map.
    ui::Image* card = theme::MakeImage(legend->transform(), std::string(entry.label) + " Key",
                                       Place::At({0.0f, 0.5f}, {x, 0}, {64, 44}), map.color,
                                       theme::kRadiusSmall * 0.5f);
    card->raycastTarget = false;
    Transform* under = card->transform();
    if (entry.ring > 0.0f) {
      const glm::vec2 ring = entry.swatch + 2.0f * entry.ring;
      ui::Image* outer =
          theme::MakeImage(under, "Ring", Place::Center(ring), map.placeRingColor, ring.y * 0.5f);
      outer->raycastTarget = false;
      under = outer->transform();
    }
    ui::Image* swatch = theme::MakeImage(under, "Swatch", Place::Center(entry.swatch), entry.colour,
                                         entry.swatch.y * 0.5f);
    swatch->raycastTarget = false;
    Label(legend->transform(), entry.label, entry.label,
          Place::At({0.0f, 0.5f}, {x + 76, 0}, {190, 50}), theme::kFontSmall)
        ->alignment = ui::TextAnchor::MiddleLeft;
    x += 270.0f;
  }
}

// Bright pieces that burst over the end panel on a win.
GameObject* BuildWinEffect(Transform* parent) {
  GameObject* effect = theme::MakeElement(parent, "particleSystem", Place::Fill());
  const glm::vec4 colours[] = {theme::kPrimary, theme::kAccent, theme::kReward, theme::kSuccess,
                               theme::kDanger};
  for (int i = 0; i < 28; ++i) {
    const float x = 0.04f + 0.92f * static_cast<float>((i * 37) % 28) / 27.0f;
    const float y = 0.05f + 0.3f * static_cast<float>((i * 11) % 7) / 6.0f;
    const float size = 18.0f + static_cast<float>((i * 5) % 4) * 8.0f;
    ui::Image* piece = theme::MakeImage(effect->transform(), "Confetti",
                                        Place::At({x, y}, {0, 0}, {size, size * 0.6f}),
                                        colours[i % 5], theme::kRadiusSmall * 0.5f);
    piece->raycastTarget = false;
  }
  effect->SetActive(false);
  return effect;
}

// The scene's objective records: a level whose points give no coin, diamond or time goal
// keeps these. Nothing to collect and the agents goal are reached from the start, and a
// match without a time goal of its own still ends after one minute.
void SceneObjectives(GameManager& manager) {
  manager.coinObjective = Objective{0, 0};
  manager.diamondsObjective = Objective{0, 0};
  manager.timeObjective = Objective{0, 1};
  manager.agentObjective = Objective{0, 0};
}

// What the loading thread hands to the scene build: the map asked for and its prepared
// level (null when the map could not be prepared; `errors` then says why).
struct LoadedLevel {
  Maps map = Maps::Home;
  std::shared_ptr<const level::PreparedLevel> level;
  std::vector<std::string> errors;
};

// Where a map's navmesh is kept between runs.
std::string NavCacheFile(Maps map) {
  return Paths::InDataDir("navmesh/" + NameOf(map) + ".navmesh");
}

// Loading thread. Everything it needs was taken on the main thread.
std::shared_ptr<LoadedLevel> LoadLevel(Maps map, const std::string& navCacheFile,
                                       LoadProgress& progress) {
  auto loaded = std::make_shared<LoadedLevel>();
  loaded->map = map;
  level::PrepareResult result =
      level::PrepareLevelFile(level::LevelPath(NameOf(map)), &progress, navCacheFile);
  loaded->level = std::move(result.level);
  for (std::string& error : result.errors)
    loaded->errors.push_back("Level " + NameOf(map) + ": " + std::move(error));
  return loaded;
}

// One slot per map, indexed by Maps; only the loaded map has a template.
std::vector<Prefab> LevelTemplates(const LoadedLevel& loaded) {
  std::vector<Prefab> templates(kMapsCount);
  const int index = ToInt(loaded.map);
  // A map that cannot be prepared leaves no template.
  if (loaded.level && index >= 0 && index < kMapsCount) {
    // Each copy of the level carries its own spawn point registry.
    templates[index] = templates::WithSpawnPoints(level::LevelPrefab(loaded.level));
  }
  return templates;
}

// The player's start and the wall materials of the loaded map (the origin without one).
player::PlayerSetup PlayerSetupOf(const LoadedLevel& loaded) {
  player::PlayerSetup setup;
  if (!loaded.level) return setup;
  setup.feet = loaded.level->map.playerStart.position;
  setup.yaw = loaded.level->map.playerStart.yaw;
  setup.wallMaterials = {loaded.level->wallMaterial};
  return setup;
}

// The map from above for the post-match map: the walkable floors and the walls, framed
// to what they cover (the map's bounds when they cover nothing). Ground outside the play
// area stays off the picture, which then shows the play area large.
MapOutline OutlineOf(const LoadedLevel& loaded) {
  MapOutline outline;
  if (!loaded.level) return outline;
  const level::MapData& map = loaded.level->map;
  glm::vec2 lo(INFINITY), hi(-INFINITY);
  const auto cover = [&](glm::vec2 p) {
    lo = glm::min(lo, p);
    hi = glm::max(hi, p);
  };
  for (const level::FloorDesc& floor : map.floors) {
    if (!floor.navmesh) continue;
    outline.floors.push_back({floor.min, floor.max});
    cover(floor.min);
    cover(floor.max);
  }
  for (const level::WallDesc& wall : map.walls) {
    // The wall's length runs along its local x, which yaw g turns to (cos g, -sin g).
    const float yaw = glm::radians(wall.yaw);
    const glm::vec2 along = glm::vec2(std::cos(yaw), -std::sin(yaw)) * (wall.size.x * 0.5f);
    const MapOutline::Segment segment{wall.centerXZ - along, wall.centerXZ + along, wall.size.z};
    outline.walls.push_back(segment);
    cover(segment.from);
    cover(segment.to);
  }
  if (lo.x > hi.x) {
    lo = map.bounds.min;
    hi = map.bounds.max;
  }
  outline.min = lo;
  outline.max = hi;
  return outline;
}

// Builds the scene's objects into the world around the loaded level.
void BuildGameplayScene(const LoadedLevel& loaded) {
  for (const std::string& error : loaded.errors) Debug::Log(error);
  player::PlayerSetup playerSetup = PlayerSetupOf(loaded);
  playerSetup.camera = BuildWorldView(playerSetup.feet);
  // Kept from the first load on; the copy each later load brings removes itself.
  sounds::CreateSoundService();
  CreateGameObject("PanelAnimations")->AddComponent<PanelAnimations>();
  BuildToast();

  GameObject* canvas = theme::MakeCanvas("Canvas", 0);
  Transform* root = canvas->transform();

  // The game manager first: it creates the level, whose spawn points register before the
  // match set-up reads them.
  GameObject* managerObject = CreateGameObject("GameManager");
  auto* manager = managerObject->AddComponent<GameManager>();
  manager->levelsPrefab = LevelTemplates(loaded);
  SceneObjectives(*manager);

  // In-match interface.
  GameObject* hud = HudPanel(root, "gameplayUI");
  Transform* hudContent = theme::ContentOf(hud);
  ui::Text* timer = theme::MakeHudLabel(hudContent, "timerText", "00 : 00",
                                        Place::At({0.5f, 0.0f}, {0, 40}, {360, 90}));
  theme::MakeHudLabel(hudContent, "Coins Caption", "Coins",
                      Place::At({0.0f, 0.0f}, {40, 36}, {200, 50}), theme::kFontBody);
  manager->coinsProgress = theme::MakeBar(
      hudContent, "coinsProgress", Place::At({0.0f, 0.0f}, {40, 92}, {420, 36}), theme::kReward);
  theme::MakeHudLabel(hudContent, "Diamonds Caption", "Diamonds",
                      Place::At({0.0f, 0.0f}, {40, 140}, {260, 50}), theme::kFontBody);
  manager->diamondProgress = theme::MakeBar(
      hudContent, "diamondProgress", Place::At({0.0f, 0.0f}, {40, 196}, {420, 36}), theme::kAccent);
  Bind(theme::MakeButton(hudContent, "PauseGame(true)", "II",
                         Place::At({1.0f, 0.0f}, {-40, 36}, {120, 120})),
       manager, [](GameManager& m) { m.PauseGame(true); });
  playerSetup.hud = hudContent;
  player::AddPlayer(playerSetup);
  // The balances beside the pause button, driven by the one wallet of the run.
  templates::CreateWallet(hudContent, Place::At({1.0f, 0.0f}, {-190, 36}, {320, 154}));
  hud->SetActive(false);

  // Instructions with the goals.
  GameObject* instructions = theme::MakePanel(root, "instructionsPanel", {1100, 640});
  Transform* instructionsContent = theme::ContentOf(instructions);
  Label(instructionsContent, "Title", "How to win", Place::At({0.5f, 0.0f}, {0, 50}, {900, 90}),
        theme::kFontHeading);
  ui::Text* goals =
      Label(instructionsContent, "infoText", "", Place::At({0.5f, 0.0f}, {0, 150}, {960, 300}));
  goals->alignment = ui::TextAnchor::UpperLeft;
  Bind(theme::MakeButton(instructionsContent, "LetsStartTheGame", "Let's Go",
                         Place::At({0.5f, 1.0f}, {0, -50}, {420, 120})),
       manager, [](GameManager& m) { m.LetsStartTheGame(); });
  instructions->SetActive(false);

  // Pause.
  GameObject* pause = theme::MakePanel(root, "pausePanel", {760, 720});
  Transform* pauseContent = theme::ContentOf(pause);
  Label(pauseContent, "Title", "Paused", Place::At({0.5f, 0.0f}, {0, 50}, {600, 100}),
        theme::kFontTitle);
  Bind(theme::MakeButton(pauseContent, "PauseGame(false)", "Resume",
                         Place::At({0.5f, 0.0f}, {0, 220}, {460, 120}), theme::kAccent),
       manager, [](GameManager& m) { m.PauseGame(false); });
  Bind(theme::MakeButton(pauseContent, "RestartGame", "Restart",
                         Place::At({0.5f, 0.0f}, {0, 380}, {460, 120})),
       manager, [](GameManager& m) { m.RestartGame(); });
  Bind(theme::MakeButton(pauseContent, "GoToHome", "Home",
                         Place::At({0.5f, 0.0f}, {0, 540}, {460, 120}), theme::kDanger),
       manager, [](GameManager& m) { m.GoToHome(); });
  pause->SetActive(false);

  // What the post-match map draws, recorded from the start of the match.
  auto* recorder = CreateGameObject("MatchRecorder")->AddComponent<MatchRecorder>();
  recorder->outline = OutlineOf(loaded);

  // End of the match: the map on the left, the goals beside it, the buttons below both.
  GameObject* end = theme::MakePanel(root, "gameEndPanel", {1600, 900});
  Transform* endContent = theme::ContentOf(end);
  GameObject* victory = Banner(endContent, "vicotryImage", "You Win!", theme::kSuccess);
  GameObject* lose = Banner(endContent, "loseImage", "You Lose!", theme::kDanger);
  Label(endContent, "Target Caption", "Goal",
        Place::At({0.5f, 0.0f}, {kGoalsShift + 40, 200}, {200, 60}));
  Label(endContent, "User Caption", "You",
        Place::At({0.5f, 0.0f}, {kGoalsShift + 260, 200}, {240, 60}));
  const EndLabels coins = EndRow(endContent, "Coins", "targetCoins", "userCoins", 270);
  const EndLabels diamonds = EndRow(endContent, "Diamonds", "targetDiamonds", "userDiamonds", 360);
  const EndLabels minutes = EndRow(endContent, "Minutes", "targetTime", "userTime", 450);
  auto* map =
      theme::MakeElement(endContent, "MatchMap", Place::At({0.0f, 0.0f}, {50, 200}, {600, 500}))
          ->AddComponent<MatchMap>();
  map->color = theme::kTextDark;
  map->raycastTarget = false;
  map->recorder = recorder;
  MapLegend(endContent, *map, 580);
  Bind(theme::MakeButton(endContent, "RestartGame", "Play Again",
                         Place::At({0.5f, 1.0f}, {-240, -50}, {420, 120})),
       manager, [](GameManager& m) { m.RestartGame(); });
  Bind(theme::MakeButton(endContent, "GoToHome", "Home",
                         Place::At({0.5f, 1.0f}, {240, -50}, {420, 120}), theme::kDanger),
       manager, [](GameManager& m) { m.GoToHome(); });
  end->SetActive(false);

  GameObject* effect = BuildWinEffect(root);

  manager->instructionsPanel = instructions;
  manager->gameplayUI = hud;
  manager->gameEndPanel = end;
  manager->pausePanel = pause;
  manager->targetCoins = coins.target;
  manager->userCoins = coins.user;
  manager->targetDiamonds = diamonds.target;
  manager->userDiamonds = diamonds.user;
  manager->targetTime = minutes.target;
  manager->userTime = minutes.user;
  manager->vicotryImage = victory;
  manager->loseImage = lose;
  manager->particleSystem = effect;

  // The spawner wakes after the level (and its registry) and before the set-up starts it.
  GameObject* spawnerObject = CreateGameObject("SpawnManager");
  auto* spawner = spawnerObject->AddComponent<SpawnManager>();
  templates::AssignTemplates(*spawner);
  // The enemy manager sits on the enemies' parent, where each enemy's vision finds it; it
  // starts before any enemy, which the spawner creates later.
  GameObject* enemies = CreateGameObject("Enemies");
  enemies->AddComponent<EnemyManager>();
  spawner->enemyParent = enemies->transform();

  auto* clock = CreateGameObject("Stopwatch")->AddComponent<Stopwatch>();
  clock->timerText = timer;

  // Last: the set-up reads the level's spawn points and starts the spawner.
  auto* setUp = CreateGameObject("ModeManager")->AddComponent<ModeManager>();
  setUp->infoText = goals;
  setUp->gameManager = manager;
}

}  // namespace

void RegisterGameplayScene() {
  SceneDefinition definition;
  // The map is the one chosen when the load is asked for. Its file is parsed, its meshes
  // (and the pickups' flip frames) made and its navmesh read (or built and kept) on the
  // loading thread when the scene loads in the background.
  definition.beginLoad = [] {
    const Maps map = GameManager::selectedMap;
    return SceneLoader([map, navCacheFile = NavCacheFile(map)](LoadProgress& progress) {
      templates::CoinFlipFrames();
      templates::DiamondFlipFrames();
      return std::shared_ptr<void>(LoadLevel(map, navCacheFile, progress));
    });
  };
  definition.build = [](std::shared_ptr<void> prepared) {
    const auto loaded = std::static_pointer_cast<LoadedLevel>(prepared);
    // A load whose heavy part failed still builds the scene, without a level.
    BuildGameplayScene(loaded ? *loaded : LoadedLevel{GameManager::selectedMap, nullptr, {}});
  };
  SceneManager::Register(std::string(kGameplayScene), std::move(definition));
}

}  // namespace tov::content
