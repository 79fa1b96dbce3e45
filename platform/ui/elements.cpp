#include "platform/ui/elements.h"

#include <utility>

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
  v.field("minFontSize", minFontSize);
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
  if (!interactable || waiting || !isActiveAndEnabled()) return;
  if (onAnyPress) onAnyPress(engine());
  // Only compared and turned into a Ref by the actions, never used after them: an action
  // may destroy the button.
  Button* const outer = std::exchange(pressingButton, this);
  // Copies: an action may rebind the button or destroy it.
  auto named = actions;
  for (NamedAction& action : named)
    if (Component* target = action.target.get(); target && action.run) action.run(*target);
  auto bound = onClick;
  for (auto& action : bound)
    if (action) action();
  pressingButton = outer;
}

namespace {

bool isHighSurrogate(char16_t c) { return c >= 0xD800 && c <= 0xDBFF; }
bool isLowSurrogate(char16_t c) { return c >= 0xDC00 && c <= 0xDFFF; }

std::u16string onlyAccepted(std::u16string_view text, const std::function<bool(char32_t)>& accepts) {
  std::u16string kept;
  for (size_t i = 0; i < text.size();) {
    const bool pair = isHighSurrogate(text[i]) && i + 1 < text.size() && isLowSurrogate(text[i + 1]);
    const size_t units = pair ? 2 : 1;
    const char32_t c = pair ? 0x10000 + ((static_cast<char32_t>(text[i]) - 0xD800) << 10) + (text[i + 1] - 0xDC00)
                            : static_cast<char32_t>(text[i]);
    if (accepts(c)) kept.append(text.substr(i, units));
    i += units;
  }
  return kept;
}

}  // namespace

void InputField::setText(std::u16string_view text) {
  std::u16string next = acceptsCharacter ? onlyAccepted(text, acceptsCharacter) : std::u16string(text);
  if (characterLimit > 0 && next.size() > static_cast<size_t>(characterLimit)) {
    next.resize(characterLimit);
    // A character cut in half would be sent, stored and shown as a broken one.
    if (isHighSurrogate(next.back())) next.pop_back();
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
  if (!next.empty() && isHighSurrogate(next.back())) next.pop_back();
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
