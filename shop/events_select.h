// The mode choice screen: stores the chosen mode, in plain text, and goes back to the menu.
#pragma once

#include <string_view>

#include "core/utils_my.h"
#include "platform/engine/component.h"

namespace skarm {

class EventsSelect : public ComponentOf<EventsSelect> {
 public:
  static constexpr const char* kTypeName = "EventsSelect";

  UtilsMy utils;

  void SelectCrystor() { select(u"Crystor"); }
  void SelectLastfall() { select(u"Lastfall"); }
  void SelectSkarmBallBeach() { select(u"SkarmBallBeach"); }
  void SelectLastfall2() { select(u"Lastfall2"); }

 private:
  void select(std::u16string_view mode);
};

}  // namespace skarm
