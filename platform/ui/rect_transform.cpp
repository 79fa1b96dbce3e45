/*
 * Rectangles are worked out afresh on each call by walking up the parents to the canvas, so there
 * is no cached layout to refresh. canvasRect() does the layout in canvas units, and the other
 * conversions build on it. screenRect() multiplies by the canvas's scale factor, rect() takes the
 * element's own scale back out, and screenPointToLocalPoint() goes the other way, from pixels to
 * the element.
 */
#include "platform/ui/rect_transform.h"

#include <cmath>

#include "platform/engine/engine.h"
#include "platform/engine/fields.h"
#include "platform/engine/object.h"

namespace skarm {

void Canvas::visitFields(FieldVisitor& v) {
  v.field("referenceResolution", referenceResolution);
  v.field("sortOrder", sortOrder);
}

void RectTransform::visitFields(FieldVisitor& v) {
  v.field("anchorMin", anchorMin);
  v.field("anchorMax", anchorMax);
  v.field("pivot", pivot);
  v.field("sizeDelta", sizeDelta);
  v.field("anchoredPosition", anchoredPosition);
}

// The geometric mean of both ratios: a 3840x1080 screen against 1920x1080 gives sqrt(2 * 1), about
// 1.41, so size() is about 2715 by 764 units.
float Canvas::scaleFactor() const {
  const Engine& e = object().engine();
  const float w = static_cast<float>(e.screenWidth()) / referenceResolution.x;
  const float h = static_cast<float>(e.screenHeight()) / referenceResolution.y;
  return std::sqrt(w * h);
}

Vec2 Canvas::size() const {
  const Engine& e = object().engine();
  const float s = scaleFactor();
  return {static_cast<float>(e.screenWidth()) / s, static_cast<float>(e.screenHeight()) / s};
}

Canvas* RectTransform::canvas() const {
  for (Object* o = &object(); o; o = o->parent())
    if (auto* c = o->getComponent<Canvas>()) return c;
  return nullptr;
}

UiRect RectTransform::canvasRect() const {
  UiRect parentRect;
  Object* parent = object().parent();
  RectTransform* parentRt = parent ? parent->getComponent<RectTransform>() : nullptr;
  // The canvas's own object covers the whole canvas, whatever its anchors, size or scale say.
  if (object().getComponent<Canvas>()) {
    Vec2 s = object().getComponent<Canvas>()->size();
    return {0, 0, s.x, s.y};
  }
  // A parent without a RectTransform is passed over in favour of the nearest canvas; with no
  // canvas either, the parent rectangle stays empty at the origin.
  if (parentRt) {
    parentRect = parentRt->canvasRect();
  } else if (Canvas* c = canvas()) {
    Vec2 s = c->size();
    parentRect = {0, 0, s.x, s.y};
  }
  const float ax0 = parentRect.x + parentRect.width * anchorMin.x;
  const float ay0 = parentRect.y + parentRect.height * anchorMin.y;
  const float ax1 = parentRect.x + parentRect.width * anchorMax.x;
  const float ay1 = parentRect.y + parentRect.height * anchorMax.y;
  Vec3 scale = object().transform().localScale();
  // sizeDelta adds to the span between the anchors: in a 400 wide parent at 0, anchors 0 to 1 with
  // sizeDelta -20, pivot 0.5 and scale 1 give width 380 and x = 200 - 190 = 10.
  const float w = (ax1 - ax0 + sizeDelta.x) * scale.x;
  const float h = (ay1 - ay0 + sizeDelta.y) * scale.y;
  // The pivot sits at the anchors' reference point plus the anchored position.
  const float refX = ax0 + (ax1 - ax0) * pivot.x + anchoredPosition.x;
  const float refY = ay0 + (ay1 - ay0) * pivot.y + anchoredPosition.y;
  return {refX - w * pivot.x, refY - h * pivot.y, w, h};
}

UiRect RectTransform::rect() const {
  UiRect r = canvasRect();
  Vec3 scale = object().transform().localScale();
  const float w = scale.x != 0 ? r.width / scale.x : 0;
  const float h = scale.y != 0 ? r.height / scale.y : 0;
  return {-pivot.x * w, -pivot.y * h, w, h};
}

UiRect RectTransform::screenRect() const {
  UiRect r = canvasRect();
  const Canvas* c = canvas();
  const float s = c ? c->scaleFactor() : 1.0f;
  return {r.x * s, r.y * s, r.width * s, r.height * s};
}

bool RectTransform::screenPointToLocalPoint(Vec2 screenPoint, const Camera* /*camera*/, Vec2& localPoint) const {
  const Canvas* c = canvas();
  if (!c) return false;
  const float s = c->scaleFactor();
  if (s <= 0 || !std::isfinite(screenPoint.x) || !std::isfinite(screenPoint.y)) return false;
  const UiRect r = canvasRect();
  const Vec3 scale = object().transform().localScale();
  // An element scaled to zero has no inverse mapping.
  if (scale.x == 0 || scale.y == 0) return false;
  const Vec2 pivotPoint{r.x + r.width * pivot.x, r.y + r.height * pivot.y};
  localPoint = {(screenPoint.x / s - pivotPoint.x) / scale.x, (screenPoint.y / s - pivotPoint.y) / scale.y};
  return true;
}

}  // namespace skarm
