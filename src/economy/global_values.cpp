/*
 * Maps three settings onto the preferences store: the two flags go through the PrefKeys boolean
 * encoding as 1 or 0, and the skin index is kept as a plain integer.
 */
#include "economy/global_values.h"

#include "economy/pref_keys.h"
#include "platform/prefs/prefs.h"

namespace tov {

bool GlobalValues::isMusicOn() {
  return PrefKeys::GetBool(PrefKeys::kIsMusicOn, PrefKeys::kIsMusicOnDefault);
}
void GlobalValues::isMusicOn(bool value) { PrefKeys::SetBool(PrefKeys::kIsMusicOn, value); }

bool GlobalValues::isRated() {
  return PrefKeys::GetBool(PrefKeys::kIsRated, PrefKeys::kIsRatedDefault);
}
void GlobalValues::isRated(bool value) {
  PrefKeys::SetBool(PrefKeys::kIsRated, value);
  Prefs::Save();
}

int GlobalValues::SelectedSkin() {
  return Prefs::GetInt(PrefKeys::kSelectedSkin, PrefKeys::kSelectedSkinDefault);
}
// No range check is made here: a negative index is stored like any other.
void GlobalValues::SelectedSkin(int value) {
  Prefs::SetInt(PrefKeys::kSelectedSkin, value);
  Prefs::Save();
}

}  // namespace tov
