#pragma once
// Internal to the render folder: small GL helpers shared by the renderers. Never include
// this from a public header.
#include <cstdint>
#include <string>
#include <unordered_map>

#include <GLES3/gl3.h>

#include "platform/render/image.h"

namespace tov::detail {

// Compiles and links a vertex + fragment program; 0 with `error` set on failure.
GLuint BuildProgram(const char* vertexSource, const char* fragmentSource, std::string* error);

// RGBA8 textures made from Images, keyed by image revision; unused ones are dropped.
class TextureCache {
 public:
  TextureCache();
  ~TextureCache();
  TextureCache(const TextureCache&) = delete;
  TextureCache& operator=(const TextureCache&) = delete;

  // The texture for `image` (uploaded now if its revision is new); a white texel for an
  // invalid image. `frame` marks it used.
  GLuint Get(const Image& image, std::uint64_t frame);
  GLuint White() const { return white_; }
  // Deletes textures not used during the last `maxIdleFrames` frames.
  void Evict(std::uint64_t frame, std::uint64_t maxIdleFrames);
  int Uploads() const { return uploads_; }

 private:
  struct Entry {
    GLuint texture = 0;
    std::uint64_t lastUsed = 0;
  };
  std::unordered_map<std::uint64_t, Entry> entries_;
  GLuint white_ = 0;
  int uploads_ = 0;
};

}  // namespace tov::detail
