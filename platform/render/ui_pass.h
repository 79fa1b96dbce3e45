// The screen-space interface, in the engine's drawing order: images (sprites, nine-sliced
// where the picture says so, or plain rectangles), texts, buttons darker while pressed,
// and the caret of the focused input field.
#pragma once

#include "platform/render/render_context.h"

namespace skarm {

void drawInterface(RenderContext& ctx);

}  // namespace skarm
