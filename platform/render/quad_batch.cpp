/*
 * Collects textured quads on the CPU and draws each run that shares a texture in one call. begin
 * sets the camera for both programs, quad and rect append four vertices each, and flush uploads
 * and draws what has gathered. A change of texture or a full batch flushes by itself, but the last
 * run waits for the caller's flush. Quads reach GL in the order they were added, so later ones
 * blend over earlier ones.
 */
#include "platform/render/quad_batch.h"

#include <cstddef>
#include <initializer_list>
#include <utility>

#include "platform/render/gl_program.h"
#include "platform/render/shader_sources.h"

namespace skarm {

QuadBatch::~QuadBatch() {
  glDeleteVertexArrays(1, &vao_);
  glDeleteBuffers(1, &vbo_);
  glDeleteBuffers(1, &ibo_);
  for (const Program* p : {&pictures_, &letters_})
    if (p->id) glDeleteProgram(p->id);
}

// If the second program fails, the first stays in its member for the destructor to delete.
bool QuadBatch::init(std::string& error) {
  for (auto [program, fragment] :
       {std::pair{&pictures_, shaders::kQuadFragment}, {&letters_, shaders::kGlyphFragment}}) {
    program->id = buildProgram(shaders::kQuadVertex, fragment, error);
    if (!program->id) return false;
    program->viewProjLoc = glGetUniformLocation(program->id, "uViewProj");
    program->textureLoc = glGetUniformLocation(program->id, "uTexture");
  }
  std::vector<uint16_t> indices;
  indices.reserve(kMaxQuads * 6);
  for (size_t q = 0; q < kMaxQuads; ++q) {
    // Quad 1 gets the indices 4, 5, 6 and 4, 6, 7. They are 16-bit, so kMaxQuads * 4 must not
    // exceed 65536.
    const auto b = static_cast<uint16_t>(q * 4);
    indices.insert(indices.end(), {b, static_cast<uint16_t>(b + 1), static_cast<uint16_t>(b + 2), b,
                                   static_cast<uint16_t>(b + 2), static_cast<uint16_t>(b + 3)});
  }
  glGenVertexArrays(1, &vao_);
  glGenBuffers(1, &vbo_);
  glGenBuffers(1, &ibo_);
  glBindVertexArray(vao_);
  glBindBuffer(GL_ARRAY_BUFFER, vbo_);
  glEnableVertexAttribArray(0);
  glVertexAttribPointer(0, 3, GL_FLOAT, GL_FALSE, sizeof(Vertex), reinterpret_cast<void*>(offsetof(Vertex, position)));
  glEnableVertexAttribArray(1);
  glVertexAttribPointer(1, 2, GL_FLOAT, GL_FALSE, sizeof(Vertex), reinterpret_cast<void*>(offsetof(Vertex, uv)));
  glEnableVertexAttribArray(2);
  glVertexAttribPointer(2, 4, GL_FLOAT, GL_FALSE, sizeof(Vertex), reinterpret_cast<void*>(offsetof(Vertex, color)));
  glBindBuffer(GL_ELEMENT_ARRAY_BUFFER, ibo_);
  glBufferData(GL_ELEMENT_ARRAY_BUFFER, static_cast<GLsizeiptr>(indices.size() * sizeof(uint16_t)), indices.data(),
               GL_STATIC_DRAW);
  glBindVertexArray(0);
  vertices_.reserve(kMaxQuads * 4);
  return true;
}

// Drops vertices that were not flushed, so flush before changing the camera. The stats are kept by
// pointer and must outlive the last flush. Uniforms stay with their program, which lets flush
// switch programs without sending them again.
void QuadBatch::begin(const glm::mat4& viewProj, DrawStats& stats) {
  stats_ = &stats;
  vertices_.clear();
  for (const Program* p : {&pictures_, &letters_}) {
    glUseProgram(p->id);
    glUniformMatrix4fv(p->viewProjLoc, 1, GL_FALSE, &viewProj[0][0]);
    glUniform1i(p->textureLoc, 0);
  }
}

void QuadBatch::quad(const QuadTexture& texture, const Vec3 corners[4], const QuadUv& uv, Color color) {
  // The flush comes before texture_ changes, because the waiting vertices belong to the old
  // texture.
  if (!(texture == texture_) || vertices_.size() >= kMaxQuads * 4) {
    flush();
    texture_ = texture;
  }
  // Corners run bottom left, bottom right, top right, top left; the bottom ones take v1 because v0
  // is the top of the picture.
  vertices_.push_back({corners[0], {uv.u0, uv.v1}, color});
  vertices_.push_back({corners[1], {uv.u1, uv.v1}, color});
  vertices_.push_back({corners[2], {uv.u1, uv.v0}, color});
  vertices_.push_back({corners[3], {uv.u0, uv.v0}, color});
}

void QuadBatch::rect(const QuadTexture& texture, Vec2 min, Vec2 max, const QuadUv& uv, Color color) {
  const Vec3 corners[4] = {{min.x, min.y, 0}, {max.x, min.y, 0}, {max.x, max.y, 0}, {min.x, max.y, 0}};
  quad(texture, corners, uv, color);
}

void QuadBatch::flush() {
  if (vertices_.empty()) return;
  glUseProgram(texture_.alphaOnly ? letters_.id : pictures_.id);
  glActiveTexture(GL_TEXTURE0);
  glBindTexture(GL_TEXTURE_2D, texture_.id);
  glBindVertexArray(vao_);
  glBindBuffer(GL_ARRAY_BUFFER, vbo_);
  glBufferData(GL_ARRAY_BUFFER, static_cast<GLsizeiptr>(vertices_.size() * sizeof(Vertex)), vertices_.data(),
               GL_STREAM_DRAW);
  const auto quads = static_cast<GLsizei>(vertices_.size() / 4);
  // Such a texture overwrites what lies beneath it. Blending is switched back on afterwards, as
  // the other quads rely on it.
  if (texture_.replaces) glDisable(GL_BLEND);
  glDrawElements(GL_TRIANGLES, quads * 6, GL_UNSIGNED_SHORT, nullptr);
  if (texture_.replaces) glEnable(GL_BLEND);
  glBindVertexArray(0);
  // Null until the first begin, in which case the draw goes uncounted.
  if (stats_) {
    ++stats_->drawCalls;
    stats_->quads += quads;
  }
  vertices_.clear();
}

}  // namespace skarm
