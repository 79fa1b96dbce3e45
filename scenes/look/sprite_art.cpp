/*
 * Paints the interface's pictures by name: icons, portraits, prizes, buttons and mode cards. A
 * catalogue built on first use maps each name to a size, a nine-slice border and a paint function.
 * lookSprite and its two prefixing helpers read only the name and size from it, while paintSprite
 * runs the function on a fresh picture; lookPictures offers the same painting through the
 * PictureSource interface. The roster is read once, while the catalogue is built, so it has to be
 * complete by the first lookup.
 */
#include "scenes/look/sprite_art.h"

#include <cmath>
#include <functional>
#include <map>

#include "core/roster.h"
#include "platform/text/utf.h"
#include "scenes/look/character_models.h"

namespace skarm {

namespace {

using P = PicturePainter;

// Alpha is kept, so shading a translucent colour leaves it just as translucent.
Color shade(Color c, float f) { return {c.r * f, c.g * f, c.b * f, c.a}; }
// Alpha is mixed along with the colour; t = 0 gives a and t = 1 gives b.
Color mix(Color a, Color b, float t) { return a + (b - a) * t; }
// Replaces the alpha instead of multiplying it.
Color withAlpha(Color c, float a) { return {c.r, c.g, c.b, a}; }

constexpr Color kWhite{1, 1, 1, 1};
constexpr Color kInk{0.08f, 0.08f, 0.12f, 1};
constexpr Color kGold{1.0f, 0.78f, 0.15f, 1};

// Tuvo only appears as a profile icon; it has no model, so its colours live here.
constexpr CharacterLook kTuvoLook{{0.22f, 0.32f, 0.40f, 1}, {0.96f, 0.78f, 0.62f, 1}, CharacterFeature::None, 1, 1};

// A character's bust on a tinted tile: the body colour for the shoulders, the accent for
// the head, and the feature that sets it apart from the others.
void paintIcon(P& p, const CharacterLook& look, bool hooded) {
  // The darker tile goes first and the lighter one, inset by 0.04, covers all but a rim of it.
  p.roundedRect({0.02f, 0.02f}, {0.98f, 0.98f}, 0.18f, shade(look.body, 0.45f));
  p.roundedRect({0.06f, 0.06f}, {0.94f, 0.94f}, 0.15f, mix(look.body, kWhite, 0.55f));
  const Vec2 head{0.5f, 0.56f};
  using F = CharacterFeature;
  // Each feature is drawn in one of the two switches, before or after the head. Both have a
  // default, so a new feature left out of them gives a plain bust.
  switch (look.feature) {  // features behind the head first
    case F::LongEars:
      // The ears reach down to 0.68 and the head's top is at 0.8, so the head painted later hides
      // their lower ends.
      p.ellipse({0.38f, 0.84f}, {0.06f, 0.16f}, look.body);
      p.ellipse({0.62f, 0.84f}, {0.06f, 0.16f}, look.body);
      break;
    case F::RoundEars:
      p.disc({0.3f, 0.76f}, 0.09f, look.body);
      p.disc({0.7f, 0.76f}, 0.09f, look.body);
      break;
    case F::BigEars:
      p.ellipse({0.22f, 0.6f}, {0.1f, 0.16f}, look.body);
      p.ellipse({0.78f, 0.6f}, {0.1f, 0.16f}, look.body);
      break;
    case F::Horns:
      p.polygon({{0.3f, 0.7f}, {0.38f, 0.74f}, {0.26f, 0.92f}}, {1, 0.96f, 0.86f, 1});
      p.polygon({{0.7f, 0.7f}, {0.62f, 0.74f}, {0.74f, 0.92f}}, {1, 0.96f, 0.86f, 1});
      break;
    case F::Fin: p.polygon({{0.44f, 0.76f}, {0.56f, 0.76f}, {0.5f, 0.95f}}, look.body); break;
    case F::Antenna:
      p.line({0.5f, 0.75f}, {0.5f, 0.9f}, 0.03f, kInk);
      p.disc({0.5f, 0.91f}, 0.05f, look.body);
      break;
    default: break;
  }
  // The hood is 0.06 larger than the head all round, so it has to come before the head and shows
  // as a dark rim about it.
  if (hooded) p.disc(head, 0.3f, shade(look.body, 0.8f));
  // Centred near the lower edge: the part below the picture is clipped, and the top at 0.36
  // overlaps the chin at 0.32.
  p.ellipse({0.5f, 0.06f}, {0.38f, 0.3f}, look.body);  // shoulders
  p.disc(head, 0.24f, look.accent);
  switch (look.feature) {  // features over the head
    case F::Visor:
      // The head already has the accent colour, so the visor needs another to show: ravik's red of
      // 0.92 drops to about 0.55, and a pure white accent switches to ink.
      p.roundedRect({0.3f, 0.54f}, {0.7f, 0.64f}, 0.04f, look.accent == kWhite ? kInk : shade(look.accent, 0.6f));
      break;
    case F::Crown:
      p.polygon(
          {{0.34f, 0.74f}, {0.66f, 0.74f}, {0.68f, 0.9f}, {0.59f, 0.81f}, {0.5f, 0.92f}, {0.41f, 0.81f}, {0.32f, 0.9f}},
          kGold);
      break;
    case F::TallHat:
      p.roundedRect({0.28f, 0.72f}, {0.72f, 0.76f}, 0.02f, kInk);
      p.roundedRect({0.36f, 0.75f}, {0.64f, 0.96f}, 0.03f, kInk);
      break;
    case F::Crest: p.ellipse({0.5f, 0.8f}, {0.07f, 0.12f}, look.body); break;
    case F::Tusks:
      p.polygon({{0.4f, 0.44f}, {0.44f, 0.44f}, {0.4f, 0.54f}}, kWhite);
      p.polygon({{0.56f, 0.44f}, {0.6f, 0.44f}, {0.6f, 0.54f}}, kWhite);
      break;
    case F::Spikes:
      for (float x : {0.36f, 0.5f, 0.64f}) p.polygon({{x - 0.05f, 0.76f}, {x + 0.05f, 0.76f}, {x, 0.92f}}, look.accent);
      break;
    default: break;
  }
  // The visor spans 0.54 to 0.64, right where the eyes would go, so a visored face gets none.
  if (look.feature != F::Visor) {
    p.ellipse({0.42f, 0.58f}, {0.035f, 0.05f}, kInk);
    p.ellipse({0.58f, 0.58f}, {0.035f, 0.05f}, kInk);
  }
  p.line({0.44f, 0.47f}, {0.56f, 0.47f}, 0.025f, shade(look.accent, 0.45f));
}

// The gold face sits 0.02 higher than the dark disc, which leaves a rim of 0.02 at the top and
// 0.06 at the bottom and makes the coin look thick.
void paintCoin(P& p) {
  p.disc({0.5f, 0.5f}, 0.47f, {0.78f, 0.5f, 0.05f, 1});
  p.disc({0.5f, 0.52f}, 0.43f, kGold);
  p.ring({0.5f, 0.52f}, 0.33f, 0.04f, {0.85f, 0.58f, 0.08f, 1});
  // Ten points alternate between the star's tips and its inner corners; the outline is concave,
  // which polygon accepts.
  p.polygon({{0.5f, 0.76f},
             {0.56f, 0.58f},
             {0.74f, 0.58f},
             {0.6f, 0.47f},
             {0.65f, 0.3f},
             {0.5f, 0.4f},
             {0.35f, 0.3f},
             {0.4f, 0.47f},
             {0.26f, 0.58f},
             {0.44f, 0.58f}},
            {1.0f, 0.95f, 0.6f, 1});
}

// Each stone colour lies inside the one before, so the deep green survives as an outline. The last
// facet is translucent and tints the middle green instead of hiding it.
void paintGem(P& p) {
  const Color deep{0.1f, 0.55f, 0.35f, 1}, mid{0.2f, 0.85f, 0.55f, 1}, light{0.7f, 1.0f, 0.85f, 1};
  p.polygon({{0.2f, 0.66f}, {0.34f, 0.86f}, {0.66f, 0.86f}, {0.8f, 0.66f}, {0.5f, 0.1f}}, deep);
  p.polygon({{0.27f, 0.65f}, {0.37f, 0.8f}, {0.63f, 0.8f}, {0.73f, 0.65f}, {0.5f, 0.2f}}, mid);
  p.polygon({{0.37f, 0.8f}, {0.63f, 0.8f}, {0.56f, 0.66f}, {0.44f, 0.66f}}, light);
  p.polygon({{0.44f, 0.66f}, {0.56f, 0.66f}, {0.5f, 0.2f}}, withAlpha(light, 0.6f));
}

// A heap of gems for a big gem prize: three stones, the middle one in front.
void paintGemHeap(P& p) {
  const Color deep{0.1f, 0.55f, 0.35f, 1}, mid{0.2f, 0.85f, 0.55f, 1}, light{0.7f, 1.0f, 0.85f, 1};
  // All offsets scale with s about (cx, cy), so one outline serves every size: at 0.8 the left
  // stone spans 0.04 to 0.52 across.
  auto stone = [&](float cx, float cy, float s) {
    p.polygon({{cx - 0.3f * s, cy + 0.28f * s},
               {cx - 0.16f * s, cy + 0.48f * s},
               {cx + 0.16f * s, cy + 0.48f * s},
               {cx + 0.3f * s, cy + 0.28f * s},
               {cx, cy - 0.28f * s}},
              deep);
    p.polygon({{cx - 0.23f * s, cy + 0.27f * s},
               {cx - 0.13f * s, cy + 0.42f * s},
               {cx + 0.13f * s, cy + 0.42f * s},
               {cx + 0.23f * s, cy + 0.27f * s},
               {cx, cy - 0.18f * s}},
              mid);
    p.polygon({{cx - 0.13f * s, cy + 0.42f * s},
               {cx + 0.13f * s, cy + 0.42f * s},
               {cx + 0.06f * s, cy + 0.28f * s},
               {cx - 0.06f * s, cy + 0.28f * s}},
              light);
  };
  stone(0.28f, 0.42f, 0.8f);
  stone(0.72f, 0.42f, 0.8f);
  // Last, because it overlaps both side stones and has to lie in front of them.
  stone(0.5f, 0.34f, 1.0f);
}

// A stack of coins for a coin prize.
void paintCoinStack(P& p) {
  // Built from the bottom up, with centres at 0.2, 0.33, 0.46 and 0.59, so each coin covers the
  // back of the one below.
  for (int i = 0; i < 4; ++i) {
    const float y = 0.2f + 0.13f * static_cast<float>(i);
    p.ellipse({0.5f, y}, {0.36f, 0.12f}, {0.78f, 0.5f, 0.05f, 1});
    p.ellipse({0.5f, y + 0.03f}, {0.34f, 0.1f}, kGold);
  }
  // Centred on the top coin's face: 0.59 plus the face's lift of 0.03.
  p.ring({0.5f, 0.62f}, 0.06f, 0.02f, {0.85f, 0.58f, 0.08f, 1});
}

// The reveal's backdrop: a ring with rays and an open middle, so the character stands in it.
void paintHalo(P& p) {
  p.ring({0.5f, 0.5f}, 0.4f, 0.07f, kWhite);
  for (int i = 0; i < 12; ++i) {
    // Twelve rays, 30 degrees apart. They start at 0.43, just inside the ring's outer edge of
    // 0.435, so no gap opens between ring and ray.
    const float a = 6.2831853f * static_cast<float>(i) / 12.0f;
    const Vec2 dir{std::cos(a), std::sin(a)};
    p.line(Vec2{0.5f, 0.5f} + dir * 0.43f, Vec2{0.5f, 0.5f} + dir * 0.49f, 0.03f, kWhite);
  }
}

void paintTrophy(P& p) {
  p.roundedRect({0.3f, 0.08f}, {0.7f, 0.18f}, 0.03f, {0.55f, 0.35f, 0.15f, 1});
  p.roundedRect({0.44f, 0.18f}, {0.56f, 0.4f}, 0.02f, shade(kGold, 0.8f));
  // The handles are whole rings; the cup painted after them covers their inner parts.
  p.ring({0.24f, 0.7f}, 0.1f, 0.05f, shade(kGold, 0.85f));
  p.ring({0.76f, 0.7f}, 0.1f, 0.05f, shade(kGold, 0.85f));
  p.polygon({{0.24f, 0.9f}, {0.76f, 0.9f}, {0.68f, 0.5f}, {0.56f, 0.4f}, {0.44f, 0.4f}, {0.32f, 0.5f}}, kGold);
  p.polygon({{0.32f, 0.86f}, {0.42f, 0.86f}, {0.4f, 0.55f}}, withAlpha(kWhite, 0.5f));
}

// Every face is a dark rectangle with a lighter one inset, and the lid goes over the body's top
// edge. The band follows the lid because it runs across both.
void paintBox(P& p, Color body, Color band, bool big) {
  p.roundedRect({0.08f, 0.06f}, {0.92f, 0.72f}, 0.06f, shade(body, 0.55f));
  p.roundedRect({0.11f, 0.09f}, {0.89f, 0.66f}, 0.05f, body);
  p.roundedRect({0.05f, 0.62f}, {0.95f, 0.86f}, 0.06f, shade(body, 0.75f));  // lid
  p.roundedRect({0.08f, 0.66f}, {0.92f, 0.83f}, 0.05f, mix(body, kWhite, 0.2f));
  p.roundedRect({0.42f, 0.06f}, {0.58f, 0.86f}, 0.02f, band);
  // The big box adds a crossing band and a star that rises above the lid.
  if (big) {
    p.roundedRect({0.11f, 0.32f}, {0.89f, 0.4f}, 0.01f, band);
    p.polygon({{0.5f, 0.98f},
               {0.54f, 0.89f},
               {0.64f, 0.89f},
               {0.56f, 0.84f},
               {0.6f, 0.75f},
               {0.5f, 0.8f},
               {0.4f, 0.75f},
               {0.44f, 0.84f},
               {0.36f, 0.89f},
               {0.46f, 0.89f}},
              {1, 0.95f, 0.55f, 1});
  }
  // The lock comes after the bands, since it sits on top of the upright one.
  p.roundedRect({0.44f, 0.5f}, {0.56f, 0.64f}, 0.02f, shade(band, 0.7f));  // lock
  p.disc({0.5f, 0.58f}, 0.025f, kInk);
}

// Buttons and panels stretch by nine-slice: the rounded corners stay round at any size.
void paintButton(P& p, Color c) {
  // The corner radius is 0.36 of 96 pixels, about 34.6, and the buttons are catalogued with a
  // border of 34, so nearly all of the curve stays in the unstretched corners. Change one with the
  // other.
  p.roundedRect({0.0f, 0.0f}, {1.0f, 1.0f}, 0.36f, shade(c, 0.6f));
  // Starting at 0.1 from the bottom but ending 0.02 from the top leaves a thick dark lower edge,
  // like a raised key.
  p.roundedRect({0.02f, 0.1f}, {0.98f, 0.98f}, 0.34f, c);
  p.roundedRect({0.08f, 0.56f}, {0.92f, 0.9f}, 0.2f, withAlpha(mix(c, kWhite, 0.5f), 0.45f));
}

void paintPanel(P& p, Color fill, Color edge) {
  // At 96 pixels the corner radius is about 21, well within the catalogued border of 30; the edge
  // shows about 3.4 pixels wide.
  p.roundedRect({0.0f, 0.0f}, {1.0f, 1.0f}, 0.22f, edge);
  p.roundedRect({0.035f, 0.035f}, {0.965f, 0.965f}, 0.19f, fill);
}

void paintBar(P& p, Color fill, Color edge) {
  p.roundedRect({0, 0}, {1, 1}, 0.5f, edge);
  // The insets differ because the bar is 64 by 16: 0.03 of the width and 0.12 of the height are
  // both 1.92 pixels, an even edge. The radius is capped to 0.38, half the inner height.
  p.roundedRect({0.03f, 0.12f}, {0.97f, 0.88f}, 0.4f, fill);
}

void paintJoystickBase(P& p) {
  p.disc({0.5f, 0.5f}, 0.48f, withAlpha(kWhite, 0.18f));
  p.ring({0.5f, 0.5f}, 0.46f, 0.03f, withAlpha(kWhite, 0.7f));
}

void paintJoystickKnob(P& p) {
  // The translucent dark disc is larger and sits lower than the knob's face, so it shows round it
  // like a shadow.
  p.disc({0.5f, 0.5f}, 0.47f, withAlpha(kInk, 0.35f));
  p.disc({0.5f, 0.52f}, 0.42f, {0.95f, 0.96f, 1.0f, 0.95f});
  p.disc({0.44f, 0.6f}, 0.16f, withAlpha(kWhite, 0.8f));
}

// Mode pictures: a small scene for each arena, wide like the mode buttons.
void paintCrystor(P& p) {
  p.verticalGradient({0.12f, 0.05f, 0.25f, 1}, {0.35f, 0.2f, 0.6f, 1});
  p.polygon({{0, 0}, {1, 0}, {1, 0.25f}, {0, 0.3f}}, {0.18f, 0.12f, 0.3f, 1});
  const Color cyan{0.3f, 0.95f, 1.0f, 1}, pink{1.0f, 0.4f, 0.9f, 1};
  // Here x is the centre, w half the width and h the height above the ground at 0.25. The second
  // polygon lightens the right half only, which gives the crystal a lit side.
  auto crystal = [&](float x, float w, float h, Color c) {
    p.polygon({{x - w, 0.25f},
               {x + w, 0.25f},
               {x + w * 0.8f, 0.25f + h * 0.8f},
               {x, 0.25f + h},
               {x - w * 0.8f, 0.25f + h * 0.8f}},
              c);
    p.polygon({{x, 0.25f}, {x + w, 0.25f}, {x + w * 0.8f, 0.25f + h * 0.8f}, {x, 0.25f + h}}, withAlpha(kWhite, 0.3f));
  };
  crystal(0.2f, 0.06f, 0.35f, pink);
  crystal(0.42f, 0.09f, 0.55f, cyan);
  crystal(0.62f, 0.05f, 0.3f, pink);
  crystal(0.8f, 0.08f, 0.45f, cyan);
}

// Night swaps the colours and adds a second meteor; the layout is shared by both cards.
void paintLastfall(P& p, bool night) {
  if (night) p.verticalGradient({0.25f, 0.12f, 0.3f, 1}, {0.05f, 0.05f, 0.2f, 1});
  else p.verticalGradient({1.0f, 0.55f, 0.2f, 1}, {0.45f, 0.25f, 0.55f, 1});
  // Painted before the ridge, which then hides its lower part.
  p.disc({0.7f, 0.45f}, 0.22f, night ? Color{0.95f, 0.95f, 0.85f, 1} : Color{1.0f, 0.85f, 0.35f, 1});
  p.polygon({{0, 0}, {1, 0}, {1, 0.35f}, {0.8f, 0.45f}, {0.6f, 0.3f}, {0.35f, 0.5f}, {0.15f, 0.32f}, {0, 0.4f}},
            night ? Color{0.1f, 0.08f, 0.15f, 1} : Color{0.3f, 0.12f, 0.2f, 1});
  auto meteor = [&](Vec2 at, float r) {
    // The trail's offset is in picture fractions, on a 320 by 180 card about 58 pixels left and 54
    // up. The head is painted over its lower end.
    p.line(at, at + Vec2(-0.18f, 0.3f), r * 0.9f, {1.0f, 0.6f, 0.2f, 0.55f});
    p.disc(at, r, {1.0f, 0.9f, 0.5f, 1});
  };
  meteor({0.3f, 0.62f}, 0.06f);
  if (night) meteor({0.55f, 0.8f}, 0.04f);
}

void paintBeach(P& p) {
  p.verticalGradient({0.55f, 0.85f, 1.0f, 1}, {0.2f, 0.55f, 0.95f, 1});
  p.disc({0.85f, 0.85f}, 0.12f, {1.0f, 0.95f, 0.5f, 1});
  p.polygon({{0, 0.3f}, {1, 0.38f}, {1, 0.55f}, {0, 0.55f}}, {0.1f, 0.5f, 0.8f, 1});
  p.polygon({{0, 0}, {1, 0}, {1, 0.38f}, {0, 0.3f}}, {0.98f, 0.86f, 0.55f, 1});
  // The centre is a fraction of each side but the radius counts in the height: 0.2 is 36 pixels on
  // a card 180 high, so the ball stays round.
  p.disc({0.45f, 0.3f}, 0.2f, kWhite);
  p.polygon({{0.45f, 0.5f}, {0.58f, 0.42f}, {0.45f, 0.3f}}, {0.95f, 0.25f, 0.25f, 1});
  p.polygon({{0.45f, 0.3f}, {0.32f, 0.18f}, {0.45f, 0.1f}}, {0.2f, 0.4f, 0.95f, 1});
  p.polygon({{0.45f, 0.3f}, {0.62f, 0.2f}, {0.6f, 0.38f}}, {1.0f, 0.85f, 0.2f, 1});
  p.ring({0.45f, 0.3f}, 0.2f, 0.015f, kInk);
  p.line({0.8f, 0.2f}, {0.76f, 0.62f}, 0.02f, {0.5f, 0.35f, 0.2f, 1});
  p.polygon({{0.6f, 0.6f}, {0.94f, 0.64f}, {0.76f, 0.78f}}, {1.0f, 0.35f, 0.45f, 1});
}

// The mode card as the menu is designed, for the modes that have no picture of their own on
// it: two crossed blades over the arena floor, true of every battle.
void paintAnyArena(P& p) {
  p.verticalGradient({0.1f, 0.12f, 0.22f, 1}, {0.28f, 0.32f, 0.5f, 1});
  p.polygon({{0, 0}, {1, 0}, {1, 0.28f}, {0, 0.28f}}, {0.18f, 0.2f, 0.3f, 1});
  const Color steel{0.85f, 0.88f, 0.95f, 1}, grip{0.55f, 0.35f, 0.2f, 1};
  p.line({0.32f, 0.22f}, {0.68f, 0.85f}, 0.035f, steel);
  p.line({0.68f, 0.22f}, {0.32f, 0.85f}, 0.035f, steel);
  p.line({0.27f, 0.3f}, {0.4f, 0.22f}, 0.03f, grip);
  p.line({0.73f, 0.3f}, {0.6f, 0.22f}, 0.03f, grip);
}

// Sizes and border are in pixels. The border is the nine-slice margin, and 0 marks a picture
// without one.
struct Art {
  int width, height, border;
  std::function<void(P&)> paint;
};

// The map is built once, on the first call, and is never freed, so references into it hold until
// the program ends. The transparent std::less<> lets a string_view be looked up without making a
// string.
const std::map<std::string, Art, std::less<>>& catalogue() {
  static const auto* art = [] {
    auto* m = new std::map<std::string, Art, std::less<>>;
    auto add = [&](std::string_view name, int w, int h, int border, std::function<void(P&)> fn) {
      // emplace keeps the first entry when a name repeats, so a later duplicate is dropped without
      // notice.
      m->emplace(std::string(name), Art{w, h, border, std::move(fn)});
    };
    add(sprites::Coin, 128, 128, 0, paintCoin);
    add(sprites::Gem, 128, 128, 0, paintGem);
    add(sprites::Trophy, 128, 128, 0, paintTrophy);
    add(sprites::GemHeap, 192, 192, 0, paintGemHeap);
    add(sprites::CoinStack, 192, 192, 0, paintCoinStack);
    add(sprites::Halo, 256, 256, 0, paintHalo);
    add(sprites::FreeBox, 192, 192, 0, [](P& p) {
      paintBox(p, {0.2f, 0.55f, 0.95f, 1}, {1.0f, 0.8f, 0.25f, 1}, false);
    });
    add(sprites::BigBox, 192, 192, 0, [](P& p) { paintBox(p, {0.6f, 0.25f, 0.8f, 1}, kGold, true); });
    add(sprites::ButtonGreen, 96, 96, 34, [](P& p) { paintButton(p, {0.3f, 0.78f, 0.35f, 1}); });
    add(sprites::ButtonBlue, 96, 96, 34, [](P& p) { paintButton(p, {0.25f, 0.55f, 0.95f, 1}); });
    add(sprites::ButtonRed, 96, 96, 34, [](P& p) { paintButton(p, {0.9f, 0.3f, 0.3f, 1}); });
    add(sprites::ButtonYellow, 96, 96, 34, [](P& p) { paintButton(p, {1.0f, 0.78f, 0.2f, 1}); });
    add(sprites::ButtonGrey, 96, 96, 34, [](P& p) { paintButton(p, {0.62f, 0.64f, 0.7f, 1}); });
    add(sprites::Panel, 96, 96, 30, [](P& p) { paintPanel(p, {0.09f, 0.11f, 0.2f, 0.94f}, {0.55f, 0.65f, 0.95f, 1}); });
    add(sprites::PanelLight, 96, 96, 30, [](P& p) { paintPanel(p, {0.97f, 0.97f, 1.0f, 1}, {0.6f, 0.65f, 0.78f, 1}); });
    add(sprites::HpBarBack, 64, 16, 7, [](P& p) { paintBar(p, {0.12f, 0.1f, 0.1f, 0.9f}, {0, 0, 0, 0.9f}); });
    // The edge has alpha 0 and paints nothing, so the fill keeps the same inset as in HpBarBack
    // and lines up inside its edge.
    add(sprites::HpBarFill, 64, 16, 7, [](P& p) { paintBar(p, kWhite, withAlpha(kWhite, 0)); });
    add(sprites::JoystickBase, 256, 256, 0, paintJoystickBase);
    add(sprites::JoystickKnob, 128, 128, 0, paintJoystickKnob);
    add(sprites::Circle, 128, 128, 0, [](P& p) { p.disc({0.5f, 0.5f}, 0.48f, kWhite); });
    // The gradient changes only from top to bottom, so a narrow picture is enough.
    add(sprites::Background, 32, 128, 0, [](P& p) {
      p.verticalGradient({0.09f, 0.12f, 0.24f, 1}, {0.2f, 0.3f, 0.5f, 1});
    });
    add("mode/Crystor", 320, 180, 0, paintCrystor);
    add("mode/Arena", 320, 180, 0, paintAnyArena);
    add("mode/Lastfall", 320, 180, 0, [](P& p) { paintLastfall(p, false); });
    add("mode/Lastfall2", 320, 180, 0, [](P& p) { paintLastfall(p, true); });
    add("mode/SkarmBallBeach", 320, 180, 0, paintBeach);
    // Every fighter's portrait for the fighter grid, those without a profile icon included.
    for (const Character& c : roster()) {
      if (!c.playable || c.battleId.empty()) continue;
      // The look is copied into the lambda, which runs long after this loop has ended.
      const CharacterLook look = characterLook(c.battleId);
      add("portrait/" + toUtf8(c.flagKey), 160, 160, 0, [look](P& p) { paintIcon(p, look, false); });
    }
    for (const Character& c : roster()) {
      if (c.iconValue.empty()) continue;
      // An empty battle identifier is what selects the Tuvo colours and the hood, so any such
      // character with an icon would get them.
      const bool tuvo = c.battleId.empty();
      const CharacterLook look = tuvo ? kTuvoLook : characterLook(c.battleId);
      add("icon/" + toUtf8(c.iconValue), 160, 160, 0, [look, tuvo](P& p) { paintIcon(p, look, tuvo); });
    }
    return m;
  }();
  return *art;
}

}  // namespace

// Looks up the size without painting. An unknown name comes back with a size of zero, and
// paintSprite returns false for it.
Sprite lookSprite(std::string_view name) {
  const auto& art = catalogue();
  auto it = art.find(name);
  if (it == art.end()) return Sprite{std::string(name), {0, 0}};
  return Sprite{it->first, {static_cast<float>(it->second.width), static_cast<float>(it->second.height)}};
}

// The prefix must match the one used when the catalogue is filled; the same goes for "mode/"
// below.
Sprite iconSprite(std::u16string_view iconValue) { return lookSprite("icon/" + toUtf8(iconValue)); }

Sprite modeSprite(std::u16string_view modeName) { return lookSprite("mode/" + toUtf8(modeName)); }

// Repaints on every call and keeps no copy. On an unknown name it returns false and leaves out
// untouched; otherwise the painter's constructor wipes whatever out held.
bool paintSprite(std::string_view name, SpritePicture& out) {
  const auto& art = catalogue();
  auto it = art.find(name);
  if (it == art.end()) return false;
  P painter(out, it->second.width, it->second.height);
  it->second.paint(painter);
  out.border = it->second.border;
  return true;
}

// Names come in the map's sorted order, not the order in which they were added.
std::vector<std::string> spriteNames() {
  std::vector<std::string> names;
  for (const auto& [name, art] : catalogue()) names.push_back(name);
  return names;
}

namespace {
// Holds no state of its own, so one shared instance serves every caller.
class LookPictures : public PictureSource {
 public:
  bool paint(std::string_view name, SpritePicture& out) const override { return paintSprite(name, out); }
};
}  // namespace

const PictureSource& lookPictures() {
  static const LookPictures kPictures;
  return kPictures;
}

}  // namespace skarm
