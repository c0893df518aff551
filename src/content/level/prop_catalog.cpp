/*
 * Builds low-poly props out of boxes, cylinders, cones and spheres, and keeps the table that says
 * which props exist. Entries() is the single source: each row joins a kind's name, description,
 * collider and colours to the function that models it, and Infos() copies the descriptive half for
 * callers. BuildPropMesh finds the row by name, picks a main colour and runs the row's function on
 * a Kit, which appends coloured parts to one mesh. Both tables are created on first use and not
 * changed afterwards, so the spans and pointers handed out stay valid. A new prop needs a
 * modelling function and an add() row with a collider that fits it.
 */
#include "content/level/prop_catalog.h"

#include <array>
#include <cmath>

#include <glm/gtc/matrix_transform.hpp>

#include "platform/geometry/primitives.h"

namespace tov::level {
namespace {

// Unpacks 0xRRGGBB into channels from 0 to 1; bits above the low 24 are masked off. 0xC98B55
// splits into 201, 139 and 85, giving about (0.79, 0.55, 0.33).
constexpr glm::vec3 Hex(unsigned rgb) {
  return {static_cast<float>((rgb >> 16) & 0xFF) / 255.0f,
          static_cast<float>((rgb >> 8) & 0xFF) / 255.0f, static_cast<float>(rgb & 0xFF) / 255.0f};
}

// The catalogue's own detail colours, shared by both maps so props read the same anywhere.
constexpr glm::vec3 kWood = Hex(0xC98B55);
constexpr glm::vec3 kDarkWood = Hex(0x8A5A3B);
constexpr glm::vec3 kLeaf = Hex(0x5DBB63);
constexpr glm::vec3 kLeafLight = Hex(0x8BD46E);
constexpr glm::vec3 kLeafDark = Hex(0x3E9A55);
constexpr glm::vec3 kMetal = Hex(0xB8C2CC);
constexpr glm::vec3 kDarkMetal = Hex(0x6B7785);
constexpr glm::vec3 kWhite = Hex(0xF7F5EF);
constexpr glm::vec3 kWater = Hex(0x7FD3F0);
constexpr glm::vec3 kSoil = Hex(0x7A5638);
constexpr glm::vec3 kGlass = Hex(0xBFE6F2);

// Scales the three channels by f, so below 1 darkens and above 1 lightens. The clamp matters when
// lightening: the planter's 0xE9E4D8 times 1.1 would put red at about 1.005, and it is held at 1.
glm::vec3 Shade(glm::vec3 c, float f) {
  return glm::clamp(c * f, glm::vec3(0.0f), glm::vec3(1.0f));
}

// Composes primitives into one mesh. Positions are prop-local, y up from the floor.
class Kit {
 public:
  // The Kit keeps a reference to the caller's mesh, so that mesh must outlive it.
  explicit Kit(Mesh& mesh) : mesh_(mesh) {}

  // A box by its centre and full size, optionally turned about y, then tilted about x.
  void Box(glm::vec3 center, glm::vec3 size, glm::vec3 color, float yaw = 0.0f, float tiltX = 0.0f,
           float tiltZ = 0.0f) {
    // Each call multiplies on the right, so a vertex meets these steps in reverse: tilt about z,
    // tilt about x, yaw, then the move. The box therefore turns about its own centre, and the x
    // tilt follows the yawed direction, which PlantPot relies on for its leaves.
    glm::mat4 m = glm::translate(glm::mat4(1.0f), center);
    m = glm::rotate(m, glm::radians(yaw), {0, 1, 0});
    m = glm::rotate(m, glm::radians(tiltX), {1, 0, 0});
    m = glm::rotate(m, glm::radians(tiltZ), {0, 0, 1});
    primitives::Append(mesh_, primitives::Box(size), m, glm::vec4(color, 1.0f));
  }
  // Upright cylinder standing on `base`.
  void Cylinder(glm::vec3 base, float radius, float height, glm::vec3 color, int segments = 10) {
    // Place() works from the centre, hence the lift by half the height. The table top with base
    // 0.7 and height 0.07 is centred at 0.735 and ends at 0.77, exactly where its cup starts.
    Place(primitives::Cylinder(radius, height, segments), base + glm::vec3(0, height * 0.5f, 0),
          color);
  }
  // Takes the centre of the bottom face, like Cylinder(). A low segment count changes the shape
  // itself: the kiosk passes 4 and gets a pyramid.
  void Cone(glm::vec3 base, float radius, float height, glm::vec3 color, int segments = 10) {
    Place(primitives::Cone(radius, height, segments), base + glm::vec3(0, height * 0.5f, 0), color);
  }
  // A sphere stretched to `radii`.
  void Ball(glm::vec3 center, glm::vec3 radii, glm::vec3 color, int subdivisions = 1) {
    // The unit sphere is scaled first and moved second. In the other order the radii would also
    // multiply the centre and shift the ball.
    const glm::mat4 m = glm::scale(glm::translate(glm::mat4(1.0f), center), radii);
    primitives::Append(mesh_, primitives::Sphere(1.0f, subdivisions), m, glm::vec4(color, 1.0f));
  }
  void Ball(glm::vec3 center, float radius, glm::vec3 color, int subdivisions = 1) {
    Ball(center, glm::vec3(radius), color, subdivisions);
  }
  // A horizontal cylinder along x between two points' x at a common centre line.
  void Rail(glm::vec3 center, float length, float radius, glm::vec3 color) {
    glm::mat4 m = glm::translate(glm::mat4(1.0f), center);
    // The primitive stands along y, so a quarter turn about z lays it along x. The length is the
    // full length, half on each side of the centre.
    m = glm::rotate(m, glm::radians(90.0f), {0, 0, 1});
    primitives::Append(mesh_, primitives::Cylinder(radius, length, 6), m, glm::vec4(color, 1.0f));
  }

 private:
  void Place(const Mesh& part, glm::vec3 center, glm::vec3 color) {
    primitives::Append(mesh_, part, glm::translate(glm::mat4(1.0f), center),
                       glm::vec4(color, 1.0f));
  }
  // Not owned; parts are only ever appended, so the order of calls in a prop function is the order
  // of its geometry.
  Mesh& mesh_;
};

// Box collider from full edge lengths. Raising the centre by half the height puts the bottom at y
// = 0: the bench's height of 0.9 gives a centre at 0.45. The radius and height fields keep their
// defaults and mean nothing for this shape.
PropCollider BoxCol(glm::vec3 size) {
  PropCollider c;
  c.shape = PropColliderShape::Box;
  c.size = size;
  c.center = {0.0f, size.y * 0.5f, 0.0f};
  return c;
}
// Upright capsule resting on y = 0, with the height counted from tip to tip: 0.5 and 1.8 give a
// centre at 0.9. The size field keeps its default of 1, so ask BoxSize() for the extent and don't
// read size.
PropCollider CapsuleCol(float radius, float height) {
  PropCollider c;
  c.shape = PropColliderShape::Capsule;
  c.radius = radius;
  c.height = height;
  c.center = {0.0f, height * 0.5f, 0.0f};
  return c;
}

// ---- Mall --------------------------------------------------------------------------------

void Bench(Kit& k, glm::vec3 main) {
  // The feet end at 0.4, where the seat slats begin.
  for (float x : {-0.85f, 0.85f}) {
    k.Box({x, 0.2f, 0.0f}, {0.12f, 0.4f, 0.6f}, kDarkMetal);
    k.Box({x, 0.62f, -0.28f}, {0.1f, 0.5f, 0.1f}, kDarkMetal);
  }
  // Slats sit at z -0.2, 0 and 0.2; at 0.17 deep they leave gaps of 0.03.
  for (int i = 0; i < 3; ++i)
    k.Box({0.0f, 0.44f, -0.2f + 0.2f * static_cast<float>(i)}, {2.0f, 0.08f, 0.17f}, main);
  // A negative x tilt moves the upper edge towards -z, so the back leans away from the sitter, who
  // faces +z.
  for (int i = 0; i < 2; ++i)
    k.Box({0.0f, 0.64f + 0.2f * static_cast<float>(i), -0.3f}, {2.0f, 0.14f, 0.06f}, main, 0, -8);
}

void Plant(Kit& k, glm::vec3 main) {
  k.Cylinder({0, 0, 0}, 0.4f, 0.55f, main, 8);
  k.Cylinder({0, 0.5f, 0}, 0.43f, 0.08f, Shade(main, 0.85f), 8);
  // The soil's top at 0.59 stands 0.01 above the rim's top at 0.58. Any lower and the rim, itself
  // a full cylinder, would cover it.
  k.Cylinder({0, 0.55f, 0}, 0.35f, 0.04f, kSoil, 8);
  k.Cylinder({0, 0.55f, 0}, 0.06f, 0.5f, kDarkWood, 5);
  k.Ball({0.0f, 1.15f, 0.0f}, {0.5f, 0.45f, 0.5f}, kLeaf);
  k.Ball({0.22f, 1.45f, 0.1f}, 0.32f, kLeafLight);
  // This ball sets the height of the prop: 1.5 + 0.3 = 1.8, the height given to the plant's
  // capsule.
  k.Ball({-0.18f, 1.5f, -0.12f}, 0.3f, kLeafDark);
}

void Kiosk(Kit& k, glm::vec3 main) {
  k.Box({0, 0.5f, 0}, {2.2f, 1.0f, 2.2f}, kWhite);
  k.Box({0, 1.04f, 0}, {2.35f, 0.08f, 2.35f}, main);
  k.Box({0, 0.55f, 1.11f}, {1.6f, 0.35f, 0.04f}, main);
  for (float x : {-1.05f, 1.05f})
    for (float z : {-1.05f, 1.05f}) k.Box({x, 1.6f, z}, {0.1f, 1.1f, 0.1f}, kMetal);
  // Striped awning roof.
  for (int i = 0; i < 6; ++i) {
    // Six stripes, each 0.4 wide and 0.4 apart, touch without overlapping and cover x from -1.2 to
    // 1.2.
    const float x = -1.0f + 0.4f * static_cast<float>(i);
    k.Box({x, 2.3f, 0}, {0.4f, 0.25f, 2.5f}, i % 2 == 0 ? main : kWhite);
  }
  k.Cone({0, 2.42f, 0}, 1.55f, 0.2f, Shade(main, 0.9f), 4);
  k.Ball({0, 2.5f, 0}, 0.12f, kWhite, 0);
}

void Fountain(Kit& k, glm::vec3 main) {
  k.Cylinder({0, 0, 0}, 1.7f, 0.55f, main, 16);
  k.Cylinder({0, 0.55f, 0}, 1.75f, 0.08f, Shade(main, 1.08f), 16);
  k.Cylinder({0, 0.05f, 0}, 1.5f, 0.56f, kWater, 16);
  k.Cylinder({0, 0.5f, 0}, 0.22f, 0.8f, main, 8);
  k.Cylinder({0, 1.2f, 0}, 0.7f, 0.15f, main, 12);
  // The bowl ends at 1.35 and this water at 1.37, so the narrower disc shows on top with a ring of
  // bowl around it.
  k.Cylinder({0, 1.27f, 0}, 0.6f, 0.1f, kWater, 12);
  k.Cylinder({0, 1.3f, 0}, 0.1f, 0.35f, main, 6);
  k.Ball({0, 1.72f, 0}, {0.18f, 0.14f, 0.18f}, kWater, 1);
}

void ClothesRack(Kit& k, glm::vec3 main) {
  for (float x : {-0.65f, 0.65f}) {
    k.Box({x, 0.03f, 0}, {0.12f, 0.06f, 0.55f}, kDarkMetal);
    k.Cylinder({x, 0, 0}, 0.035f, 1.55f, kMetal, 6);
  }
  // Reaches x = ±0.68, which buries both ends in the posts at ±0.65.
  k.Rail({0, 1.52f, 0}, 1.36f, 0.03f, kMetal);
  const std::array<glm::vec3, 3> shirts = {main, Shade(main, 0.75f), kWhite};
  for (int i = 0; i < 6; ++i) {
    const float x = -0.5f + 0.2f * static_cast<float>(i);
    // The three colours repeat along the rail, so each is worn by two of the six garments.
    const glm::vec3 c = shirts[static_cast<std::size_t>(i % 3)];
    k.Box({x, 1.1f, 0}, {0.14f, 0.75f, 0.46f}, c);
    // The hook spans 1.41 to 1.49: it starts inside the garment, whose top is 1.475, and ends at
    // the underside of the rail.
    k.Box({x, 1.45f, 0}, {0.02f, 0.08f, 0.02f}, kDarkMetal);
  }
}

void Mannequin(Kit& k, glm::vec3 main) {
  k.Cylinder({0, 0, 0}, 0.3f, 0.05f, kDarkMetal, 10);
  // The pole ends at 0.70 while the legs start at 0.62, so the figure overlaps its stand and does
  // not float.
  k.Cylinder({0, 0.05f, 0}, 0.035f, 0.65f, kMetal, 6);
  // Legs in trousers, dressed torso, neck and head.
  k.Box({-0.1f, 0.72f, 0}, {0.16f, 0.2f, 0.2f}, kDarkMetal);
  k.Box({0.1f, 0.72f, 0}, {0.16f, 0.2f, 0.2f}, kDarkMetal);
  k.Box({0, 1.15f, 0}, {0.52f, 0.7f, 0.3f}, main);
  k.Box({0, 1.45f, 0}, {0.64f, 0.12f, 0.32f}, Shade(main, 0.85f));
  k.Box({-0.36f, 1.15f, 0}, {0.11f, 0.6f, 0.13f}, Shade(main, 0.85f));
  k.Box({0.36f, 1.15f, 0}, {0.11f, 0.6f, 0.13f}, Shade(main, 0.85f));
  k.Cylinder({0, 1.5f, 0}, 0.06f, 0.12f, kWhite, 6);
  // The head's lowest point is 1.56 and the neck reaches 1.62; keep that overlap if either is
  // moved.
  k.Ball({0, 1.74f, 0}, {0.15f, 0.18f, 0.16f}, kWhite, 1);
}

void Table(Kit& k, glm::vec3 main) {
  k.Cylinder({0, 0.7f, 0}, 0.62f, 0.07f, main, 12);
  k.Cylinder({0, 0.05f, 0}, 0.06f, 0.66f, kDarkMetal, 6);
  k.Cylinder({0, 0, 0}, 0.35f, 0.06f, kDarkMetal, 10);
  k.Cylinder({0, 0.77f, 0}, 0.08f, 0.08f, kWhite, 6);  // a cup on top
}

// The backrest is on the -z side, which makes the chair face +z like the other props. Legs end at
// 0.42, just inside the seat that starts at 0.415.
void Chair(Kit& k, glm::vec3 main) {
  for (float x : {-0.2f, 0.2f})
    for (float z : {-0.2f, 0.2f}) k.Box({x, 0.21f, z}, {0.05f, 0.42f, 0.05f}, kDarkWood);
  k.Box({0, 0.45f, 0}, {0.5f, 0.07f, 0.5f}, main);
  k.Box({-0.2f, 0.68f, -0.22f}, {0.05f, 0.45f, 0.05f}, kDarkWood);
  k.Box({0.2f, 0.68f, -0.22f}, {0.05f, 0.45f, 0.05f}, kDarkWood);
  k.Box({0, 0.8f, -0.22f}, {0.48f, 0.22f, 0.05f}, main);
}

void TrashBin(Kit& k, glm::vec3 main) {
  k.Cylinder({0, 0, 0}, 0.28f, 0.78f, main, 10);
  // A band must be wider than what it wraps to be seen, here 0.29 against the bin's 0.28.
  k.Cylinder({0, 0.3f, 0}, 0.29f, 0.06f, Shade(main, 0.8f), 10);
  k.Cylinder({0, 0.78f, 0}, 0.31f, 0.06f, kDarkMetal, 10);
  k.Cone({0, 0.84f, 0}, 0.3f, 0.08f, kDarkMetal, 10);
}

void Escalator(Kit& k, glm::vec3 main) {
  // Steps rising along +z, glass side panels and rubber handrails.
  constexpr int kSteps = 8;
  for (int i = 0; i < kSteps; ++i) {
    // Each step is a block from the floor up to its tread, so there is no open space underneath.
    // Step 3 has h = 0.97, is centred at y 0.485 and sits at z -0.5.
    const float h = 0.25f + 0.24f * static_cast<float>(i);
    const float z = -2.0f + 0.5f * static_cast<float>(i);
    k.Box({0, h * 0.5f, z}, {1.2f, h, 0.5f}, i % 2 == 0 ? kMetal : Shade(kMetal, 0.9f));
  }
  k.Box({0, 1.05f, 2.15f}, {1.2f, 2.1f, 0.3f}, kMetal);
  for (float x : {-0.7f, 0.7f}) {
    k.Box({x, 0.9f, 0.0f}, {0.2f, 1.8f, 4.6f}, main);
    k.Box({x, 1.95f, 0.0f}, {0.14f, 0.1f, 4.6f}, kDarkMetal);
    k.Box({x, 1.45f, 0.0f}, {0.06f, 0.9f, 4.4f}, kGlass);
  }
}

void ShopShelf(Kit& k, glm::vec3 main) {
  k.Box({0, 0.9f, -0.22f}, {2.0f, 1.8f, 0.06f}, main);
  for (float x : {-0.97f, 0.97f}) k.Box({x, 0.9f, 0}, {0.06f, 1.8f, 0.5f}, Shade(main, 0.85f));
  const std::array<glm::vec3, 4> goods = {Hex(0xF2C14E), Hex(0xF08A5D), Hex(0x7EC8E3),
                                          Hex(0xB6E388)};
  // Boards lie at y 0.08, 0.58, 1.08 and 1.58. The fourth is the top of the unit, so the loop
  // leaves before putting goods on it.
  for (int s = 0; s < 4; ++s) {
    const float y = 0.08f + 0.5f * static_cast<float>(s);
    k.Box({0, y, 0}, {1.9f, 0.05f, 0.46f}, kWhite);
    if (s == 3) break;
    for (int i = 0; i < 5; ++i) {
      const float x = -0.72f + 0.36f * static_cast<float>(i);
      // Heights cycle through 0.22, 0.28 and 0.34, all below the 0.45 of free space between
      // boards. Adding s shifts the pattern from one shelf to the next; for s = 1, i = 2 the
      // height is 0.22 and the colour is goods[3].
      const float h = 0.22f + 0.06f * static_cast<float>((i + s) % 3);
      k.Box({x, y + 0.03f + h * 0.5f, 0.02f}, {0.26f, h, 0.3f},
            goods[static_cast<std::size_t>((i + s) % 4)]);
    }
  }
}

void Planter(Kit& k, glm::vec3 main) {
  k.Box({0, 0.3f, 0}, {2.4f, 0.6f, 0.8f}, main);
  k.Box({0, 0.62f, 0}, {2.5f, 0.06f, 0.9f}, Shade(main, 1.1f));
  // Tops out at 0.66 against the rim's 0.65, so the soil shows inside the rim.
  k.Box({0, 0.62f, 0}, {2.2f, 0.08f, 0.6f}, kSoil);
  for (int i = 0; i < 5; ++i) {
    const float x = -0.9f + 0.45f * static_cast<float>(i);
    k.Ball({x, 0.85f, 0}, {0.3f, 0.26f, 0.3f}, i % 2 == 0 ? kLeaf : kLeafDark);
    // Odd shrubs get a blossom, which means two, at x -0.45 and 0.45. Its centre lies just under
    // the shrub's top at 1.11, so it is half sunk in the leaves.
    if (i % 2 == 1) k.Ball({x, 1.05f, 0.05f}, 0.09f, Hex(0xF6D55C), 0);
  }
}

// ---- Home --------------------------------------------------------------------------------

void Sofa(Kit& k, glm::vec3 main) {
  const glm::vec3 dark = Shade(main, 0.82f);
  k.Box({0, 0.22f, 0.05f}, {2.0f, 0.3f, 0.8f}, dark);
  for (float x : {-0.45f, 0.45f}) k.Box({x, 0.44f, 0.1f}, {0.86f, 0.16f, 0.66f}, main);
  k.Box({0, 0.62f, -0.33f}, {1.8f, 0.62f, 0.24f}, main);
  for (float x : {-0.92f, 0.92f}) k.Box({x, 0.4f, 0.02f}, {0.2f, 0.55f, 0.86f}, dark);
  for (float x : {-0.85f, 0.85f})
    for (float z : {-0.32f, 0.38f}) k.Box({x, 0.04f, z}, {0.08f, 0.08f, 0.08f}, kDarkWood);
  // The pillow's back face is at z -0.21, the front of the backrest, and the tilt leans it the
  // same way.
  k.Box({-0.55f, 0.66f, -0.16f}, {0.4f, 0.32f, 0.1f}, kWhite, 0, -10);
}

// Built up like the sofa: a dark base and arms, a lighter cushion and back, and feet that reach
// 0.01 into the base. The back ends at 0.97, which is the collider's height.
void Armchair(Kit& k, glm::vec3 main) {
  const glm::vec3 dark = Shade(main, 0.82f);
  k.Box({0, 0.22f, 0.05f}, {0.95f, 0.3f, 0.8f}, dark);
  k.Box({0, 0.44f, 0.1f}, {0.62f, 0.16f, 0.64f}, main);
  k.Box({0, 0.64f, -0.32f}, {0.8f, 0.66f, 0.22f}, main);
  for (float x : {-0.4f, 0.4f}) k.Box({x, 0.42f, 0.02f}, {0.16f, 0.6f, 0.84f}, dark);
  for (float x : {-0.38f, 0.38f})
    for (float z : {-0.32f, 0.38f}) k.Box({x, 0.04f, z}, {0.07f, 0.08f, 0.07f}, kDarkWood);
}

void Bed(Kit& k, glm::vec3 main) {
  k.Box({0, 0.2f, 0}, {1.6f, 0.3f, 2.1f}, kWood);
  k.Box({0, 0.6f, -1.0f}, {1.6f, 1.1f, 0.12f}, kDarkWood);
  k.Box({0, 0.42f, 0.05f}, {1.5f, 0.18f, 1.95f}, kWhite);
  // The blanket is wider than the mattress, 1.56 against 1.5, so it hangs over the sides. It
  // starts at z -0.425, clear of the pillows that end at -0.54.
  k.Box({0, 0.53f, 0.3f}, {1.56f, 0.1f, 1.45f}, main);
  k.Box({0, 0.5f, 0.9f}, {1.58f, 0.12f, 0.3f}, Shade(main, 0.85f));
  for (float x : {-0.38f, 0.38f}) k.Box({x, 0.58f, -0.72f}, {0.6f, 0.14f, 0.36f}, kWhite);
}

void Wardrobe(Kit& k, glm::vec3 main) {
  k.Box({0, 0.05f, 0}, {1.24f, 0.1f, 0.56f}, kDarkWood);
  k.Box({0, 1.0f, 0}, {1.3f, 1.8f, 0.6f}, main);
  k.Box({0, 1.94f, 0}, {1.38f, 0.08f, 0.64f}, Shade(main, 0.85f));
  // The door gap is a thin dark strip, not a cut. The body's front is at z 0.3 and the strip
  // reaches 0.311; flush with the front it would flicker or vanish.
  k.Box({0, 1.0f, 0.301f}, {0.03f, 1.7f, 0.02f}, Shade(main, 0.7f));
  for (float x : {-0.08f, 0.08f}) k.Box({x, 1.05f, 0.33f}, {0.04f, 0.22f, 0.05f}, kMetal);
}

void Lamp(Kit& k, glm::vec3 main) {
  k.Cylinder({0, 0, 0}, 0.22f, 0.05f, kDarkMetal, 10);
  k.Cylinder({0, 0.05f, 0}, 0.03f, 1.2f, kMetal, 6);
  k.Cylinder({0, 1.15f, 0}, 0.3f, 0.35f, main, 10);
  // The bulb hangs 0.03 below the shade, so its pale colour shows from the side. It is plain
  // vertex colour and adds no light.
  k.Cylinder({0, 1.12f, 0}, 0.12f, 0.06f, Hex(0xFFF3B0), 8);
}

void PlantPot(Kit& k, glm::vec3 main) {
  k.Cylinder({0, 0, 0}, 0.28f, 0.38f, main, 8);
  k.Cylinder({0, 0.34f, 0}, 0.31f, 0.06f, Shade(main, 0.85f), 8);
  for (int i = 0; i < 5; ++i) {
    // Five leaves on a ring of radius 0.12. Using the same angle for the position and the yaw
    // turns each leaf's local +z outward, so the 18 degree tilt makes its tip lean away from the
    // middle. Leaf 1, at 72 degrees, sits at about x 0.114, z 0.037.
    const float a = glm::radians(72.0f * static_cast<float>(i));
    k.Box({0.12f * std::sin(a), 0.7f, 0.12f * std::cos(a)}, {0.16f, 0.6f, 0.06f},
          i % 2 == 0 ? kLeaf : kLeafDark, 72.0f * static_cast<float>(i), 18.0f);
  }
  k.Ball({0, 0.62f, 0}, {0.22f, 0.3f, 0.22f}, kLeafLight);
}

void Bookshelf(Kit& k, glm::vec3 main) {
  k.Box({0, 0.9f, -0.18f}, {1.2f, 1.8f, 0.04f}, Shade(main, 0.8f));
  for (float x : {-0.58f, 0.58f}) k.Box({x, 0.9f, 0}, {0.04f, 1.8f, 0.4f}, main);
  const std::array<glm::vec3, 5> books = {Hex(0xE76F51), Hex(0x2A9D8F), Hex(0xE9C46A),
                                          Hex(0x8E7DBE), Hex(0xF4A261)};
  // Five boards 0.44 apart make four rows of books; the last board is the top and stays empty.
  for (int s = 0; s < 5; ++s) {
    const float y = 0.02f + 0.44f * static_cast<float>(s);
    k.Box({0, y, 0}, {1.16f, 0.04f, 0.38f}, main);
    if (s == 4) break;
    // Left edge of the next book. A box is placed by its centre, hence the added half width below,
    // and the cursor then moves on by the width plus a gap of 0.03.
    float x = -0.5f;
    for (int i = 0; i < 7; ++i) {
      const float w = 0.1f + 0.02f * static_cast<float>((i * 3 + s) % 3);
      // Heights are 0.26, 0.31 or 0.36, within the 0.40 of space between boards.
      const float h = 0.26f + 0.05f * static_cast<float>((i + s) % 3);
      k.Box({x + w * 0.5f, y + 0.02f + h * 0.5f, 0.02f}, {w, h, 0.28f},
            books[static_cast<std::size_t>((i + 2 * s) % 5)]);
      x += w + 0.03f;
    }
  }
}

void Fridge(Kit& k, glm::vec3 main) {
  k.Box({0, 0.9f, 0}, {0.8f, 1.8f, 0.7f}, main);
  // The line between the two doors is drawn as a strip that stands slightly out of the front at z
  // 0.35.
  k.Box({0, 1.22f, 0.351f}, {0.78f, 0.02f, 0.02f}, Shade(main, 0.7f));
  k.Box({-0.3f, 1.5f, 0.38f}, {0.04f, 0.3f, 0.05f}, kDarkMetal);
  k.Box({-0.3f, 0.85f, 0.38f}, {0.04f, 0.45f, 0.05f}, kDarkMetal);
  k.Box({0.15f, 1.55f, 0.355f}, {0.12f, 0.12f, 0.02f}, Hex(0xF2C14E));  // a fridge magnet
}

void Hedge(Kit& k, glm::vec3 main) {
  k.Box({0, 0.55f, 0}, {2.0f, 1.1f, 0.8f}, main);
  for (int i = 0; i < 4; ++i) {
    const float x = -0.75f + 0.5f * static_cast<float>(i);
    // Centred on the top face, so only the upper half of each ball shows and the flat box gets a
    // bumpy crest up to 1.28.
    k.Ball({x, 1.1f, 0}, {0.32f, 0.18f, 0.42f}, Shade(main, i % 2 == 0 ? 1.1f : 0.92f), 1);
  }
}

void Tree(Kit& k, glm::vec3 main) {
  k.Cylinder({0, 0, 0}, 0.2f, 1.5f, kDarkWood, 7);
  // The lowest point of the crown is 1.1 and the trunk goes up to 1.5, so the two stay joined.
  k.Ball({0, 1.9f, 0}, {1.1f, 0.8f, 1.1f}, main, 1);
  k.Ball({0.35f, 2.5f, 0.15f}, {0.75f, 0.6f, 0.75f}, Shade(main, 1.12f), 1);
  k.Ball({-0.4f, 2.35f, -0.25f}, 0.55f, Shade(main, 0.88f), 1);
}

void Shed(Kit& k, glm::vec3 main) {
  k.Box({0, 0.85f, 0}, {2.3f, 1.7f, 1.9f}, main);
  k.Box({0, 0.7f, 0.955f}, {0.8f, 1.4f, 0.04f}, Shade(main, 0.75f));
  k.Box({0.28f, 0.7f, 0.985f}, {0.06f, 0.06f, 0.04f}, kMetal);
  k.Box({-0.75f, 1.15f, 0.955f}, {0.45f, 0.4f, 0.04f}, kGlass);
  // Pitched roof: two tilted slabs meeting along x.
  const glm::vec3 roof = Hex(0xB5524A);
  // The tilt raises the inner edge by 0.65 * sin(38°), about 0.40, to y 2.42, and brings it to z
  // -0.008. The other slab mirrors this, so the ridge closes at z = 0. Changing the angle or the
  // depth means moving the centres too.
  k.Box({0, 2.02f, -0.52f}, {2.5f, 0.1f, 1.3f}, roof, 0, -38);
  k.Box({0, 2.02f, 0.52f}, {2.5f, 0.1f, 1.3f}, roof, 0, 38);
  for (float x : {-1.1f, 1.1f}) k.Box({x, 1.95f, 0}, {0.08f, 0.5f, 1.2f}, main);
}

void Barrel(Kit& k, glm::vec3 main) {
  k.Cylinder({0, 0, 0}, 0.36f, 1.0f, main, 12);
  // The hoops are wider than the 0.36 body so that they stand out from it.
  k.Cylinder({0, 0.15f, 0}, 0.38f, 0.07f, kDarkMetal, 12);
  k.Cylinder({0, 0.8f, 0}, 0.38f, 0.07f, kDarkMetal, 12);
  k.Cylinder({0, 0.47f, 0}, 0.39f, 0.06f, kDarkMetal, 12);
  k.Cylinder({0, 1.0f, 0}, 0.3f, 0.02f, Shade(main, 0.8f), 12);
}

void Crate(Kit& k, glm::vec3 main) {
  k.Box({0, 0.45f, 0}, {0.86f, 0.86f, 0.86f}, main);
  const glm::vec3 edge = Shade(main, 0.72f);
  // Battens are centred on the body's faces at 0.43, so half of their 0.08 thickness sticks out.
  // The lower ones rest on the floor at y = 0.
  for (float y : {0.04f, 0.86f}) {
    for (float z : {-0.43f, 0.43f}) k.Box({0, y, z}, {0.9f, 0.08f, 0.08f}, edge);
    for (float x : {-0.43f, 0.43f}) k.Box({x, y, 0}, {0.08f, 0.08f, 0.9f}, edge);
  }
  for (float x : {-0.43f, 0.43f})
    for (float z : {-0.43f, 0.43f}) k.Box({x, 0.45f, z}, {0.08f, 0.86f, 0.08f}, edge);
  // A diagonal brace on the front: 1.05 turned by 45 degrees spans about 0.74, from y 0.08 to
  // 0.82, just filling the space between the battens.
  k.Box({0, 0.45f, 0.44f}, {0.08f, 1.05f, 0.02f}, edge, 0, 0, 45);
}

using MakeFn = void (*)(Kit&, glm::vec3);

// One row of the table: what callers may see, and the function that models it.
struct Entry {
  PropKindInfo info;
  MakeFn make;
};

// Filled once, on the first call. Row order is the order PropKinds() reports. Names must be unique
// because lookups stop at the first match, and they must be string literals or live as long, since
// only views of them are stored.
const std::vector<Entry>& Entries() {
  static const std::vector<Entry> entries = [] {
    std::vector<Entry> e;
    auto add = [&e](std::string_view name, std::string_view description, PropCollider collider,
                    std::vector<glm::vec3> variants, MakeFn make) {
      e.push_back({PropKindInfo{name, description, collider, std::move(variants)}, make});
    };
    // Mall.
    add("bench", "slatted bench on metal legs", BoxCol({2.0f, 0.9f, 0.7f}),
        {Hex(0xC98B55), Hex(0x4FB3BF), Hex(0xF28C6A)}, Bench);
    add("plant", "leafy plant in a tall pot", CapsuleCol(0.5f, 1.8f),
        {Hex(0xF2F0EA), Hex(0xD9774B), Hex(0x4FB3BF)}, Plant);
    add("kiosk", "kiosk with a striped awning", BoxCol({2.4f, 2.6f, 2.4f}),
        {Hex(0xF28C6A), Hex(0x4FB3BF), Hex(0xF2C14E), Hex(0x9B8FD9)}, Kiosk);
    add("fountain", "round fountain with a top bowl", BoxCol({3.5f, 1.9f, 3.5f}),
        {Hex(0xE9E4D8), Hex(0xC9D6DF)}, Fountain);
    add("clothes_rack", "rail of hanging clothes", BoxCol({1.45f, 1.6f, 0.6f}),
        {Hex(0xF28C6A), Hex(0x9B8FD9), Hex(0x4FB3BF), Hex(0xF2C14E)}, ClothesRack);
    add("mannequin", "dressed shop mannequin", CapsuleCol(0.38f, 1.95f),
        {Hex(0xE76F51), Hex(0x2A9D8F), Hex(0x9B8FD9)}, Mannequin);
    add("table", "round table with one leg", BoxCol({1.25f, 0.85f, 1.25f}),
        {Hex(0xF7F5EF), Hex(0xC98B55), Hex(0xF2C14E)}, Table);
    add("chair", "chair with a back", BoxCol({0.55f, 0.95f, 0.55f}),
        {Hex(0xF28C6A), Hex(0x4FB3BF), Hex(0xF2C14E), Hex(0xC98B55)}, Chair);
    add("trash_bin", "round bin with a lid", CapsuleCol(0.32f, 0.92f),
        {Hex(0x6CC08B), Hex(0x4FB3BF), Hex(0xB8C2CC)}, TrashBin);
    // The collider is a single box as tall as the landing along the whole length; it does not
    // follow the steps.
    add("escalator", "escalator block rising along +z", BoxCol({1.6f, 2.1f, 4.6f}),
        {Hex(0x9B8FD9), Hex(0x4FB3BF)}, Escalator);
    add("shop_shelf", "shop shelf full of goods", BoxCol({2.0f, 1.8f, 0.5f}),
        {Hex(0xF7F5EF), Hex(0xC98B55), Hex(0x4FB3BF)}, ShopShelf);
    add("planter", "long planter with shrubs", BoxCol({2.5f, 1.1f, 0.9f}),
        {Hex(0xE9E4D8), Hex(0xD9774B), Hex(0x9B8FD9)}, Planter);
    // Home.
    add("sofa", "three-seat sofa", BoxCol({2.0f, 0.95f, 0.9f}),
        {Hex(0x5B8DEF), Hex(0xE76F51), Hex(0x6CC08B), Hex(0xF2C14E)}, Sofa);
    add("armchair", "cosy armchair", BoxCol({0.96f, 0.97f, 0.9f}),
        {Hex(0xE76F51), Hex(0x5B8DEF), Hex(0x9B8FD9)}, Armchair);
    add("bed", "double bed with a blanket", BoxCol({1.6f, 1.15f, 2.15f}),
        {Hex(0x7EC8E3), Hex(0xF4A6B8), Hex(0xB6E388)}, Bed);
    add("wardrobe", "two-door wardrobe", BoxCol({1.38f, 2.0f, 0.64f}),
        {Hex(0xC98B55), Hex(0xF7F5EF), Hex(0x8A5A3B)}, Wardrobe);
    add("lamp", "floor lamp with a shade", CapsuleCol(0.32f, 1.5f),
        {Hex(0xF2C14E), Hex(0xF7F5EF), Hex(0xF28C6A)}, Lamp);
    add("plant_pot", "small potted plant", CapsuleCol(0.34f, 1.1f),
        {Hex(0xD9774B), Hex(0xF7F5EF), Hex(0x4FB3BF)}, PlantPot);
    add("bookshelf", "bookshelf with books", BoxCol({1.2f, 1.8f, 0.42f}),
        {Hex(0xC98B55), Hex(0xF7F5EF), Hex(0x8A5A3B)}, Bookshelf);
    add("fridge", "tall fridge", BoxCol({0.8f, 1.8f, 0.74f}),
        {Hex(0xF7F5EF), Hex(0x7EC8E3), Hex(0xF28C6A)}, Fridge);
    add("hedge", "trimmed garden hedge", BoxCol({2.0f, 1.3f, 0.85f}),
        {Hex(0x4FA65B), Hex(0x62B85F)}, Hedge);
    // The capsule fits the trunk and not the crown, which reaches 1.1 sideways and hangs outside
    // it. The height is the upper ball's top, 2.5 + 0.6.
    add("tree", "round garden tree", CapsuleCol(0.4f, 3.1f),
        {Hex(0x5DBB63), Hex(0x8BC34A), Hex(0x43A047)}, Tree);
    add("shed", "garden shed with a pitched roof", BoxCol({2.4f, 2.5f, 2.0f}),
        {Hex(0x8FB9A8), Hex(0xF2C14E), Hex(0xC98B55)}, Shed);
    add("barrel", "banded barrel", CapsuleCol(0.4f, 1.02f),
        {Hex(0xB07A4A), Hex(0x4FB3BF), Hex(0xE76F51)}, Barrel);
    add("crate", "wooden crate", BoxCol({0.9f, 0.92f, 0.9f}), {Hex(0xD9A066), Hex(0xC98B55)},
        Crate);
    return e;
  }();
  return entries;
}

// A separate copy of the info halves, because PropKinds() returns a span and needs PropKindInfo
// objects side by side, without the function pointers between them.
const std::vector<PropKindInfo>& Infos() {
  static const std::vector<PropKindInfo> infos = [] {
    std::vector<PropKindInfo> out;
    for (const Entry& e : Entries()) out.push_back(e.info);
    return out;
  }();
  return infos;
}

}  // namespace

glm::vec3 PropCollider::BoxSize() const {
  if (shape == PropColliderShape::Box) return size;
  // A capsule cannot be shorter than its two caps, so the height is at least the diameter. Radius
  // 0.5 with height 1.8 gives (1, 1.8, 1); with height 0.6 it gives (1, 1, 1).
  return {radius * 2.0f, std::max(height, radius * 2.0f), radius * 2.0f};
}

std::span<const PropKindInfo> PropKinds() { return Infos(); }

// A linear search with an exact, case-sensitive match. The pointer refers to the static table, so
// callers must not delete it.
const PropKindInfo* FindPropKind(std::string_view name) {
  for (const PropKindInfo& info : Infos())
    if (info.name == name) return &info;
  return nullptr;
}

glm::vec3 PropMainColor(const PropKindInfo& info, int variant) {
  // An empty list gives white, and also keeps the remainder below from dividing by zero.
  if (info.variants.empty()) return glm::vec3(1.0f);
  const int n = static_cast<int>(info.variants.size());
  // In C++ the remainder takes the sign of the left side, so a negative variant needs the added n.
  // With three colours, -1 becomes 2 and 4 becomes 1.
  return info.variants[static_cast<std::size_t>(((variant % n) + n) % n)];
}

Mesh BuildPropMesh(std::string_view kind, int variant, std::optional<glm::vec3> mainColor) {
  Mesh mesh;
  for (const Entry& e : Entries()) {
    if (e.info.name != kind) continue;
    Kit kit(mesh);
    // A given colour wins over the variant. Parts painted with the fixed detail colours stay the
    // same in both cases.
    e.make(kit, mainColor.value_or(PropMainColor(e.info, variant)));
    // Set only on a match, so an unknown kind returns a mesh with no name as well as no geometry.
    mesh.name = std::string(kind);
    break;
  }
  return mesh;
}

}  // namespace tov::level
