// Routes the first touch (the mouse on desktop) to user-interface elements: press, drag,
// release and click go to the topmost element under the finger, and typed text to the
// focused input field.
#pragma once

#include <vector>

#include "platform/engine/engine.h"
#include "platform/engine/ref.h"
#include "platform/ui/elements.h"

namespace skarm {

class Graphic;
class InputField;

// Every graphic of the active canvases in drawing order (later ones on top).
std::vector<Graphic*> uiDrawOrder(const Engine& engine);

class UiEventSystem : public EngineSystem {
 public:
  void onInput(Engine& engine) override;
  void onSceneLoaded(Engine&) override;

  // The topmost raycast target under a screen point, or nullptr.
  Graphic* raycast(const Engine& engine, Vec2 screenPoint) const;
  void focus(InputField* field);
  InputField* focused() const { return focused_.get(); }
  // True while the first touch started on an element.
  bool pointerOverUi() const { return pressedOverUi_; }

 private:
  Ref<Object> pressObject_;   // where the pointer went down
  Ref<Object> dragObject_;    // the drag handler's object
  Ref<Object> clickObject_;   // the click handler's object under the press
  Ref<InputField> focused_;
  PointerEventData event_;
  bool pressedOverUi_ = false;
};

}  // namespace skarm
