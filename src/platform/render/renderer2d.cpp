/*
 * Turns rectangles, images and glyphs into quads, collects them in a CPU vertex list and sends it
 * to GL in batches. The public draw methods end in Impl::Quad, which applies the current rotation
 * and alpha, drops clipped or invisible quads and appends four vertices; Flush draws them when the
 * texture or clip changes, the batch is full or the frame ends. Alpha and rotation are baked into
 * the vertices, while the clip is GL scissor state. Draw between Begin, which resets the stacks
 * and GL state, and End, which draws what is left.
 */
#include "platform/render/renderer2d.h"

#include <algorithm>
#include <cmath>
#include <vector>

#include <glm/common.hpp>
#include <glm/trigonometric.hpp>

#include "platform/core/log.h"
#include "platform/render/detail/gl.h"

namespace tov {
namespace {

// Maps pixels with y down to clip space with y up: on an 800 by 600 screen, pixel (400, 150)
// becomes (0, 0.5). The attribute locations must match the glVertexAttribPointer calls in Create.
const char* kVertex = R"(#version 300 es
layout(location = 0) in vec2 aPos;
layout(location = 1) in vec2 aUv;
layout(location = 2) in vec4 aColor;
layout(location = 3) in vec2 aLocal;
layout(location = 4) in vec4 aShape;
layout(location = 5) in vec4 aFill;
uniform vec2 uScreen;
out vec2 vUv;
out vec4 vColor;
out vec2 vLocal;
out vec4 vShape;
out vec4 vFill;
void main() {
  vUv = aUv;
  vColor = aColor;
  vLocal = aLocal;
  vShape = aShape;
  vFill = aFill;
  gl_Position = vec4(aPos.x / uScreen.x * 2.0 - 1.0, 1.0 - aPos.y / uScreen.y * 2.0, 0.0, 1.0);
}
)";

// Shape: half size, corner radius, mode (0 solid, 1 image, 2 glyph coverage).
// Fill: method (0 none, 1 horizontal, 2 vertical, 3 radial), amount, origin, clockwise.
// Built twice, with FILLS 0 and 1: a software rasteriser pays for code a fragment skips, so
// the fill arithmetic is only in the program drawing the few quads that have a fill, and
// the texture is read once whatever the mode.
const char* kFragment = R"(precision highp float;
in vec2 vUv;
in vec4 vColor;
in vec2 vLocal;
in vec4 vShape;
in vec4 vFill;
uniform sampler2D uTexture;
out vec4 fragColor;
const float kPi = 3.14159265;
void main() {
  vec4 c = vColor;
  float mode = vShape.w;
  vec4 texel = texture(uTexture, vUv);
  if (mode > 1.5) {
    c.a *= texel.r;
  } else {
    if (mode > 0.5) c *= texel;
    // Rounded-box distance, one pixel of smooth edge.
    vec2 q = abs(vLocal) - vShape.xy + vec2(vShape.z);
    float d = length(max(q, 0.0)) + min(max(q.x, q.y), 0.0) - vShape.z;
    c.a *= clamp(0.5 - d, 0.0, 1.0);
#if FILLS
    int method = int(vFill.x + 0.5);
    if (method != 0) {
      vec2 t = vLocal / (2.0 * vShape.xy) + 0.5;
      float amount = vFill.y;
      int origin = int(vFill.z + 0.5);
      bool keep;
      if (method == 1) {
        keep = origin == 0 ? t.x <= amount : t.x >= 1.0 - amount;
      } else if (method == 2) {
        keep = origin == 0 ? 1.0 - t.y <= amount : t.y <= amount;
      } else {
        // y points down, so growing atan angles turn clockwise on screen.
        float start = origin == 0 ? 0.5 * kPi : origin == 1 ? 0.0 : origin == 2 ? -0.5 * kPi : kPi;
        float a = mod(atan(vLocal.y, vLocal.x) - start, 2.0 * kPi);
        if (vFill.w < 0.5) a = mod(2.0 * kPi - a, 2.0 * kPi);
        keep = a <= amount * 2.0 * kPi;
      }
      if (!keep) discard;
    }
#endif
  }
  if (c.a <= 0.0) discard;
  fragColor = c;
}
)";

// One corner of a quad. `local` is the corner's offset from the quad's centre and varies across
// it; colour, `shape` and `fill` are equal at the four corners, so interpolation leaves them
// unchanged. Create describes this layout to GL, so a new or retyped field needs a change there
// and in the vertex shader.
struct Vertex2D {
  float pos[2];
  float uv[2];
  std::uint8_t color[4];
  float local[2];
  float shape[4];
  float fill[4];
};

// The last quad's highest index is 8191 * 4 + 3 = 32767, which fits 16 bits. The index buffer
// covers this many quads and no more, so Quad flushes before going past it.
constexpr int kMaxQuads = 8192;  // per batch; 4 vertices each, 16-bit indices
constexpr float kModeSolid = 0, kModeImage = 1, kModeGlyph = 2;

// Rounds to the nearest step: 0.5 becomes 127.5 and then 128. Clamping first keeps colours outside
// 0..1 from wrapping round in the byte.
std::uint8_t ToByte(float v) {
  return static_cast<std::uint8_t>(std::lround(std::clamp(v, 0.0f, 1.0f) * 255.0f));
}

// x' = a x + c y + tx, y' = b x + d y + ty (pixels, y down).
struct Affine2D {
  float a = 1, b = 0, c = 0, d = 1, tx = 0, ty = 0;
  glm::vec2 Apply(glm::vec2 p) const { return {a * p.x + c * p.y + tx, b * p.x + d * p.y + ty}; }
  bool IsIdentity() const { return a == 1 && b == 0 && c == 0 && d == 1 && tx == 0 && ty == 0; }
};

// Rectangles that do not overlap give a size of 0, not a negative one: {0, 0, 10, 10} and {20, 0,
// 5, 5} have x0 = 20 and x1 = 10, so the width is 0 and Clipped then rejects every quad.
PixelRect Intersect(const PixelRect& a, const PixelRect& b) {
  const float x0 = std::max(a.x, b.x), y0 = std::max(a.y, b.y);
  const float x1 = std::min(a.x + a.w, b.x + b.w), y1 = std::min(a.y + a.h, b.y + b.h);
  return {x0, y0, std::max(0.0f, x1 - x0), std::max(0.0f, y1 - y0)};
}

}  // namespace

struct UiProgram {
  GLuint id = 0;
  GLint screen = -1, texture = -1;
};

// Holds the GL objects, the batch being built and the three stacks. `alpha` and `turn` are the
// values in force and their stacks keep the outer values to return to; `clips` instead has the
// current rectangle on top.
struct Renderer2D::Impl {
  UiProgram programs[2];    // [0] without fills, [1] with
  bool batchFills = false;  // the batch holds a quad with a fill
  GLuint vao = 0, vbo = 0, ibo = 0;
  detail::TextureCache images;
  std::unique_ptr<FontLibrary> fonts;
  std::vector<GLuint> pageTextures;
  std::vector<std::uint64_t> pageRevisions;

  glm::ivec2 screen{1, 1};
  std::vector<Vertex2D> vertices;
  GLuint batchTexture = 0;  // 0 while the batch holds only solid shapes
  std::vector<PixelRect> clips;
  std::vector<float> alphas;
  float alpha = 1.0f;
  std::vector<Affine2D> turns;
  Affine2D turn;  // applied to every corner; identity when nothing is turned
  std::uint64_t frame = 0;
  Renderer2DStats stats, lastStats;
  TextLayout layout;  // scratch

  // Needs the GL context to be current. It also runs after a failed Create, when names may still
  // be 0, which the glDelete calls ignore.
  ~Impl() {
    glDeleteTextures(static_cast<GLsizei>(pageTextures.size()), pageTextures.data());
    glDeleteBuffers(1, &vbo);
    glDeleteBuffers(1, &ibo);
    glDeleteVertexArrays(1, &vao);
    for (const UiProgram& p : programs) glDeleteProgram(p.id);
  }

  // Draws the pending quads and starts an empty batch. Code that changes state shared by a whole
  // draw call, such as the scissor, must call this first, or quads already queued would be drawn
  // with the new state.
  void Flush() {
    if (vertices.empty()) return;
    // One quad with a fill moves the whole batch to programs[1]; its other quads have method 0 and
    // skip the fill arithmetic there.
    const UiProgram& program = programs[batchFills ? 1 : 0];
    glUseProgram(program.id);
    glUniform2f(program.screen, static_cast<float>(screen.x), static_cast<float>(screen.y));
    glUniform1i(program.texture, 0);
    glActiveTexture(GL_TEXTURE0);
    glBindTexture(GL_TEXTURE_2D, batchTexture ? batchTexture : images.White());
    glBindVertexArray(vao);
    glBindBuffer(GL_ARRAY_BUFFER, vbo);
    glBufferData(GL_ARRAY_BUFFER, static_cast<GLsizeiptr>(vertices.size() * sizeof(Vertex2D)),
                 vertices.data(), GL_STREAM_DRAW);
    glDrawElements(GL_TRIANGLES, static_cast<GLsizei>(vertices.size() / 4 * 6), GL_UNSIGNED_SHORT,
                   nullptr);
    glBindVertexArray(0);
    ++stats.drawCalls;
    vertices.clear();
    batchTexture = 0;
    batchFills = false;
  }

  void ApplyClip() {
    if (clips.empty()) {
      glDisable(GL_SCISSOR_TEST);
      return;
    }
    const PixelRect& c = clips.back();
    // Rounds outward, so a clip edge inside a pixel keeps that pixel: x from 10.4 to 20.2 covers
    // 10 to 21.
    const int x0 = static_cast<int>(std::floor(c.x)), y0 = static_cast<int>(std::floor(c.y));
    const int x1 = static_cast<int>(std::ceil(c.x + c.w)),
              y1 = static_cast<int>(std::ceil(c.y + c.h));
    glEnable(GL_SCISSOR_TEST);
    // GL counts scissor rows from the bottom: on a screen 720 high, a clip from y 100 to 150
    // starts at row 720 - 150 = 570.
    glScissor(x0, screen.y - y1, std::max(0, x1 - x0), std::max(0, y1 - y0));
  }

  bool Clipped(const PixelRect& r) const {
    if (clips.empty()) return false;
    const PixelRect& c = clips.back();
    return r.x >= c.x + c.w || r.y >= c.y + c.h || r.x + r.w <= c.x || r.y + r.h <= c.y ||
           c.w <= 0 || c.h <= 0;
  }

  // `texture` 0: the quad samples nothing and joins any batch.
  void Quad(const PixelRect& r, glm::vec2 uv0, glm::vec2 uv1, glm::vec4 color, float radius,
            float mode, GLuint texture, const float fill[4]) {
    // Besides drawing nothing for an empty size, this keeps the half sizes above zero, which the
    // fill shader divides by.
    if (r.w <= 0 || r.h <= 0) return;
    const bool turned = !turn.IsIdentity();
    glm::vec2 corners[4] = {{r.x, r.y}, {r.x + r.w, r.y}, {r.x + r.w, r.y + r.h}, {r.x, r.y + r.h}};
    PixelRect bounds = r;
    if (turned) {
      // The clip test needs an upright box, so it takes the smallest one around the turned
      // corners. That may keep a quad that misses the clip, and the scissor then hides it.
      glm::vec2 lo(INFINITY), hi(-INFINITY);
      for (glm::vec2& p : corners) {
        p = turn.Apply(p);
        lo = glm::min(lo, p);
        hi = glm::max(hi, p);
      }
      bounds = {lo.x, lo.y, hi.x - lo.x, hi.y - lo.y};
    }
    if (Clipped(bounds)) return;
    // Only two different real textures force a flush; a solid quad, with texture 0, joins either.
    // This must come before batchTexture changes, since Flush draws with the old value.
    if (texture != 0 && batchTexture != 0 && texture != batchTexture) Flush();
    if (vertices.size() / 4 >= static_cast<std::size_t>(kMaxQuads)) Flush();
    if (texture != 0) batchTexture = texture;
    if (fill[0] != 0.0f) batchFills = true;
    // The pushed alpha is baked in here, so PushAlpha and PopAlpha need no flush.
    const std::uint8_t c[4] = {ToByte(color.r), ToByte(color.g), ToByte(color.b),
                               ToByte(color.a * alpha)};
    if (c[3] == 0) return;
    const float hw = r.w * 0.5f, hh = r.h * 0.5f;
    // Limits the radius to half the shorter side: a 100 by 20 rectangle asked for 50 gets 10 and
    // ends in half circles.
    const float corner = std::clamp(radius, 0.0f, std::min(hw, hh));
    // The shape and fill are worked out in the quad's own upright frame (`local`), so they
    // turn with it.
    const float xs[4] = {r.x, r.x + r.w, r.x + r.w, r.x};
    const float ys[4] = {r.y, r.y, r.y + r.h, r.y + r.h};
    const float us[4] = {uv0.x, uv1.x, uv1.x, uv0.x};
    const float vs[4] = {uv0.y, uv0.y, uv1.y, uv1.y};
    for (int k = 0; k < 4; ++k) {
      Vertex2D v{};
      v.pos[0] = corners[k].x;
      v.pos[1] = corners[k].y;
      v.uv[0] = us[k];
      v.uv[1] = vs[k];
      std::copy(c, c + 4, v.color);
      v.local[0] = xs[k] - (r.x + hw);
      v.local[1] = ys[k] - (r.y + hh);
      v.shape[0] = hw;
      v.shape[1] = hh;
      v.shape[2] = corner;
      v.shape[3] = mode;
      std::copy(fill, fill + 4, v.fill);
      vertices.push_back(v);
    }
    ++stats.quads;
  }

  // Font pages that gained glyphs go to the GPU before text using them is drawn.
  void SyncAtlas() {
    const int count = fonts->PageCount();
    while (static_cast<int>(pageTextures.size()) < count) {
      GLuint texture = 0;
      glGenTextures(1, &texture);
      glBindTexture(GL_TEXTURE_2D, texture);
      glTexImage2D(GL_TEXTURE_2D, 0, GL_R8, FontLibrary::kPageSize, FontLibrary::kPageSize, 0,
                   GL_RED, GL_UNSIGNED_BYTE, nullptr);
      glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_LINEAR);
      glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_LINEAR);
      glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, GL_CLAMP_TO_EDGE);
      glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, GL_CLAMP_TO_EDGE);
      pageTextures.push_back(texture);
      pageRevisions.push_back(0);
    }
    for (int i = 0; i < count; ++i) {
      const std::uint64_t revision = fonts->PageRevision(i);
      if (pageRevisions[static_cast<std::size_t>(i)] == revision) continue;
      glBindTexture(GL_TEXTURE_2D, pageTextures[static_cast<std::size_t>(i)]);
      // The rows are single bytes without padding, while GL assumes rows aligned to 4 bytes by
      // default.
      glPixelStorei(GL_UNPACK_ALIGNMENT, 1);
      glTexSubImage2D(GL_TEXTURE_2D, 0, 0, 0, FontLibrary::kPageSize, FontLibrary::kPageSize,
                      GL_RED, GL_UNSIGNED_BYTE, fonts->PagePixels(i).data());
      pageRevisions[static_cast<std::size_t>(i)] = revision;
      ++stats.atlasUploads;
    }
  }

  // Draws the laid-out string once at `origin`; DrawText repeats it at shifted origins for shadow
  // and outline. SyncAtlas must have run since the layout, or g.page could lie past the end of
  // pageTextures.
  void Glyphs(glm::vec2 origin, glm::vec4 color) {
    static const float kNoFill[4] = {0, 0, 0, 0};
    for (const GlyphQuad& g : layout.quads) {
      const PixelRect r{origin.x + g.p0.x, origin.y + g.p0.y, g.p1.x - g.p0.x, g.p1.y - g.p0.y};
      Quad(r, g.uv0, g.uv1, color, 0.0f, kModeGlyph, pageTextures[static_cast<std::size_t>(g.page)],
           kNoFill);
    }
  }
};

Renderer2D::Renderer2D() : impl_(std::make_unique<Impl>()) {}
Renderer2D::~Renderer2D() = default;

std::unique_ptr<Renderer2D> Renderer2D::Create(std::string* error,
                                               std::unique_ptr<FontLibrary> fonts) {
  std::unique_ptr<Renderer2D> r(new Renderer2D());
  Impl& m = *r->impl_;
  std::string why;
  for (int fills = 0; fills < 2; ++fills) {
    // GLSL ES wants the #version line first, so it and the FILLS define are put in front of
    // kFragment, which contains neither.
    const std::string fragment =
        std::string("#version 300 es\n#define FILLS ") + (fills ? "1" : "0") + "\n" + kFragment;
    UiProgram& p = m.programs[fills];
    p.id = detail::BuildProgram(kVertex, fragment.c_str(), &why);
    if (!p.id) {
      Debug::Log("Renderer2D: " + why);
      if (error) *error = why;
      return nullptr;
    }
    p.screen = glGetUniformLocation(p.id, "uScreen");
    p.texture = glGetUniformLocation(p.id, "uTexture");
  }
  m.fonts = fonts ? std::move(fonts) : FontLibrary::LoadDefault();

  glGenVertexArrays(1, &m.vao);
  glGenBuffers(1, &m.vbo);
  glGenBuffers(1, &m.ibo);
  glBindVertexArray(m.vao);
  glBindBuffer(GL_ARRAY_BUFFER, m.vbo);
  const auto stride = static_cast<GLsizei>(sizeof(Vertex2D));
  const auto at = [](std::size_t offset) { return reinterpret_cast<const void*>(offset); };
  glEnableVertexAttribArray(0);
  glVertexAttribPointer(0, 2, GL_FLOAT, GL_FALSE, stride, at(offsetof(Vertex2D, pos)));
  glEnableVertexAttribArray(1);
  glVertexAttribPointer(1, 2, GL_FLOAT, GL_FALSE, stride, at(offsetof(Vertex2D, uv)));
  glEnableVertexAttribArray(2);
  glVertexAttribPointer(2, 4, GL_UNSIGNED_BYTE, GL_TRUE, stride, at(offsetof(Vertex2D, color)));
  glEnableVertexAttribArray(3);
  glVertexAttribPointer(3, 2, GL_FLOAT, GL_FALSE, stride, at(offsetof(Vertex2D, local)));
  glEnableVertexAttribArray(4);
  glVertexAttribPointer(4, 4, GL_FLOAT, GL_FALSE, stride, at(offsetof(Vertex2D, shape)));
  glEnableVertexAttribArray(5);
  glVertexAttribPointer(5, 4, GL_FLOAT, GL_FALSE, stride, at(offsetof(Vertex2D, fill)));
  std::vector<std::uint16_t> indices;
  indices.reserve(kMaxQuads * 6);
  for (int q = 0; q < kMaxQuads; ++q) {
    const auto b = static_cast<std::uint16_t>(q * 4);
    // Two triangles share the diagonal from corner 0 to corner 2, in the corner order Quad writes.
    // Quad 1 gets 4, 5, 6, 4, 6, 7.
    for (int k : {0, 1, 2, 0, 2, 3}) indices.push_back(static_cast<std::uint16_t>(b + k));
  }
  // The element buffer binding is stored in the vertex array, so it is made while m.vao is bound
  // and Flush need not repeat it.
  glBindBuffer(GL_ELEMENT_ARRAY_BUFFER, m.ibo);
  glBufferData(GL_ELEMENT_ARRAY_BUFFER,
               static_cast<GLsizeiptr>(indices.size() * sizeof(std::uint16_t)), indices.data(),
               GL_STATIC_DRAW);
  glBindVertexArray(0);
  return r;
}

void Renderer2D::Begin(glm::ivec2 drawableSize) {
  Impl& m = *impl_;
  ++m.frame;
  m.screen = glm::max(drawableSize, glm::ivec2(1));
  m.stats = Renderer2DStats{};
  m.vertices.clear();
  m.batchTexture = 0;
  m.batchFills = false;
  m.clips.clear();
  m.alphas.clear();
  m.alpha = 1.0f;
  m.turns.clear();
  m.turn = Affine2D{};
  glViewport(0, 0, m.screen.x, m.screen.y);
  glDisable(GL_DEPTH_TEST);
  glDepthMask(GL_FALSE);
  glDisable(GL_CULL_FACE);
  glDisable(GL_SCISSOR_TEST);
  glEnable(GL_BLEND);
  // The source alpha factor is GL_ONE so that coverage adds up in the target: 0.5 over 0.5 gives
  // 0.5 + 0.25 = 0.75, where the colour factors would give only 0.5.
  glBlendFuncSeparate(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA, GL_ONE, GL_ONE_MINUS_SRC_ALPHA);
}

void Renderer2D::DrawRect(const PixelRect& rect, glm::vec4 color, float cornerRadius) {
  static const float kNoFill[4] = {0, 0, 0, 0};
  impl_->Quad(rect, {0, 0}, {1, 1}, color, cornerRadius, kModeSolid, 0, kNoFill);
}

void Renderer2D::DrawImage(const PixelRect& rect, const Image* image, const ImageStyle& style) {
  Impl& m = *impl_;
  const float amount =
      std::isfinite(style.fillAmount) ? std::clamp(style.fillAmount, 0.0f, 1.0f) : 0.0f;
  float fill[4] = {0, 0, 0, 0};
  // A full fill stays at method 0, which spares the batch the costlier program; an empty one,
  // including a non-finite amount, draws nothing.
  if (style.fillMethod != FillMethod::None && amount < 1.0f) {
    if (amount <= 0.0f) return;
    fill[0] = style.fillMethod == FillMethod::Horizontal ? 1.0f
              : style.fillMethod == FillMethod::Vertical ? 2.0f
                                                         : 3.0f;
    fill[1] = amount;
    const int origins = style.fillMethod == FillMethod::Radial360 ? 4 : 2;
    fill[2] = static_cast<float>(std::clamp(style.fillOrigin, 0, origins - 1));
    fill[3] = style.fillClockwise ? 1.0f : 0.0f;
  }
  GLuint texture = 0;
  float mode = kModeSolid;
  if (image) {
    texture = m.images.Get(*image, m.frame);
    mode = kModeImage;
  }
  m.Quad(rect, {style.uvRect.x, style.uvRect.y}, {style.uvRect.z, style.uvRect.w}, style.color,
         style.cornerRadius, mode, texture, fill);
}

void Renderer2D::DrawText(const PixelRect& rect, std::string_view utf8, const TextStyle& style) {
  Impl& m = *impl_;
  if (utf8.empty() || !m.fonts->Ok()) return;
  TextLayoutOptions options;
  options.sizePx = style.sizePx;
  options.weight = style.weight;
  // A width of 0 turns wrapping off, so wrapped text in a rectangle without width asks for 1 pixel
  // instead.
  options.maxWidth = style.wrap ? std::max(1.0f, rect.w) : 0.0f;
  options.align = style.hAlign;
  options.lineSpacing = style.lineSpacing;
  m.fonts->Layout(utf8, options, m.layout);
  if (m.layout.quads.empty()) return;
  m.SyncAtlas();

  glm::vec2 origin{rect.x, rect.y};
  // Without wrapping the layout gets no width to align within, so the whole block is moved here:
  // text 80 wide in a rectangle 200 wide shifts by 60 for centre and 120 for right.
  if (!style.wrap) {
    if (style.hAlign == HAlign::Center) origin.x += (rect.w - m.layout.size.x) * 0.5f;
    if (style.hAlign == HAlign::Right) origin.x += rect.w - m.layout.size.x;
  }
  if (style.vAlign == VAlign::Middle) origin.y += (rect.h - m.layout.size.y) * 0.5f;
  if (style.vAlign == VAlign::Bottom) origin.y += rect.h - m.layout.size.y;
  origin = glm::round(origin);

  // Drawn back to front: shadow, outline, then text. Each pass adds a full set of quads, so a
  // string with both costs ten times the quads of a plain one.
  if (style.shadowColor.a > 0.0f &&
      (style.shadowOffset.x != 0.0f || style.shadowOffset.y != 0.0f)) {
    m.Glyphs(origin + style.shadowOffset, style.shadowColor);
  }
  if (style.outlineWidth > 0.0f && style.outlineColor.a > 0.0f) {
    const float w = style.outlineWidth;
    // Diagonal steps are scaled by about 1/sqrt(2), so the eight copies lie equally far from the
    // text: a width of 2 gives offsets of 1.41.
    const float d = w * 0.7071f;
    for (const glm::vec2 offset :
         {glm::vec2(-w, 0), glm::vec2(w, 0), glm::vec2(0, -w), glm::vec2(0, w), glm::vec2(-d, -d),
          glm::vec2(d, -d), glm::vec2(-d, d), glm::vec2(d, d)}) {
      m.Glyphs(origin + offset, style.outlineColor);
    }
  }
  m.Glyphs(origin, style.color);
}

// Wrapping depends on `maxWidth` alone; style.wrap is not read. A negative or NaN width is not
// above 0 and means no wrapping.
glm::vec2 Renderer2D::MeasureText(std::string_view utf8, const TextStyle& style, float maxWidth) {
  TextLayoutOptions options;
  options.sizePx = style.sizePx;
  options.weight = style.weight;
  options.maxWidth = maxWidth > 0.0f ? maxWidth : 0.0f;
  options.lineSpacing = style.lineSpacing;
  return impl_->fonts->Measure(utf8, options);
}

void Renderer2D::PushClip(const PixelRect& rect) {
  Impl& m = *impl_;
  m.Flush();
  m.clips.push_back(m.clips.empty() ? rect : Intersect(m.clips.back(), rect));
  m.ApplyClip();
}

void Renderer2D::PopClip() {
  Impl& m = *impl_;
  if (m.clips.empty()) {
    Debug::Log("Renderer2D: PopClip without PushClip");
    return;
  }
  m.Flush();
  m.clips.pop_back();
  m.ApplyClip();
}

void Renderer2D::PushAlpha(float alpha) {
  Impl& m = *impl_;
  // The old product is saved rather than divided out later, since an alpha of 0 could not be
  // undone by division.
  m.alphas.push_back(m.alpha);
  m.alpha *= std::isfinite(alpha) ? std::clamp(alpha, 0.0f, 1.0f) : 1.0f;
}

void Renderer2D::PopAlpha() {
  Impl& m = *impl_;
  if (m.alphas.empty()) {
    Debug::Log("Renderer2D: PopAlpha without PushAlpha");
    return;
  }
  m.alpha = m.alphas.back();
  m.alphas.pop_back();
}

void Renderer2D::PushRotation(glm::vec2 pivot, float degrees) {
  Impl& m = *impl_;
  // Saved before the check below, so a push with a non-finite value turns nothing yet still pairs
  // with its PopRotation.
  m.turns.push_back(m.turn);
  if (!std::isfinite(degrees) || !std::isfinite(pivot.x) || !std::isfinite(pivot.y)) return;
  // Counter-clockwise on a y-down screen: +x turns toward -y.
  const float rad = glm::radians(degrees);
  // At 90 degrees cs is 0 and sn is 1, so about pivot (10, 20) the offsets come to 10 - 20 = -10
  // and 20 + 10 = 30, which maps the pivot onto itself.
  const float cs = std::cos(rad), sn = std::sin(rad);
  // The turn about the pivot, then the turns already in place.
  const Affine2D r{cs,
                   -sn,
                   sn,
                   cs,
                   pivot.x - (cs * pivot.x + sn * pivot.y),
                   pivot.y - (-sn * pivot.x + cs * pivot.y)};
  // `o` refers to m.turn itself; the right-hand side is built in full before the assignment, so it
  // reads the old values throughout.
  const Affine2D& o = m.turn;
  m.turn = Affine2D{o.a * r.a + o.c * r.b,          o.b * r.a + o.d * r.b,
                    o.a * r.c + o.c * r.d,          o.b * r.c + o.d * r.d,
                    o.a * r.tx + o.c * r.ty + o.tx, o.b * r.tx + o.d * r.ty + o.ty};
}

void Renderer2D::PopRotation() {
  Impl& m = *impl_;
  if (m.turns.empty()) {
    Debug::Log("Renderer2D: PopRotation without PushRotation");
    return;
  }
  m.turn = m.turns.back();
  m.turns.pop_back();
}

void Renderer2D::End() {
  Impl& m = *impl_;
  m.Flush();
  if (!m.clips.empty() || !m.alphas.empty() || !m.turns.empty()) {
    Debug::Log("Renderer2D: End with unbalanced clip, alpha or rotation pushes");
  }
  m.clips.clear();
  m.alphas.clear();
  m.turns.clear();
  m.turn = Affine2D{};
  glDisable(GL_SCISSOR_TEST);
  glDisable(GL_BLEND);
  glDepthMask(GL_TRUE);
  // Comes after the flush, since a queued batch refers to its texture by GL name.
  m.images.Evict(m.frame, 300);
  // Copied after the flush so that the last draw call is counted, and kept apart from `stats`,
  // which Begin clears.
  m.lastStats = m.stats;
}

const Renderer2DStats& Renderer2D::LastFrameStats() const { return impl_->lastStats; }

FontLibrary& Renderer2D::Fonts() { return *impl_->fonts; }

}  // namespace tov
