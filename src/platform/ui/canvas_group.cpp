/*
 * Answers each group query by walking from the object up through its ancestors and folding the
 * enabled groups it meets into one product or one logical and; nothing is cached, so a change
 * shows on the next query.
 */
#include "platform/ui/canvas_group.h"

#include <algorithm>

#include "platform/core/game_object.h"

namespace tov::ui {

void CanvasGroup::alpha(float value) { alpha_ = std::clamp(value, 0.0f, 1.0f); }

namespace {
template <class F>
void ForEachGroup(const GameObject& object, F&& f) {
  for (const Transform* t = object.transform(); t; t = t->parent())
    for (CanvasGroup* g : t->gameObject()->GetComponents<CanvasGroup>())
      if (g->enabled()) f(*g);
}
}  // namespace

float CanvasGroup::GroupAlpha(const GameObject& object) {
  // Stays 1 when no group applies; nested alphas of 0.5 and 0.5 give 0.25.
  float a = 1.0f;
  ForEachGroup(object, [&](const CanvasGroup& g) { a *= g.alpha(); });
  return a;
}

bool CanvasGroup::GroupInteractable(const GameObject& object) {
  bool yes = true;
  ForEachGroup(object, [&](const CanvasGroup& g) { yes = yes && g.interactable; });
  return yes;
}

bool CanvasGroup::GroupBlocksRaycasts(const GameObject& object) {
  bool yes = true;
  ForEachGroup(object, [&](const CanvasGroup& g) { yes = yes && g.blocksRaycasts; });
  return yes;
}

}  // namespace tov::ui
