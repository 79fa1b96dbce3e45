// The drawable and touchable user-interface elements.
#pragma once

#include <functional>
#include <string>
#include <vector>

#include "platform/engine/component.h"
#include "platform/engine/fields.h"
#include "platform/engine/graphics.h"
#include "platform/engine/ref.h"

namespace skarm {

class Camera;

struct PointerEventData {
  int pointerId = 0;
  Vec2 position{0, 0};
  Vec2 pressPosition{0, 0};
  Vec2 delta{0, 0};
  const Camera* pressEventCamera = nullptr;  // none for screen-space canvases
};

// Components that want pointer events implement these.
class PointerDownHandler {
 public:
  virtual ~PointerDownHandler() = default;
  virtual void onPointerDown(const PointerEventData& event) = 0;
};
class DragHandler {
 public:
  virtual ~DragHandler() = default;
  virtual void onDrag(const PointerEventData& event) = 0;
};
class PointerUpHandler {
 public:
  virtual ~PointerUpHandler() = default;
  virtual void onPointerUp(const PointerEventData& event) = 0;
};
class PointerClickHandler {
 public:
  virtual ~PointerClickHandler() = default;
  virtual void onPointerClick(const PointerEventData& event) = 0;
};

// Anything drawn on a canvas. The topmost one under the pointer with raycastTarget set
// receives the pointer; the event goes to the first handler on it or its ancestors.
class Graphic : public Component {
 public:
  Graphic() { wantsFrameCalls_ = false; }
  Color color = colors::White;
  bool raycastTarget = true;
};

class Image : public ComponentOf<Image, Graphic> {
 public:
  static constexpr const char* kTypeName = "Image";
  void visitFields(FieldVisitor& v) override;
  Sprite sprite;  // no sprite: a plain rectangle of `color`
  bool preserveAspect = false;
  // Sizes the element to its sprite's own size.
  void SetNativeSize();
};

enum class TextAnchor {
  UpperLeft,
  UpperCenter,
  UpperRight,
  MiddleLeft,
  MiddleCenter,
  MiddleRight,
  LowerLeft,
  LowerCenter,
  LowerRight
};

class Text : public ComponentOf<Text, Graphic> {
 public:
  static constexpr const char* kTypeName = "Text";
  void visitFields(FieldVisitor& v) override;
  Text() {
    raycastTarget = false;
    color = colors::Black;
  }
  std::u16string text;
  int fontSize = 40;
  // Above 0: a text too long for its rectangle at fontSize is drawn smaller, down to this
  // size, so that it stays inside. 0: always drawn at fontSize.
  int minFontSize = 0;
  TextAnchor alignment = TextAnchor::MiddleCenter;
};

class Button : public ComponentOf<Button>,
               public PointerDownHandler,
               public PointerUpHandler,
               public PointerClickHandler {
 public:
  static constexpr const char* kTypeName = "Button";
  Button() { wantsFrameCalls_ = false; }
  void visitFields(FieldVisitor& v) override;
  bool interactable = true;
  // What a press runs: the actions bound by name in the scene file, then those bound in code.
  std::vector<NamedAction> actions;
  std::vector<std::function<void()>> onClick;
  bool pressed = false;  // drawn darker while held
  // A request it started is in flight (button_wait.h): drawn with a spinner, presses ignored.
  bool waiting = false;

  void addAction(std::function<void()> action) { onClick.push_back(std::move(action)); }
  // Heard on every press of every button (the game plays its tap sound there); set once.
  inline static std::function<void(Engine&)> onAnyPress;
  // What a tap does: every bound action, if the button can be used.
  void press();

  void onPointerDown(const PointerEventData&) override { pressed = interactable; }
  void onPointerUp(const PointerEventData&) override { pressed = false; }
  void onPointerClick(const PointerEventData&) override { press(); }

  // The button whose actions are running, null outside a press: an action that waits (a way
  // out waiting for a purchase's reply) shows its spinner on the button that started it.
  static Button* pressing() { return pressingButton; }

 private:
  inline static Button* pressingButton = nullptr;
};

class InputField : public ComponentOf<InputField>, public PointerClickHandler {
 public:
  static constexpr const char* kTypeName = "InputField";
  InputField() { wantsFrameCalls_ = false; }
  Ref<Text> textComponent;  // shows the text
  Ref<Text> placeholder;    // shown while empty
  int characterLimit = 0;   // 0: no limit; counted in code units
  // Set by the game for a field whose text must pass its rule (a name the server keeps): a
  // character (a code point; a lone surrogate as itself) it refuses is never taken in.
  std::function<bool(char32_t)> acceptsCharacter;
  bool interactable = true;
  bool focused = false;
  std::vector<std::function<void(const std::u16string&)>> onValueChanged;
  std::vector<std::function<void(const std::u16string&)>> onEndEdit;

  const std::u16string& text() const { return text_; }
  // Sets the text without the characters the field refuses, cut to the character limit at a
  // whole character, and shows it.
  void setText(std::u16string_view text);
  void appendText(std::u16string_view typed);
  void backspace();
  void visitFields(FieldVisitor& v) override;
  void onPointerClick(const PointerEventData&) override;

 private:
  void refresh();
  std::u16string text_;
};

}  // namespace skarm
