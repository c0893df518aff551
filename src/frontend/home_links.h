#pragma once
// What the home menu's share, like and rate buttons hand on to the game's sharing and
// store-link services.
namespace tov::ui {
class Image;
}

namespace tov::links {

// Shares a screenshot with the game's text and `icon`; `socialNetwork` picks that share.
void ShareScreenshotWithText(ui::Image* icon, bool socialNetwork);
// Opens the page for liking the game.
void OpenLikeUsLink();
// Opens the game's page in its store for rating it.
void OpenRateUsLink();

}  // namespace tov::links
