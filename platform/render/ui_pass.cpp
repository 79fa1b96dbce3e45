/*
 * Turns the interface into a flat list of textured rectangles in window pixels, and later draws
 * that list. Planning goes through the graphics in drawing order, adds quads for images, spinners,
 * letters and the caret, and passes them to the planInterface() overload that works on quads.
 * Planning and drawing are apart so that the renderer can learn before the cameras run whether the
 * interface covers the screen. Planning may paint and upload sprites, so it needs the GL context
 * too, and the textures must live until drawInterface() has run.
 */
#include "platform/render/ui_pass.h"

#include <algorithm>
#include <cmath>
#include <glm/gtc/matrix_transform.hpp>
#include <unordered_map>

#include "platform/engine/engine.h"
#include "platform/render/text_layout.h"
#include "platform/ui/event_system.h"
#include "platform/ui/rect_transform.h"

namespace skarm {

namespace {

// While set, planInterface() returns the quads just as collected, with none counted as hidden and
// the screen not reported as covered, so the cameras draw in full.
bool asWritten = false;

// The interface's quads in drawing order, each knowing whether it paints over what is below.
struct Quads {
  std::vector<UiQuad> list;
  // opaqueTexture speaks of the texture's pixels only; the alpha in the colour is separate.
  // Letters leave it false because their edges let the background through.
  void add(const QuadTexture& texture, Vec2 min, Vec2 max, const QuadUv& uv, Color color, bool opaqueTexture = false) {
    list.push_back({texture, min, max, uv, color, opaqueTexture});
  }
};

// A button's own graphic shows its state: darker while held, faded while not usable.
Color stateColor(const Graphic& g) {
  Color c = g.color;
  if (const Button* b = g.object().getComponent<Button>(); b && b->isActiveAndEnabled()) {
    // Tested before the pressed state, so an unusable button looks faded even while held. The
    // button must sit on the graphic's own object; a label on a child object keeps its colour.
    if (!b->interactable) c = {c.r * 0.78f, c.g * 0.78f, c.b * 0.78f, c.a * 0.5f};
    else if (b->pressed) c = {c.r * 0.72f, c.g * 0.72f, c.b * 0.72f, c.a};
  }
  return c;
}

// Cuts the picture into a 3x3 grid: corners keep their size, edges stretch one way and the middle
// both ways.
void drawSliced(Quads& out, const SpriteTexture& t, const UiRect& r, float scale, Color color) {
  const QuadTexture texture{t.id, false};
  // The border keeps its size in canvas units (one picture pixel each), at most half the rect.
  const float bx = std::min(t.border * scale, r.width * 0.5f);
  // A border of 12 at scale 2 asks for 24 units, but a rect 40 high allows only 20. The two
  // borders then meet and the middle row has no height left.
  const float by = std::min(t.border * scale, r.height * 0.5f);
  const float xs[4] = {r.x, r.x + bx, r.x + r.width - bx, r.x + r.width};
  const float ys[4] = {r.y, r.y + by, r.y + r.height - by, r.y + r.height};
  // The border as a share of the picture: 16 of 64 pixels gives 0.25, so the cuts lie at 0, 0.25,
  // 0.75 and 1.
  const float bu = static_cast<float>(t.border) / t.width, bv = static_cast<float>(t.border) / t.height;
  const float us[4] = {0, bu, 1 - bu, 1};
  const float vs[4] = {1, 1 - bv, bv, 0};  // v runs from the picture's top
  for (int j = 0; j < 3; ++j)
    for (int i = 0; i < 3; ++i) {
      // Leaves out cells without area, such as the middle when the borders meet.
      if (xs[i + 1] <= xs[i] || ys[j + 1] <= ys[j]) continue;
      // ys runs upward while vs falls, so a cell's upper edge takes vs[j + 1] as the v0 of its
      // top.
      out.add(texture, {xs[i], ys[j]}, {xs[i + 1], ys[j + 1]}, QuadUv{us[i], vs[j + 1], us[i + 1], vs[j]}, color,
              t.opaque);
    }
}

void drawImage(RenderContext& ctx, Quads& out, const Image& image, const UiRect& r, float scale) {
  const Color color = stateColor(image);
  // Returning on an empty rect also keeps the aspect division below away from a zero height.
  if (color.a <= 0 || r.width <= 0 || r.height <= 0) return;
  const SpriteTexture* t = image.sprite.valid() ? ctx.sprites.find(image.sprite.name) : nullptr;
  if (!t) {
    out.add({ctx.sprites.white(), false}, {r.x, r.y}, {r.x + r.width, r.y + r.height}, QuadUv{}, color, true);
    return;
  }
  // Keeping the aspect wins over the border: such a picture is scaled whole, not sliced.
  if (t->border > 0 && !image.preserveAspect) {
    drawSliced(out, *t, r, scale, color);
    return;
  }
  UiRect fit = r;
  if (image.preserveAspect) {
    const float aspect = static_cast<float>(t->width) / static_cast<float>(t->height);
    // Shrinks the side that is too long and centres the result. A 2:1 picture in a 300x100 rect
    // becomes 200 wide and moves right by 50.
    if (r.width / r.height > aspect) fit.width = r.height * aspect, fit.x = r.x + (r.width - fit.width) * 0.5f;
    else fit.height = r.width / aspect, fit.y = r.y + (r.height - fit.height) * 0.5f;
  }
  out.add({t->id, false}, {fit.x, fit.y}, {fit.x + fit.width, fit.y + fit.height}, QuadUv{}, color, t->opaque);
}

void drawText(RenderContext& ctx, Quads& out, const Text& text, const UiRect& r, float scale, bool caret) {
  if (!ctx.fontTexture.id) return;
  const Color color = stateColor(text);
  const LayoutBox box{r.x, r.y, r.width, r.height};
  float size = static_cast<float>(text.fontSize) * scale;
  TextLayout layout = layoutText(ctx.font, text.text, size, box, text.alignment);
  // One size smaller at a time until the lines fit the rectangle's height (they always fit
  // its width, being broken there).
  for (int smaller = text.fontSize - 1; smaller >= text.minFontSize && text.minFontSize > 0 &&
                                        layout.lineHeight * static_cast<float>(layout.lines) > box.height;
       --smaller) {
    // size is kept in step with the layout because the caret below uses it. From 20 with a minimum
    // of 14 the loop tries 19 down to 14, and keeps 14 even if that is still too tall; a minimum
    // of 0 turns shrinking off.
    size = static_cast<float>(smaller) * scale;
    layout = layoutText(ctx.font, text.text, size, box, text.alignment);
  }
  for (const PlacedGlyph& g : layout.glyphs)
    out.add(ctx.fontTexture, g.min, g.max, QuadUv{g.glyph->u0, g.glyph->v0, g.glyph->u1, g.glyph->v1}, color);
  if (caret) {
    const float w = std::max(2.0f, 3.0f * scale);
    // Starts at the descent below the baseline and is held inside the right edge, so it stays
    // visible after a text that fills the line.
    const Vec2 at{std::min(layout.caret.x + w * 0.5f, r.x + r.width - w), layout.caret.y - ctx.font.descent() * size};
    out.add({ctx.sprites.white(), false}, at, at + Vec2(w, layout.caretHeight), QuadUv{},
            Color{color.r, color.g, color.b, 1}, true);
  }
}

// A ring of eight dots in the button's middle, in place of its label, the darkest one going
// round: the button's request is on its way.
void drawSpinner(RenderContext& ctx, Quads& out, const UiRect& r, uint64_t frame) {
  constexpr int kDots = 8;
  const float radius = r.height * 0.26f;
  const float dot = std::max(2.0f, r.height * 0.1f);
  const Vec2 centre{r.x + r.width * 0.5f, r.y + r.height * 0.52f};
  // The lead moves on every five frames, so a full turn takes 40.
  const int lead = static_cast<int>((frame / 5) % kDots);
  for (int i = 0; i < kDots; ++i) {
    const float angle = 6.2831853f * static_cast<float>(i) / kDots;
    // Sine for x and cosine for y put dot 0 at the top and lead clockwise from there.
    const Vec2 at = centre + radius * Vec2{std::sin(angle), std::cos(angle)};
    // Adding kDots keeps the remainder from going negative: lead 1 and dot 3 give 6. The lead has
    // alpha 1 and the dot seven behind it 0.23.
    const int behind = (lead - i + kDots) % kDots;
    const float alpha = 1.0f - 0.11f * static_cast<float>(behind);
    out.add({ctx.sprites.white(), false}, at - Vec2(dot * 0.5f), at + Vec2(dot * 0.5f), QuadUv{},
            Color{0.1f, 0.11f, 0.16f, alpha}, true);
  }
}

}  // namespace

void drawInterfaceAsWritten(bool on) { asWritten = on; }

UiPlan planInterface(RenderContext& ctx) {
  const auto graphics = uiDrawOrder(ctx.engine);
  if (graphics.empty()) return {};
  // Texts that show the focused field's value get the caret.
  const Text* caretText = nullptr;
  // The field must be active and usable as well as focused; otherwise caretText stays null and no
  // text gets a caret.
  if (const auto* events = ctx.engine.system<UiEventSystem>())
    if (const InputField* f = events->focused(); f && f->isActiveAndEnabled() && f->interactable)
      caretText = f->textComponent.get();

  Quads out;
  for (const Graphic* g : graphics) {
    const auto* rt = g->object().getComponent<RectTransform>();
    // Without a RectTransform there is no rectangle to place the graphic in.
    if (!rt) continue;
    const Canvas* canvas = rt->canvas();
    const float scale = canvas ? canvas->scaleFactor() : 1.0f;
    const UiRect r = rt->screenRect();
    if (const auto* image = dynamic_cast<const Image*>(g)) {
      drawImage(ctx, out, *image, r, scale);
      // Added after the button's image, so the dots lie on top of it.
      if (const auto* button = g->object().getComponent<Button>(); button && button->waiting)
        drawSpinner(ctx, out, r, ctx.engine.frameCount());
    } else if (const Object* parent = g->object().parent();
               parent && parent->getComponent<Button>() && parent->getComponent<Button>()->waiting) {
      // Only graphics that are not images get here, so an icon on a child of a waiting button is
      // still drawn.
      continue;  // the spinner stands where the label was
    } else if (const auto* text = dynamic_cast<const Text*>(g)) drawText(ctx, out, *text, r, scale, text == caretText);
  }
  if (asWritten) return UiPlan{std::move(out.list), 0, false};
  return planInterface(out.list, ctx.width, ctx.height);
}

void drawInterface(RenderContext& ctx, const UiPlan& plan) {
  if (plan.quads.empty()) return;
  // Order alone decides what is on top here; a depth test would let near scene objects cut into
  // the interface.
  glDisable(GL_DEPTH_TEST);
  glDisable(GL_CULL_FACE);
  glViewport(0, 0, ctx.width, ctx.height);
  // One unit is one pixel, with the origin at the bottom left and y up, as in the planned rects.
  // The range of -1 to 1 holds the depth 0 at which rect() places them.
  const glm::mat4 ortho = glm::ortho(0.0f, static_cast<float>(ctx.width), 0.0f, static_cast<float>(ctx.height), -1.0f,
                                     1.0f);
  ctx.quads.begin(ortho, ctx.stats);
  for (const UiQuad& q : plan.quads) ctx.quads.rect(q.texture, q.min, q.max, q.uv, q.color);
  // Sends the quads still waiting in the batch; without it the last ones would not appear.
  ctx.quads.end();
}

}  // namespace skarm
