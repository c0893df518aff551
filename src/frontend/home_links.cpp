#include "frontend/home_links.h"

#include "platform/core/log.h"

namespace tov::links {

void ShareScreenshotWithText(ui::Image* /*icon*/, bool socialNetwork) {
  Debug::Log(std::string("Share asked (social network: ") + (socialNetwork ? "yes" : "no") +
             "); sharing is not part of this build yet");
}

void OpenLikeUsLink() { Debug::Log("Like asked; the store links are not part of this build yet"); }

void OpenRateUsLink() { Debug::Log("Rate asked; the store links are not part of this build yet"); }

}  // namespace tov::links
