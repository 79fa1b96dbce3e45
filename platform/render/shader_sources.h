// The renderer's GLSL ES 3.00 programs. Their sources are the files in platform/render/shaders,
// built into the binary (a phone has no folder of ours to read them from) and checked by the
// test suite with glslangValidator, so nothing desktop-only slips in.
#pragma once

namespace skarm::shaders {

extern const char* const kMeshVertex;    // shaders/mesh.vert: lit, instanced solid shapes
extern const char* const kMeshFragment;  // shaders/mesh.frag
extern const char* const kQuadVertex;    // shaders/quad.vert: sprites, letters and UI quads
extern const char* const kQuadFragment;  // shaders/quad.frag: pictures
// shaders/glyph.frag: letters, with quad.vert. A program of their own: a software renderer runs
// both sides of a branch, and every picture's pixel paid for the letters' edge.
extern const char* const kGlyphFragment;

}  // namespace skarm::shaders
