#include "platform/ui/elements.h"

#include "platform/engine/engine.h"
#include "platform/engine/object.h"
#include "platform/ui/event_system.h"
#include "platform/ui/rect_transform.h"

namespace skarm {

namespace {

// Graphic's own fields, first in every graphic's list.
void visitGraphic(FieldVisitor& v, Graphic& g) {
  v.field("color", g.color);
  v.field("raycastTarget", g.raycastTarget);
}

}  // namespace

void Image::visitFields(FieldVisitor& v) {
  visitGraphic(v, *this);
  v.field("sprite", sprite);
  v.field("preserveAspect", preserveAspect);
}

void Text::visitFields(FieldVisitor& v) {
  visitGraphic(v, *this);
  v.field("text", text);
  v.field("fontSize", fontSize);
  v.field("alignment", alignment,
          {"UpperLeft", "UpperCenter", "UpperRight", "MiddleLeft", "MiddleCenter", "MiddleRight", "LowerLeft",
           "LowerCenter", "LowerRight"});
}

void Button::visitFields(FieldVisitor& v) {
  v.field("interactable", interactable);
  v.field("onClick", actions);
}

void InputField::visitFields(FieldVisitor& v) {
  v.field("textComponent", textComponent);
  v.field("placeholder", placeholder);
  v.field("characterLimit", characterLimit);
  v.field("interactable", interactable);
}

void Image::SetNativeSize() {
  if (!sprite.valid()) return;
  if (auto* rt = object().getComponent<RectTransform>()) {
    // Native size only applies along axes whose anchors meet, as in common engines.
    rt->sizeDelta = sprite.size;
    rt->anchorMax = rt->anchorMin;
  }
}

void Button::press() {
  if (!interactable || !isActiveAndEnabled()) return;
  if (onAnyPress) onAnyPress(engine());
  // Copies: an action may rebind the button or destroy it.
  auto named = actions;
  for (NamedAction& action : named)
    if (Component* target = action.target.get(); target && action.run) action.run(*target);
  auto bound = onClick;
  for (auto& action : bound)
    if (action) action();
}

void InputField::setText(std::u16string_view text) {
  std::u16string next(text);
  if (characterLimit > 0 && next.size() > static_cast<size_t>(characterLimit)) {
    next.resize(characterLimit);
    // A character cut in half would be sent, stored and shown as a broken one.
    if (next.back() >= 0xD800 && next.back() <= 0xDBFF) next.pop_back();
  }
  if (next == text_) {
    refresh();
    return;
  }
  text_ = std::move(next);
  refresh();
  auto handlers = onValueChanged;
  for (auto& h : handlers)
    if (h) h(text_);
}

void InputField::appendText(std::u16string_view typed) {
  std::u16string clean;
  for (char16_t c : typed)
    if (c >= 0x20 && c != 0x7F) clean += c;  // typed control characters are not text
  if (!clean.empty()) setText(text_ + clean);
}

void InputField::backspace() {
  if (text_.empty()) return;
  std::u16string next = text_;
  next.pop_back();
  if (!next.empty() && next.back() >= 0xD800 && next.back() <= 0xDBFF) next.pop_back();
  setText(next);
}

void InputField::onPointerClick(const PointerEventData&) {
  if (!interactable) return;
  if (auto* events = engine().system<UiEventSystem>()) events->focus(this);
}

void InputField::refresh() {
  if (textComponent) textComponent->text = text_;
  if (placeholder) placeholder->object().setActive(text_.empty());
}

}  // namespace skarm
