// Screen-space user interface: canvases and the rectangles of their elements.
#pragma once

#include "platform/engine/component.h"
#include "platform/engine/graphics.h"
#include "platform/engine/math3d.h"

namespace skarm {

struct UiRect {
  float x = 0, y = 0, width = 0, height = 0;  // x, y: bottom-left corner
  bool contains(Vec2 p) const { return p.x >= x && p.x <= x + width && p.y >= y && p.y <= y + height; }
  Vec2 center() const { return {x + width * 0.5f, y + height * 0.5f}; }
};

// The root of a screen-space interface. Its units are those of the reference resolution
// (1920x1080, landscape); the whole canvas is scaled to the screen.
class Canvas : public ComponentOf<Canvas> {
 public:
  static constexpr const char* kTypeName = "Canvas";
  void visitFields(FieldVisitor& v) override;
  Canvas() { wantsFrameCalls_ = false; }
  Vec2 referenceResolution{1920, 1080};
  int sortOrder = 0;  // higher draws on top
  // Screen pixels per canvas unit, blending the width and height ratios evenly.
  float scaleFactor() const;
  Vec2 size() const;  // canvas units covering the screen
};

// Anchors, pivot and size of a user-interface element, as in common engines.
class RectTransform : public ComponentOf<RectTransform> {
 public:
  static constexpr const char* kTypeName = "RectTransform";
  void visitFields(FieldVisitor& v) override;
  RectTransform() { wantsFrameCalls_ = false; }

  Vec2 anchorMin{0.5f, 0.5f};
  Vec2 anchorMax{0.5f, 0.5f};
  Vec2 pivot{0.5f, 0.5f};
  Vec2 sizeDelta{100, 100};
  Vec2 anchoredPosition{0, 0};

  // The rectangle relative to the pivot, in canvas units: (-pivot * size, size).
  UiRect rect() const;
  // The rectangle in canvas units from the canvas's bottom-left corner.
  UiRect canvasRect() const;
  // The rectangle in screen pixels.
  UiRect screenRect() const;
  Canvas* canvas() const;

  // Converts a screen point to a point relative to this rectangle's pivot, in its own units.
  // `camera` is the camera of the press (none for a screen-space canvas). False when the
  // point cannot be converted.
  bool screenPointToLocalPoint(Vec2 screenPoint, const Camera* camera, Vec2& localPoint) const;

  // Helpers for builders.
  void setAnchors(Vec2 min, Vec2 max) { anchorMin = min, anchorMax = max; }
  void stretchToParent() { anchorMin = {0, 0}, anchorMax = {1, 1}, sizeDelta = {0, 0}, anchoredPosition = {0, 0}; }
};

}  // namespace skarm
