// The order the interface's quads are sent in. The interface is written back to front, and on
// a software renderer every blended pixel is paid for, as is every draw call: quads nobody can
// see are dropped, and a quad moves up to join an earlier one of its texture when nothing
// drawn in between touches it. The image stays exactly the one the written order paints.
#pragma once

#include <vector>

#include "platform/engine/graphics.h"
#include "platform/render/quad_batch.h"

namespace skarm {

struct UiQuad {
  QuadTexture texture;
  Vec2 min, max;  // screen pixels, origin bottom-left
  QuadUv uv;
  Color color;
  // Its picture is opaque: at full alpha it replaces what is below instead of blending.
  bool opaque = false;
};

struct UiPlan {
  std::vector<UiQuad> quads;  // in the order to send them
  int hidden = 0;             // dropped: off the screen, fully transparent, or covered
  // An opaque quad covers the whole screen: nothing drawn before the interface shows.
  bool screenCovered = false;
};

// `written` is in drawing order; the screen is width x height pixels.
UiPlan planInterface(const std::vector<UiQuad>& written, int width, int height);

}  // namespace skarm
