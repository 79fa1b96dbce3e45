// The game's own sine, cosine, tangent and their inverses, for a battle that plays the same
// on every target. C libraries round these differently in the last bit, so the program
// brings its own: only additions, multiplications, divisions and square roots, which every
// IEEE processor rounds alike (the build forbids fused multiply-add contraction). In a native
// build the program also defines the C library's names for them (sinf, cosf, sincosf, tanf,
// asinf, acosf, atanf, atan2f), so std::sin in our code, in GLM and in the collision library
// all come here. docs/replays.md lists what the battle may call.
#pragma once

namespace skarm::detmath {

float sin(float x);
float cos(float x);
void sinCos(float x, float& s, float& c);
float tan(float x);
float asin(float x);
float acos(float x);
float atan(float x);
float atan2(float y, float x);

}  // namespace skarm::detmath
