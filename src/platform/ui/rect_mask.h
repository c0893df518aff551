#pragma once
// Clips the drawing of its object's subtree to the object's rect; pointers outside the
// rect do not hit anything under it either (a scrolling list, a bar's rounded fill).
#include "platform/core/component.h"

namespace tov::ui {

class RectMask : public Behaviour {};

}  // namespace tov::ui
