// The order the interface's quads go out in: what cannot show is dropped, a quad joins an
// earlier one of its picture only past quads it does not touch, everything else keeps its
// written order, and only opaque pictures at full alpha are drawn without blending.
#include <gtest/gtest.h>

#include <string>

#include "platform/render/ui_plan.h"

namespace skarm {
namespace {

constexpr int kW = 200, kH = 100;

// A quad named by a letter (kept in its red channel), of picture `texture`.
UiQuad quad(char name, GLuint texture, Vec2 min, Vec2 max, float alpha = 0.9f, bool opaque = false) {
  return {{texture, false}, min, max, {}, Color{static_cast<float>(name), 0, 0, alpha}, opaque};
}

// The names of the quads sent, in order; those drawn without blending in capitals.
std::string namesOf(const UiPlan& plan) {
  std::string names;
  for (const UiQuad& q : plan.quads) {
    const char name = static_cast<char>(q.color.r);
    names += q.texture.replaces ? static_cast<char>(name - 'a' + 'A') : name;
  }
  return names;
}

TEST(UiPlan, DropsOnlyWhatCannotShowAndGroupsPicturesPastWhatTheyDoNotTouch) {
  const struct {
    const char* what;
    std::vector<UiQuad> written;
    std::string sent;
    bool screenCovered;
  } cases[] = {
      {"buttons and their labels: the second button joins the first, its label the first label",
       {quad('a', 1, {0, 0}, {40, 20}), quad('t', 2, {5, 5}, {35, 15}), quad('b', 1, {60, 0}, {100, 20}),
        quad('u', 2, {65, 5}, {95, 15})},
       "abtu",
       false},
      {"a picture never moves past one it overlaps",
       {quad('a', 1, {0, 0}, {40, 20}), quad('t', 2, {30, 5}, {70, 15}), quad('b', 1, {60, 0}, {100, 20})},
       "atb",
       false},
      {"nor past one it only comes within a pixel of",
       {quad('a', 1, {0, 0}, {40, 20}), quad('t', 2, {50, 0}, {60, 20}), quad('b', 1, {60.5f, 0}, {100, 20})},
       "atb",
       false},
      {"off the screen, empty, or fully transparent: not sent",
       {quad('a', 1, {-50, 0}, {0, 20}), quad('b', 1, {0, 100}, {20, 150}), quad('c', 1, {210, 0}, {250, 20}),
        quad('d', 1, {10, 10}, {10, 20}), quad('e', 1, {10, 10}, {20, 20}, 0.0f), quad('f', 1, {10, 10}, {20, 20})},
       "f",
       false},
      {"under a later opaque quad: not sent; under a see-through one, or partly under: sent",
       {quad('a', 1, {10, 10}, {20, 20}), quad('b', 1, {10, 10}, {60, 20}), quad('c', 2, {0, 0}, {50, 50}, 1, true),
        quad('d', 1, {10, 60}, {20, 70}), quad('e', 3, {0, 50}, {50, 90}, 0.94f)},
       "bdCe",
       false},
      {"an opaque quad that is not at full alpha covers nothing",
       {quad('a', 1, {10, 10}, {20, 20}), quad('c', 2, {0, 0}, {50, 50}, 0.5f, true)},
       "ac",
       false},
      {"an opaque background past the screen's edges covers it, and what was drawn before",
       {quad('a', 1, {10, 10}, {20, 20}), quad('g', 4, {-5, -5}, {kW + 5, kH + 5}, 1, true),
        quad('t', 2, {10, 10}, {20, 20})},
       "Gt",
       true},
  };
  for (const auto& c : cases) {
    const UiPlan plan = planInterface(c.written, kW, kH);
    EXPECT_EQ(namesOf(plan), c.sent) << c.what;
    EXPECT_EQ(plan.hidden, static_cast<int>(c.written.size() - plan.quads.size())) << c.what;
    EXPECT_EQ(plan.screenCovered, c.screenCovered) << c.what;
  }
}

}  // namespace
}  // namespace skarm
