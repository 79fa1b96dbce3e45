// The menu's short banner: the message a battle left for this entry, shown for a few
// seconds over the menu and then hidden. Without a message the banner stays hidden.
#pragma once

#include "platform/engine/component.h"
#include "platform/engine/ref.h"
#include "platform/engine/routine.h"

namespace skarm {

class Object;
class Text;

class MenuBanner : public ComponentOf<MenuBanner> {
 public:
  static constexpr const char* kTypeName = "MenuBanner";

  Ref<Object> banner;  // switched on while the message shows
  Ref<Text> message;
  float seconds = 4.0f;

  void visitFields(FieldVisitor& v) override;
  void start() override;

 private:
  Routine hideLater();
};

}  // namespace skarm
