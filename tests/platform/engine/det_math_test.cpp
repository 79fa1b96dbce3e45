/*
 * Compares the program's own float trigonometry with the C library. The first test sweeps each
 * function over a range and measures the worst distance from the library's double result, rounded
 * to float. The others check infinities, signed zeros and arguments outside the domain, and that
 * the standard float names lead to the same results.
 */
#include "platform/engine/det_math.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <cstring>
#include <limits>

namespace skarm {
namespace {

// Units in the last place between two floats.
int64_t ulps(float a, float b) {
  int32_t ia, ib;
  std::memcpy(&ia, &a, 4);
  std::memcpy(&ib, &b, 4);
  // The bits of positive floats grow with the value, but those of negative ones run the other way,
  // so they are mirrored below zero. Minus zero has the bits of the int32 minimum and becomes 0,
  // the same as plus zero.
  if (ia < 0) ia = std::numeric_limits<int32_t>::min() - ia;
  if (ib < 0) ib = std::numeric_limits<int32_t>::min() - ib;
  // Widened first, because the difference of two int32 values may not fit in one.
  return std::abs(int64_t(ia) - int64_t(ib));
}

// The reference is the C library's double function rounded to float (the float names are
// ours in this program, the double ones are not).
TEST(DetMath, AgreesWithTheCLibraryToAUnitInTheLastPlace) {
  struct Case {
    const char* name;
    float (*ours)(float);
    double (*reference)(double);
    float from, to;
  } cases[] = {
      {"sin", detmath::sin, [](double x) { return std::sin(x); }, -2000.0f, 2000.0f},
      {"cos", detmath::cos, [](double x) { return std::cos(x); }, -2000.0f, 2000.0f},
      {"tan", detmath::tan, [](double x) { return std::tan(x); }, -1.5f, 1.5f},
      {"asin", detmath::asin, [](double x) { return std::asin(x); }, -1.0f, 1.0f},
      {"acos", detmath::acos, [](double x) { return std::acos(x); }, -1.0f, 1.0f},
      {"atan", detmath::atan, [](double x) { return std::atan(x); }, -500.0f, 500.0f},
  };
  for (const Case& c : cases) {
    int64_t worst = 0;
    for (int i = 0; i <= 200000; ++i) {
      const float x = c.from + (c.to - c.from) * static_cast<float>(i) / 200000.0f;
      const float want = static_cast<float>(c.reference(x));
      const float got = c.ours(x);
      // A unit in the last place shrinks with the value, so next to a zero a negligible error
      // could count as many units.
      if (std::fabs(want) < 1e-30f) continue;
      worst = std::max(worst, ulps(got, want));
    }
    EXPECT_LE(worst, 1) << c.name;
  }
  int64_t worst = 0;
  for (int i = 0; i < 400; ++i)
    for (int j = 0; j < 400; ++j) {
      // Both arguments run from -10 to about 9.95, which covers all four quadrants.
      const float y = -10.0f + 0.05f * static_cast<float>(i), x = -10.0f + 0.05f * static_cast<float>(j);
      worst = std::max(worst, ulps(detmath::atan2(y, x), static_cast<float>(std::atan2(double(y), double(x)))));
    }
  EXPECT_LE(worst, 1) << "atan2";
}

TEST(DetMath, EdgesAreThoseOfTheCLibrary) {
  const float inf = std::numeric_limits<float>::infinity();
  EXPECT_TRUE(std::isnan(detmath::sin(inf)));
  EXPECT_TRUE(std::isnan(detmath::acos(1.5f)));
  EXPECT_EQ(detmath::acos(1.0f), 0.0f);
  EXPECT_EQ(detmath::sin(0.0f), 0.0f);
  // The sign needs its own check, because -0.0f compares equal to 0.0f.
  EXPECT_TRUE(std::signbit(detmath::sin(-0.0f)));
  // On the negative x axis the sign of a zero y decides between plus and minus pi.
  EXPECT_EQ(detmath::atan2(0.0f, -1.0f), static_cast<float>(M_PI));
  EXPECT_EQ(detmath::atan2(-0.0f, -1.0f), static_cast<float>(-M_PI));
  EXPECT_EQ(detmath::atan2(1.0f, 0.0f), static_cast<float>(M_PI / 2));
  EXPECT_EQ(detmath::atan2(inf, -inf), static_cast<float>(3 * M_PI / 4));
  EXPECT_EQ(detmath::atan(inf), static_cast<float>(M_PI / 2));
}

// The program's float names are ours: std::sin of a float reaches the same code.
TEST(DetMath, TheCLibraryNamesComeHere) {
  // Volatile keeps the value unknown at compile time, so the calls are not folded into constants
  // and really reach the functions.
  volatile float x = 0.7f;
  EXPECT_EQ(std::sin(static_cast<float>(x)), detmath::sin(x));
  EXPECT_EQ(std::acos(static_cast<float>(x)), detmath::acos(x));
  EXPECT_EQ(std::atan2(static_cast<float>(x), 0.3f), detmath::atan2(x, 0.3f));
}

}  // namespace
}  // namespace skarm
