#pragma once
// Fonts and text layout on the CPU: glyphs rasterised into shared single-channel atlas
// pages on demand, lines broken at spaces. Needs no GL; Renderer2D uploads the pages.
#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include <glm/vec2.hpp>

namespace tov {

enum class FontWeight { Regular, Bold };
enum class HAlign { Left, Center, Right };
enum class VAlign { Top, Middle, Bottom };

struct TextLayoutOptions {
  float sizePx = 32.0f;  // em size in pixels, rounded and clamped to 4..256
  FontWeight weight = FontWeight::Regular;
  float maxWidth = 0.0f;        // pixels; > 0 wraps lines at spaces (inside a word if it must)
  HAlign align = HAlign::Left;  // within maxWidth, or within the widest line when not wrapping
  float lineSpacing = 1.0f;     // multiple of the font's line height
};

// One glyph's textured quad. Positions in pixels relative to the layout's top-left, y down;
// uvs into atlas page `page`, v down.
struct GlyphQuad {
  glm::vec2 p0, p1;
  glm::vec2 uv0, uv1;
  int page = 0;
};

struct TextLayout {
  std::vector<GlyphQuad> quads;
  glm::vec2 size{0.0f};  // widest line (trailing spaces not counted) x lines * line height
  int lineCount = 0;     // 0 for empty text; every "\n" starts a line
  float lineHeight = 0.0f;
};

class FontLibrary {
 public:
  static constexpr int kPageSize = 1024;  // atlas pages are kPageSize^2 bytes

  // A face that cannot be read is logged and replaced by the other; with neither, Ok() is
  // false and every layout is empty.
  static std::unique_ptr<FontLibrary> Load(const std::string& regularPath,
                                           const std::string& boldPath);
  // DejaVu Sans and DejaVu Sans Bold from the system font folder.
  static std::unique_ptr<FontLibrary> LoadDefault();

  ~FontLibrary();
  FontLibrary(const FontLibrary&) = delete;
  FontLibrary& operator=(const FontLibrary&) = delete;

  bool Ok() const;

  // Lays out `utf8` (ill-formed bytes show as U+FFFD), packing missing glyphs. `out` is
  // cleared first and its storage reused.
  void Layout(std::string_view utf8, const TextLayoutOptions& options, TextLayout& out);
  glm::vec2 Measure(std::string_view utf8, const TextLayoutOptions& options);
  float LineHeight(float sizePx, FontWeight weight) const;

  int PageCount() const;
  const std::vector<std::uint8_t>& PagePixels(int page) const;  // kPageSize^2, row 0 on top
  std::uint64_t PageRevision(int page) const;                   // changes whenever glyphs are added

  // Number of glyphs rasterised so far (all faces and sizes).
  int PackedGlyphCount() const;

 private:
  FontLibrary();
  struct Impl;
  std::unique_ptr<Impl> impl_;
};

}  // namespace tov
