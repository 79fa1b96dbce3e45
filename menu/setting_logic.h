// The settings screen's buttons: the name change (stored, saved and reported as
// "edit_name"), the 3D camera switch, and the five developer actions that change the device
// store directly.
#pragma once

#include <string>
#include <string_view>

#include "core/utils_my.h"
#include "platform/engine/component.h"
#include "platform/engine/ref.h"

namespace skarm {

class InputField;
class Object;
class Text;

class SettingLogic : public ComponentOf<SettingLogic> {
 public:
  static constexpr const char* kTypeName = "SettingLogic";

  // A fixed past time: the box timers read as long expired.
  static constexpr std::u16string_view kBoxTimeReset = u"1594873808";
  static constexpr int32_t kDeveloperGrant = 9999;

  Ref<InputField> input;
  Ref<Object> panelNameError;
  Ref<Object> panelName;
  Ref<Text> buttonCame;
  UtilsMy utils;

  void visitFields(FieldVisitor& v) override;
  void start() override;

  void panelNameActive();
  void panelNameClose();
  void PanelErrorNameNull();
  void PanelErrorNameNullClose();
  void saveName();
  void save3DCame();
  void DebugAddGold();
  void DebugAddGems();
  void DebugBoxTimeReset();
  void DebugUnlockAll();
  void DebugLockAllSkarmers();
  void sendEvent(std::u16string name, std::u16string valuee);

 private:
  void addToBalance(std::u16string_view key);
};

}  // namespace skarm
