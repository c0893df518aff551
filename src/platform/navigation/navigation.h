#pragma once
// The navigation mesh the running scene walks on. A scene builds its mesh (usually on the
// loading thread) and makes it active when the scene is activated; static NavMesh queries
// and every NavMeshAgent use the active mesh. World::Reset clears it.
//
// Threads: SetActiveMesh belongs to the main thread; ActiveMesh and the static queries may
// be called from any thread (the mesh they return stays alive while it is held).
#include <memory>

#include "platform/navigation/nav_mesh.h"

namespace tov {

class Navigation {
 public:
  // Null clears it. Agents move over to the new mesh at the next frame (their paths are
  // planned again from where they stand).
  static void SetActiveMesh(std::shared_ptr<NavMesh> mesh);
  static std::shared_ptr<NavMesh> ActiveMesh();
};

}  // namespace tov
