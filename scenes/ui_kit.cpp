/*
 * Makes a UI element in one call: a child object on the UI layer whose RectTransform has both
 * anchors at the same point.
 */
#include "scenes/ui_kit.h"

#include "platform/engine/graphics.h"
#include "platform/ui/rect_transform.h"

namespace skarm {

Object& uiElement(Engine& engine, const char* name, Object& parent, Vec2 anchor, Vec2 size, Vec2 position) {
  Object& o = engine.createObject(name, &parent);
  o.setLayer(layers::UI);
  auto& rt = o.addComponent<RectTransform>();
  rt.anchorMin = rt.anchorMax = anchor;
  rt.sizeDelta = size;
  rt.anchoredPosition = position;
  return o;
}

}  // namespace skarm
