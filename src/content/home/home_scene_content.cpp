/*
 * Builds the whole home menu in code: a 3D stage with the outfit models, a canvas with the menu's
 * panels, and the wiring that turns button presses into HomeScene calls. BuildHomeScene creates
 * the HomeScene component first and hands it to the panel builders, which store the panels and
 * widgets it works with in its fields. The start panel must come before the invite panel and the
 * wheel, because both place controls inside its content. Panels opened from the menu are built
 * once and left inactive, so opening one only has to show it. Buttons carry no data of their own:
 * each is bound to a plain function that calls one method.
 */
#include "content/home/home_scene_content.h"

#include <string>
#include <utility>
#include <vector>

#include "content/gameplay/gameplay_scene.h"
#include "content/home/invite_panel.h"
#include "content/home/menu_art.h"
#include "content/outfits/outfits.h"
#include "content/scene_parts.h"
#include "content/sounds/sounds.h"
#include "content/templates/wallet.h"
#include "economy/player_outfit.h"
#include "economy/spin_wheel.h"
#include "frontend/home_scene.h"
#include "frontend/menu_calls.h"
#include "frontend/panel_animations.h"
#include "platform/core/engine.h"
#include "platform/render/components.h"
#include "platform/services/daily_rewards.h"
#include "platform/services/overlays.h"
#include "platform/tween/tween.h"
#include "platform/ui/button.h"
#include "platform/ui/canvas.h"
#include "platform/ui/canvas_group.h"
#include "platform/ui/dropdown.h"
#include "platform/ui/image.h"
#include "platform/ui/input_field.h"
#include "platform/ui/text.h"
#include "platform/ui/theme.h"

namespace tov::content {

namespace {

namespace theme = ui::theme;
using theme::Place;
using Action = void (*)(HomeScene&);

// The action is a plain function pointer, so the lambdas passed here cannot capture anything;
// whatever a press needs to know must come from the HomeScene object itself. The name becomes the
// object's name in the hierarchy, separate from the label the player reads.
ui::Button* HomeButton(Transform* parent, const std::string& name, const std::string& label,
                       const Place& place, HomeScene* home, Action action,
                       glm::vec4 colour = theme::kPrimary) {
  ui::Button* button = theme::MakeButton(parent, name, label, place, colour);
  BindTo<HomeScene>(button, home, action);
  return button;
}

// The caption is centred at the top, and the callers pass a width at least 200 below that of their
// panel (700 for the 900 wide settings panel), which leaves 100 or more free on each side.
ui::Text* Title(Transform* content, const std::string& text, float width) {
  ui::Text* title = theme::MakeLabel(
      content, "Title", text, Place::At({0.5f, 0.0f}, {0, 40}, {width, 90}), theme::kFontHeading);
  title->bold = true;
  return title;
}

// Where the character stands in the world, and the camera that frames it on the left of
// the start panel.
constexpr glm::vec3 kHolderPosition{0.0f, 0.0f, 0.0f};
// A full turn of 360 degrees in 14 seconds is about 26 degrees per second.
constexpr float kTurnSecondsPerRound = 14.0f;

// Creates the camera, the light and the holder, and returns the holder's transform, which
// BuildHomeScene stores as playerHolder. No outfit is visible when it returns.
Transform* BuildCharacterStage() {
  GameObject* camera = CreateGameObject("Main Camera");
  camera->tag = "MainCamera";
  Camera* lens = camera->AddComponent<Camera>();
  lens->fieldOfView = 35.0f;
  // Upright, the view keeps the width of the landscape design, so the outfit stays beside
  // the menu instead of falling off the narrow screen.
  lens->keepWidthDownToAspect = ui::Canvas::kReferenceSize.x / ui::Canvas::kReferenceSize.y;
  // Camera and target share x = -1.9, so the view runs straight along -z and tilts down only half
  // a unit over 8.5. The holder at x = 0 therefore stands 1.9 units beside the middle of the
  // picture; changing only one of the two x values would turn the camera instead of shifting the
  // framing.
  camera->transform()->position({-1.9f, 1.5f, 8.5f});
  camera->transform()->LookAt({-1.9f, 1.0f, 0.0f}, {0.0f, 1.0f, 0.0f});
  GameObject* sun = CreateGameObject("Directional Light");
  sun->AddComponent<Light>();
  sun->transform()->eulerAngles({40.0f, 200.0f, 0.0f});

  GameObject* holder = CreateGameObject("playerHolder");
  holder->transform()->position(kHolderPosition);
  const auto& catalogue = outfits::Catalogue();
  // One inactive model per outfit, added under the holder in catalogue order, the same order the
  // outfit panels use for their buttons. Changing outfit can then be a matter of switching
  // children on and off.
  for (const outfits::Outfit& outfit : catalogue)
    outfits::CreateModel(outfit, holder->transform())->SetActive(false);
  // A slow turn, for ever, so every side of the outfit shows.
  Tween::RotateAround(holder, {0.0f, 1.0f, 0.0f}, 360.0f, kTurnSecondsPerRound)
      .setEase(Ease::Linear)
      .setLoop(LoopType::Loop);
  return holder->transform();
}

// The one full-screen menu panel that is left active, so it is what the scene opens on. It has no
// backing, which keeps the character stage visible behind its controls.
void BuildStartPanel(Transform* root, HomeScene* home) {
  GameObject* panel = theme::MakeElement(root, "startPanel", Place::Fill());
  panel->AddComponent<ui::CanvasGroup>();
  Transform* content =
      theme::MakeElement(panel->transform(), "Content", Place::Fill())->transform();
  // Has to be set before BuildHomeScene goes on, since the invite panel and the wheel look up
  // their parent through this field.
  home->startPanel = panel;

  theme::MakeHudLabel(content, "Title", "Tovrane Hide & Seek",
                      Place::At({0.5f, 0.0f}, {0, 30}, {1100, 110}), theme::kFontTitle);
  home->playerNameText = theme::MakeHudLabel(content, "playerNameText", "",
                                             Place::At({0.0f, 0.0f}, {40, 40}, {560, 80}));
  home->playerNameText->alignment = ui::TextAnchor::MiddleLeft;
  ui::InputField* name = theme::MakeInputField(content, "inputField", "Your name",
                                               Place::At({0.0f, 0.0f}, {40, 130}, {520, 96}));
  // The listener holds a Ref and tests it, so an edit that ends after the HomeScene is gone does
  // nothing. The edited text passed in is ignored, as ChangePlayerName takes no argument.
  name->onEndEdit.AddSceneListener([ref = Ref<HomeScene>(home)](const std::string&) {
    if (ref) ref->ChangePlayerName();
  });
  home->inputField = name;
  templates::CreateWallet(content, Place::At({1.0f, 0.0f}, {-40, 20}, {330, 148}));

  // The main actions on the right, the smaller ones in a row along the bottom, above the
  // ads banner that the menu's ad manager puts up.
  const float right = -60;
  // The four actions share one column at offsets -100, 40, 160 and 280 from the middle of the
  // right edge. BuildWheel adds its button at -250 and its caption at -340 to the same column, so
  // moving Play upwards means moving those too.
  HomeButton(
      content, "PlayButton", "Play", Place::At({1.0f, 0.5f}, {right, -100}, {460, 150}), home,
      [](HomeScene& h) { h.PlayButton(); }, theme::kSuccess);
  HomeButton(content, "OpenPlayerSelectionPanel(true)", "Outfits",
             Place::At({1.0f, 0.5f}, {right, 40}, {460, 110}), home,
             [](HomeScene& h) { h.OpenPlayerSelectionPanel(true); });
  HomeButton(content, "ShopPanel(true)", "Shop", Place::At({1.0f, 0.5f}, {right, 160}, {460, 110}),
             home, [](HomeScene& h) { h.ShopPanel(true); });
  HomeButton(
      content, "WatchAdToGetCoins", "Watch Ad: +50 Coins",
      Place::At({1.0f, 0.5f}, {right, 280}, {460, 110}), home,
      [](HomeScene& h) { h.WatchAdToGetCoins(); }, theme::kAccent);

  struct Small {
    const char* name;
    const char* label;
    Action action;
  };
  const Small row[] = {
      {"SettingPanel(true)", "Settings", [](HomeScene& h) { h.SettingPanel(true); }},
      {"OpenDailyRewardPanel", "Daily", [](HomeScene& h) { h.OpenDailyRewardPanel(); }},
      {"ShareUs", "Share", [](HomeScene& h) { h.ShareUs(); }},
      {"likeUs", "Like", [](HomeScene& h) { h.likeUs(); }},
      {"rateUs", "Rate", [](HomeScene& h) { h.rateUs(); }},
  };
  // Measured from the bottom edge, so the negative value lifts the row: the banner's height plus a
  // gap of 30.
  const float above = -(services::kBannerHeight + 30);
  float x = 40;
  for (const Small& s : row) {
    HomeButton(content, s.name, s.label, Place::At({0.0f, 1.0f}, {x, above}, {200, 100}), home,
               s.action, theme::kAccent);
    // 200 for the button and 20 for the gap: the five buttons start at 40, 260, 480, 700 and 920.
    x += 220;
  }
}

// A card per map, siblings under "Cards" in the order of Maps; the card's button is its
// child, so the card's position says which map was pressed.
void BuildMapSelection(Transform* root, HomeScene* home) {
  GameObject* panel = theme::MakePanel(root, "mapSelectionPanel", {1500, 780});
  Transform* content = theme::ContentOf(panel);
  Title(content, "Choose a map", 1200);
  Transform* cards =
      theme::MakeElement(content, "Cards", Place::At({0.5f, 0.0f}, {0, 150}, {1380, 470}))
          ->transform();
  // The order here decides each card's position, and with it which map a press stands for, so it
  // must stay in step with the enum. Three cards of 440 at steps of 470 end at 940 + 440 = 1380,
  // exactly the width of "Cards"; a fourth needs a wider row and a higher loop count.
  const Maps maps[] = {Maps::Mall, Maps::Home, Maps::PlayGround};
  for (int i = 0; i < 3; ++i) {
    const Maps map = maps[i];
    // Affects only the look: ribbon, button text and button colour. The button still calls
    // ModeSelection(true) like the others, so what a press on this card leads to is decided in
    // HomeScene.
    const bool soon = map == Maps::PlayGround;
    ui::Image* card =
        theme::MakeImage(cards, NameOf(map), Place::At({0.0f, 0.0f}, {i * 470.0f, 0}, {440, 470}),
                         theme::kPanelSoft, theme::kRadiusMedium);
    card->raycastTarget = false;
    ui::Image* picture =
        theme::MakeImage(card->transform(), "Picture", Place::At({0.5f, 0.0f}, {0, 20}, {400, 266}),
                         glm::vec4(1.0f), theme::kRadiusSmall);
    picture->sprite = home::MapPicture(map);
    picture->raycastTarget = false;
    if (soon) {
      ui::Image* ribbon = theme::MakeImage(picture->transform(), "Coming Soon Badge",
                                           Place::At({0.5f, 0.5f}, {0, 0}, {300, 70}),
                                           theme::kDanger, theme::kRadiusSmall);
      ribbon->raycastTarget = false;
      theme::MakeHudLabel(ribbon->transform(), "Text", "Coming Soon", Place::Fill(),
                          theme::kFontBody);
    }
    theme::MakeLabel(card->transform(), "Name", NameOf(map),
                     Place::At({0.5f, 0.0f}, {0, 296}, {400, 60}), theme::kFontHeading)
        ->bold = true;
    HomeButton(
        card->transform(), "ModeSelection(true)", soon ? "Soon" : "Choose",
        Place::At({0.5f, 1.0f}, {0, -20}, {300, 90}), home,
        [](HomeScene& h) { h.ModeSelection(true); },
        soon ? theme::kBarBack + glm::vec4(0.3f, 0.3f, 0.3f, 0.5f) : theme::kPrimary);
  }
  HomeButton(
      content, "MapSelectionPanel(false)", "Back", Place::At({0.5f, 1.0f}, {0, -30}, {300, 100}),
      home, [](HomeScene& h) { h.MapSelectionPanel(false); }, theme::kDanger);
  panel->SetActive(false);
  home->mapSelectionPanel = panel;
}

void BuildModeSelection(Transform* root, HomeScene* home) {
  GameObject* panel = theme::MakePanel(root, "modeSelectionPanel", {1300, 760});
  Transform* content = theme::ContentOf(panel);
  Title(content, "Choose a game mode", 1100);
  Transform* modes =
      theme::MakeElement(content, "Modes", Place::At({0.5f, 0.0f}, {0, 150}, {1100, 300}))
          ->transform();
  // Indexed by the numeric value of GameMode, so these captions must follow the order of the enum.
  const char* labels[] = {"Hide", "Seek", "Coin Collection", "Diamond Collection"};
  for (int i = 0; i < 4; ++i) {
    const GameMode mode = static_cast<GameMode>(i);
    // Two columns, filled row by row: mode 3 lands at x = 560, y = 160, to the right in the second
    // row.
    const float x = (i % 2) * 560.0f, y = (i / 2) * 160.0f;
    // All four buttons run the same SelectMode call without an argument; the listener does not say
    // which mode was pressed. The object name, taken from NameOf(mode), and the sibling position
    // are what set them apart.
    HomeButton(
        modes, NameOf(mode), labels[i], Place::At({0.0f, 0.0f}, {x, y}, {540, 130}), home,
        [](HomeScene& h) { h.SelectMode(); }, i % 2 ? theme::kAccent : theme::kPrimary);
  }
  theme::MakeLabel(content, "Difficulty Caption", "Difficulty",
                   Place::At({0.5f, 0.0f}, {-200, 500}, {300, 90}));
  ui::Dropdown* difficulty = theme::MakeDropdown(content, "dropDown", {"Easy", "Medium", "Hard"},
                                                 Place::At({0.5f, 0.0f}, {120, 500}, {340, 90}));
  // The chosen index is dropped here; HomeScene gets the drop-down itself through the field set
  // below. The Ref test makes a late change harmless once the HomeScene is gone.
  difficulty->onValueChanged.AddSceneListener([ref = Ref<HomeScene>(home)](int) {
    if (ref) ref->ChangeDifficultyLevel();
  });
  home->dropDown = difficulty;
  HomeButton(
      content, "ModeSelection(false)", "Back", Place::At({0.5f, 1.0f}, {0, -30}, {300, 100}), home,
      [](HomeScene& h) { h.ModeSelection(false); }, theme::kDanger);
  panel->SetActive(false);
  home->modeSelectionPanel = panel;
}

// An opaque, full-screen image rather than a themed panel, so nothing of the menu or the stage
// shows through while it is up.
void BuildLoading(Transform* root, HomeScene* home) {
  ui::Image* panel =
      theme::MakeImage(root, "loadingPanel", Place::Fill(), {0.10f, 0.11f, 0.20f, 1.0f}, 0.0f);
  theme::MakeHudLabel(panel->transform(), "Title", "Loading...",
                      Place::At({0.5f, 0.5f}, {0, -120}, {900, 110}), theme::kFontTitle);
  home->fillImage = theme::MakeBar(panel->transform(), "fillImage",
                                   Place::At({0.5f, 0.5f}, {0, 40}, {1100, 60}), theme::kReward);
  panel->gameObject()->SetActive(false);
  home->loadingPanel = panel->gameObject();
}

void BuildSettings(Transform* root, HomeScene* home) {
  GameObject* panel = theme::MakePanel(root, "settingPanel", {900, 560});
  Transform* content = theme::ContentOf(panel);
  Title(content, "Settings", 700);
  ui::Button* sound = HomeButton(
      content, "musicFunction", "Sound", Place::At({0.5f, 0.0f}, {0, 190}, {480, 130}), home,
      [](HomeScene& h) { h.musicFunction(); }, theme::kAccent);
  // The indicator: a check mark badge on the switch, shown while sound is on.
  ui::Image* on =
      theme::MakeImage(sound->transform(), "IsMusicOn", Place::At({1.0f, 0.5f}, {-20, 0}, {90, 90}),
                       theme::kSuccess, 45.0f);
  // The badge lies on top of the switch, so it is taken out of pointer hits. Its corner radius of
  // 45 is half its size of 90, which makes it a circle.
  on->raycastTarget = false;
  theme::MakeHudLabel(on->transform(), "Text", "ON", Place::Fill(), theme::kFontSmall);
  home->IsMusicOn = on->gameObject();
  HomeButton(
      content, "SettingPanel(false)", "Close", Place::At({0.5f, 1.0f}, {0, -40}, {300, 100}), home,
      [](HomeScene& h) { h.SettingPanel(false); }, theme::kDanger);
  panel->SetActive(false);
  home->settingPanel = panel;
}

// One button per outfit of the catalogue, siblings under "Outfits" in outfit order; each
// priced outfit carries its shop item and price badge.
GameObject* BuildOutfitPanel(Transform* root, HomeScene* home, const std::string& name,
                             const std::string& title, const std::string& closeName, Action close) {
  // Used for both the outfit selection and the shop, which differ only in names, title and close
  // action. A priced outfit thus has two PlayerOutfit items, one in each panel, with the same
  // index and price.
  GameObject* panel = theme::MakePanel(root, name, {1400, 760});
  Transform* content = theme::ContentOf(panel);
  Title(content, title, 1200);
  Transform* grid =
      theme::MakeElement(content, "Outfits", Place::At({0.5f, 0.0f}, {0, 150}, {1260, 440}))
          ->transform();
  const auto& catalogue = outfits::Catalogue();
  for (int i = 0; i < static_cast<int>(catalogue.size()); ++i) {
    const outfits::Outfit& outfit = catalogue[i];
    // Three per row: outfit 4 sits at x = 430, y = 230. The 440 high grid has room for two rows
    // (230 + 200 = 430), so a seventh outfit would start at y = 460, below it.
    const float x = (i % 3) * 430.0f, y = (i / 3) * 230.0f;
    ui::Button* button = theme::MakeButton(grid, outfit.name, outfit.name,
                                           Place::At({0.0f, 0.0f}, {x, y}, {400, 200}),
                                           glm::vec4(glm::vec3(outfit.shirt), 1.0f));
    BindTo<HomeScene>(button, home, [](HomeScene& h) { h.ChangeSkin(false); });
    // Free outfits stop here, with neither a tag nor a PlayerOutfit. Anything meant for every
    // outfit has to go above this line.
    if (outfit.price <= 0) continue;
    ui::Image* tag = theme::MakeImage(button->transform(), "priceTag",
                                      Place::At({0.5f, 1.0f}, {0, -12}, {240, 60}),
                                      theme::kBackdrop, theme::kRadiusSmall);
    tag->raycastTarget = false;
    theme::MakeHudLabel(tag->transform(), "Text", "Locked  " + std::to_string(outfit.price),
                        Place::Fill(), theme::kFontSmall);
    // Opened before AddComponent and held to the end of the loop body, so the item's fields are
    // all filled within it.
    ConstructionScope scope;
    auto* item = button->gameObject()->AddComponent<PlayerOutfit>();
    item->index = i;
    item->outfitPrice = outfit.price;
    item->priceTag = tag->gameObject();
  }
  HomeButton(content, closeName, "Close", Place::At({0.5f, 1.0f}, {0, -30}, {300, 100}), home,
             close, theme::kDanger);
  panel->SetActive(false);
  return panel;
}

// Segments counter-clockwise from the top; the wheel turned by a segment's `angle` brings
// it under the pointer.
constexpr int kSegments = 8;
// One value serves as both the number painted on a segment and the prize handed to SpinWheel. If
// kSegments grows without new values here, the added segments get a prize of 0.
constexpr int kPrizes[kSegments] = {10, 100, 25, 50, 200, 20, 75, 40};

// Puts the wheel in its own panel, but its opening button and caption on the start panel, hence
// the second parent.
void BuildWheel(Transform* root, Transform* startContent) {
  // Short enough to stay clear of the ads banner at the bottom of the screen.
  GameObject* panel = theme::MakePanel(root, "wheelPanel", {1000, 880});
  Transform* content = theme::ContentOf(panel);
  Title(content, "Prize Wheel", 800);

  const glm::vec4 colours[] = {theme::kPrimary, theme::kAccent,  theme::kReward,
                               theme::kDanger,  theme::kSuccess, {0.55f, 0.45f, 0.85f, 1.0f}};
  std::vector<glm::vec4> faces;
  // Six colours for eight segments: segments 6 and 7 reuse the first two. Segment 7 still differs
  // from its neighbour 0, but with seven segments the last one would match the first.
  for (int i = 0; i < kSegments; ++i) faces.push_back(colours[i % 6]);
  ui::Image* wheel =
      theme::MakeImage(content, "wheel", Place::Center({560, 560}), glm::vec4(1.0f), 0.0f);
  wheel->sprite = home::WheelFace(faces, 360);  // drawn larger: a third of the pixels to make
  wheel->raycastTarget = false;

  std::vector<WheelInfo> info;
  const float step = 360.0f / kSegments;
  for (int i = 0; i < kSegments; ++i) {
    GameObject* spoke =
        theme::MakeElement(wheel->transform(), "Segment " + std::to_string(i), Place::Fill());
    // The spoke fills the wheel, so turning it swings the value near its top edge around the
    // centre: segment 2 is turned by 90 degrees.
    spoke->transform()->localEulerAngles({0.0f, 0.0f, i * step});
    theme::MakeHudLabel(spoke->transform(), "Value", std::to_string(kPrizes[i]),
                        Place::At({0.5f, 0.0f}, {0, 50}, {160, 70}), theme::kFontHeading);
    // The angle undoes the spoke's own turn: segment 1 sits at 45 degrees, and a wheel turned by
    // 315 brings it to 360, the top. Segment 0 is already there and gets 0 instead of 360.
    info.push_back({i == 0 ? 0.0f : 360.0f - i * step, kPrizes[i]});
  }
  // A child of the panel's content, not of the wheel, so it stays put while the wheel turns.
  ui::Image* pointer = theme::MakeImage(
      content, "Pointer", Place::At({0.5f, 0.0f}, {0, 140}, {70, 70}), glm::vec4(1.0f), 0.0f);
  pointer->sprite = home::Pointer(70, theme::kTextDark);
  pointer->raycastTarget = false;

  ui::Button* spin = theme::MakeButton(
      content, "Spin", "Spin", Place::At({0.5f, 1.0f}, {-170, -30}, {300, 110}), theme::kSuccess);
  ui::Button* close =
      theme::MakeButton(content, "CloseWheelPanel", "Close",
                        Place::At({0.5f, 1.0f}, {170, -30}, {300, 110}), theme::kDanger);
  // The wheel's own button on the start panel: opens the panel, shows the countdown.
  ui::Button* open =
      theme::MakeButton(startContent, "OpenPanel", "",
                        Place::At({1.0f, 0.5f}, {-60, -250}, {460, 110}), theme::kReward);
  // Starts disabled and without text; SpinWheel receives both the button and its caption below and
  // takes over from there.
  open->interactable = false;
  // The caption shows the wheel's state; this says what the button is for.
  theme::MakeHudLabel(startContent, "Wheel Caption", "Prize Wheel",
                      Place::At({1.0f, 0.5f}, {-60, -340}, {460, 48}), theme::kFontBody);
  panel->SetActive(false);

  // Stays open to the end of the function, so the references and the three bindings are all in
  // place before it closes.
  ConstructionScope scope;
  // The component gets an object of its own instead of living on the panel, so hiding the panel
  // does not deactivate it.
  auto* spinner = CreateGameObject("SpinWheel")->AddComponent<SpinWheel>();
  spinner->wheelInfo = std::move(info);
  spinner->wheel = wheel->gameObject();
  spinner->button = open;
  spinner->panel = panel;
  // Relies on MakeButton giving the button a child called "Text" that carries the label; renaming
  // that child in the theme breaks this lookup.
  spinner->text = open->transform()->Find("Text")->gameObject()->GetComponent<ui::Text>();
  BindTo<SpinWheel>(open, spinner, [](SpinWheel& w) { w.OpenPanel(); });
  BindTo<SpinWheel>(spin, spinner, [](SpinWheel& w) { w.Spin(); });
  BindTo<SpinWheel>(close, spinner, [](SpinWheel& w) { w.CloseWheelPanel(); });
}

}  // namespace

// The order matters in places: toast and stage come first because HomeScene is given both, and the
// start panel precedes everything that is placed on it.
void BuildHomeScene() {
  // Kept from the first load on; the copy each later load brings removes itself.
  sounds::CreateSoundService();
  CreateGameObject("PanelAnimations")->AddComponent<PanelAnimations>();
  GameObject* toast = BuildToast();
  Transform* holder = BuildCharacterStage();

  GameObject* canvas = theme::MakeCanvas("Canvas", 0);
  Transform* root = canvas->transform();

  CreateServiceObjects();
  // Covers the rest of the function, so HomeScene's panel fields are filled while it is open. The
  // scopes in BuildWheel and BuildOutfitPanel nest inside it.
  ConstructionScope scope;
  auto* home = CreateGameObject("HomeScene")->AddComponent<HomeScene>();
  home->toastObj = toast->transform()->parent()->gameObject();  // the root survives loads
  home->playerHolder = holder;

  BuildStartPanel(root, home);
  BuildInvitePanel(theme::ContentOf(home->startPanel.get()),
                   Place::At({0.0f, 0.5f}, {40, 20}, {440, 330}));
  BuildWheel(root, theme::ContentOf(home->startPanel.get()));
  BuildMapSelection(root, home);
  BuildModeSelection(root, home);
  BuildSettings(root, home);
  home->playerSelectionPanel = BuildOutfitPanel(
      root, home, "playerSelectionPanel", "Choose your outfit", "OpenPlayerSelectionPanel(false)",
      [](HomeScene& h) { h.OpenPlayerSelectionPanel(false); });
  home->shopPanel = BuildOutfitPanel(root, home, "shopPanel", "Outfit Shop", "ShopPanel(false)",
                                     [](HomeScene& h) { h.ShopPanel(false); });
  DailyRewards* rewards = DailyRewards::BuildPanel(root, "rewardPanel");
  // Closing is handed to the menu's own close call, so the rewards panel needs no knowledge of
  // HomeScene.
  rewards->closePanel = [](GameObject& panel) { menu::Close(&panel); };
  rewards->gameObject()->SetActive(false);
  home->rewardPanel = rewards->gameObject();
  BuildLoading(root, home);
}

// Registers only a build function. Unlike the gameplay scene it has no background step, so the
// models, pictures and panels are requested during the build itself.
void RegisterHomeScene() {
  SceneManager::Register(std::string(kHomeScene), [] { BuildHomeScene(); });
}

}  // namespace tov::content
