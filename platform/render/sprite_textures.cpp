#include "platform/render/sprite_textures.h"

#include <vector>

namespace skarm {

SpriteTextures::~SpriteTextures() {
  for (auto& [name, t] : textures_)
    if (t.id) glDeleteTextures(1, &t.id);
  if (white_) glDeleteTextures(1, &white_);
}

GLuint SpriteTextures::upload(const uint8_t* pixels, int width, int height, bool oneChannel) {
  GLuint id = 0;
  glGenTextures(1, &id);
  glBindTexture(GL_TEXTURE_2D, id);
  glPixelStorei(GL_UNPACK_ALIGNMENT, 1);
  if (oneChannel) {
    glTexImage2D(GL_TEXTURE_2D, 0, GL_R8, width, height, 0, GL_RED, GL_UNSIGNED_BYTE, pixels);
  } else {
    // Premultiplied, so that filtering never pulls the black of transparent pixels into edges.
    std::vector<uint8_t> pre(pixels, pixels + static_cast<size_t>(width) * height * 4);
    for (size_t i = 0; i < pre.size(); i += 4)
      for (int c = 0; c < 3; ++c) pre[i + c] = static_cast<uint8_t>((pre[i + c] * pre[i + 3] + 127) / 255);
    glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA8, width, height, 0, GL_RGBA, GL_UNSIGNED_BYTE, pre.data());
  }
  glGenerateMipmap(GL_TEXTURE_2D);
  glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_LINEAR_MIPMAP_LINEAR);
  glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_LINEAR);
  glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, GL_CLAMP_TO_EDGE);
  glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, GL_CLAMP_TO_EDGE);
  return id;
}

const SpriteTexture* SpriteTextures::find(std::string_view name) {
  if (name.empty()) return nullptr;
  if (auto it = textures_.find(name); it != textures_.end()) return it->second.id ? &it->second : nullptr;
  SpriteTexture t;
  SpritePicture picture;
  if (pictures_ && pictures_->paint(name, picture) && picture.width > 0 && picture.height > 0 &&
      picture.rgba.size() == static_cast<size_t>(picture.width) * picture.height * 4) {
    t.id = upload(picture.rgba.data(), picture.width, picture.height, false);
    t.width = picture.width, t.height = picture.height, t.border = picture.border;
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
