// The free box's two buttons: open it (the server decides what it holds, or why not now) or
// watch a rewarded advert for a prize drawn on the device.
#pragma once

#include <string>

#include "core/records.h"
#include "core/utils_my.h"
#include "platform/ads/ad_service.h"
#include "platform/engine/component.h"
#include "platform/engine/ref.h"
#include "platform/engine/routine.h"

namespace skarm {

class Object;
class Text;

class OpenBoxLogic : public ComponentOf<OpenBoxLogic> {
 public:
  static constexpr const char* kTypeName = "OpenBoxLogic";

  // Set in the scene.
  Ref<Object> panelErrorBoxOpen;
  Ref<Text> textPanel;

  Box box;
  std::u16string newString;
  UtilsMy utils;

  void visitFields(FieldVisitor& v) override;

  // Button actions.
  void Open();
  void openWitchAds();

  Routine timestampNow();
  void dayPassed();
  void OpenBoxWitchAds(ShowResult result);
  Routine sendEvent(std::u16string name, std::u16string valuee);
};

}  // namespace skarm
