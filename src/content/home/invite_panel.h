#pragma once
// The home menu's invite card, and the service objects the scene the app starts in holds.
#include "platform/ui/theme.h"

namespace tov {
class RetentionBasedWork;
class Transform;
}  // namespace tov

namespace tov::content {

// The objects "AdManager" and "Sharing" with their components.
void CreateServiceObjects();

// The two invite buttons ("InviteFriends", "FacebookInvite") with their status labels
// `timer` and `timerFb`, on a card at `place` in `parent`.
RetentionBasedWork* BuildInvitePanel(Transform* parent, const ui::theme::Place& place);

}  // namespace tov::content
