/*
 * Forwards the share, like and rate requests: sharing goes through the static Sharing component,
 * while both page links come from the MostUsedMethod instance.
 */
#include "frontend/home_links.h"

#include "platform/core/log.h"
#include "platform/services/links.h"
#include "platform/ui/image.h"
#include "services/most_used_method.h"
#include "services/sharing.h"

namespace tov::links {

void ShareScreenshotWithText(ui::Image* icon, bool socialNetwork) {
  if (!Sharing::sharing) {
    Debug::Log("No sharing component in this scene; nothing shared");
    return;
  }
  // A missing icon becomes a null sprite, so the share request still goes out.
  Sharing::sharing->ShareScreenshotWithText(icon ? icon->sprite.get() : nullptr, socialNetwork);
}

void OpenLikeUsLink() { Links::Open(MostUsedMethod::Instance()->getlikeUsLink()); }

void OpenRateUsLink() { Links::Open(MostUsedMethod::Instance()->getRateUsLink()); }

}  // namespace tov::links
