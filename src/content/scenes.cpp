#include "content/scenes.h"

#include "content/demo/demo_scene.h"
#include "content/gameplay/gameplay_scene.h"

namespace tov::content {

void RegisterScenes() {
  RegisterGameplayScene();
  RegisterHomeSceneStandIn();
  RegisterDemoScene();
}

}  // namespace tov::content
