#include "platform/render/world_sprite_pass.h"

#include <algorithm>

#include "platform/render/text_layout.h"

namespace skarm {

namespace {

struct Placed {
  const WorldQuadSource* item;
  float distance;
};

Vec3 column(const glm::mat4& m, int i) { return Vec3(m[i]); }

// The two in-plane axes of an item with their world lengths: the camera's for a billboard,
// the object's own otherwise.
void axesOf(const WorldQuadSource& item, bool billboard, const CameraView& view, Vec3& right, Vec3& up) {
  const Vec3 r = column(item.world, 0), u = column(item.world, 1);
  if (billboard) {
    right = view.right * glm::length(r);
    up = view.up * glm::length(u);
  } else {
    right = r;
    up = u;
  }
}

void drawSprite(RenderContext& ctx, const WorldQuadSource& item, const CameraView& view) {
  const SpriteRenderer& s = *item.sprite;
  Vec3 right, up;
  axesOf(item, s.billboard, view, right, up);
  right *= s.size.x * 0.5f;
  up *= s.size.y * 0.5f;
  const Vec3 c = column(item.world, 3);
  const Vec3 corners[4] = {c - right - up, c + right - up, c + right + up, c - right + up};
  QuadTexture texture{ctx.sprites.white(), false};
  if (const SpriteTexture* t = ctx.sprites.find(s.sprite.name)) texture.id = t->id;
  ctx.quads.quad(texture, corners, QuadUv{}, s.color);
}

// A text's glyphs laid out around the object's position, in the item's in-plane axes.
TextLayout layoutOf(const GlyphAtlas& font, const TextMesh& t) {
  const float em = t.characterSize / font.lineHeight();
  return layoutText(font, t.text, em, LayoutBox{0, 0, 0, 0}, TextAnchor::MiddleCenter, false);
}

bool drawable(const TextMesh& t) { return !t.text.empty() && t.characterSize > 0; }

void drawText(RenderContext& ctx, const WorldQuadSource& item, const CameraView& view, float linesUp) {
  const TextMesh& t = *item.text;
  if (!ctx.fontTexture.id || !drawable(t)) return;
  Vec3 right, up;
  axesOf(item, t.billboard, view, right, up);
  const TextLayout layout = layoutOf(ctx.font, t);
  const Vec3 c = column(item.world, 3) + up * (linesUp * layout.lineHeight);
  for (const PlacedGlyph& g : layout.glyphs) {
    const Vec3 corners[4] = {c + right * g.min.x + up * g.min.y, c + right * g.max.x + up * g.min.y,
                             c + right * g.max.x + up * g.max.y, c + right * g.min.x + up * g.max.y};
    ctx.quads.quad(ctx.fontTexture, corners, QuadUv{g.glyph->u0, g.glyph->v0, g.glyph->u1, g.glyph->v1}, t.color);
  }
}

bool overlap(const PlacedLabel& a, Vec2 min, Vec2 max) {
  return a.min.x < max.x && min.x < a.max.x && a.min.y < max.y && min.y < a.max.y;
}

// How far a label may step up to get clear of nearer ones before it stays out.
constexpr int kMostLinesUp = 1;

}  // namespace

namespace {

// A text's rectangle on the screen at its own place, and the screen step of one line up. A
// text reaching behind the camera takes no part in the spreading and is drawn as it is (the
// clipping takes care of it): its rectangle covers nothing and its step is marked -1 lines.
bool measureLabel(const GlyphAtlas& font, const WorldQuadSource& item, const CameraView& view, PlacedLabel& label,
                  Vec2& lineStep) {
  Vec3 right, up;
  axesOf(item, item.text->billboard, view, right, up);
  const TextLayout layout = layoutOf(font, *item.text);
  if (layout.glyphs.empty()) return false;
  Vec2 low{layout.glyphs[0].min}, high{layout.glyphs[0].max};
  for (const PlacedGlyph& g : layout.glyphs) {
    low = glm::min(low, g.min);
    high = glm::max(high, g.max);
  }
  const Vec3 c = column(item.world, 3);
  bool inFront = true;
  auto project = [&](Vec3 p) {
    const glm::vec4 clip = view.viewProj * glm::vec4(p, 1.0f);
    if (!(clip.w > 1e-6f)) {
      inFront = false;
      return Vec2{0, 0};
    }
    return Vec2{clip.x / clip.w, clip.y / clip.w};
  };
  Vec2 screenLow{1e30f}, screenHigh{-1e30f};
  for (Vec2 corner : {low, Vec2{high.x, low.y}, high, Vec2{low.x, high.y}}) {
    const Vec2 s = project(c + right * corner.x + up * corner.y);
    screenLow = glm::min(screenLow, s);
    screenHigh = glm::max(screenHigh, s);
  }
  lineStep = project(c + up * layout.lineHeight) - project(c);
  label.distance = glm::length(c - view.position);
  label.shown = true;
  if (inFront) {
    label.min = screenLow;
    label.max = screenHigh;
  } else {
    label.min = label.max = Vec2{1e30f};
    label.linesUp = -1;
  }
  return true;
}

bool clearOf(const std::vector<PlacedLabel>& placed, Vec2 min, Vec2 max) {
  for (const PlacedLabel& other : placed)
    if (other.shown && overlap(other, min, max)) return false;
  return true;
}

// Places a label clear of the nearer ones already placed: at its own place, else a line or
// so up, else not at all.
void placeClear(PlacedLabel& label, Vec2 lineStep, const std::vector<PlacedLabel>& placed) {
  if (label.linesUp < 0) {
    label.linesUp = 0;
    return;
  }
  label.shown = false;
  for (int lines = 0; lines <= kMostLinesUp; ++lines) {
    const Vec2 shift = lineStep * static_cast<float>(lines);
    if (!clearOf(placed, label.min + shift, label.max + shift)) continue;
    label.min += shift;
    label.max += shift;
    label.linesUp = lines;
    label.shown = true;
    return;
  }
}

}  // namespace

std::vector<PlacedLabel> placeWorldLabels(const GlyphAtlas& font, const std::vector<WorldQuadSource>& items,
                                          uint32_t cullingMask, const CameraView& view) {
  std::vector<PlacedLabel> labels;
  std::vector<Vec2> lineSteps;
  for (const auto& item : items) {
    if (!item.text || !(item.layerBit & cullingMask) || !drawable(*item.text)) continue;
    PlacedLabel label;
    label.text = item.text;
    label.item = static_cast<size_t>(&item - items.data());
    Vec2 step;
    if (!measureLabel(font, item, view, label, step)) continue;
    labels.push_back(label);
    lineSteps.push_back(step);
  }
  // Nearest first (the order of the items among equals).
  std::vector<size_t> order(labels.size());
  for (size_t i = 0; i < order.size(); ++i) order[i] = i;
  std::stable_sort(order.begin(), order.end(),
                   [&](size_t a, size_t b) { return labels[a].distance < labels[b].distance; });
  std::vector<PlacedLabel> placed;
  placed.reserve(labels.size());
  for (size_t i : order) {
    PlacedLabel label = labels[i];
    placeClear(label, lineSteps[i], placed);
    placed.push_back(label);
  }
  return placed;
}

void drawWorldQuads(RenderContext& ctx, const std::vector<WorldQuadSource>& items, uint32_t cullingMask,
                    const CameraView& view) {
  std::vector<Placed> visible;
  for (const auto& item : items)
    if (item.layerBit & cullingMask) visible.push_back({&item, glm::length(column(item.world, 3) - view.position)});
  if (visible.empty()) return;
  std::stable_sort(visible.begin(), visible.end(),
                   [](const Placed& a, const Placed& b) { return a.distance > b.distance; });
  std::vector<const PlacedLabel*> placementOf(items.size(), nullptr);
  const std::vector<PlacedLabel> labels = placeWorldLabels(ctx.font, items, cullingMask, view);
  for (const PlacedLabel& l : labels) placementOf[l.item] = &l;
  ctx.quads.begin(view.viewProj, ctx.stats);
  for (const Placed& p : visible) {
    if (p.item->sprite) drawSprite(ctx, *p.item, view);
    else if (p.item->text) {
      const PlacedLabel* label = placementOf[static_cast<size_t>(p.item - items.data())];
      if (label && label->shown) drawText(ctx, *p.item, view, static_cast<float>(label->linesUp));
    }
  }
  ctx.quads.end();
}

}  // namespace skarm
