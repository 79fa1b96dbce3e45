// The developer's look into the device store: every entry by its plain name with its
// deciphered value, in two columns. The token is a secret and shows only its length.
#pragma once

#include <string>
#include <vector>

#include "platform/engine/component.h"
#include "platform/engine/ref.h"

namespace skarm {

class PrefStore;
class Text;

class StoreView : public ComponentOf<StoreView> {
 public:
  static constexpr const char* kTypeName = "StoreView";

  Ref<Text> leftColumn, rightColumn;

  void visitFields(FieldVisitor& v) override;
  void start() override;

  // One line per entry: catalogue entries by name in catalogue order, then a count of the
  // entries the game does not know.
  static std::vector<std::u16string> lines(PrefStore& store);
};

}  // namespace skarm
