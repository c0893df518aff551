/*
 * Turns the text of a map file into a checked MapData, or into a list of error messages.
 * LoadMapFile reads the bytes and ParseMap does the rest in two passes: DocumentBuilder builds a
 * JSON tree from parser events, then Read walks that tree through a Reader and fills the
 * descriptors, ending with CheckSize. Both passes feed one error list, and a map is handed out
 * only when that list is empty. The reading functions can therefore report a problem, leave a
 * default in place and carry on. Within Read the palette has to come before anything coloured, and
 * CheckSize has to come last because it adds up what was read.
 */
#include "content/level/map_parser.h"

#include <cctype>
#include <cmath>
#include <cstdlib>
#include <fstream>
#include <initializer_list>
#include <set>
#include <sstream>

#include <nlohmann/json.hpp>

#include "content/level/prop_catalog.h"

namespace tov::level {
namespace {

using Json = nlohmann::json;

// Used when a floor gives no colour and the palette has no "floor" entry; kDefaultWallColor does
// the same for walls and "wall". Written as sRGB-style bytes over 255, so 0xD9 becomes 217 / 255,
// about 0.85.
constexpr glm::vec3 kDefaultFloorColor{0xD9 / 255.0f, 0xD4 / 255.0f, 0xCC / 255.0f};
constexpr glm::vec3 kDefaultWallColor{0xED / 255.0f, 0xE7 / 255.0f, 0xDD / 255.0f};

// Index("props", 3) gives "props[3]"; indices count from 0, as in the file's arrays.
std::string Index(const std::string& path, std::size_t i) {
  return path + "[" + std::to_string(i) + "]";
}
// Leaves out the dot at the top level, so "name" stays "name" while "props[3]" with "kind" becomes
// "props[3].kind".
std::string Field(const std::string& path, std::string_view key) {
  return path.empty() ? std::string(key) : path + "." + std::string(key);
}
// For display only: an empty path stands for the document itself, and Index and Field need it to
// stay empty when they extend it.
std::string Where(const std::string& path) { return path.empty() ? "(top level)" : path; }

// Walks the document, collecting one message per problem instead of stopping at the first:
// a map author fixes a file faster when they see everything that is wrong at once.
class Reader {
 public:
  // In the order the problems were found. ParseMap seeds it with the messages of DocumentBuilder
  // and treats any entry as a failed map.
  std::vector<std::string> errors;

  void Error(const std::string& path, const std::string& message) {
    errors.push_back(Where(path) + ": " + message);
  }

  // Reports every key of `object` not in `allowed`. False when `object` is not an object.
  bool Object(const Json& object, const std::string& path,
              std::initializer_list<std::string_view> allowed) {
    if (!object.is_object()) {
      Error(path, "expected an object");
      return false;
    }
    // Unknown keys are reported but do not make the result false, so the known fields are still
    // read. Without this check a misspelt optional field would silently fall back to its default.
    for (const auto& [key, value] : object.items()) {
      bool known = false;
      for (std::string_view a : allowed) known = known || key == a;
      if (!known) Error(Field(path, key), "unknown field");
    }
    return true;
  }

  // The pointer leads into the document and stays valid only while the document is alive and
  // unchanged. Null means the key is absent; a key holding a JSON null gives a pointer to that
  // null, which the typed readers then reject.
  const Json* Get(const Json& object, std::string_view key) const {
    auto it = object.find(std::string(key));
    return it == object.end() ? nullptr : &*it;
  }
  const Json* Require(const Json& object, std::string_view key, const std::string& path) {
    const Json* v = Get(object, key);
    if (!v) Error(Field(path, key), "missing required field");
    return v;
  }

  // Writes `*out` only on success, so callers can put a default there first and ignore the result.
  bool Number(const Json& v, const std::string& path, float* out) {
    if (!v.is_number()) {
      Error(path, "expected a number");
      return false;
    }
    const double d = v.get<double>();
    // Limits magnitude to one million, which keeps the cast to float in range and later sums and
    // products finite. The test runs on the double, before any precision is lost.
    if (!std::isfinite(d) || std::fabs(d) > 1e6) {
      Error(path, "number out of range");
      return false;
    }
    *out = static_cast<float>(d);
    return true;
  }
  // Optional number: keeps `*out` when absent.
  void Number(const Json& object, std::string_view key, const std::string& path, float* out) {
    if (const Json* v = Get(object, key)) Number(*v, Field(path, key), out);
  }
  // Like the optional Number, but tests the value after it became a float: a tiny double such as
  // 1e-60 rounds to 0 and is refused. CheckSize divides by a floor's `cell` and relies on this.
  void Positive(const Json& object, std::string_view key, const std::string& path, float* out) {
    if (const Json* v = Get(object, key)) {
      float f = *out;
      if (Number(*v, Field(path, key), &f)) {
        if (f > 0.0f)
          *out = f;
        else
          Error(Field(path, key), "must be greater than 0");
      }
    }
  }

  // An optional true or false under `key`; `out` keeps its default when it is absent.
  void Flag(const Json& object, std::string_view key, const std::string& path, bool* out) {
    const Json* v = Get(object, key);
    if (!v) return;
    if (v->is_boolean())
      *out = v->get<bool>();
    else
      Error(Field(path, key), "expected true or false");
  }

  // Instantiated for 2 (x, z) and 3 (x, y, z or r, g, b). The components gather in a local first,
  // so a bad last number leaves `*out` untouched.
  template <int N>
  bool Vector(const Json& v, const std::string& path, glm::vec<N, float>* out) {
    const char* shape = N == 2 ? "expected [x, z] (2 numbers)" : "expected [x, y, z] (3 numbers)";
    if (!v.is_array() || v.size() != N) {
      Error(path, shape);
      return false;
    }
    glm::vec<N, float> r{};
    for (int i = 0; i < N; ++i) {
      // A component of the wrong type gets the message about the whole shape, at the vector's
      // path; one that is a number but out of range is reported by Number at its own index, e.g.
      // "bounds.min[1]".
      if (!v[static_cast<std::size_t>(i)].is_number()) {
        Error(path, shape);
        return false;
      }
      if (!Number(v[static_cast<std::size_t>(i)], Index(path, static_cast<std::size_t>(i)), &r[i]))
        return false;
    }
    *out = r;
    return true;
  }

  // Accepts an empty string; a caller that needs text has to check that itself, as Read does for
  // the map's name.
  bool String(const Json& v, const std::string& path, std::string* out) {
    if (!v.is_string()) {
      Error(path, "expected a string");
      return false;
    }
    *out = v.get<std::string>();
    return true;
  }

  // [r, g, b] 0..1 or "#RRGGBB"; palette names only when `palette` is given.
  bool Color(const Json& v, const std::string& path, glm::vec3* out,
             const std::map<std::string, glm::vec3>* palette) {
    if (v.is_array()) {
      glm::vec3 c;
      // A wrong length gets the colour message here. With three entries Vector has already
      // reported what is wrong, so nothing is added and the problem appears once.
      if (v.size() != 3 || !Vector<3>(v, path, &c)) {
        if (v.size() != 3) Error(path, "expected a colour [r, g, b]");
        return false;
      }
      if (glm::any(glm::lessThan(c, glm::vec3(0.0f))) ||
          glm::any(glm::greaterThan(c, glm::vec3(1.0f)))) {
        Error(path, "colour components must lie in 0..1");
        return false;
      }
      *out = c;
      return true;
    }
    if (v.is_string()) {
      const std::string s = v.get<std::string>();
      // A leading '#' settles that the string is hex, so a palette entry whose name starts with
      // '#' could never be looked up.
      if (!s.empty() && s[0] == '#') {
        if (auto c = ParseHex(s)) {
          *out = *c;
          return true;
        }
        Error(path, "bad hex colour '" + s + "' (expected #RRGGBB)");
        return false;
      }
      // Without a palette a plain name falls through to the general message below, whose wording
      // then leaves palette names out.
      if (palette) {
        auto it = palette->find(s);
        if (it != palette->end()) {
          *out = it->second;
          return true;
        }
        Error(path, "unknown palette colour '" + s + "'");
        return false;
      }
    }
    Error(path, palette ? "expected a colour ([r, g, b] 0..1, \"#RRGGBB\" or a palette name)"
                        : "expected a colour ([r, g, b] 0..1 or \"#RRGGBB\")");
    return false;
  }

  // A list of at most `most` entries; a longer one is reported and not read at all.
  const Json* Array(const Json& object, std::string_view key, const std::string& path,
                    bool required, std::size_t most) {
    // Null covers three cases: absent, not an array, or too long. All but the absence of an
    // optional list have been reported by then, so callers just skip on null.
    const Json* v = required ? Require(object, key, path) : Get(object, key);
    if (v && !v->is_array()) {
      Error(Field(path, key), "expected an array");
      return nullptr;
    }
    if (v && v->size() > most) {
      TooMany(Field(path, key), v->size(), most);
      return nullptr;
    }
    return v;
  }

  // Public because the palette is an object, not an array, and Read has to apply its limit without
  // Array.
  void TooMany(const std::string& path, std::size_t have, std::size_t most) {
    Error(path,
          "too many entries (" + std::to_string(have) + ", at most " + std::to_string(most) + ")");
  }

 private:
  // The caller has checked the '#'. Gives nothing unless exactly six hex digits follow it.
  static std::optional<glm::vec3> ParseHex(const std::string& s) {
    if (s.size() != 7) return std::nullopt;
    // strtoul alone would accept blanks, a sign or a "0x" prefix, and would stop quietly at a bad
    // digit, so each character is checked first.
    for (std::size_t i = 1; i < 7; ++i)
      if (!std::isxdigit(static_cast<unsigned char>(s[i]))) return std::nullopt;
    // "#FF8000" becomes 0xFF8000; the shifts take out 255, 128 and 0, and dividing by 255 gives
    // (1, 0.502, 0).
    const unsigned long rgb = std::strtoul(s.c_str() + 1, nullptr, 16);
    return glm::vec3(static_cast<float>((rgb >> 16) & 0xFF), static_cast<float>((rgb >> 8) & 0xFF),
                     static_cast<float>(rgb & 0xFF)) /
           255.0f;
  }
};

// Reads the "min" and "max" corners of a floor or of the map's bounds. Both keys are looked up
// before either is tested, so a rectangle lacking both gets two messages. The outputs may already
// be written when it returns false.
bool Rect(Reader& r, const Json& object, const std::string& path, glm::vec2* min, glm::vec2* max) {
  const Json* a = r.Require(object, "min", path);
  const Json* b = r.Require(object, "max", path);
  if (!a || !b) return false;
  if (!r.Vector<2>(*a, Field(path, "min"), min) || !r.Vector<2>(*b, Field(path, "max"), max))
    return false;
  // Strict on both axes, so a rectangle of zero width or depth is refused too. The second
  // component of these vectors is z on the ground.
  if (!(min->x < max->x && min->y < max->y)) {
    r.Error(path, "min must be smaller than max on both axes");
    return false;
  }
  return true;
}

void ReadFloor(Reader& r, const Json& j, const std::string& path, std::size_t index,
               const MapData& map, FloorDesc* f) {
  if (!r.Object(j, path,
                {"name", "min", "max", "y", "color", "pattern", "patternColor", "cell", "navmesh"}))
    return;
  // Set before the optional name is read: a missing or mistyped name leaves "Floor 2" for the
  // entry at index 2.
  f->name = "Floor " + std::to_string(index);
  if (const Json* v = r.Get(j, "name")) r.String(*v, Field(path, "name"), &f->name);
  Rect(r, j, path, &f->min, &f->max);
  r.Number(j, "y", path, &f->y);
  // Colour falls back in steps: the floor's own "color", then the palette's "floor" entry, then
  // the built-in default. Color leaves the fallback alone when it fails.
  auto pal = map.palette.find("floor");
  f->color = pal != map.palette.end() ? pal->second : kDefaultFloorColor;
  if (const Json* v = r.Get(j, "color")) r.Color(*v, Field(path, "color"), &f->color, &map.palette);
  if (const Json* v = r.Get(j, "pattern")) {
    std::string p;
    if (r.String(*v, Field(path, "pattern"), &p)) {
      if (p == "none")
        f->pattern = FloorPattern::None;
      else if (p == "checker")
        f->pattern = FloorPattern::Checker;
      else if (p == "stripes")
        f->pattern = FloorPattern::Stripes;
      else
        r.Error(Field(path, "pattern"),
                "unknown pattern '" + p + "' (expected none, checker or stripes)");
    }
  }
  // Has to follow the reading of `color`, since the default pattern is a slightly darker shade of
  // the final floor colour: a channel of 0.5 gives 0.44.
  f->patternColor = f->color * 0.88f;
  if (const Json* v = r.Get(j, "patternColor"))
    r.Color(*v, Field(path, "patternColor"), &f->patternColor, &map.palette);
  r.Positive(j, "cell", path, &f->cell);
  r.Flag(j, "navmesh", path, &f->navmesh);
}

void ReadWall(Reader& r, const Json& j, const std::string& path, const MapData& map, WallDesc* w) {
  if (!r.Object(j, path,
                {"from", "to", "thickness", "center", "size", "yaw", "height", "baseY", "color"}))
    return;
  // One key of a pair is enough to choose the form. A wall with only "from" thus counts as a
  // segment, and Require below names the missing "to" instead of a vague message about both forms.
  const bool segment = r.Get(j, "from") || r.Get(j, "to");
  const bool box = r.Get(j, "center") || r.Get(j, "size");
  if (segment && box) {
    r.Error(path, "give either from/to or center/size, not both");
    return;
  }
  if (!segment && !box) {
    r.Error(path, "missing from/to (segment) or center/size (box)");
    return;
  }
  r.Number(j, "baseY", path, &w->baseY);
  auto pal = map.palette.find("wall");
  w->color = pal != map.palette.end() ? pal->second : kDefaultWallColor;
  if (const Json* v = r.Get(j, "color")) r.Color(*v, Field(path, "color"), &w->color, &map.palette);
  if (segment) {
    // Fields of the other form are reported even though Object allows them: a segment's yaw
    // follows from its ends, so a given one would otherwise be dropped without a word. The box
    // branch does the same for thickness and height.
    for (std::string_view k : {"yaw"})
      if (r.Get(j, k)) r.Error(Field(path, k), "only for a wall given by center/size");
    const Json* a = r.Require(j, "from", path);
    const Json* b = r.Require(j, "to", path);
    // Defaults for a segment, in metres. They stay in locals because the wall's size can only be
    // put together once the length is known.
    float thickness = 0.3f;
    float height = 3.0f;
    r.Positive(j, "thickness", path, &thickness);
    r.Positive(j, "height", path, &height);
    glm::vec2 from{0.0f}, to{0.0f};
    if (!a || !b || !r.Vector<2>(*a, Field(path, "from"), &from) ||
        !r.Vector<2>(*b, Field(path, "to"), &to))
      return;
    const glm::vec2 d = to - from;
    const float length = glm::length(d);
    // Below a millimetre the segment has no usable direction to take a yaw from.
    if (length < 1e-3f) {
      r.Error(path, "from and to are the same point");
      return;
    }
    // From (0, 0) to (0, 4) with thickness 0.3 gives centre (0, 2), size 4.3 x 3 x 0.3 and yaw
    // atan2(-4, 0) = -90 degrees, which turns local x onto +z. Half the thickness is added at each
    // end, so the centre stays the segment's midpoint.
    w->centerXZ = (from + to) * 0.5f;
    // Grown by the thickness so that two walls meeting at a corner close it.
    w->size = {length + thickness, height, thickness};
    // Local x runs along the segment; local x faces (cos yaw, 0, -sin yaw).
    w->yaw = glm::degrees(std::atan2(-d.y, d.x));
  } else {
    for (std::string_view k : {"thickness", "height"})
      if (r.Get(j, k)) r.Error(Field(path, k), "only for a wall given by from/to");
    const Json* c = r.Require(j, "center", path);
    const Json* s = r.Require(j, "size", path);
    r.Number(j, "yaw", path, &w->yaw);
    if (!c || !s || !r.Vector<2>(*c, Field(path, "center"), &w->centerXZ) ||
        !r.Vector<3>(*s, Field(path, "size"), &w->size))
      return;
    // Tested only once both vectors were read; an unreadable one has returned above with its own
    // message.
    if (glm::any(glm::lessThanEqual(w->size, glm::vec3(0.0f))))
      r.Error(Field(path, "size"), "every size must be greater than 0");
  }
}

void ReadProp(Reader& r, const Json& j, const std::string& path, const MapData& map, PropDesc* p) {
  if (!r.Object(j, path, {"kind", "position", "yaw", "scale", "variant", "color"})) return;
  // The catalogue is asked only when the kind is a string, so a missing or mistyped kind yields
  // one message, not two.
  if (const Json* v = r.Require(j, "kind", path); v && r.String(*v, Field(path, "kind"), &p->kind))
    if (!FindPropKind(p->kind)) r.Error(Field(path, "kind"), "unknown prop kind '" + p->kind + "'");
  if (const Json* v = r.Require(j, "position", path))
    r.Vector<3>(*v, Field(path, "position"), &p->position);
  r.Number(j, "yaw", path, &p->yaw);
  if (const Json* v = r.Get(j, "scale")) {
    float s = 1.0f;
    if (r.Number(*v, Field(path, "scale"), &s)) {
      if (s >= 0.25f && s <= 4.0f)
        p->scale = s;
      else
        r.Error(Field(path, "scale"), "must lie in 0.25..4");
    }
  }
  if (const Json* v = r.Get(j, "variant")) {
    // Only JSON integers pass; 3.0 is a float and is refused. An unsigned value too large for long
    // long turns negative in the conversion and fails the lower bound.
    if ((v->is_number_integer() || v->is_number_unsigned()) && v->get<long long>() >= 0 &&
        v->get<long long>() < 1000)
      p->variant = static_cast<int>(v->get<long long>());
    else
      r.Error(Field(path, "variant"), "expected an integer 0..999");
  }
  if (const Json* v = r.Get(j, "color")) {
    glm::vec3 c;
    // Set only on success: an empty optional means the kind keeps its own main colour.
    if (r.Color(*v, Field(path, "color"), &c, &map.palette)) p->color = c;
  }
}

void ReadDecor(Reader& r, const Json& j, const std::string& path, const MapData& map,
               DecorDesc* d) {
  if (!r.Object(j, path, {"kind", "position", "yaw", "size", "color", "accent", "collider"}))
    return;
  if (const Json* v = r.Require(j, "kind", path)) {
    std::string k;
    if (r.String(*v, Field(path, "kind"), &k)) {
      bool found = false;
      // Matching goes through DecorKindName, so the file's spelling lives in one place. A new kind
      // needs an entry both in this list and in that switch before a map can use it.
      for (DecorKind kind :
           {DecorKind::Rug, DecorKind::Stripe, DecorKind::Sign, DecorKind::WallLamp,
            DecorKind::Picture, DecorKind::Pillar, DecorKind::Counter}) {
        if (k == DecorKindName(kind)) {
          d->kind = kind;
          found = true;
        }
      }
      if (!found) r.Error(Field(path, "kind"), "unknown decor kind '" + k + "'");
    }
  }
  if (const Json* v = r.Require(j, "position", path))
    r.Vector<3>(*v, Field(path, "position"), &d->position);
  r.Number(j, "yaw", path, &d->yaw);
  if (const Json* v = r.Get(j, "size")) {
    if (r.Vector<3>(*v, Field(path, "size"), &d->size)) {
      // Depends on the kind having been read above. Rugs and stripes lie on the floor, so their
      // height may be 0; the other kinds need a positive size on all three axes.
      const bool flat = d->kind == DecorKind::Rug || d->kind == DecorKind::Stripe;
      if (d->size.x <= 0.0f || d->size.z <= 0.0f || (!flat && d->size.y <= 0.0f))
        r.Error(Field(path, "size"), "sizes must be greater than 0");
    }
  }
  if (const Json* v = r.Get(j, "color")) r.Color(*v, Field(path, "color"), &d->color, &map.palette);
  // The accent defaults to the main colour, so this has to come after "color" is read and before
  // "accent" is.
  d->accent = d->color;
  if (const Json* v = r.Get(j, "accent"))
    r.Color(*v, Field(path, "accent"), &d->accent, &map.palette);
  r.Flag(j, "collider", path, &d->collider);
}

void ReadPoints(Reader& r, const Json& j, std::string_view key, std::size_t most,
                std::vector<glm::vec3>* out) {
  // The key must be present, but an empty list is accepted. An unreadable point is left out of
  // `out`; its error already rules the map out.
  const Json* list = r.Array(j, key, "", true, most);
  if (!list) return;
  for (std::size_t i = 0; i < list->size(); ++i) {
    glm::vec3 p{0.0f};
    if (r.Vector<3>((*list)[i], Index(std::string(key), i), &p)) out->push_back(p);
  }
}

// Bounds on what the map makes the game build: the navmesh is rasterised from every floor and
// solid, and every pattern tile is a box in the floor's mesh.
void CheckSize(Reader& r, const MapData& map) {
  // Worked in doubles, so that areas and tile counts summed over many entries keep their
  // precision.
  const glm::dvec2 side = glm::dvec2(map.bounds.max) - glm::dvec2(map.bounds.min);
  // Also catches bounds that are missing or unreadable, which leave a side of 0; the limits below
  // are multiples of the map's area and mean nothing without one.
  if (!(side.x > 0.0 && side.y > 0.0)) return;  // already reported
  if (side.x > kMaxMapSide || side.y > kMaxMapSide) {
    r.Error("bounds", "the map is " + std::to_string(std::lround(side.x)) + " x " +
                          std::to_string(std::lround(side.y)) + ", at most " +
                          std::to_string(std::lround(kMaxMapSide)) + " a side");
    return;
  }
  const double area = side.x * side.y;
  double floorArea = 0.0;
  double tiles = 0.0;
  // Floors that overlap count in full each, since the sum is of what gets built and not of the
  // ground covered.
  for (const FloorDesc& f : map.floors) {
    const glm::dvec2 size = glm::dvec2(f.max) - glm::dvec2(f.min);
    floorArea += size.x * size.y;
    // Part tiles count as whole ones. A 10 x 6 floor with cell 4 needs ceil(2.5) * ceil(1.5) = 3 *
    // 2 = 6 checker tiles, or 3 stripes, which are counted along x only.
    const double across = std::ceil(size.x / f.cell);
    if (f.pattern == FloorPattern::Checker) tiles += across * std::ceil(size.y / f.cell);
    if (f.pattern == FloorPattern::Stripes) tiles += across;
  }
  auto times = [](double v) { return std::to_string(std::lround(v)); };
  if (floorArea > kMaxFloorCover * area)
    r.Error("floors", "they cover " + times(floorArea) + " m2, more than " + times(kMaxFloorCover) +
                          " times the map's area");
  // The count is capped for the message alone: a minute `cell` can push it beyond what lround can
  // return.
  if (tiles > static_cast<double>(kMaxPatternTiles))
    r.Error("floors", "their patterns need " + times(std::min(tiles, 1e15)) + " tiles, at most " +
                          std::to_string(kMaxPatternTiles));
  // A solid costs the navmesh build the square around its turned footprint, so that is what
  // counts: a long wall laid diagonally spans far more ground than it covers.
  double solidArea = 0.0;
  // Adds the area of the axis-aligned rectangle around a footprint turned by `yaw`. A 10 x 0.3
  // wall covers 3 m2, but at 45 degrees each side of that rectangle is 0.707 * 10.3 = 7.28, so it
  // counts as about 53 m2. The absolute values make the result the same in every quadrant.
  auto add = [&solidArea](glm::dvec2 size, float yaw) {
    const double c = std::abs(std::cos(glm::radians(double(yaw))));
    const double s = std::abs(std::sin(glm::radians(double(yaw))));
    solidArea += (c * size.x + s * size.y) * (s * size.x + c * size.y);
  };
  for (const WallDesc& w : map.walls) add({w.size.x, w.size.z}, w.yaw);
  for (const PropDesc& p : map.props) {
    // An unknown kind has no size to add and was reported by ReadProp.
    if (const PropKindInfo* info = FindPropKind(p.kind)) {
      const glm::dvec3 size = glm::dvec3(info->collider.BoxSize()) * double(p.scale);
      add({size.x, size.z}, p.yaw);
    }
  }
  for (const DecorDesc& d : map.decor)
    if (d.collider) add({d.size.x, d.size.z}, d.yaw);
  if (solidArea > kMaxSolidCover * area)
    r.Error("", "walls, props and solid decor span " + times(solidArea) + " m2, more than " +
                    times(kMaxSolidCover) + " times the map's area");
}

MapData Read(Reader& r, const Json& doc) {
  MapData map;
  if (!r.Object(doc, "",
                {"name", "bounds", "palette", "floors", "walls", "props", "decor", "enemyPoints",
                 "coinPoints", "diamondPoints", "playerStart"}))
    return map;

  if (const Json* v = r.Require(doc, "name", "")) {
    if (r.String(*v, "name", &map.name) && map.name.empty()) r.Error("name", "must not be empty");
  }
  if (const Json* v = r.Require(doc, "bounds", "")) {
    if (r.Object(*v, "bounds", {"min", "max"}))
      Rect(r, *v, "bounds", &map.bounds.min, &map.bounds.max);
  }
  // The palette first: every other colour may name its entries.
  if (const Json* v = r.Get(doc, "palette")) {
    if (!v->is_object()) {
      r.Error("palette", "expected an object");
    } else if (v->size() > kMaxPaletteColours) {
      r.TooMany("palette", v->size(), kMaxPaletteColours);
    } else {
      // Entries are read with no palette to refer to, so one entry cannot name another and their
      // order does not matter.
      for (const auto& [name, value] : v->items()) {
        glm::vec3 c;
        if (r.Color(value, Field("palette", name), &c, nullptr)) map.palette[name] = c;
      }
    }
  }
  if (const Json* list = r.Array(doc, "floors", "", true, kMaxFloors)) {
    if (list->empty()) r.Error("floors", "at least one floor is needed");
    for (std::size_t i = 0; i < list->size(); ++i) {
      FloorDesc f;
      ReadFloor(r, (*list)[i], Index("floors", i), i, map, &f);
      // Added even when ReadFloor reported an error, so positions in `map.floors` match the file's
      // indices. Walls, props and decor are handled the same way.
      map.floors.push_back(f);
    }
  }
  if (const Json* list = r.Array(doc, "walls", "", false, kMaxWalls)) {
    for (std::size_t i = 0; i < list->size(); ++i) {
      WallDesc w;
      ReadWall(r, (*list)[i], Index("walls", i), map, &w);
      map.walls.push_back(w);
    }
  }
  if (const Json* list = r.Array(doc, "props", "", true, kMaxProps)) {
    for (std::size_t i = 0; i < list->size(); ++i) {
      PropDesc p;
      ReadProp(r, (*list)[i], Index("props", i), map, &p);
      map.props.push_back(p);
    }
  }
  if (const Json* list = r.Array(doc, "decor", "", false, kMaxDecor)) {
    for (std::size_t i = 0; i < list->size(); ++i) {
      DecorDesc d;
      ReadDecor(r, (*list)[i], Index("decor", i), map, &d);
      map.decor.push_back(d);
    }
  }
  if (const Json* list = r.Array(doc, "enemyPoints", "", true, kMaxEnemyPoints)) {
    for (std::size_t i = 0; i < list->size(); ++i) {
      const std::string path = Index("enemyPoints", i);
      const Json& e = (*list)[i];
      EnemyPointDesc point;
      if (!r.Object(e, path, {"position", "route"})) continue;
      if (const Json* route = r.Array(e, "route", path, true, kMaxRouteEntries)) {
        for (std::size_t k = 0; k < route->size(); ++k) {
          glm::vec3 p{0.0f};
          if (r.Vector<3>((*route)[k], Index(Field(path, "route"), k), &p))
            point.route.push_back(p);
        }
      }
      // The default has to be set before the optional "position" is read, which then replaces it.
      // An empty route leaves the point at the origin unless a position is given.
      if (!point.route.empty()) point.position = point.route.front();
      if (const Json* v = r.Get(e, "position"))
        r.Vector<3>(*v, Field(path, "position"), &point.position);
      map.enemyPoints.push_back(std::move(point));
    }
  }
  ReadPoints(r, doc, "coinPoints", kMaxCoinPoints, &map.coinPoints);
  ReadPoints(r, doc, "diamondPoints", kMaxDiamondPoints, &map.diamondPoints);
  if (const Json* v = r.Require(doc, "playerStart", "")) {
    if (r.Object(*v, "playerStart", {"position", "yaw"})) {
      if (const Json* p = r.Require(*v, "position", "playerStart"))
        r.Vector<3>(*p, "playerStart.position", &map.playerStart.position);
      r.Number(*v, "yaw", "playerStart", &map.playerStart.yaw);
    }
  }
  CheckSize(r, map);
  return map;
}

}  // namespace

// These are the spellings used in map files: ReadDecor compares against them, so changing one
// makes existing maps fail to load. The "?" is reached only by a value outside the enum.
const char* DecorKindName(DecorKind kind) {
  switch (kind) {
    case DecorKind::Rug: return "rug";
    case DecorKind::Stripe: return "stripe";
    case DecorKind::Sign: return "sign";
    case DecorKind::WallLamp: return "wall_lamp";
    case DecorKind::Picture: return "picture";
    case DecorKind::Pillar: return "pillar";
    case DecorKind::Counter: return "counter";
  }
  return "?";
}

// Counts bytes, not characters, so a multi-byte UTF-8 letter moves the column by more than one. An
// offset past the end is cut to the end of the text. For "{\n  x" and offset 4 it stops at the x,
// column 3 of the line after the newline.
TextPosition PositionAt(std::string_view text, std::size_t byteOffset) {
  TextPosition pos;
  const std::size_t end = std::min(byteOffset, text.size());
  for (std::size_t i = 0; i < end; ++i) {
    if (text[i] == '\n') {
      ++pos.line;
      pos.column = 1;
    } else {
      ++pos.column;
    }
  }
  return pos;
}

namespace {

// Builds the document from the parser's events in one pass, knowing the path of every value
// as it goes: a field given twice (the library would keep the last one silently and drop the
// rest of the author's data) and a number too large for a double (the library gives up on
// the whole file) are reported where they are.
class DocumentBuilder final : public nlohmann::json_sax<Json> {
 public:
  // Keeps a pointer and a view, not copies: both the root and the text have to outlive the
  // builder.
  DocumentBuilder(Json* root, std::string_view text) : root_(root), text_(text) {}

  std::vector<std::string> errors;

  // Each value event returns true to go on; a false from any handler makes the parser stop.
  bool null() override { return Put(Json(nullptr)); }
  bool boolean(bool value) override { return Put(Json(value)); }
  bool number_integer(number_integer_t value) override { return Put(Json(value)); }
  bool number_unsigned(number_unsigned_t value) override { return Put(Json(value)); }
  bool number_float(number_float_t value, const string_t& /*text*/) override {
    return Put(Json(value));
  }
  bool string(string_t& value) override { return Put(Json(std::move(value))); }
  bool binary(binary_t& value) override { return Put(Json(std::move(value))); }

  bool start_object(std::size_t /*elements*/) override { return Open(Json::object()); }
  bool start_array(std::size_t /*elements*/) override { return Open(Json::array()); }
  bool end_object() override { return Close(); }
  bool end_array() override { return Close(); }

  // The key is stored first because NextPath builds the message from it. Parsing goes on after a
  // duplicate and the later value overwrites the earlier, but the error already bars the map.
  bool key(string_t& name) override {
    Frame& f = frames_.back();
    f.key = std::move(name);
    if (f.value->contains(f.key)) errors.push_back(Where(NextPath()) + ": duplicate field");
    return true;
  }

  bool parse_error(std::size_t position, const std::string& token,
                   const Json::exception& e) override {
    if (dynamic_cast<const Json::out_of_range*>(&e)) {
      // The only range error of the parser: a number beyond a double ("1e400").
      errors.push_back(Where(NextPath()) + ": number out of range (" + token + ")");
      return false;
    }
    if (!dynamic_cast<const Json::parse_error*>(&e)) {
      errors.push_back(Where(NextPath()) + ": " + e.what());
      return false;
    }
    // `position` counts from 1 and names the character the parser stopped at.
    const TextPosition at = PositionAt(text_, position > 0 ? position - 1 : 0);
    std::string what = e.what();
    // Keep the parser's own explanation, without its prefix and its own position.
    if (auto colon = what.find("syntax error"); colon != std::string::npos)
      what = what.substr(colon);
    errors.push_back("malformed JSON at line " + std::to_string(at.line) + ", column " +
                     std::to_string(at.column) + ": " + what);
    return false;
  }

 private:
  // One open object or array. `value` points into the tree under construction and stays valid
  // because a container grows only while it is the innermost one, so no sibling can be appended,
  // and move it, while its frame is open.
  struct Frame {
    Json* value;
    std::size_t pathLength;  // of path_ before this container's own part
    std::size_t count = 0;   // elements so far (arrays)
    std::string key;         // the last key read (objects)
  };

  // Path of the value the parser is about to deliver, inside the innermost container.
  std::string NextPath() const {
    if (frames_.empty()) return path_;
    const Frame& f = frames_.back();
    return f.value->is_array() ? Index(path_, f.count) : Field(path_, f.key);
  }

  // Puts a value into the innermost container, or makes it the root when none is open, and returns
  // where it now lives. Open needs that address for its frame.
  Json* Store(Json&& value) {
    if (frames_.empty()) {
      *root_ = std::move(value);
      return root_;
    }
    Frame& f = frames_.back();
    ++f.count;
    if (f.value->is_array()) {
      f.value->push_back(std::move(value));
      return &f.value->back();
    }
    Json& slot = (*f.value)[f.key];
    slot = std::move(value);
    return &slot;
  }
  bool Put(Json value) { return Store(std::move(value)) != nullptr; }

  bool Open(Json container) {
    // Checked before anything is stored, so the tree never gets deeper than the limit; returning
    // false ends the parse.
    if (frames_.size() >= static_cast<std::size_t>(kMaxMapNesting)) {
      errors.push_back(Where(NextPath()) + ": nested deeper than " +
                       std::to_string(kMaxMapNesting) + " levels");
      return false;
    }
    // The path grows by one part here and shrinks by it in Close: no path is rebuilt.
    const std::size_t length = path_.size();
    path_ = NextPath();
    Json* slot = Store(std::move(container));
    frames_.push_back({slot, length, 0, {}});
    return true;
  }

  bool Close() {
    path_.resize(frames_.back().pathLength);
    frames_.pop_back();
    return true;
  }

  Json* root_;
  std::string_view text_;
  // Innermost container last; empty before the root opens and after it closes.
  std::vector<Frame> frames_;
  std::string path_;  // of the innermost open container
};

MapParseResult TooLarge(std::uintmax_t bytes) {
  MapParseResult result;
  result.errors.push_back("(top level): the file is " + std::to_string(bytes) +
                          " bytes, more than a map may be (" + std::to_string(kMaxMapFileBytes) +
                          ")");
  return result;
}

}  // namespace

// Checks the size again because callers may pass text that did not come through LoadMapFile.
MapParseResult ParseMap(std::string_view jsonText) {
  if (jsonText.size() > kMaxMapFileBytes) return TooLarge(jsonText.size());
  MapParseResult result;
  Json doc;
  DocumentBuilder builder(&doc, jsonText);
  const bool complete = Json::sax_parse(jsonText.begin(), jsonText.end(), &builder);
  result.errors = std::move(builder.errors);
  // After a stop the tree is only partly built, and reading it would report fields as missing that
  // merely were not reached.
  if (!complete) return result;
  Reader reader;
  // Duplicate fields do not stop the parse, so their messages are carried over and appear ahead of
  // those from reading.
  reader.errors = std::move(result.errors);
  MapData map;
  try {
    map = Read(reader, doc);
  } catch (const Json::exception& e) {
    // Reading checks every type before it converts; this is a last line, not a path.
    reader.Error("", e.what());
  }
  result.errors = std::move(reader.errors);
  if (result.errors.empty()) result.map = std::move(map);
  return result;
}

MapParseResult LoadMapFile(const std::string& path) {
  // Opened at the end so that tellg gives the size, and in binary mode so that size and error
  // positions count the file's real bytes.
  std::ifstream in(path, std::ios::binary | std::ios::ate);
  if (!in) {
    MapParseResult result;
    result.errors.push_back(path + ": cannot read the file");
    return result;
  }
  // Refuse an oversized file before reading it into memory.
  const std::streamoff size = in.tellg();
  if (size > static_cast<std::streamoff>(kMaxMapFileBytes))
    return TooLarge(static_cast<std::uintmax_t>(size));
  in.seekg(0);
  std::ostringstream text;
  text << in.rdbuf();
  return ParseMap(text.str());
}

// The environment variable wins when set and not empty; otherwise the directory compiled in
// through the macro of the same name is used. It is looked up on each call.
std::string LevelsDir() {
  if (const char* dir = std::getenv("TOVRANE_ASSETS_DIR"); dir && *dir)
    return std::string(dir) + "/levels";
  return std::string(TOVRANE_ASSETS_DIR) + "/levels";
}

std::string LevelPath(std::string_view mapName) {
  std::string file(mapName);
  // Level files are expected in lower case, so "City" leads to "city.json". The cast to unsigned
  // char is needed because tolower is undefined for negative values, which bytes above 127 can be
  // as plain char.
  for (char& c : file) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  return LevelsDir() + "/" + file + ".json";
}

}  // namespace tov::level
