#pragma once
// Ties a navigation mesh to the object it belongs to (a level): the mesh becomes the active
// one (Navigation::SetActiveMesh) when the component is enabled, and stops being active when
// the component is destroyed, so the mesh lives exactly as long as its level. Destroying a
// surface whose mesh is no longer the active one leaves the active mesh alone.
#include <memory>

#include "platform/core/component.h"
#include "platform/navigation/nav_mesh.h"

namespace tov {

class NavMeshSurface : public Behaviour {
 public:
  std::shared_ptr<NavMesh> navMesh;  // shared by the copies Instantiate makes

  void OnEnable() override;
  void OnDestroy() override;

  const char* ReportName() const override { return "NavMeshSurface"; }
  // "polygons" (0 without a mesh) and "active": whether it is the active mesh.
  void Report(nlohmann::json& fields) const override;
};

}  // namespace tov
