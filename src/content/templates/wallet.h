#pragma once
// The wallet as a scene brings it: a card with the coin and diamond icons and balances
// ("coinImage", "coinText", "diamondImage", "diamondText") under `parent`, and the wallet
// object "CurrencyManager" whose fields name them. The first wallet of the run stays for
// the whole run; in every later scene this copy hands the card to it and removes itself.
#include "platform/ui/theme.h"

namespace tov {
class CurrencyManager;
class Transform;
}  // namespace tov

namespace tov::templates {

// Returns the wallet that drives the card afterwards (the surviving one), or null.
CurrencyManager* CreateWallet(Transform* parent, const ui::theme::Place& place);

}  // namespace tov::templates
