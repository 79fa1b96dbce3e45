#include "platform/ui/elements.h"

#include "platform/engine/engine.h"
#include "platform/engine/object.h"
#include "platform/ui/event_system.h"
#include "platform/ui/rect_transform.h"

namespace skarm {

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
  // Copy: an action may rebind the button or destroy it.
  auto actions = onClick;
  for (auto& action : actions)
    if (action) action();
}

void InputField::setText(std::u16string_view text) {
  std::u16string next(text);
  if (characterLimit > 0 && next.size() > static_cast<size_t>(characterLimit)) next.resize(characterLimit);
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

void InputField::remapReferences(const ReferenceMap& map) {
  textComponent = map.map(textComponent);
  placeholder = map.map(placeholder);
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
