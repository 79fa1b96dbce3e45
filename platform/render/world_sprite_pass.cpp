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

void drawText(RenderContext& ctx, const WorldQuadSource& item, const CameraView& view) {
  const TextMesh& t = *item.text;
  if (!ctx.fontTexture.id || t.text.empty() || t.characterSize <= 0) return;
  Vec3 right, up;
  axesOf(item, t.billboard, view, right, up);
  const float em = t.characterSize / ctx.font.lineHeight();
  // Laid out around the object's position, one line per paragraph.
  const TextLayout layout = layoutText(ctx.font, t.text, em, LayoutBox{0, 0, 0, 0}, TextAnchor::MiddleCenter, false);
  const Vec3 c = column(item.world, 3);
  for (const PlacedGlyph& g : layout.glyphs) {
    const Vec3 corners[4] = {c + right * g.min.x + up * g.min.y, c + right * g.max.x + up * g.min.y,
                             c + right * g.max.x + up * g.max.y, c + right * g.min.x + up * g.max.y};
    ctx.quads.quad(ctx.fontTexture, corners, QuadUv{g.glyph->u0, g.glyph->v0, g.glyph->u1, g.glyph->v1}, t.color);
  }
}

}  // namespace

void drawWorldQuads(RenderContext& ctx, const std::vector<WorldQuadSource>& items, uint32_t cullingMask,
                    const CameraView& view) {
  std::vector<Placed> visible;
  for (const auto& item : items)
    if (item.layerBit & cullingMask) visible.push_back({&item, glm::length(column(item.world, 3) - view.position)});
  if (visible.empty()) return;
  std::stable_sort(visible.begin(), visible.end(),
                   [](const Placed& a, const Placed& b) { return a.distance > b.distance; });
  ctx.quads.begin(view.viewProj, ctx.stats);
  for (const Placed& p : visible) {
    if (p.item->sprite) drawSprite(ctx, *p.item, view);
    else if (p.item->text) drawText(ctx, *p.item, view);
  }
  ctx.quads.end();
}

}  // namespace skarm
