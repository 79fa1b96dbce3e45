// Routes touches (the mouse on desktop is the first) to user-interface elements: press, drag,
// release and click of each finger go to the topmost element under it, so one thumb can hold
// the joystick while the other taps a button; typed text goes to the focused input field.
#pragma once

#include <map>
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
  // True while the first touch of the frame started on an element.
  bool pointerOverUi() const { return pressedOverUi_; }

 private:
  struct Press {
    Ref<Object> pressObject;  // where the finger went down
    Ref<Object> dragObject;   // the drag handler's object
    Ref<Object> clickObject;  // the click handler's object under the press
    PointerEventData event;
  };
  void handleTouch(Engine& engine, const Touch& touch, bool first);
  void pressBegan(Engine& engine, const Touch& touch, bool first, Press& press);
  void pressEnded(Engine& engine, const Touch& touch, bool first, Press& press);
  std::map<int, Press> presses_;  // by finger id
  Ref<InputField> focused_;
  bool pressedOverUi_ = false;
};

}  // namespace skarm
