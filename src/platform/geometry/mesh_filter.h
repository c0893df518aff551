#pragma once
// The mesh an object carries: drawn by its MeshRenderer, read by a MeshCollider.
#include <memory>

#include "platform/core/component.h"
#include "platform/geometry/mesh.h"

namespace tov {

class MeshFilter : public Component {
 public:
  std::shared_ptr<Mesh> mesh;
};

}  // namespace tov
