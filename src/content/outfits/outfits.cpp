/*
 * Holds the list of player outfits and builds a jointed character model wearing one of them.
 * CreateModel gathers primitives into a mesh for each body part, lets AddHat and AddToBody merge
 * the extras into the head and body meshes, and then passes each mesh to Bone, which turns it into
 * a scene object. Colours are stored per vertex, so all parts share one material. The order
 * matters: extras go in before the meshes are moved away, and the animator is added once the bones
 * exist.
 */
#include "content/outfits/outfits.h"

#include <memory>
#include <utility>

#include <glm/gtc/matrix_transform.hpp>

#include "platform/animation/animator.h"
#include "platform/core/engine.h"
#include "platform/geometry/primitives.h"
#include "platform/render/components.h"

namespace tov::content::outfits {

namespace {

namespace prim = primitives;

constexpr glm::vec4 kSkin{1.00f, 0.84f, 0.70f, 1.0f};
constexpr glm::vec4 kInk{0.12f, 0.12f, 0.18f, 1.0f};
constexpr glm::vec4 kWhite{0.98f, 0.98f, 0.96f, 1.0f};
constexpr glm::vec4 kGold{1.00f, 0.80f, 0.22f, 1.0f};

// Scales the part first, then pitches it about x, then moves it, so neither size nor tilt disturbs
// the position p. A positive pitch tips the part's top towards +z.
glm::mat4 Place(glm::vec3 p, glm::vec3 scale = glm::vec3(1.0f), float pitch = 0.0f) {
  glm::mat4 m = glm::translate(glm::mat4(1.0f), p);
  if (pitch != 0.0f) m = glm::rotate(m, glm::radians(pitch), {1.0f, 0.0f, 0.0f});
  return glm::scale(m, scale);
}

// One material for all bones of all models, created on first use and kept until the program ends.
// Changing it would change every character at once.
const std::shared_ptr<Material>& VertexPaint() {
  static const std::shared_ptr<Material> white = [] {
    auto m = std::make_shared<Material>();
    m->name = "Outfit Paint";
    return m;
  }();
  return white;
}

// Takes the mesh by value and moves it into shared storage, so callers should std::move theirs in
// and not use it again. The position is relative to the parent bone, and the mesh's own origin
// becomes the joint it turns about.
GameObject* Bone(const char* name, Transform* parent, glm::vec3 at, Mesh mesh) {
  GameObject* go = CreateGameObject(name, parent);
  go->transform()->localPosition(at);
  mesh.name = name;
  mesh.ShrinkToFit();
  go->AddComponent<MeshFilter>()->mesh = std::make_shared<Mesh>(std::move(mesh));
  go->AddComponent<MeshRenderer>()->sharedMaterial = VertexPaint();
  return go;
}

// Head-bone space: the head's centre at the origin, radius 0.30.
void AddHat(Mesh& head, const Outfit& o) {
  const glm::vec4 c = o.hatColor;
  switch (o.hat) {
    case Hat::None: break;
    case Hat::Cap:  // a dome with a peak to the front
      prim::Append(head, prim::Sphere(0.315f, 1), Place({0, 0.10f, 0}, {1.0f, 0.62f, 1.0f}), c);
      // The peak runs from z 0.18 to 0.42, so it starts inside the dome and juts out beyond its
      // 0.315 radius.
      prim::Append(head, prim::Box({0.34f, 0.04f, 0.24f}), Place({0, 0.14f, 0.30f}), c);
      break;
    case Hat::Safari:  // a wide brim and a low crown
      prim::Append(head, prim::Cylinder(0.52f, 0.04f, 16), Place({0, 0.20f, 0}), c);
      prim::Append(head, prim::Cylinder(0.30f, 0.22f, 14), Place({0, 0.31f, 0}), c);
      // The band is 0.005 wider than the crown, just enough to show on its surface.
      prim::Append(head, prim::Cylinder(0.305f, 0.05f, 14), Place({0, 0.24f, 0}), kInk);
      break;
    case Hat::Wizard:  // a tall cone with a star-coloured band
      prim::Append(head, prim::Cylinder(0.46f, 0.04f, 16), Place({0, 0.20f, 0}), c);
      // Parts here are placed by their centre: 0.78 tall at 0.60 spans 0.21 to 0.99, so the base
      // sinks into the brim, which ends at 0.22.
      prim::Append(head, prim::Cone(0.30f, 0.78f, 14), Place({0, 0.60f, 0}), c);
      prim::Append(head, prim::Cylinder(0.29f, 0.06f, 14), Place({0, 0.25f, 0}), kGold);
      break;
    case Hat::Chef:  // a tall puffed toque
      prim::Append(head, prim::Cylinder(0.27f, 0.34f, 14), Place({0, 0.34f, 0}), c);
      prim::Append(head, prim::Sphere(0.34f, 1), Place({0, 0.56f, 0}, {1.0f, 0.6f, 1.0f}), c);
      break;
    case Hat::Crown:  // a gold band with five points
      prim::Append(head, prim::Cylinder(0.27f, 0.14f, 10), Place({0, 0.30f, 0}), c);
      for (int i = 0; i < 5; ++i) {
        // Points stand 72 degrees apart on a ring of radius 0.24; point 1 is at about x 0.228, z
        // 0.074. Their bases at 0.36 dip into the band, which ends at 0.37.
        const float a = glm::radians(72.0f * static_cast<float>(i));
        prim::Append(head, prim::Cone(0.07f, 0.16f, 6),
                     Place({0.24f * std::sin(a), 0.44f, 0.24f * std::cos(a)}), c);
      }
      break;
    case Hat::Beanie:  // a close knit cap with a bobble
      prim::Append(head, prim::Sphere(0.32f, 1), Place({0, 0.08f, 0}, {1.0f, 0.78f, 1.0f}), c);
      // The cap's top is at about 0.33, so the bobble, spanning 0.27 to 0.45, is partly sunk into
      // it.
      prim::Append(head, prim::Sphere(0.09f, 1), Place({0, 0.36f, 0}), kWhite);
      break;
  }
}

// Body-bone space: the torso's capsule runs from about y -0.07 to 0.79.
void AddToBody(Mesh& body, Mesh& head, const Outfit& o) {
  // Both meshes are passed because glasses belong on the head and must turn with it; the other
  // accessories go on the torso.
  const glm::vec4 c = o.accessoryColor;
  switch (o.accessory) {
    case Accessory::None: break;
    case Accessory::Backpack:
      // The back is -z. The pack's inner face at -0.25 lies inside the torso's 0.30 radius, so no
      // gap shows.
      prim::Append(body, prim::Box({0.46f, 0.52f, 0.22f}), Place({0, 0.42f, -0.36f}), c);
      prim::Append(body, prim::Box({0.36f, 0.18f, 0.08f}), Place({0, 0.28f, -0.49f}), kInk);
      break;
    case Accessory::Scarf:
      prim::Append(body, prim::Cylinder(0.26f, 0.12f, 12), Place({0, 0.80f, 0}), c);
      prim::Append(body, prim::Box({0.12f, 0.36f, 0.05f}), Place({0.10f, 0.62f, 0.28f}), c);
      break;
    case Accessory::Cape:  // hangs down the back, flaring a little
      prim::Append(body, prim::Box({0.66f, 0.96f, 0.04f}),
                   Place({0, 0.32f, -0.34f}, glm::vec3(1.0f), -8.0f), c);
      prim::Append(body, prim::Cylinder(0.27f, 0.08f, 12), Place({0, 0.80f, 0}), kGold);
      break;
    case Accessory::Apron:
      prim::Append(body, prim::Box({0.44f, 0.62f, 0.04f}), Place({0, 0.28f, 0.31f}), c);
      break;
    case Accessory::Glasses:
      // A cylinder stands along y; the pitch of 90 degrees turns its flat face to the front,
      // making each one a round lens.
      for (float x : {-0.11f, 0.11f})
        prim::Append(head, prim::Cylinder(0.085f, 0.03f, 10),
                     Place({x, 0.01f, 0.29f}, glm::vec3(1.0f), 90.0f), c);
      prim::Append(head, prim::Box({0.08f, 0.02f, 0.02f}), Place({0, 0.02f, 0.30f}), c);
      break;
  }
}

}  // namespace

// An outfit's place in this list is the index that At() takes, so reordering changes what an
// existing index means. The list must not be empty, because At() falls back to its first entry.
const std::vector<Outfit>& Catalogue() {
  static const std::vector<Outfit> outfits = {
      {"Sunny",
       0,
       {1.00f, 0.62f, 0.24f, 1},
       {0.25f, 0.35f, 0.62f, 1},
       {0.42f, 0.26f, 0.16f, 1},
       Hat::Cap,
       {0.16f, 0.62f, 0.86f, 1},
       Accessory::None,
       {}},
      {"Explorer",
       100,
       {0.45f, 0.66f, 0.34f, 1},
       {0.78f, 0.66f, 0.46f, 1},
       {0.20f, 0.14f, 0.10f, 1},
       Hat::Safari,
       {0.86f, 0.76f, 0.55f, 1},
       Accessory::Backpack,
       {0.62f, 0.38f, 0.22f, 1}},
      {"Skater",
       150,
       {0.20f, 0.78f, 0.74f, 1},
       {0.22f, 0.22f, 0.28f, 1},
       {0.96f, 0.82f, 0.40f, 1},
       Hat::Beanie,
       {0.94f, 0.33f, 0.36f, 1},
       Accessory::Scarf,
       {0.94f, 0.33f, 0.36f, 1}},
      {"Chef",
       250,
       {0.96f, 0.96f, 0.94f, 1},
       {0.18f, 0.18f, 0.24f, 1},
       {0.30f, 0.20f, 0.14f, 1},
       Hat::Chef,
       {0.99f, 0.99f, 0.98f, 1},
       Accessory::Apron,
       {0.95f, 0.45f, 0.55f, 1}},
      {"Wizard",
       400,
       {0.48f, 0.32f, 0.82f, 1},
       {0.30f, 0.20f, 0.55f, 1},
       {0.85f, 0.85f, 0.90f, 1},
       Hat::Wizard,
       {0.36f, 0.22f, 0.70f, 1},
       Accessory::Glasses,
       {0.12f, 0.12f, 0.18f, 1}},
      {"Royal",
       600,
       {0.84f, 0.18f, 0.30f, 1},
       {0.98f, 0.94f, 0.86f, 1},
       {0.62f, 0.36f, 0.16f, 1},
       Hat::Crown,
       {1.00f, 0.80f, 0.22f, 1},
       Accessory::Cape,
       {0.36f, 0.16f, 0.62f, 1}},
  };
  return outfits;
}

const Outfit& At(int index) {
  const auto& all = Catalogue();
  // The sign is tested before the cast, which would turn a negative index into a huge one. With
  // six outfits, -1 and 6 both give the first.
  return index >= 0 && index < static_cast<int>(all.size()) ? all[static_cast<std::size_t>(index)]
                                                            : all.front();
}

GameObject* CreateModel(const Outfit& o, Transform* parent) {
  namespace h = humanoid;
  ConstructionScope scope;  // the rig is complete before the animator binds it
  GameObject* root = CreateGameObject(o.name, parent);

  Mesh body;
  prim::Append(body, prim::Capsule(0.30f, 0.86f, 10, 3), Place({0, 0.36f, 0}), o.shirt);
  // Slightly wider than the torso, 0.31 against 0.30, so the trouser colour covers the shirt
  // around the hips.
  prim::Append(body, prim::Cylinder(0.31f, 0.16f, 10), Place({0, 0.06f, 0}), o.trousers);
  Mesh head;
  prim::Append(head, prim::Sphere(0.30f, 1), glm::mat4(1.0f), kSkin);
  // The hair shell reaches back to about z -0.334, beyond the radius of the cap (0.315) and the
  // beanie (0.32), and would poke through them. The other hats sit higher and leave it visible.
  if (o.hat != Hat::Beanie && o.hat != Hat::Cap)
    prim::Append(head, prim::Sphere(0.31f, 1), Place({0, 0.09f, -0.03f}, {1.0f, 0.70f, 0.98f}),
                 o.hair);
  for (float x : {-0.11f, 0.11f})
    prim::Append(head, prim::Sphere(0.05f, 0), Place({x, 0.0f, 0.27f}), kInk);
  // Must run before the meshes are moved into their bones below, or the extras would be added to
  // emptied meshes.
  AddHat(head, o);
  AddToBody(body, head, o);

  // The head and arms are children of the torso and follow its movement, while the legs hang from
  // the root and do not. The head joint ends up at 0.92 + 0.98 = 1.90 above the root.
  GameObject* torso = Bone(h::kBody, root->transform(), {0, 0.92f, 0}, std::move(body));
  auto* shadow = torso->GetComponent<MeshRenderer>();
  // Set on the torso alone, so this code asks for one round shadow per character and not one per
  // limb.
  shadow->castsBlobShadow = true;
  shadow->shadowRadius = 0.55f;
  Bone(h::kHead, torso->transform(), {0, 0.98f, 0}, std::move(head));
  // The model faces +z, so its left side is +x.
  for (const auto& [bone, x] : {std::pair{h::kArmLeft, 0.40f}, std::pair{h::kArmRight, -0.40f}}) {
    Mesh arm;
    // The capsule spans y -0.52 to 0.04, hanging from its origin, so rotating the bone swings the
    // arm from the shoulder. The legs are built the same way around the hip.
    prim::Append(arm, prim::Capsule(0.10f, 0.56f, 8, 2), Place({0, -0.24f, 0}), o.shirt);
    prim::Append(arm, prim::Sphere(0.11f, 0), Place({0, -0.54f, 0}), kSkin);
    Bone(bone, torso->transform(), {x, 0.66f, 0}, std::move(arm));
  }
  for (const auto& [bone, x] : {std::pair{h::kLegLeft, 0.15f}, std::pair{h::kLegRight, -0.15f}}) {
    Mesh leg;
    prim::Append(leg, prim::Capsule(0.12f, 0.78f, 8, 2), Place({0, -0.38f, 0}), o.trousers);
    // The sole is 0.87 below the hip joint, which is at 0.92, so it rests 0.05 above the root. The
    // shoe is shifted forward by 0.05 to give it a toe.
    prim::Append(leg, prim::Box({0.22f, 0.14f, 0.32f}), Place({0, -0.80f, 0.05f}), kInk);
    Bone(bone, root->transform(), {x, 0.92f, 0}, std::move(leg));
  }
  root->AddComponent<Animator>()->controller = h::Controller();
  return root;
}

}  // namespace tov::content::outfits
