// Shows and hides one panel from buttons.
#pragma once

#include "platform/engine/component.h"
#include "platform/engine/fields.h"
#include "platform/engine/object.h"
#include "platform/engine/ref.h"

namespace skarm {

// Holds one object, set through visitFields, and switches it on or off from two actions that
// registerMenuComponents binds by name. With no object set, both do nothing.
class PanelLogic : public ComponentOf<PanelLogic> {
 public:
  static constexpr const char* kTypeName = "PanelLogic";

  Ref<Object> panelText;

  void visitFields(FieldVisitor& v) override { v.field("panelText", panelText); }

  void panelSetActive() {
    if (panelText) panelText->setActive(true);
  }
  void panelSetActiveFalse() {
    if (panelText) panelText->setActive(false);
  }
};

}  // namespace skarm
