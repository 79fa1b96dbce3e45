// Counts the pickables it touched and shows the count with the icon of its kind.
#pragma once

#include <cstdint>
#include <vector>

#include "battle/types.h"
#include "platform/engine/engine.h"
#include "platform/engine/graphics.h"
#include "platform/ui/elements.h"

namespace skarm {

class Collector : public ComponentOf<Collector> {
 public:
  static constexpr const char* kTypeName = "Collector";

  Types ItemType = Types::Gem;
  std::vector<Sprite> Icons;  // 0: gem, 1: power-up
  int32_t Score = 0;
  Ref<Image> icon;
  Ref<TextMesh> scoreText;
  Sprite sprite;  // the icon chosen for ItemType at scene start

  void start() override;
  void update() override;
  void visitFields(FieldVisitor& v) override;
};

}  // namespace skarm
