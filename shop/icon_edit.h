// The icon choice screen: stores the chosen profile icon, reports it to the server as
// "edit_icon" and goes back to the menu. The values are the ones the server and the menu
// know: three carry the prefix "Icon" and Tikk's is in capitals.
#pragma once

#include <string>
#include <string_view>

#include "core/utils_my.h"
#include "platform/engine/component.h"

namespace skarm {

class IconEdit : public ComponentOf<IconEdit> {
 public:
  static constexpr const char* kTypeName = "IconEdit";

  UtilsMy utils;

  void sendEvent(std::u16string name, std::u16string valuee);

  // The roster's icon actions: store the icon value, report it and go back to the menu.
  void edit(std::u16string_view icon);
};

}  // namespace skarm
