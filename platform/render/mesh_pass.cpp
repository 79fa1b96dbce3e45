/*
 * Draws lists of mesh instances, grouped by shape, with instanced calls. init builds the program
 * and uploads each shape's geometry once; draw then streams the instances of one shape after
 * another through a single shared buffer. A shape's enum value is its index both in shapes_ and in
 * the caller's lists, so the two must stay in step. init has to succeed before draw, and both need
 * the GL context current.
 */
#include "platform/render/mesh_pass.h"

#include <cstddef>

#include "platform/render/gl_program.h"
#include "platform/render/mesh_shapes.h"
#include "platform/render/shader_sources.h"

namespace skarm {

// GL ignores the name 0 in these deletes, so a pass whose init failed early is cleaned up the same
// way. The context must still be current.
MeshPass::~MeshPass() {
  for (auto& s : shapes_) {
    glDeleteVertexArrays(1, &s.vao);
    glDeleteBuffers(1, &s.vertices);
    glDeleteBuffers(1, &s.indices);
  }
  glDeleteBuffers(1, &instanceBuffer_);
  if (program_) glDeleteProgram(program_);
}

bool MeshPass::init(std::string& error) {
  program_ = buildProgram(shaders::kMeshVertex, shaders::kMeshFragment, error);
  if (!program_) return false;
  viewProjLoc_ = glGetUniformLocation(program_, "uViewProj");
  lightDirLoc_ = glGetUniformLocation(program_, "uLightDir");
  lightColorLoc_ = glGetUniformLocation(program_, "uLightColor");
  ambientLoc_ = glGetUniformLocation(program_, "uAmbient");
  // Made before the loop because every vertex array below records this buffer as the source of its
  // instance attributes.
  glGenBuffers(1, &instanceBuffer_);
  const MeshShape order[kShapeCount] = {MeshShape::Box, MeshShape::Cylinder, MeshShape::Capsule, MeshShape::Sphere,
                                        MeshShape::Plane};
  for (int i = 0; i < kShapeCount; ++i) {
    const MeshData mesh = buildMesh(order[i]);
    // Stored by enum value, not by position in the list above, so the values must run from 0 to
    // kShapeCount - 1.
    ShapeBuffers& s = shapes_[static_cast<int>(order[i])];
    glGenVertexArrays(1, &s.vao);
    glGenBuffers(1, &s.vertices);
    glGenBuffers(1, &s.indices);
    glBindVertexArray(s.vao);
    glBindBuffer(GL_ARRAY_BUFFER, s.vertices);
    glBufferData(GL_ARRAY_BUFFER, static_cast<GLsizeiptr>(mesh.vertices.size() * sizeof(MeshVertex)),
                 mesh.vertices.data(), GL_STATIC_DRAW);
    glEnableVertexAttribArray(0);
    glVertexAttribPointer(0, 3, GL_FLOAT, GL_FALSE, sizeof(MeshVertex),
                          reinterpret_cast<void*>(offsetof(MeshVertex, position)));
    glEnableVertexAttribArray(1);
    glVertexAttribPointer(1, 3, GL_FLOAT, GL_FALSE, sizeof(MeshVertex),
                          reinterpret_cast<void*>(offsetof(MeshVertex, normal)));
    // The vertex array remembers this binding, so draw need not bind the indices again; it must
    // happen while s.vao is bound.
    glBindBuffer(GL_ELEMENT_ARRAY_BUFFER, s.indices);
    glBufferData(GL_ELEMENT_ARRAY_BUFFER, static_cast<GLsizeiptr>(mesh.indices.size() * sizeof(uint16_t)),
                 mesh.indices.data(), GL_STATIC_DRAW);
    s.indexCount = static_cast<GLsizei>(mesh.indices.size());
    // Per-instance attributes come from the shared instance buffer.
    glBindBuffer(GL_ARRAY_BUFFER, instanceBuffer_);
    // A mat4 attribute takes four locations, one per column: 2 to 5, at 0, 16, 32 and 48 bytes
    // into the model. The divisor of 1 advances them once per instance instead of once per vertex.
    for (int c = 0; c < 4; ++c) {
      glEnableVertexAttribArray(2 + c);
      glVertexAttribPointer(2 + c, 4, GL_FLOAT, GL_FALSE, sizeof(MeshInstance),
                            reinterpret_cast<void*>(offsetof(MeshInstance, model) + sizeof(glm::vec4) * c));
      glVertexAttribDivisor(2 + c, 1);
    }
    glEnableVertexAttribArray(6);
    glVertexAttribPointer(6, 4, GL_FLOAT, GL_FALSE, sizeof(MeshInstance),
                          reinterpret_cast<void*>(offsetof(MeshInstance, color)));
    glVertexAttribDivisor(6, 1);
  }
  glBindVertexArray(0);
  return true;
}

void MeshPass::draw(const glm::mat4& viewProj, const LightSetup& light, const InstancesByShape& instances,
                    DrawStats& stats) {
  glUseProgram(program_);
  glUniformMatrix4fv(viewProjLoc_, 1, GL_FALSE, &viewProj[0][0]);
  // Normalizing a zero vector would give NaN, so a light without a direction shines straight down.
  const Vec3 dir = glm::length(light.direction) > 0 ? glm::normalize(light.direction) : Vec3(0, -1, 0);
  glUniform3f(lightDirLoc_, dir.x, dir.y, dir.z);
  glUniform3f(lightColorLoc_, light.color.r * light.intensity, light.color.g * light.intensity,
              light.color.b * light.intensity);
  glUniform1f(ambientLoc_, light.ambient);
  for (int i = 0; i < kShapeCount; ++i) {
    const auto& list = instances[i];
    if (list.empty()) continue;
    glBindBuffer(GL_ARRAY_BUFFER, instanceBuffer_);
    // Replaces the whole store for each shape; draws already issued keep the data they were given,
    // so one buffer serves all the shapes.
    glBufferData(GL_ARRAY_BUFFER, static_cast<GLsizeiptr>(list.size() * sizeof(MeshInstance)), list.data(),
                 GL_STREAM_DRAW);
    glBindVertexArray(shapes_[i].vao);
    glDrawElementsInstanced(GL_TRIANGLES, shapes_[i].indexCount, GL_UNSIGNED_SHORT, nullptr,
                            static_cast<GLsizei>(list.size()));
    ++stats.drawCalls;
    stats.meshInstances += static_cast<int>(list.size());
  }
  glBindVertexArray(0);
}

}  // namespace skarm
