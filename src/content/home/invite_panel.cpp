/*
 * Builds the home menu's invite card and the objects that carry the two service components. One
 * RetentionBasedWork component sits on the card's own object, and a small table ties each button
 * and label to it by member pointers. Control then runs both ways: a click calls the component's
 * method, and the component reaches its widgets through the fields filled here.
 */
#include "content/home/invite_panel.h"

#include <memory>

#include "platform/core/engine.h"
#include "platform/render/image.h"
#include "platform/ui/button.h"
#include "platform/ui/image.h"
#include "platform/ui/text.h"
#include "services/ad_manager.h"
#include "services/retention_based_work.h"
#include "services/sharing.h"

namespace tov::content {

namespace {

namespace theme = ui::theme;
using theme::Place;

// The picture attached to an invite: the game's orange with a cream disc, 512 px square.
std::shared_ptr<const Image> InviteIcon() {
  constexpr int kSize = 512;
  Image image(kSize, kSize, glm::u8vec4(255, 143, 61, 255));
  const float centre = kSize / 2.0f;
  for (int y = 0; y < kSize; ++y) {
    for (int x = 0; x < kSize; ++x) {
      // Distances are taken from pixel centres, so the disc is symmetrical about 256: x = 255
      // gives -0.5 and x = 256 gives +0.5.
      const float dx = x + 0.5f - centre;
      const float dy = y + 0.5f - centre;
      if (dx * dx + dy * dy < 150.0f * 150.0f) image.SetPixel(x, y, {255, 247, 232, 255});
    }
  }
  return std::make_shared<const Image>(std::move(image));
}

}  // namespace

void CreateServiceObjects() {
  CreateGameObject("AdManager")->AddComponent<AdManager>();
  CreateGameObject("Sharing")->AddComponent<Sharing>();
}

RetentionBasedWork* BuildInvitePanel(Transform* parent, const Place& place) {
  ui::Image* card = theme::MakeImage(parent, "InvitePanel", place);
  Transform* content = card->transform();
  auto* invites = card->gameObject()->AddComponent<RetentionBasedWork>();
  invites->icon = InviteIcon();
  theme::MakeLabel(content, "Title", "Invite: +20 coins",
                   Place::At({0.5f, 0.0f}, {0, 20}, {400, 56}), theme::kFontBody);

  // One row per button: `press` is the method a click runs, and `button` and `label` are the
  // fields that receive the widgets.
  struct Row {
    const char* method;
    const char* caption;
    const char* labelName;
    void (RetentionBasedWork::*press)();
    Ref<ui::Button> RetentionBasedWork::*button;
    Ref<ui::Text> RetentionBasedWork::*label;
  };
  const Row rows[] = {
      {"InviteFriends", "Invite", "timer", &RetentionBasedWork::InviteFriends,
       &RetentionBasedWork::inviteFriendButton, &RetentionBasedWork::timer},
      {"FacebookInvite", "Facebook", "timerFb", &RetentionBasedWork::FacebookInvite,
       &RetentionBasedWork::inviteFriendButtonFb, &RetentionBasedWork::timerFb},
  };
  float y = 90;
  for (const Row& row : rows) {
    ui::Button* button = theme::MakeButton(content, row.method, row.caption,
                                           Place::At({0.0f, 0.0f}, {24, y}, {210, 90}));
    // The Ref is tested before the call, so a click after the component is gone does nothing.
    // `press` is copied, since the table ends with this function.
    button->onClick.AddSceneListener([ref = Ref<RetentionBasedWork>(invites), press = row.press] {
      if (ref) (ref.get()->*press)();
    });
    ui::Text* label =
        theme::MakeLabel(content, row.labelName, "", Place::At({1.0f, 0.0f}, {-24, y}, {170, 90}));
    invites->*(row.button) = button;
    invites->*(row.label) = label;
    // Rows are 90 high with a gap of 20, so they start at y = 90 and y = 200.
    y += 110;
  }
  return invites;
}

}  // namespace tov::content
