/*
 * Compiles and links shader programs, and keeps GPU textures for images so that an unchanged image
 * is uploaded once. The cache is keyed by image revision: Get uploads on a miss and stamps the
 * entry with the frame number, and Evict later deletes entries by that stamp. All of it needs the
 * GL context to be current, destruction of the cache included.
 */
#include "platform/render/detail/gl.h"

#include <vector>

#include "platform/core/log.h"

namespace tov::detail {
namespace {

GLuint Compile(GLenum kind, const char* source, std::string* error) {
  const GLuint shader = glCreateShader(kind);
  glShaderSource(shader, 1, &source, nullptr);
  glCompileShader(shader);
  GLint ok = 0;
  glGetShaderiv(shader, GL_COMPILE_STATUS, &ok);
  if (!ok) {
    GLint length = 0;
    glGetShaderiv(shader, GL_INFO_LOG_LENGTH, &length);
    // At least one character is allocated, so an empty log still leaves a valid buffer.
    std::string log(static_cast<std::size_t>(length > 0 ? length : 1), '\0');
    glGetShaderInfoLog(shader, length, nullptr, log.data());
    if (error)
      *error = std::string(kind == GL_VERTEX_SHADER ? "vertex" : "fragment") + " shader: " + log;
    glDeleteShader(shader);
    return 0;
  }
  return shader;
}

GLuint MakeTexture(int width, int height, const std::uint8_t* rgba) {
  GLuint texture = 0;
  glGenTextures(1, &texture);
  glBindTexture(GL_TEXTURE_2D, texture);
  glPixelStorei(GL_UNPACK_ALIGNMENT, 1);
  glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA8, width, height, 0, GL_RGBA, GL_UNSIGNED_BYTE, rgba);
  // No mipmaps are uploaded, and GL's default minifying filter expects them; without this setting
  // the texture would be incomplete.
  glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_LINEAR);
  glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_LINEAR);
  glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, GL_CLAMP_TO_EDGE);
  glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, GL_CLAMP_TO_EDGE);
  return texture;
}

}  // namespace

GLuint BuildProgram(const char* vertexSource, const char* fragmentSource, std::string* error) {
  const GLuint vs = Compile(GL_VERTEX_SHADER, vertexSource, error);
  if (!vs) return 0;
  const GLuint fs = Compile(GL_FRAGMENT_SHADER, fragmentSource, error);
  if (!fs) {
    glDeleteShader(vs);
    return 0;
  }
  const GLuint program = glCreateProgram();
  glAttachShader(program, vs);
  glAttachShader(program, fs);
  glLinkProgram(program);
  // A shader attached to a program is only marked for deletion here and goes away with the
  // program, so the failure path below need not delete the shaders again.
  glDeleteShader(vs);
  glDeleteShader(fs);
  GLint ok = 0;
  glGetProgramiv(program, GL_LINK_STATUS, &ok);
  if (!ok) {
    GLint length = 0;
    glGetProgramiv(program, GL_INFO_LOG_LENGTH, &length);
    std::string log(static_cast<std::size_t>(length > 0 ? length : 1), '\0');
    glGetProgramInfoLog(program, length, nullptr, log.data());
    if (error) *error = "link: " + log;
    glDeleteProgram(program);
    return 0;
  }
  return program;
}

TextureCache::TextureCache() {
  const std::uint8_t white[4] = {255, 255, 255, 255};
  white_ = MakeTexture(1, 1, white);
}

TextureCache::~TextureCache() {
  for (auto& [revision, entry] : entries_) glDeleteTextures(1, &entry.texture);
  glDeleteTextures(1, &white_);
}

GLuint TextureCache::Get(const Image& image, std::uint64_t frame) {
  // An invalid image gets the white texture, which lives outside entries_ and so is never evicted.
  if (!image.Valid()) return white_;
  auto [it, inserted] = entries_.try_emplace(image.Revision());
  if (inserted) {
    it->second.texture = MakeTexture(image.width, image.height, image.rgba.data());
    ++uploads_;
  }
  it->second.lastUsed = frame;
  return it->second.texture;
}

void TextureCache::Evict(std::uint64_t frame, std::uint64_t maxIdleFrames) {
  for (auto it = entries_.begin(); it != entries_.end();) {
    // With maxIdleFrames 60, an entry last used in frame 100 survives frame 160 and is deleted in
    // frame 161. The subtraction is unsigned, so frame must not be lower than the stamps given to
    // Get.
    if (frame - it->second.lastUsed > maxIdleFrames) {
      glDeleteTextures(1, &it->second.texture);
      it = entries_.erase(it);
    } else {
      ++it;
    }
  }
}

}  // namespace tov::detail
