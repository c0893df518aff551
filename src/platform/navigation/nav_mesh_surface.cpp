/*
 * Puts the component's mesh into the global active slot on enable and empties that slot on
 * destruction if this mesh still fills it; without a mesh both do nothing.
 */
#include "platform/navigation/nav_mesh_surface.h"

#include <nlohmann/json.hpp>

#include "platform/navigation/navigation.h"

namespace tov {

void NavMeshSurface::OnEnable() {
  if (navMesh) Navigation::SetActiveMesh(navMesh);
}

void NavMeshSurface::OnDestroy() {
  if (navMesh && Navigation::ActiveMesh() == navMesh) Navigation::SetActiveMesh(nullptr);
}

void NavMeshSurface::Report(nlohmann::json& fields) const {
  fields["polygons"] = navMesh ? navMesh->PolygonCount() : 0;
  fields["active"] = navMesh && Navigation::ActiveMesh() == navMesh;
}

}  // namespace tov
