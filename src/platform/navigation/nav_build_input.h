#pragma once
// What NavMesh::Build hands to Recast, whichever Recast runs it: the input checked and
// flattened, and the grid the heightfield uses. Nothing here calls Recast.
#include <string>
#include <vector>

#include "platform/navigation/nav_types.h"

namespace tov {

// Triangles flattened for Recast.
struct NavSoup {
  std::vector<float> verts;
  std::vector<int> tris;
  int TriangleCount() const { return static_cast<int>(tris.size() / 3); }
  int VertexCount() const { return static_cast<int>(verts.size() / 3); }
};

// Recast's settings for one build (the fields of rcConfig we use).
struct NavGrid {
  float cs = 0.2f;
  float ch = 0.1f;
  float walkableSlopeAngle = 45.0f;
  int walkableHeight = 0;
  int walkableClimb = 0;
  int walkableRadius = 0;
  int maxEdgeLen = 0;
  float maxSimplificationError = 1.3f;
  int minRegionArea = 0;
  int mergeRegionArea = 0;
  int maxVertsPerPoly = 6;
  float detailSampleDist = 0.0f;
  float detailSampleMaxError = 0.0f;
  float bmin[3] = {0, 0, 0};
  float bmax[3] = {0, 0, 0};
  int width = 0;
  int height = 0;
};

struct NavBuildPlan {
  NavAgentSettings agent;  // with unusable values replaced
  NavSoup floors;          // wound so that every normal points up
  std::vector<NavSoup> obstacles;
  NavGrid grid;
};

// Checks and flattens `input`. False, with the reason in `why`, when nothing can be built.
bool PlanNavBuild(const NavMeshBuildInput& input, NavBuildPlan* plan, std::string* why);

}  // namespace tov
