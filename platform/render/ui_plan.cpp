#include "platform/render/ui_plan.h"

#include <algorithm>

namespace skarm {

namespace {

struct Box {
  Vec2 min, max;
};

// Pixels are filled by whether their centre lies inside, so quads that merely touch share
// none; a pixel's margin still keeps apart any two whose rounding might.
bool near(const Box& a, const Box& b) {
  constexpr float kMargin = 1.0f;
  return a.min.x < b.max.x + kMargin && b.min.x < a.max.x + kMargin && a.min.y < b.max.y + kMargin &&
         b.min.y < a.max.y + kMargin;
}

bool contains(const Box& outer, const Box& inner) {
  return outer.min.x <= inner.min.x && outer.min.y <= inner.min.y && outer.max.x >= inner.max.x &&
         outer.max.y >= inner.max.y;
}

Box unite(const Box& a, const Box& b) { return {glm::min(a.min, b.min), glm::max(a.max, b.max)}; }

struct Batch {
  QuadTexture texture;
  Box bounds;
  std::vector<size_t> members;  // indices into the kept quads, in drawing order
};

// How many batches back a quad looks for one of its texture: enough for an interface's
// interleaved pictures and labels, and it keeps planning a page of text cheap.
constexpr size_t kLookBack = 16;

bool replaces(const UiQuad& q) { return q.opaque && !q.texture.alphaOnly && q.color.a >= 1.0f; }

// Which quads can show at all, and each one's box cut to the screen.
std::vector<bool> visible(const std::vector<UiQuad>& written, const Box& screen, std::vector<Box>& boxes,
                          bool& screenCovered) {
  boxes.resize(written.size());
  std::vector<bool> keep(written.size(), false);
  for (size_t i = 0; i < written.size(); ++i) {
    const UiQuad& q = written[i];
    boxes[i] = {glm::max(q.min, screen.min), glm::min(q.max, screen.max)};
    keep[i] = q.color.a > 0 && boxes[i].max.x > boxes[i].min.x && boxes[i].max.y > boxes[i].min.y;
  }
  // Covered by an opaque quad drawn later: every pixel it paints is painted over.
  std::vector<Box> covers;
  for (size_t i = written.size(); i-- > 0;) {
    if (!keep[i]) continue;
    if (std::any_of(covers.begin(), covers.end(), [&](const Box& c) { return contains(c, boxes[i]); })) {
      keep[i] = false;
      continue;
    }
    if (replaces(written[i])) {
      covers.push_back(boxes[i]);
      screenCovered = screenCovered || contains(boxes[i], screen);
    }
  }
  return keep;
}

// The latest batch of this texture a quad can join without passing over anything it touches.
Batch* batchToJoin(std::vector<Batch>& batches, const QuadTexture& texture, const Box& box,
                   const std::vector<Box>& boxes) {
  for (size_t back = 0; back < std::min(kLookBack, batches.size()); ++back) {
    Batch& b = batches[batches.size() - 1 - back];
    if (b.texture == texture) return &b;
    if (near(b.bounds, box) &&
        std::any_of(b.members.begin(), b.members.end(), [&](size_t m) { return near(boxes[m], box); }))
      return nullptr;
  }
  return nullptr;
}

}  // namespace

UiPlan planInterface(const std::vector<UiQuad>& written, int width, int height) {
  UiPlan plan;
  const Box screen{{0, 0}, {static_cast<float>(width), static_cast<float>(height)}};
  std::vector<Box> boxes;
  const std::vector<bool> keep = visible(written, screen, boxes, plan.screenCovered);
  std::vector<Batch> batches;
  for (size_t i = 0; i < written.size(); ++i) {
    if (!keep[i]) {
      ++plan.hidden;
      continue;
    }
    QuadTexture key = written[i].texture;
    key.replaces = replaces(written[i]);
    Batch* join = batchToJoin(batches, key, boxes[i], boxes);
    if (!join) {
      batches.push_back({key, boxes[i], {}});
      join = &batches.back();
    }
    join->bounds = unite(join->bounds, boxes[i]);
    join->members.push_back(i);
  }
  for (const Batch& b : batches)
    for (size_t m : b.members) {
      plan.quads.push_back(written[m]);
      plan.quads.back().texture = b.texture;
    }
  return plan;
}

}  // namespace skarm
