// Prepares the settings screen when it starts: the developer panel for a developer name,
// and the label of the 3D camera button.
#pragma once

#include <string_view>

#include "core/utils_my.h"
#include "platform/engine/component.h"
#include "platform/engine/ref.h"

namespace skarm {

class Object;
class Text;

class SettingsLoad : public ComponentOf<SettingsLoad> {
 public:
  static constexpr const char* kTypeName = "SettingsLoad";

  Ref<Object> debug, developer;
  Ref<Text> buttonCame;
  UtilsMy utils;

  void visitFields(FieldVisitor& v) override;
  void start() override;
  void statusDeveloper();

  // The camera button's label for a stored "3DCAME" value.
  static std::u16string_view cameraLabel(std::u16string_view stored);
  // True when `name` is exactly one of the DeveloperNames setting.
  static bool isDeveloperName(std::u16string_view name);
};

}  // namespace skarm
