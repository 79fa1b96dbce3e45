// Textures of the program's pictures, painted and uploaded the first time a sprite name is
// drawn. An unknown name is remembered as such and drawn as a plain rectangle.
#pragma once

#include <GLES3/gl3.h>

#include <map>
#include <string>
#include <string_view>
#include <vector>

#include "platform/render/picture_source.h"

namespace skarm {

struct SpriteTexture {
  GLuint id = 0;
  int width = 0, height = 0, border = 0;
  bool opaque = false;  // every pixel at full alpha
};

class SpriteTextures {
 public:
  SpriteTextures() = default;
  SpriteTextures(const SpriteTextures&) = delete;
  SpriteTextures& operator=(const SpriteTextures&) = delete;
  ~SpriteTextures();

  // The source outlives the textures; nullptr draws every sprite as a plain rectangle.
  void setPictures(const PictureSource* pictures) { pictures_ = pictures; }
  // nullptr for a name the picture source does not know.
  const SpriteTexture* find(std::string_view name);
  // A 1x1 white texture for plain rectangles.
  GLuint white();

  // Uploads RGBA pixels (rows from the top, straight alpha) as a premultiplied, mipmapped
  // texture; shared with the glyph atlas's one-channel form.
  static GLuint upload(const uint8_t* pixels, int width, int height, bool oneChannel);
  // upload() in two halves: the levels, made without GL and so on any thread (level 0 first,
  // premultiplied), and their upload.
  using Levels = std::vector<std::vector<uint8_t>>;
  static Levels mipChain(const uint8_t* pixels, int width, int height, bool oneChannel);
  static GLuint uploadChain(const Levels& levels, int width, int height, bool oneChannel);

 private:
  const PictureSource* pictures_ = nullptr;
  std::map<std::string, SpriteTexture, std::less<>> textures_;
  GLuint white_ = 0;
};

}  // namespace skarm
