/*
 * Registers the game's scenes by calling the gameplay, home and demo registrations in turn.
 */
#include "content/scenes.h"

#include "content/demo/demo_scene.h"
#include "content/gameplay/gameplay_scene.h"
#include "content/home/home_scene_content.h"

namespace tov::content {

void RegisterScenes() {
  RegisterGameplayScene();
  RegisterHomeScene();
  RegisterDemoScene();
}

}  // namespace tov::content
