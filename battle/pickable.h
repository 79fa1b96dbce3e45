// An item that a collector picks up by touching it.
#pragma once

#include "platform/engine/engine.h"

namespace skarm {

class Pickable : public ComponentOf<Pickable> {
 public:
  static constexpr const char* kTypeName = "Pickable";
  void onTriggerStay(Object& other) override;
};

}  // namespace skarm
