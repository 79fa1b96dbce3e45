/*
 * Opens a 960 by 540 window over the fixture's engine and reads back what it draws. openWindow()
 * comes first, since drawOnce() uses app unchecked; pixel() then looks into the copy kept by the
 * latest drawOnce(). The rectangle helpers ask the engine's objects instead and need no drawn
 * frame.
 */
#include "tests/platform/render/window_fixture.h"

#include <cstdlib>

#include "scenes/look/sprite_art.h"

namespace skarm::test {

void WindowTest::openWindow(WindowOptions options) {
  // The software renderer without an X server; a caller's own choice wins.
  setenv("SDL_VIDEODRIVER", "offscreen", 0);
  options.width = kWidth;
  options.height = kHeight;
  options.fixedStep = true;
  std::string error;
  app = WindowApp::open(engine, lookPictures(), options, error);
  if (!app) GTEST_SKIP() << "no display for the window tests: " << error;
  ASSERT_EQ(app->drawableWidth(), kWidth);
  ASSERT_EQ(app->drawableHeight(), kHeight);
}

void WindowTest::drawOnce() {
  app->tick();
  app->drawFrame();
  pixels = app->readPixels();
}

Rgb WindowTest::pixel(int x, int y) const {
  // The copy holds the top row first, four bytes a pixel: y = 0 is row 539. at() throws when
  // nothing was drawn yet.
  const int row = kHeight - 1 - y;
  const size_t i = (static_cast<size_t>(row) * kWidth + x) * 4;
  return {pixels.at(i), pixels.at(i + 1), pixels.at(i + 2)};
}

UiRect WindowTest::rectOf(const char* name) const {
  Object* o = engine.find(name);
  if (!o || !o->getComponent<RectTransform>()) {
    ADD_FAILURE() << "no UI object " << name;
    return {};
  }
  return o->getComponent<RectTransform>()->screenRect();
}

Vec2 WindowTest::centreOf(const char* name) const { return rectOf(name).center(); }

}  // namespace skarm::test
