// Shows the coin and gem balances of the store in the menu, and shrinks their font as the
// numbers grow past four characters so they stay inside their frames.
#pragma once

#include <cstdint>

#include "core/utils_my.h"
#include "platform/engine/component.h"
#include "platform/engine/ref.h"
#include "platform/engine/routine.h"

namespace skarm {

class Text;

class ResourcesLoad : public ComponentOf<ResourcesLoad> {
 public:
  static constexpr const char* kTypeName = "ResourcesLoad";

  Ref<Text> goldCountText, gemsCountText;
  int32_t add_numbers_count = 0;
  float number_plus = 0;
  // Set on the screens a purchase, a prize or an advert's reward returns to: the account is
  // asked for again and its balances replace the device's, which only the server knows
  // after a paid reply.
  bool askServer = false;
  UtilsMy utils;

  void visitFields(FieldVisitor& v) override;
  void start() override;

 private:
  void show(Text* text, int designedSize, std::u16string_view balance);
  Routine askServerBalances();
  int goldDesigned_ = 0, gemsDesigned_ = 0;
};

}  // namespace skarm
