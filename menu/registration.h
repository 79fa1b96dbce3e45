// First-run name registration on the main menu: a player whose stored name is "null" gets
// the name entry panel, then the policy panel to confirm. The name is stored at once and
// reported to the server as "edit_name".
#pragma once

#include <string>

#include "core/utils_my.h"
#include "platform/engine/component.h"
#include "platform/engine/ref.h"

namespace skarm {

class InputField;
class Object;
class Text;

class Registration : public ComponentOf<Registration> {
 public:
  static constexpr const char* kTypeName = "Registration";

  Ref<Object> scene1;  // name entry
  Ref<InputField> input;
  Ref<Object> scene2;  // policy
  Ref<Object> TextError;
  Ref<Text> playerName;  // the menu's name label, painted with the new name at once
  UtilsMy utils;

  void visitFields(FieldVisitor& v) override;
  void start() override;

  void saveName();
  void succesPolitika();
  void sendEvent(std::u16string name, std::u16string valuee);
};

}  // namespace skarm
