/*
 * Turns UTF-8 text into positioned glyph quads and keeps the glyph bitmaps those quads point at.
 * Layout decodes the text, has Ensure create a record for each code point at the chosen face and
 * size, then breaks lines and emits quads from the records. Ensure hands glyphs it has not met to
 * Pack, which rasterises them into the newest atlas page or a fresh one and renumbers that page,
 * so a cached copy can be seen to be stale. Pages and records stay until the library is destroyed,
 * so page indices in earlier quads keep their meaning.
 */
#include "platform/render/font.h"

#include <algorithm>
#include <cmath>
#include <fstream>
#include <iterator>
#include <unordered_map>

#include <stb_truetype.h>

#include "platform/core/log.h"
#include "platform/render/detail/ids.h"
#include "platform/render/utf8.h"

namespace tov {
namespace {

constexpr int kMinSize = 4;
constexpr int kMaxSize = 256;
// 2x2 oversampling keeps small text clean; large glyphs don't need it and would fill pages.
constexpr int kOversampleUpTo = 64;

// stbtt_InitFont stores a pointer to the bytes in `info`, so `data` must not change while the face
// is in use.
struct Face {
  std::vector<unsigned char> data;
  stbtt_fontinfo info{};
  bool ok = false;
};

struct Glyph {
  bool drawable = false;  // false: advance only (space, or a glyph too big for a page)
  int page = 0;
  float x0 = 0, y0 = 0, x1 = 0, y1 = 0;  // quad offsets from the pen, pixels
  float u0 = 0, v0 = 0, u1 = 0, v1 = 0;
  float advance = 0;
  // The font's own index, which Kern looks up; 0 turns kerning off for this glyph.
  int glyphIndex = 0;
};

// The pack context points into `pixels`, so the buffer must not be resized while the page is open.
struct Page {
  std::vector<std::uint8_t> pixels;
  stbtt_pack_context context{};
  std::uint64_t revision = 0;
  bool open = false;
};

// Face from bit 48, size in bits 32 to 47, code point below: face 1, size 32 and 'A' give
// 0x0001002000000041. Sizes end at kMaxSize, so they cannot spill into the face bits.
std::uint64_t GlyphKey(int face, int size, char32_t cp) {
  return (static_cast<std::uint64_t>(face) << 48) | (static_cast<std::uint64_t>(size) << 32) |
         static_cast<std::uint64_t>(cp);
}

// What every size gets at once: ASCII, Latin-1 and the symbols menus tend to use.
std::vector<char32_t> StartingSet(int size) {
  std::vector<char32_t> set;
  for (char32_t c = 32; c < 127; ++c) set.push_back(c);
  // Above the limit only the 95 ASCII characters are packed ahead; others wait until a text uses
  // them.
  if (size <= kOversampleUpTo) {
    for (char32_t c = 160; c < 256; ++c) set.push_back(c);
    for (char32_t c :
         {0x2022, 0x2026, 0x20AC, 0x2122, 0x2013, 0x2014, 0x2018, 0x2019, 0x201C, 0x201D,
          0x2190, 0x2191, 0x2192, 0x2193, 0x2605, 0x2665, 0x2713, 0x00D7, 0x2212, 0xFFFD}) {
      set.push_back(c);
    }
  }
  return set;
}

// A no-break space (U+00A0) is not counted, so lines do not break there.
bool IsSpace(char32_t c) { return c == U' ' || c == U'\t'; }

}  // namespace

struct FontLibrary::Impl {
  Face faces[2];
  std::vector<std::unique_ptr<Page>> pages;
  std::unordered_map<std::uint64_t, Glyph> glyphs;
  // Keyed by GlyphKey with code point 0, which stands for the face and size alone.
  std::unordered_map<std::uint64_t, bool> sizesStarted;
  int packedCount = 0;

  // Per-layout scratch, reused.
  std::u32string codepoints;
  std::vector<const Glyph*> lineGlyphs;

  // Falls back to the other face when the wanted one did not load. The result is usable only if at
  // least one face is ok, so callers check Ok() first.
  int FaceIndex(FontWeight weight) const {
    const int wanted = weight == FontWeight::Bold ? 1 : 0;
    return faces[wanted].ok ? wanted : 1 - wanted;
  }

  // NaN and infinity are caught first because lround has no defined result for them. 17.5 becomes
  // 18, and 300 is clamped to 256.
  static int SizeOf(float sizePx) {
    if (!std::isfinite(sizePx)) return kMinSize;
    return std::clamp(static_cast<int>(std::lround(sizePx)), kMinSize, kMaxSize);
  }

  // Pixels per font unit: with 2048 units to the em, size 32 gives 1/64.
  float Scale(int face, int size) const {
    return stbtt_ScaleForMappingEmToPixels(&faces[face].info, static_cast<float>(size));
  }

  // Adds the page even if packing could not start, so the caller must check `open`. The returned
  // reference survives growth of `pages`, which holds pointers.
  Page& NewPage() {
    auto page = std::make_unique<Page>();
    page->pixels.assign(static_cast<std::size_t>(kPageSize) * kPageSize, 0);
    // Stride 0 means tightly packed rows. Padding 1 keeps neighbouring glyphs apart, so filtered
    // sampling does not bleed from one into the next.
    if (stbtt_PackBegin(&page->context, page->pixels.data(), kPageSize, kPageSize, 0, 1, nullptr) !=
        0) {
      page->open = true;
    } else {
      Debug::Log("FontLibrary: could not start an atlas page");
    }
    page->revision = detail::NextRenderId();
    pages.push_back(std::move(page));
    return *pages.back();
  }

  // Rasterises `cps` (all present in the face) into the last page, then into a fresh one
  // for those that did not fit.
  void Pack(int face, int size, const std::vector<int>& cps) {
    if (cps.empty()) return;
    const int oversample = size <= kOversampleUpTo ? 2 : 1;
    std::vector<int> pending = cps;
    // The first pass fills what room the newest page has left, the second always opens another
    // page. What is still pending then gets an advance-only record below.
    for (int attempt = 0; attempt < 2 && !pending.empty(); ++attempt) {
      Page* page = pages.empty() || attempt > 0 ? &NewPage() : pages.back().get();
      if (!page->open) break;
      std::vector<stbtt_packedchar> packed(pending.size());
      for (auto& p : packed) p.xadvance = -1.0f;  // untouched entries did not fit
      stbtt_pack_range range{};
      // STBTT_POINT_SIZE makes stb read the number as the em size, matching Scale. A plain number
      // would mean ascent-to-descent height, and the advances would no longer agree with the
      // kerning and line metrics.
      range.font_size = STBTT_POINT_SIZE(static_cast<float>(size));
      range.array_of_unicode_codepoints = pending.data();
      range.num_chars = static_cast<int>(pending.size());
      range.chardata_for_range = packed.data();
      stbtt_PackSetOversampling(&page->context, static_cast<unsigned>(oversample),
                                static_cast<unsigned>(oversample));
      stbtt_PackFontRanges(&page->context, faces[face].data.data(), 0, &range, 1);
      page->revision = detail::NextRenderId();
      const int pageIndex = static_cast<int>(pages.size()) - 1;
      std::vector<int> failed;
      const float inv = 1.0f / static_cast<float>(kPageSize);
      for (std::size_t i = 0; i < pending.size(); ++i) {
        const stbtt_packedchar& pc = packed[i];
        if (pc.xadvance < 0.0f) {
          failed.push_back(pending[i]);
          continue;
        }
        Glyph g;
        g.glyphIndex = stbtt_FindGlyphIndex(&faces[face].info, pending[i]);
        // Padding gives even a space a box in the page; only real outlines are drawn.
        g.drawable = pc.x1 > pc.x0 && pc.y1 > pc.y0 &&
                     stbtt_IsGlyphEmpty(&faces[face].info, g.glyphIndex) == 0;
        g.page = pageIndex;
        // Quad offsets are in output pixels, while the page box is in texels: with 2x oversampling
        // the box has about two texels per pixel in each direction.
        g.x0 = pc.xoff;
        g.y0 = pc.yoff;
        g.x1 = pc.xoff2;
        g.y1 = pc.yoff2;
        g.u0 = pc.x0 * inv;
        g.v0 = pc.y0 * inv;
        g.u1 = pc.x1 * inv;
        g.v1 = pc.y1 * inv;
        g.advance = pc.xadvance;
        glyphs[GlyphKey(face, size, static_cast<char32_t>(pending[i]))] = g;
        ++packedCount;
      }
      pending = std::move(failed);
    }
    for (int cp : pending) {
      // Too big for an empty page: keep the advance so the text still lays out.
      Debug::Log("FontLibrary: glyph U+" + std::to_string(cp) + " at size " + std::to_string(size) +
                 " does not fit an atlas page");
      int advance = 0, lsb = 0;
      stbtt_GetCodepointHMetrics(&faces[face].info, cp, &advance, &lsb);
      Glyph g;
      g.advance = static_cast<float>(advance) * Scale(face, size);
      g.glyphIndex = stbtt_FindGlyphIndex(&faces[face].info, cp);
      glyphs[GlyphKey(face, size, static_cast<char32_t>(cp))] = g;
    }
  }

  // Makes sure every code point of `text` has a glyph record at this face and size.
  void Ensure(int face, int size, std::u32string_view text) {
    std::vector<int> missing;
    std::vector<char32_t> substitutes;  // code points absent from the font
    // Queues a code point once at most: it skips those that already have a record or are waiting
    // in either list, so repeated letters are not packed twice.
    const auto want = [&](char32_t cp) {
      if (glyphs.count(GlyphKey(face, size, cp)) != 0) return;
      if (std::find(missing.begin(), missing.end(), static_cast<int>(cp)) != missing.end()) return;
      if (std::find(substitutes.begin(), substitutes.end(), cp) != substitutes.end()) return;
      // Index 0 is the font's missing-glyph entry, so it means the face has no such character.
      if (stbtt_FindGlyphIndex(&faces[face].info, static_cast<int>(cp)) == 0) {
        substitutes.push_back(cp);
      } else {
        missing.push_back(static_cast<int>(cp));
      }
    };
    // The entry is created as false on first use, so the starting set is queued once per face and
    // size and shares a batch with the text's own glyphs.
    auto& started = sizesStarted[GlyphKey(face, size, 0)];
    if (!started) {
      started = true;
      for (char32_t cp : StartingSet(size)) want(cp);
    }
    for (char32_t cp : text) {
      if (cp != U'\n') want(cp);
    }
    // Queued before Pack so their records exist when the loop below copies them; sizes above 64 do
    // not start with U+FFFD. If the face lacks U+FFFD, it joins the substitutes itself and falls
    // back to '?'.
    if (!substitutes.empty()) {
      want(kReplacementChar);
      want(U'?');
    }
    Pack(face, size, missing);
    for (char32_t cp : substitutes) {
      const auto replacement = glyphs.find(GlyphKey(face, size, kReplacementChar));
      const auto question = glyphs.find(GlyphKey(face, size, U'?'));
      Glyph g = replacement != glyphs.end() ? replacement->second
                : question != glyphs.end()  ? question->second
                                            : Glyph{};
      glyphs[GlyphKey(face, size, cp)] = g;
    }
  }

  // Layout keeps pointers to these records. They stay valid because unordered_map does not move
  // its elements when it grows. An unknown code point yields a glyph with no width, quad or
  // kerning.
  const Glyph& Get(int face, int size, char32_t cp) {
    static const Glyph kNone{};
    const auto found = glyphs.find(GlyphKey(face, size, cp));
    return found != glyphs.end() ? found->second : kNone;
  }

  float Kern(int face, int size, const Glyph& a, const Glyph& b) const {
    if (a.glyphIndex == 0 || b.glyphIndex == 0) return 0.0f;
    return static_cast<float>(
               stbtt_GetGlyphKernAdvance(&faces[face].info, a.glyphIndex, b.glyphIndex)) *
           Scale(face, size);
  }
};

FontLibrary::FontLibrary() : impl_(std::make_unique<Impl>()) {}
// Defined here because deleting impl_ needs the complete Impl. Pages that never opened have no
// pack context to end.
FontLibrary::~FontLibrary() {
  for (auto& page : impl_->pages) {
    if (page->open) stbtt_PackEnd(&page->context);
  }
}

std::unique_ptr<FontLibrary> FontLibrary::Load(const std::string& regularPath,
                                               const std::string& boldPath) {
  // std::make_unique cannot call the private constructor.
  std::unique_ptr<FontLibrary> library(new FontLibrary());
  const std::string paths[2] = {regularPath, boldPath};
  for (int i = 0; i < 2; ++i) {
    Face& face = library->impl_->faces[i];
    std::ifstream file(paths[i], std::ios::binary);
    if (!file) {
      Debug::Log("FontLibrary: cannot open font " + paths[i]);
      continue;
    }
    face.data.assign(std::istreambuf_iterator<char>(file), std::istreambuf_iterator<char>());
    // An empty file gets -1 directly, so stb is not asked to read a header that is not there.
    const int offset = face.data.empty() ? -1 : stbtt_GetFontOffsetForIndex(face.data.data(), 0);
    if (offset < 0 || stbtt_InitFont(&face.info, face.data.data(), offset) == 0) {
      Debug::Log("FontLibrary: not a usable font file " + paths[i]);
      face.data.clear();
      continue;
    }
    face.ok = true;
  }
  if (!library->Ok()) Debug::Log("FontLibrary: no font could be loaded; text will not show");
  return library;
}

std::unique_ptr<FontLibrary> FontLibrary::LoadDefault() {
  return Load("/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf",
              "/usr/share/fonts/truetype/dejavu/DejaVuSans-Bold.ttf");
}

bool FontLibrary::Ok() const { return impl_->faces[0].ok || impl_->faces[1].ok; }

// Descent is negative below the baseline, so subtracting it adds height: ascent 1900, descent -500
// and gap 100 make 2500 units, or 40 pixels at size 32 with 2000 units to the em.
float FontLibrary::LineHeight(float sizePx, FontWeight weight) const {
  if (!Ok()) return 0.0f;
  const int face = impl_->FaceIndex(weight);
  int ascent = 0, descent = 0, gap = 0;
  stbtt_GetFontVMetrics(&impl_->faces[face].info, &ascent, &descent, &gap);
  return static_cast<float>(ascent - descent + gap) * impl_->Scale(face, Impl::SizeOf(sizePx));
}

// Works in two passes: the first settles where lines begin and end and how wide they are, the
// second places quads. Alignment needs the widths, and without wrapping the widest line, before
// any quad can be placed.
void FontLibrary::Layout(std::string_view utf8, const TextLayoutOptions& options, TextLayout& out) {
  out.quads.clear();
  out.size = glm::vec2(0.0f);
  out.lineCount = 0;
  out.lineHeight = 0.0f;
  if (!Ok() || utf8.empty()) return;

  Impl& m = *impl_;
  const int face = m.FaceIndex(options.weight);
  const int size = Impl::SizeOf(options.sizePx);
  const float scale = m.Scale(face, size);
  int ascentUnits = 0, descentUnits = 0, gapUnits = 0;
  stbtt_GetFontVMetrics(&m.faces[face].info, &ascentUnits, &descentUnits, &gapUnits);
  const float ascent = static_cast<float>(ascentUnits) * scale;
  const float lineHeight = static_cast<float>(ascentUnits - descentUnits + gapUnits) * scale;
  // Negative spacing counts as 0, which puts all lines on one baseline.
  const float lineStep = lineHeight * std::max(0.0f, options.lineSpacing);
  const bool wrap = options.maxWidth > 0.0f;

  m.codepoints.clear();
  std::size_t pos = 0;
  while (pos < utf8.size()) {
    char32_t cp = NextCodepoint(utf8, pos);
    // Dropping carriage returns makes "\r\n" a single line break.
    if (cp == U'\r') continue;
    if (cp == U'\t') cp = U' ';
    m.codepoints.push_back(cp);
  }
  // Must come before the first Get, or new characters would measure as zero width.
  m.Ensure(face, size, m.codepoints);

  // Break into lines [begin, end) of code points.
  struct Line {
    std::size_t begin, end;
    float width;
  };
  std::vector<Line> lines;
  // Trailing spaces are left out, so "ab  " is as wide as "ab" and aligns the same way.
  const auto widthOf = [&](std::size_t begin, std::size_t end) {
    while (end > begin && IsSpace(m.codepoints[end - 1])) --end;
    float w = 0.0f;
    const Glyph* previous = nullptr;
    for (std::size_t i = begin; i < end; ++i) {
      const Glyph& g = m.Get(face, size, m.codepoints[i]);
      if (previous) w += m.Kern(face, size, *previous, g);
      w += g.advance;
      previous = &g;
    }
    return w;
  };
  std::size_t begin = 0;
  float pen = 0.0f;
  const Glyph* previous = nullptr;
  for (std::size_t i = 0; i < m.codepoints.size(); ++i) {
    const char32_t cp = m.codepoints[i];
    if (cp == U'\n') {
      lines.push_back({begin, i, widthOf(begin, i)});
      begin = i + 1;
      pen = 0.0f;
      previous = nullptr;
      continue;
    }
    const Glyph& g = m.Get(face, size, cp);
    const float next = pen + (previous ? m.Kern(face, size, *previous, g) : 0.0f) + g.advance;
    // A space never starts a new line; it may hang past the edge. `i > begin` keeps at least one
    // character on each line, so a width narrower than a glyph still makes progress.
    if (wrap && !IsSpace(cp) && next > options.maxWidth && i > begin) {
      // Break after the last space of the line, or inside the word when no word precedes it.
      std::size_t space = i;
      while (space > begin && !IsSpace(m.codepoints[space - 1])) --space;
      // `space` is now the index just after the last space, or `begin` if there is none. For "ab
      // cd" overflowing at 'd' (i = 4) it is 3, so the line is [0, 2) and the next starts at 'c'.
      // For "abcd" overflowing at 'd' there is no word before, so the line is [0, 3). Leading
      // spaces alone do not count as a word.
      bool wordBefore = false;
      for (std::size_t j = begin; j + 1 < space && !wordBefore; ++j) {
        wordBefore = !IsSpace(m.codepoints[j]);
      }
      const std::size_t end = wordBefore ? space - 1 : i;
      const std::size_t restart = wordBefore ? space : i;
      lines.push_back({begin, end, widthOf(begin, end)});
      begin = restart;
      // The characters from `begin` through i have moved to the new line, so the pen resumes after
      // them.
      pen = widthOf(begin, i + 1);
      previous = &g;
      continue;
    }
    pen = next;
    previous = &g;
  }
  // The last line has no newline to close it and is added even when empty: "a\n" makes two lines.
  lines.push_back({begin, m.codepoints.size(), widthOf(begin, m.codepoints.size())});

  float widest = 0.0f;
  for (const Line& line : lines) widest = std::max(widest, line.width);
  // When wrapping, quads can lie outside 0..size.x: a 100 pixel line centred in maxWidth 200 spans
  // 50 to 150, yet size.x is 100.
  const float alignWidth = wrap ? options.maxWidth : widest;

  for (std::size_t l = 0; l < lines.size(); ++l) {
    const Line& line = lines[l];
    float x = 0.0f;
    if (options.align == HAlign::Center) x = (alignWidth - line.width) * 0.5f;
    if (options.align == HAlign::Right) x = alignWidth - line.width;
    // Line start and baseline snap to whole pixels to keep text crisp; the pen within the line
    // stays fractional.
    x = std::round(x);
    const float baseline = std::round(ascent + lineStep * static_cast<float>(l));
    const Glyph* prev = nullptr;
    for (std::size_t i = line.begin; i < line.end; ++i) {
      const Glyph& g = m.Get(face, size, m.codepoints[i]);
      if (prev) x += m.Kern(face, size, *prev, g);
      if (g.drawable) {
        out.quads.push_back({{x + g.x0, baseline + g.y0},
                             {x + g.x1, baseline + g.y1},
                             {g.u0, g.v0},
                             {g.u1, g.v1},
                             g.page});
      }
      x += g.advance;
      prev = &g;
    }
  }
  out.lineCount = static_cast<int>(lines.size());
  out.lineHeight = lineHeight;
  // Spacing applies between lines only: three lines of height 40 at spacing 1.5 give 2 * 60 + 40 =
  // 160. `lines` has at least one entry here, so the subtraction cannot wrap.
  out.size = {widest, lineStep * static_cast<float>(lines.size() - 1) + lineHeight};
}

// Runs a full layout, so measuring can also pack glyphs and change page revisions.
glm::vec2 FontLibrary::Measure(std::string_view utf8, const TextLayoutOptions& options) {
  TextLayout layout;
  Layout(utf8, options, layout);
  return layout.size;
}

int FontLibrary::PageCount() const { return static_cast<int>(impl_->pages.size()); }

// at() throws for a bad index, including a negative one, which the cast turns into a huge value.
// Later layouts may write more glyphs into the returned buffer.
const std::vector<std::uint8_t>& FontLibrary::PagePixels(int page) const {
  return impl_->pages.at(static_cast<std::size_t>(page))->pixels;
}

std::uint64_t FontLibrary::PageRevision(int page) const {
  return impl_->pages.at(static_cast<std::size_t>(page))->revision;
}

int FontLibrary::PackedGlyphCount() const { return impl_->packedCount; }

}  // namespace tov
