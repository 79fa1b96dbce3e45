// The screen-space interface, in the engine's drawing order: images (sprites, nine-sliced
// where the picture says so, or plain rectangles), texts, buttons darker while pressed,
// and the caret of the focused input field.
#pragma once

#include "platform/render/render_context.h"
#include "platform/render/ui_plan.h"

namespace skarm {

// The interface's quads as this frame sends them. Made before the cameras draw: an interface
// that covers the whole screen hides them.
UiPlan planInterface(RenderContext& ctx);
void drawInterface(RenderContext& ctx, const UiPlan& plan);

// Sends every quad as written, nothing dropped or moved: the image the plan must match, for
// the tests that compare the two.
void drawInterfaceAsWritten(bool on);

}  // namespace skarm
