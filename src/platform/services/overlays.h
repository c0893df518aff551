#pragma once
// The desktop ad simulator and share dialog, drawn over the game with the game's own UI
// look, on a canvas above every scene canvas that survives scene loads.
//
// Once installed, a per-frame system (after the frame's updates, so a request made in an
// update shows in the same frame) advances the installed AdSimulator by the frame's real
// time and keeps the overlay in step with the installed ads' Banner(), the simulator's ads
// and the installed DialogShareSheet (the desktop one, or the driver's double when it asks
// the player):
//   "AdBanner"     the banner strip while a banner is up (bottom or top edge; a smart banner
//                  spans the width). Pointers on the strip do not reach the game.
//   "AdCard"       the full-screen card of an interstitial, app-open or rewarded ad; it
//                  blocks every pointer beneath it. Its "AdClose" button counts down and
//                  works once the ad can close; on a rewarded ad it reads "Skip" while the
//                  reward is not yet earned (skipping pays false).
//   "ShareDialog"  the picture and text of the oldest pending share, with "ShareConfirm"
//                  (copies them out, reports shared) and "ShareCancel" (reports not
//                  shared); it blocks every pointer beneath it.
// With neither service installed the system does nothing and creates nothing.
#include <string_view>

namespace tov {
class GameObject;
}

namespace tov::services {

inline constexpr int kOverlaySortOrder = 30000;  // above every scene canvas
inline constexpr std::string_view kOverlayRootName = "ServicesOverlay";
// The banner strip's height in the canvas's 1920x1080 reference units (about a phone's
// 32 dp landscape banner): screens keep their controls above it.
inline constexpr float kBannerHeight = 100.0f;

// Idempotent; the system survives World::Reset and rebuilds its canvas when needed.
void InstallOverlays();
// The overlay canvas object; nullptr until something needed showing.
GameObject* OverlayRoot();

}  // namespace tov::services
