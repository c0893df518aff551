/*
 * Builds the wallet card and then creates the object that drives it. Each row is an icon and an
 * empty label; the numbers appear when the CurrencyManager starts or, for a later copy, when the
 * first wallet takes the labels over. So the rows must exist before the wallet object, and the
 * result is read only after that object has woken.
 */
#include "content/templates/wallet.h"

#include "content/templates/flip_sprites.h"
#include "economy/currency_manager.h"
#include "platform/core/engine.h"
#include "platform/ui/image.h"
#include "platform/ui/text.h"

namespace tov::templates {

namespace {

namespace theme = ui::theme;
using theme::Place;

constexpr float kRowHeight = 64.0f;
constexpr float kIconSize = 60.0f;

struct Row {
  ui::Image* icon;
  ui::Text* label;
};

Row MakeRow(Transform* card, const char* iconName, const char* labelName,
            const std::vector<Sprite>& frames, float y) {
  ui::Image* icon = theme::MakeImage(
      card, iconName, Place::At({0, 0}, {18, y}, {kIconSize, kIconSize}), glm::vec4(1.0f), 0.0f);
  // The resting frame stands until a flip runs; an empty set leaves the icon without a sprite.
  icon->sprite = frames.empty() ? nullptr : frames.front();
  icon->preserveAspect = true;
  icon->raycastTarget = false;
  // Left-aligned with its pivot at the left edge, so the punch swells the number in place.
  ui::Text* label = theme::MakeHudLabel(
      card, labelName, "", Place::At({0, 0}, {96, y - 2}, {200, kRowHeight}), theme::kFontHeading);
  label->alignment = ui::TextAnchor::MiddleLeft;
  return {icon, label};
}

}  // namespace

CurrencyManager* CreateWallet(Transform* parent, const Place& place) {
  ui::Image* card =
      theme::MakeImage(parent, "Wallet", place, theme::kBackdrop, theme::kRadiusMedium);
  card->raycastTarget = false;
  const Row coins = MakeRow(card->transform(), "coinImage", "coinText", CoinFlipFrames(), 10);
  // The second row starts at 10 + 64 + 6 = 80, six units past the first.
  const Row diamonds = MakeRow(card->transform(), "diamondImage", "diamondText",
                               DiamondFlipFrames(), 10 + kRowHeight + 6);

  {
    // The fields are filled before the wallet wakes: a copy hands them over as it wakes.
    ConstructionScope scope;
    // Created without a parent, since the first wallet outlives the scene and its card.
    auto* wallet = CreateGameObject("CurrencyManager")->AddComponent<CurrencyManager>();
    wallet->coinText = coins.label;
    wallet->diamondText = diamonds.label;
    wallet->coinImage = coins.icon;
    wallet->diamondImage = diamonds.icon;
    wallet->coinSprites = CoinFlipFrames();
    wallet->diamondSprites = DiamondFlipFrames();
  }
  // Not the local pointer: that copy may already have given way to the first wallet in Awake.
  return CurrencyManager::instance.get();
}

}  // namespace tov::templates
