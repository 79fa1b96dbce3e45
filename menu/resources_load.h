// Shows the coin and gem balances of the store in the menu, and shrinks their font as the
// numbers grow past four characters so they stay inside their frames.
#pragma once

#include <cstdint>

#include "core/utils_my.h"
#include "platform/engine/component.h"
#include "platform/engine/ref.h"

namespace skarm {

class Text;

class ResourcesLoad : public ComponentOf<ResourcesLoad> {
 public:
  static constexpr const char* kTypeName = "ResourcesLoad";

  Ref<Text> goldCountText, gemsCountText;
  int32_t add_numbers_count = 0;
  float number_plus = 0;
  UtilsMy utils;

  void visitFields(FieldVisitor& v) override;
  void start() override;

 private:
  void show(Text* text, std::u16string_view balance);
};

}  // namespace skarm
