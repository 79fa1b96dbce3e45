/*
 * Looks a picture up in the table carried in the program and copies it out; names the table lacks
 * go to the look library's painter.
 */
#include "app/baked_assets.h"

#include <algorithm>
#include <cstring>
#include <string_view>

#include "scenes/look/sprite_art.h"

namespace skarm {

namespace {

class BakedPictures : public PictureSource {
 public:
  bool paint(std::string_view name, SpritePicture& out) const override {
    // The bake writes the pictures in name order.
    const baked::Picture* end = baked::kPictures + baked::kPictureCount;
    // The search stops at the first name not below the wanted one, which may be another picture or
    // the end, hence the check below. An empty table goes straight to the painter.
    const baked::Picture* it = std::lower_bound(
        baked::kPictures, end, name,
        [](const baked::Picture& p, std::string_view n) { return std::string_view(p.name) < n; });
    if (it == end || std::string_view(it->name) != name) return lookPictures().paint(name, out);
    out.width = it->width;
    out.height = it->height;
    out.border = it->border;
    out.rgba.assign(it->rgba, it->rgba + static_cast<size_t>(it->width) * it->height * 4);
    return true;
  }
};

}  // namespace

const PictureSource& bakedLookPictures() {
  static const BakedPictures kPictures;
  return kPictures;
}

}  // namespace skarm
