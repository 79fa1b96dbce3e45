/*
 * Makes mipmapped GL textures from pictures and keeps them by sprite name until the object is
 * destroyed. find() paints a name on its first use, checks the pixels and sends them through
 * upload(), which is mipChain() followed by uploadChain(). Failures are stored as well, with id 0,
 * so a bad name is painted only once. Apart from mipChain(), what makes or deletes textures needs
 * the GL context to be current.
 */
#include "platform/render/sprite_textures.h"

#include <algorithm>
#include <vector>

namespace skarm {

SpriteTextures::~SpriteTextures() {
  for (auto& [name, t] : textures_)
    if (t.id) glDeleteTextures(1, &t.id);
  if (white_) glDeleteTextures(1, &white_);
}

namespace {

// The next smaller level of a mip chain: each texel the mean of the 2x2 below it (an odd last
// row or column folds into its neighbour's). Made here rather than by glGenerateMipmap: a
// software driver builds a blit pipeline for every new texture format and size the first
// time, which cost a window a third of its start-up.
std::vector<uint8_t> halve(const std::vector<uint8_t>& src, int width, int height, int channels) {
  const int w = std::max(1, width / 2), h = std::max(1, height / 2);
  std::vector<uint8_t> dst(static_cast<size_t>(w) * h * channels);
  for (int y = 0; y < h; ++y) {
    // The limits matter for a side of length 1: both indices become 0 and the one row counts
    // twice, so the sum still has four parts.
    const int y0 = std::min(2 * y, height - 1), y1 = std::min(2 * y + 1, height - 1);
    for (int x = 0; x < w; ++x) {
      const int x0 = std::min(2 * x, width - 1), x1 = std::min(2 * x + 1, width - 1);
      for (int c = 0; c < channels; ++c) {
        auto at = [&](int px, int py) { return src[(static_cast<size_t>(py) * width + px) * channels + c]; };
        const int sum = at(x0, y0) + at(x1, y0) + at(x0, y1) + at(x1, y1);
        // Adding 2 rounds to the nearest value: a sum of 43 gives 11 where plain division gives
        // 10.
        dst[(static_cast<size_t>(y) * w + x) * channels + c] = static_cast<uint8_t>((sum + 2) / 4);
      }
    }
  }
  return dst;
}

}  // namespace

GLuint SpriteTextures::upload(const uint8_t* pixels, int width, int height, bool oneChannel) {
  return uploadChain(mipChain(pixels, width, height, oneChannel), width, height, oneChannel);
}

SpriteTextures::Levels SpriteTextures::mipChain(const uint8_t* pixels, int width, int height, bool oneChannel) {
  const int channels = oneChannel ? 1 : 4;
  Levels levels;
  levels.emplace_back(pixels, pixels + static_cast<size_t>(width) * height * channels);
  // Premultiplied, so that filtering never pulls the black of transparent pixels into edges.
  if (!oneChannel) {
    std::vector<uint8_t>& level = levels.back();
    // Done before any halving, so the smaller levels average premultiplied colours. Adding 127
    // rounds: 100 at alpha 130 becomes 51, not 50. Alpha itself is left alone.
    for (size_t i = 0; i < level.size(); i += 4)
      for (int c = 0; c < 3; ++c) level[i + c] = static_cast<uint8_t>((level[i + c] * level[i + 3] + 127) / 255);
  }
  // w and h are the size of the level being halved. An 8x2 picture gets 4x1, 2x1 and 1x1, four
  // levels in all.
  for (int w = width, h = height; w > 1 || h > 1; w = std::max(1, w / 2), h = std::max(1, h / 2))
    levels.push_back(halve(levels.back(), w, h, channels));
  return levels;
}

// The width and height are those of level 0, and the levels must come from mipChain() with the
// same size and channel form. The caller owns the returned texture.
GLuint SpriteTextures::uploadChain(const Levels& levels, int width, int height, bool oneChannel) {
  GLuint id = 0;
  glGenTextures(1, &id);
  glBindTexture(GL_TEXTURE_2D, id);
  // Rows are packed tightly. Under GL's default alignment of 4, one-channel rows of 2 or 1 bytes
  // would be read as if padded.
  glPixelStorei(GL_UNPACK_ALIGNMENT, 1);
  const GLint internal = oneChannel ? GL_R8 : GL_RGBA8;
  const GLenum format = oneChannel ? GL_RED : GL_RGBA;
  int w = width, h = height;
  for (size_t mip = 0; mip < levels.size(); ++mip) {
    glTexImage2D(GL_TEXTURE_2D, static_cast<GLint>(mip), internal, w, h, 0, format, GL_UNSIGNED_BYTE,
                 levels[mip].data());
    w = std::max(1, w / 2), h = std::max(1, h / 2);
  }
  // This filter needs a complete chain down to 1x1; with a level missing the texture could not be
  // sampled properly.
  glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_LINEAR_MIPMAP_LINEAR);
  glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_LINEAR);
  glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, GL_CLAMP_TO_EDGE);
  glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, GL_CLAMP_TO_EDGE);
  return id;
}

const SpriteTexture* SpriteTextures::find(std::string_view name) {
  if (name.empty()) return nullptr;
  // A std::map does not move its entries, so the returned pointers stay good while more names are
  // added.
  if (auto it = textures_.find(name); it != textures_.end()) return it->second.id ? &it->second : nullptr;
  SpriteTexture t;
  SpritePicture picture;
  // The pixel count must match the stated size, since the upload reads that many bytes whatever
  // the buffer holds.
  if (pictures_ && pictures_->paint(name, picture) && picture.width > 0 && picture.height > 0 &&
      picture.rgba.size() == static_cast<size_t>(picture.width) * picture.height * 4) {
    t.id = upload(picture.rgba.data(), picture.width, picture.height, false);
    t.width = picture.width, t.height = picture.height, t.border = picture.border;
    t.opaque = true;
    // Stops at the first pixel that is not fully opaque.
    for (size_t i = 3; i < picture.rgba.size() && t.opaque; i += 4) t.opaque = picture.rgba[i] == 255;
  }
  auto [it, inserted] = textures_.emplace(std::string(name), t);
  return it->second.id ? &it->second : nullptr;
}

GLuint SpriteTextures::white() {
  if (!white_) {
    const uint8_t px[4] = {255, 255, 255, 255};
    white_ = upload(px, 1, 1, false);
  }
  return white_;
}

}  // namespace skarm
