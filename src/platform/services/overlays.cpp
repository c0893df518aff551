/*
 * Shows the simulated ads and the share dialog on one canvas above the game. InstallOverlays
 * registers Tick, which on each run advances the simulator, reads the state of the installed
 * services and copies it into the widgets. The canvas is built when there is first something to
 * show; afterwards its parts are switched on and off. Data flows from the services to the widgets,
 * and the buttons go the other way by calling the service, whose new state a later Tick displays.
 * The widget references and the key of the loaded picture live in one static Overlay.
 */
#include "platform/services/overlays.h"

#include <cmath>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <memory>
#include <string>
#include <system_error>

#include "platform/core/engine.h"
#include "platform/render/image.h"
#include "platform/services/ad_simulator.h"
#include "platform/services/services.h"
#include "platform/services/share_sheet.h"
#include "platform/ui/button.h"
#include "platform/ui/canvas_group.h"
#include "platform/ui/image.h"
#include "platform/ui/rect_transform.h"
#include "platform/ui/text.h"
#include "platform/ui/theme.h"

namespace tov::services {
namespace {

namespace fs = std::filesystem;
namespace theme = ui::theme;
using theme::Place;

constexpr glm::vec4 kAdBackdrop{0.06f, 0.07f, 0.14f, 0.92f};  // an ad hides the game almost fully
constexpr glm::vec4 kBannerColor{0.17f, 0.18f, 0.28f, 0.96f};
// In canvas units: at the 1920 reference width the strip is centred from 410 to 1510.
constexpr float kStandardBannerWidth = 1100.0f;

// The overlay's parts, found again each frame through these references.
struct Overlay {
  // Tick tests this one reference to decide whether the canvas has to be built, so Build must set
  // it.
  Ref<GameObject> root;
  Ref<GameObject> banner;
  Ref<ui::RectTransform> bannerRect;
  Ref<GameObject> card;
  Ref<ui::Text> cardTitle;
  Ref<ui::Text> cardBody;
  Ref<ui::Image> cardProgress;
  Ref<ui::Button> cardClose;
  Ref<ui::Text> cardCloseLabel;
  Ref<ui::Image> cardCloseImage;
  Ref<GameObject> share;
  Ref<ui::Image> sharePicture;
  Ref<ui::Text> sharePictureNote;
  Ref<ui::Text> shareText;
  Ref<ui::Text> shareTarget;

  // The picture on show, so it is decoded once per file version, not every frame.
  std::string picturePath;
  // Time and size belong to the key together with the path, so a picture rewritten under the same
  // name is loaded again.
  fs::file_time_type pictureTime{};
  std::uintmax_t pictureSize = 0;
};

// The single state behind Build, the Sync functions and OverlayRoot. It outlives the canvas, so
// values left from an earlier canvas are still here when a new one is built.
Overlay& TheOverlay() {
  static Overlay overlay;
  return overlay;
}

// Relies on the label being a child named "Text"; gives null when there is no such child or it has
// no Text component.
ui::Text* LabelOf(ui::Button* button) {
  Transform* t = button->transform()->Find("Text");
  return t ? t->gameObject()->GetComponent<ui::Text>() : nullptr;
}

// Creates the strip filling the canvas and hidden; SyncBanner gives it its real edge and size
// whenever a banner is visible.
void BuildBanner(Overlay& o, Transform* root) {
  ui::Image* strip = theme::MakeImage(root, "AdBanner", Place::Fill(), kBannerColor, 0.0f);
  o.banner = strip->gameObject();
  o.bannerRect = strip->GetComponent<ui::RectTransform>();
  ui::Image* badge = theme::MakeImage(strip->transform(), "AdBadge",
                                      Place::At({0.0f, 0.5f}, {36.0f, 0.0f}, {96.0f, 56.0f}),
                                      theme::kReward, theme::kRadiusSmall);
  ui::Text* ad = theme::MakeLabel(badge->transform(), "Text", "AD", Place::Fill(),
                                  theme::kFontSmall, theme::kTextDark);
  ad->bold = true;
  theme::MakeHudLabel(strip->transform(), "AdBannerText",
                      "Test ad - Tovrane Hide & Seek: find a better hiding spot!",
                      Place::Fill(8.0f), theme::kFontBody);
  // Starts hidden, because SetActive in this file acts only on a difference from the current
  // state.
  o.banner->SetActive(false);
}

// One card serves all the full-screen ad kinds. The title, body and close label start as
// placeholders, and SyncCard fills them from the current ad.
void BuildCard(Overlay& o, Transform* root) {
  GameObject* card = theme::MakeElement(root, "AdCard", Place::Fill());
  card->AddComponent<ui::CanvasGroup>();
  card->AddComponent<ui::Image>()->color = kAdBackdrop;  // catches every pointer under it
  o.card = card;
  ui::Image* content =
      theme::MakeImage(card->transform(), "Content", Place::Center({1200.0f, 780.0f}),
                       theme::kPanel, theme::kRadiusLarge);
  content->shadowColor = glm::vec4(0.0f, 0.0f, 0.0f, 0.35f);
  content->shadowOffset = {0.0f, 14.0f};
  Transform* c = content->transform();

  ui::Image* badge =
      theme::MakeImage(c, "AdBadge", Place::At({0.0f, 0.0f}, {40.0f, 40.0f}, {96.0f, 56.0f}),
                       theme::kReward, theme::kRadiusSmall);
  theme::MakeLabel(badge->transform(), "Text", "AD", Place::Fill(), theme::kFontSmall,
                   theme::kTextDark)
      ->bold = true;
  o.cardTitle =
      theme::MakeLabel(c, "AdTitle", "", Place::At({0.5f, 0.0f}, {0.0f, 36.0f}, {900.0f, 80.0f}),
                       theme::kFontHeading);
  o.cardTitle->bold = true;

  ui::Image* art =
      theme::MakeImage(c, "AdArt", Place::At({0.5f, 0.0f}, {0.0f, 140.0f}, {1040.0f, 340.0f}),
                       theme::kAccent, theme::kRadiusMedium);
  theme::MakeHudLabel(art->transform(), "AdArtTitle", "Tovrane Hide & Seek", Place::Fill(24.0f),
                      theme::kFontTitle);

  o.cardBody =
      theme::MakeLabel(c, "AdBody", "", Place::At({0.5f, 0.0f}, {0.0f, 500.0f}, {1040.0f, 60.0f}));
  o.cardProgress = theme::MakeBar(
      c, "AdProgress", Place::At({0.5f, 0.0f}, {0.0f, 575.0f}, {1040.0f, 26.0f}), theme::kReward);

  o.cardClose = theme::MakeButton(c, "AdClose", "Close",
                                  Place::At({0.5f, 1.0f}, {0.0f, -40.0f}, {440.0f, 110.0f}));
  // SyncCard writes through this label without a null check, so the button must have a child named
  // "Text" with a Text component.
  o.cardCloseLabel = LabelOf(o.cardClose.get());
  o.cardCloseImage = o.cardClose->GetComponent<ui::Image>();
  // The service is looked up at the click rather than captured, because the installed ads can be
  // replaced while this canvas lives on. If they are no longer an AdSimulator, the click does
  // nothing.
  o.cardClose->onClick.AddSceneListener([] {
    if (auto* sim = dynamic_cast<AdSimulator*>(Services::InstalledAds())) sim->Close();
  });
  card->SetActive(false);
}

// Both dialog buttons end here. The sheet is looked up at the click, and a sheet that is not a
// DialogShareSheet, or none at all, leaves the click without effect.
void Answer(bool share) {
  if (auto* sheet = dynamic_cast<DialogShareSheet*>(Services::InstalledShareSheet()))
    sheet->Answer(share);
}

void BuildShareDialog(Overlay& o, Transform* root) {
  GameObject* panel = theme::MakePanel(root, "ShareDialog", {1400.0f, 840.0f});
  o.share = panel;
  Transform* c = theme::ContentOf(panel);
  theme::MakeLabel(c, "ShareTitle", "Share",
                   Place::At({0.5f, 0.0f}, {0.0f, 36.0f}, {900.0f, 80.0f}), theme::kFontHeading)
      ->bold = true;

  ui::Image* frame = theme::MakeImage(c, "SharePictureFrame",
                                      Place::At({0.0f, 0.0f}, {60.0f, 140.0f}, {560.0f, 540.0f}),
                                      theme::kPanelSoft, theme::kRadiusMedium);
  // The picture and the note cover the same area of the frame; when SyncPicture takes up a new
  // picture it enables one and disables the other.
  o.sharePicture = theme::MakeImage(frame->transform(), "SharePicture", Place::Fill(20.0f),
                                    glm::vec4(1.0f), 0.0f);
  o.sharePicture->preserveAspect = true;
  o.sharePicture->raycastTarget = false;
  o.sharePictureNote = theme::MakeLabel(frame->transform(), "SharePictureNote", "No picture",
                                        Place::Fill(20.0f), theme::kFontBody, theme::kTextDark);

  o.shareText = theme::MakeLabel(c, "ShareText", "",
                                 Place::At({0.0f, 0.0f}, {680.0f, 140.0f}, {660.0f, 440.0f}));
  o.shareText->alignment = ui::TextAnchor::UpperLeft;
  o.shareTarget = theme::MakeLabel(c, "ShareTarget", "",
                                   Place::At({0.0f, 0.0f}, {680.0f, 600.0f}, {660.0f, 60.0f}),
                                   theme::kFontSmall);
  o.shareTarget->alignment = ui::TextAnchor::MiddleLeft;

  // Cancel and Share sit at x offsets -420 and -60, 360 apart; at 320 wide each, that leaves a gap
  // of 40 between them.
  ui::Button* cancel = theme::MakeButton(
      c, "ShareCancel", "Cancel", Place::At({1.0f, 1.0f}, {-420.0f, -44.0f}, {320.0f, 110.0f}),
      theme::kDanger);
  cancel->onClick.AddSceneListener([] { Answer(false); });
  ui::Button* confirm = theme::MakeButton(
      c, "ShareConfirm", "Share", Place::At({1.0f, 1.0f}, {-60.0f, -44.0f}, {320.0f, 110.0f}),
      theme::kPrimary);
  confirm->onClick.AddSceneListener([] { Answer(true); });
  panel->SetActive(false);
}

// Runs from Tick when there is no root, and must fill in every reference the Sync functions use.
// All parts start hidden, and the Sync calls that follow in the same Tick show what is needed.
void Build(Overlay& o) {
  ConstructionScope scope;
  GameObject* root = theme::MakeCanvas(std::string(kOverlayRootName), kOverlaySortOrder);
  DontDestroyOnLoad(root);
  o.root = root;
  // The new widgets hold no picture yet. Clearing the path makes the key differ for any request
  // that has a picture, so SyncPicture loads it into them.
  o.picturePath.clear();
  // Later siblings draw on top: an ad covers the share dialog, never the other way round.
  BuildBanner(o, root->transform());
  BuildShareDialog(o, root->transform());
  BuildCard(o, root->transform());
}

// Touches the object only when its own flag differs, so calling this every frame causes no
// repeated activation. An empty reference is ignored.
void SetActive(const Ref<GameObject>& go, bool active) {
  if (go && go->activeSelf() != active) go->SetActive(active);
}

// Position and type are applied on every call while the banner is visible, so a banner moved or
// resized while up follows at the next Tick.
void SyncBanner(Overlay& o, const BannerState& banner) {
  SetActive(o.banner, banner.visible);
  if (!banner.visible || !o.bannerRect) return;
  ui::RectTransform& r = *o.bannerRect;
  // Vertical anchors run downwards: 0 is the top edge and 1 the bottom. The pivot below uses the
  // same value, so the strip grows inwards from its edge; at the bottom of a 1080 high canvas it
  // covers 980 to 1080.
  const float edge = banner.position == BannerPosition::Top ? 0.0f : 1.0f;
  if (banner.type == BannerType::Smart) {
    // The anchors span the full width, so a width delta of 0 means exactly as wide as the canvas.
    r.anchorMin = {0.0f, edge};
    r.anchorMax = {1.0f, edge};
    r.sizeDelta = {0.0f, kBannerHeight};
  } else {
    r.anchorMin = r.anchorMax = {0.5f, edge};
    r.sizeDelta = {kStandardBannerWidth, kBannerHeight};
  }
  r.pivot = {0.5f, edge};
  r.anchoredPosition = {0.0f, 0.0f};
}

// Rounds up, so a countdown shows "5" at 4.2 seconds and still "1" at 0.3, reaching "0" only when
// no time is left.
std::string WholeSeconds(double seconds) {
  return std::to_string(static_cast<int>(std::ceil(seconds)));
}

void SyncCard(Overlay& o, const std::optional<AdOverlay>& ad) {
  SetActive(o.card, ad.has_value());
  // The close button stands for all the card's widgets, which are built together; without it there
  // is nothing to write to.
  if (!ad || !o.cardClose) return;
  const bool rewarded = ad->rewarded;
  // The share of the ad already watched: with 12 of 30 seconds left it is 1 - 0.4 = 0.6. An ad
  // without a duration counts as finished, which also avoids dividing by zero.
  const double done = ad->totalSeconds > 0 ? 1.0 - ad->secondsLeft / ad->totalSeconds : 1.0;
  o.cardProgress->fillAmount(static_cast<float>(done));
  if (rewarded) {
    o.cardTitle->text = ad->kind == AdKind::RewardedVideo ? "Rewarded video" : "Rewarded ad";
    o.cardBody->text =
        "Watch to the end to earn your reward: " + WholeSeconds(ad->secondsLeft) + " s";
    o.cardCloseLabel->text = "Skip (no reward)";
    o.cardCloseImage->color = theme::kDanger;
  } else {
    o.cardTitle->text = ad->kind == AdKind::AppOpen ? "Welcome back" : "Advertisement";
    o.cardBody->text = "Thanks for playing Tovrane!";
    o.cardCloseLabel->text = ad->closable ? "Close" : "Close in " + WholeSeconds(ad->secondsLeft);
    o.cardCloseImage->color = theme::kPrimary;
  }
  // The label and the button's state both come from the ad, so the countdown text stands on a
  // button that cannot be pressed yet.
  o.cardClose->interactable = ad->closable;
}

// Reads the whole file in binary mode and decodes it as PNG. A file that cannot be opened or
// decoded gives null, which SyncPicture turns into the note.
std::shared_ptr<const tov::Image> LoadPicture(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  if (!in) return nullptr;
  const std::vector<std::uint8_t> bytes((std::istreambuf_iterator<char>(in)),
                                        std::istreambuf_iterator<char>());
  auto decoded = DecodePng(bytes);
  if (!decoded) return nullptr;
  return std::make_shared<const tov::Image>(std::move(*decoded));
}

void SyncPicture(Overlay& o, const std::string& path) {
  std::error_code ec;
  // The error_code overloads report a missing file through ec instead of throwing. Such a file has
  // the key of the minimum time and size 0, so when it appears later the key changes and it is
  // loaded.
  const fs::file_time_type time =
      path.empty() ? fs::file_time_type{} : fs::last_write_time(path, ec);
  const std::uintmax_t size = path.empty() || ec ? 0 : fs::file_size(path, ec);
  if (path == o.picturePath && time == o.pictureTime && size == o.pictureSize) return;
  // The key is stored before loading, so a file that fails to decode is not read again until its
  // path, time or size changes.
  o.picturePath = path;
  o.pictureTime = time;
  o.pictureSize = size;
  o.sharePicture->sprite = path.empty() ? nullptr : LoadPicture(path);
  const bool shown = o.sharePicture->sprite != nullptr;
  o.sharePicture->enabled(shown);
  o.sharePictureNote->text = path.empty() ? "No picture" : "The picture cannot be shown";
  o.sharePictureNote->enabled(!shown);
}

void SyncShare(Overlay& o, const std::optional<ShareRequest>& request) {
  SetActive(o.share, request.has_value());
  if (!request || !o.shareText) return;
  SyncPicture(o, request->filePath);
  // A subject goes above the text with an empty line between: "Hi" and "Look" give "Hi", a blank
  // line, then "Look". Without a subject the text starts at the top.
  std::string text = request->subject.empty() ? "" : request->subject + "\n\n";
  text += request->text;
  o.shareText->text = text;
  o.shareTarget->text = request->targetPackage.empty() ? "" : "To: " + request->targetPackage;
}

// The banner is read from any installed ads, but the card needs an AdSimulator and the dialog a
// DialogShareSheet; for other services the casts give null and those parts stay hidden.
void Tick() {
  tov::Ads* ads = Services::InstalledAds();
  auto* sim = dynamic_cast<AdSimulator*>(ads);
  auto* sheet = dynamic_cast<DialogShareSheet*>(Services::InstalledShareSheet());
  // Advanced before its state is read, so the card shows this frame's time. Real time keeps the ad
  // running when game time is slowed or stopped.
  if (sim) sim->Advance(Time::unscaledDeltaTime);

  const BannerState banner = ads ? ads->Banner() : BannerState{};
  const std::optional<AdOverlay> ad = sim ? sim->CurrentOverlay() : std::nullopt;
  const std::optional<ShareRequest> request = sheet ? sheet->Pending() : std::nullopt;
  Overlay& o = TheOverlay();
  if (!o.root) {
    // Nothing to show and no canvas: leave without building. Once a canvas exists the Sync calls
    // always run, because they also hide what has ended.
    if (!banner.visible && !ad && !request) return;
    Build(o);
  }
  SyncBanner(o, banner);
  SyncCard(o, ad);
  SyncShare(o, request);
}

}  // namespace

// Only registers the system; the canvas itself waits for the first Tick that has something to
// show.
void InstallOverlays() {
  // After the updates and the tweens: what an update asked for shows in the same frame.
  World::AddSystem("services.overlays", SystemPhase::Animate, 900,
                   [] { Guard("service overlays", Tick); });
}

GameObject* OverlayRoot() { return TheOverlay().root.get(); }

}  // namespace tov::services
