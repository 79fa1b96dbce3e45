// A window build whose bake could not run (cross-built without an emulator to run the bake
// tool): nothing carried, so the atlas is baked and the pictures painted at start.
#include "app/baked_assets.h"

namespace skarm::baked {

const BakedFont kFont{};
const Picture kPictures[] = {{"", 0, 0, 0, nullptr}};
const size_t kPictureCount = 0;

}  // namespace skarm::baked
