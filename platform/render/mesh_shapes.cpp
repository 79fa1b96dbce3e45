#include "platform/render/mesh_shapes.h"

#include <cmath>

namespace skarm {

namespace {

constexpr float kPi = 3.14159265358979f;
constexpr int kSegments = 20;  // around; enough to look round at phone sizes

void addVertex(MeshData& m, Vec3 p, Vec3 n) { m.vertices.push_back({p, glm::normalize(n)}); }

// Adds a triangle, turned so that it winds counter-clockwise seen from where its normals
// point; the generators below then need not care about their loop directions.
void addTriangle(MeshData& m, uint16_t a, uint16_t b, uint16_t c) {
  const Vec3 pa = m.vertices[a].position, pb = m.vertices[b].position, pc = m.vertices[c].position;
  const Vec3 n = m.vertices[a].normal + m.vertices[b].normal + m.vertices[c].normal;
  const Vec3 face = glm::cross(pb - pa, pc - pa);
  if (glm::dot(face, face) < 1e-12f) return;  // degenerate at a pole
  if (glm::dot(face, n) < 0) std::swap(b, c);
  m.indices.insert(m.indices.end(), {a, b, c});
}

void addQuad(MeshData& m, uint16_t a, uint16_t b, uint16_t c, uint16_t d) {
  addTriangle(m, a, b, c);
  addTriangle(m, a, c, d);
}

MeshData box() {
  MeshData m;
  const Vec3 normals[6] = {{1, 0, 0}, {-1, 0, 0}, {0, 1, 0}, {0, -1, 0}, {0, 0, 1}, {0, 0, -1}};
  for (const Vec3& n : normals) {
    const Vec3 u = std::abs(n.y) > 0.5f ? Vec3(1, 0, 0) : Vec3(0, 1, 0);
    const Vec3 v = glm::cross(n, u);
    const auto base = static_cast<uint16_t>(m.vertices.size());
    for (Vec2 s : {Vec2(-1, -1), Vec2(1, -1), Vec2(1, 1), Vec2(-1, 1)}) addVertex(m, (n + u * s.x + v * s.y) * 0.5f, n);
    addQuad(m, base, base + 1, base + 2, base + 3);
  }
  return m;
}

// A surface of revolution about y from a profile of (radius, y, normal radius, normal y)
// points, top to bottom; shared by the sphere, the capsule and the cylinder's side.
void lathe(MeshData& m, const std::vector<glm::vec4>& profile) {
  const auto base = static_cast<uint16_t>(m.vertices.size());
  for (const glm::vec4& p : profile)
    for (int s = 0; s <= kSegments; ++s) {
      const float a = 2 * kPi * s / kSegments;
      const float c = std::cos(a), sn = std::sin(a);
      addVertex(m, {p.x * c, p.y, p.x * sn}, {p.z * c, p.w, p.z * sn});
    }
  const int row = kSegments + 1;
  for (size_t r = 0; r + 1 < profile.size(); ++r)
    for (int s = 0; s < kSegments; ++s) {
      const auto i = static_cast<uint16_t>(base + r * row + s);
      addQuad(m, i, i + 1, static_cast<uint16_t>(i + 1 + row), static_cast<uint16_t>(i + row));
    }
}

void hemisphereProfile(std::vector<glm::vec4>& out, float centreY, bool top, int rings) {
  for (int i = 0; i <= rings; ++i) {
    // From the pole down to the equator for the top half, equator down to the pole below.
    const float t = top ? (kPi / 2) * (1 - static_cast<float>(i) / rings) : -(kPi / 2) * static_cast<float>(i) / rings;
    const float r = std::cos(t), y = std::sin(t);
    out.push_back({0.5f * r, centreY + 0.5f * y, r, y});
  }
}

MeshData sphere() {
  MeshData m;
  std::vector<glm::vec4> profile;
  hemisphereProfile(profile, 0, true, 8);
  profile.pop_back();  // the equator comes again as the lower half's first ring
  hemisphereProfile(profile, 0, false, 8);
  lathe(m, profile);
  return m;
}

MeshData capsule() {
  MeshData m;
  std::vector<glm::vec4> profile;
  hemisphereProfile(profile, 0.5f, true, 6);
  hemisphereProfile(profile, -0.5f, false, 6);
  lathe(m, profile);
  return m;
}

void cap(MeshData& m, float y, float normalY) {
  const auto centre = static_cast<uint16_t>(m.vertices.size());
  addVertex(m, {0, y, 0}, {0, normalY, 0});
  for (int s = 0; s <= kSegments; ++s) {
    const float a = 2 * kPi * s / kSegments;
    addVertex(m, {0.5f * std::cos(a), y, 0.5f * std::sin(a)}, {0, normalY, 0});
  }
  for (int s = 0; s < kSegments; ++s)
    addTriangle(m, centre, static_cast<uint16_t>(centre + 1 + s), static_cast<uint16_t>(centre + 2 + s));
}

MeshData cylinder() {
  MeshData m;
  lathe(m, {{0.5f, 1, 1, 0}, {0.5f, -1, 1, 0}});
  cap(m, 1, 1);
  cap(m, -1, -1);
  return m;
}

MeshData plane() {
  MeshData m;
  for (Vec2 s : {Vec2(-5, -5), Vec2(5, -5), Vec2(5, 5), Vec2(-5, 5)}) addVertex(m, {s.x, 0, s.y}, {0, 1, 0});
  addQuad(m, 0, 1, 2, 3);
  return m;
}

}  // namespace

MeshData buildMesh(MeshShape shape) {
  switch (shape) {
    case MeshShape::Box: return box();
    case MeshShape::Cylinder: return cylinder();
    case MeshShape::Capsule: return capsule();
    case MeshShape::Sphere: return sphere();
    case MeshShape::Plane: return plane();
  }
  return box();
}

}  // namespace skarm
