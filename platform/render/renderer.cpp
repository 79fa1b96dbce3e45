/*
 * Turns the engine's object tree into one finished GL frame. draw() walks the tree once into flat
 * lists, plans the interface, then lets the cameras draw from those lists one after another, and
 * puts the interface on top. Within a camera the order is solid meshes, mirrored ones, see-through
 * ones, then sprites and 3D texts, because the later kinds rely on the depth left by the solid
 * ones. init() has to succeed before draw(), as it sets up the passes and the font texture the
 * frame uses. The font's slow part sits apart in prepareFont(), whose result init() takes over.
 */
#include "platform/render/renderer.h"

#include <algorithm>
#include <glm/gtc/matrix_transform.hpp>
#include <initializer_list>
#include <utility>

#include "platform/engine/engine.h"
#include "platform/render/render_context.h"
#include "platform/render/ui_pass.h"
#include "platform/render/world_sprite_pass.h"

namespace skarm {

namespace {

// What shows wherever no camera's viewport reaches.
constexpr Color kScreenClear{0, 0, 0, 1};

// One frame's view of the scene. It holds bare pointers to components, so nothing may be destroyed
// between collect() and the last use in draw().
struct SceneItems {
  struct Mesh {
    const MeshRenderer* renderer;
    glm::mat4 world;
    // Tested against a camera's culling mask. It is 0 for a layer outside 0 to 31, and such a mesh
    // is drawn by no camera.
    uint32_t layerBit;
  };
  std::vector<Mesh> meshes;
  std::vector<WorldQuadSource> quads;
  std::vector<const Camera*> cameras;
  // The first enabled light met in the walk; later ones are ignored.
  const DirectionalLight* light = nullptr;
};

// One walk over the active scene, carrying the parent's matrix down so that no world matrix
// is computed twice.
void collect(const Object& object, const glm::mat4& parentWorld, SceneItems& out) {
  // Returning before the children are visited hides the whole subtree of an inactive object.
  if (!object.activeSelf()) return;
  const glm::mat4 world = parentWorld * object.transform().localMatrix();
  const uint32_t bit = object.layer() >= 0 && object.layer() < 32 ? layers::maskOf(object.layer()) : 0;
  for (const auto& c : object.components()) {
    // A disabled component drops out alone: the object's other components and its children are
    // still collected.
    if (!c->enabled) continue;
    const Component* p = c.get();
    if (auto* m = dynamic_cast<const MeshRenderer*>(p)) out.meshes.push_back({m, world, bit});
    else if (auto* s = dynamic_cast<const SpriteRenderer*>(p)) out.quads.push_back({s, nullptr, world, bit});
    else if (auto* t = dynamic_cast<const TextMesh*>(p)) out.quads.push_back({nullptr, t, world, bit});
    else if (auto* cam = dynamic_cast<const Camera*>(p)) out.cameras.push_back(cam);
    else if (auto* l = dynamic_cast<const DirectionalLight*>(p); l && !out.light) out.light = l;
  }
  for (const auto& child : object.children()) collect(*child, world, out);
}

// Built from position and rotation only, with no scale factor, so a scaled camera object does not
// stretch the view that cameraViewProjection() makes from the inverse.
glm::mat4 cameraWorld(const Camera& camera) {
  const Transform& t = camera.object().transform();
  return glm::translate(glm::mat4(1), t.position()) * glm::mat4_cast(t.rotation());
}

// Without a light in the scene only the direction is filled in here; colour, intensity and ambient
// keep the defaults of LightSetup.
LightSetup lightOf(const DirectionalLight* sceneLight) {
  LightSetup light;
  if (sceneLight) {
    light.direction = sceneLight->object().transform().forward();
    light.color = sceneLight->color;
    light.intensity = sceneLight->intensity;
    light.ambient = sceneLight->ambient;
  } else {
    light.direction = eulerRotation({50, -30, 0}) * axis::Forward;  // a sun from behind the left shoulder
  }
  return light;
}

// glClear ignores the viewport but obeys the scissor and the depth mask, so the caller sets the
// camera's scissor and turns depth writes on first. With other clear flags the camera draws over
// the colour and depth already there.
void clearFor(const Camera& camera) {
  if (camera.clearFlags == Camera::Clear::SolidColor) {
    const Color c = camera.backgroundColor;
    glClearColor(c.r, c.g, c.b, c.a);
    glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
  } else if (camera.clearFlags == Camera::Clear::DepthOnly) {
    glClear(GL_DEPTH_BUFFER_BIT);
  }
}

}  // namespace

glm::mat4 Renderer::cameraViewProjection(const Camera& camera, float aspect) {
  // The engine is left-handed (z forward); GL's eye space looks down -z. Mirroring z in the
  // view keeps +x on the right of the screen and puts +z in front of the camera.
  const glm::mat4 view = glm::scale(glm::mat4(1), Vec3(1, 1, -1)) * glm::inverse(cameraWorld(camera));
  // Near stays above zero and far above near, or the projection would divide by zero. Near 0.3
  // with far 0.1 gives a far plane of 0.3003.
  const float nearClip = std::max(camera.nearClip, 1e-4f);
  const float farClip = std::max(camera.farClip, nearClip * 1.001f);
  // The vertical angle in degrees. At 180 the tangent of its half would have no finite value.
  const float fov = std::clamp(camera.fieldOfView, 1.0f, 179.0f);
  const glm::mat4 proj = glm::perspective(glm::radians(fov), aspect > 0 ? aspect : 1.0f, nearClip, farClip);
  return proj * view;
}

bool Renderer::init(const std::vector<unsigned char>& font, const std::string& fontName, const PictureSource& pictures,
                    const BakedFont* baked, std::string& error, std::string& warning) {
  return init(prepareFont(font, fontName, baked), pictures, error, warning);
}

// The baked atlas is tried first, and the font is loaded from its bytes only when there is none or
// it is refused. Empty levels in the result are the sign that texts cannot be drawn.
Renderer::PreparedFont Renderer::prepareFont(const std::vector<unsigned char>& font, const std::string& fontName,
                                             const BakedFont* baked) {
  PreparedFont prepared;
  std::string fontError;
  if (font.empty()) {
    prepared.warning = "cannot read the font " + fontName + "; texts are not drawn";
  } else if ((baked && prepared.atlas.adoptBaked(*baked, font)) ||
             prepared.atlas.loadBytes(font, fontName, fontError)) {
    prepared.levels = SpriteTextures::mipChain(prepared.atlas.pixels(), GlyphAtlas::kSize, GlyphAtlas::kSize, true);
    // A message can come with a successful load too; it is passed on and the texts are still
    // drawn.
    if (!fontError.empty()) prepared.warning = fontError;
  } else {
    prepared.warning = fontError + "; texts are not drawn";
  }
  return prepared;
}

bool Renderer::init(PreparedFont font, const PictureSource& pictures, std::string& error, std::string& warning) {
  if (!meshes_.init(error) || !quads_.init(error)) return false;
  sprites_.setPictures(&pictures);
  font_ = std::move(font.atlas);
  // Without levels fontTexture_ stays 0, which drawText() takes as the sign to skip texts.
  if (!font.levels.empty())
    fontTexture_ = SpriteTextures::uploadChain(font.levels, GlyphAtlas::kSize, GlyphAtlas::kSize, true);
  if (!font.warning.empty()) warning = std::move(font.warning);
  return true;
}

void Renderer::draw(Engine& engine, int width, int height) {
  stats_ = DrawStats{};
  SceneItems items;
  for (Object* root : engine.roots()) collect(*root, glm::mat4(1), items);
  // Higher depths draw later and so on top. The stable sort keeps cameras of equal depth in the
  // order of the scene walk.
  std::stable_sort(items.cameras.begin(), items.cameras.end(),
                   [](const Camera* a, const Camera* b) { return a->depth < b->depth; });

  // A scissor or a depth mask left over from earlier drawing would limit the clear below.
  glDisable(GL_SCISSOR_TEST);
  glViewport(0, 0, width, height);
  glClearColor(kScreenClear.r, kScreenClear.g, kScreenClear.b, kScreenClear.a);
  glDepthMask(GL_TRUE);
  glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
  glEnable(GL_BLEND);
  // Texture colours are already multiplied by their alpha in mipChain(), hence the source factor
  // of one. White at half alpha is stored as about 0.5 and must not be halved again.
  glBlendFunc(GL_ONE, GL_ONE_MINUS_SRC_ALPHA);

  const LightSetup light = lightOf(items.light);

  RenderContext ctx{engine, quads_, sprites_, font_, {fontTexture_, true}, stats_, width, height};
  // Planned before the cameras draw, since screenCovered decides whether they need to draw their
  // meshes and quads at all.
  const UiPlan interface = planInterface(ctx);
  stats_.hiddenQuads = interface.hidden;
  // Mirrored objects (a negative scale) wind their faces the other way round.
  InstancesByShape opaque, transparent, mirrored;
  for (const Camera* camera : items.cameras) {
    const Vec4 v = camera->viewport;
    // Both edges are rounded, not an edge and a size, so adjoining viewports meet without a gap.
    // In a width of 101 two halves become 0 to 51 and 51 to 101.
    const int x0 = std::clamp(static_cast<int>(std::lround(v.x * width)), 0, width);
    const int y0 = std::clamp(static_cast<int>(std::lround(v.y * height)), 0, height);
    const int x1 = std::clamp(static_cast<int>(std::lround((v.x + v.z) * width)), 0, width);
    const int y1 = std::clamp(static_cast<int>(std::lround((v.y + v.w) * height)), 0, height);
    // An empty viewport is not counted, and skipping it keeps the aspect below from dividing by
    // zero.
    if (x1 <= x0 || y1 <= y0) continue;
    ++stats_.cameras;
    glViewport(x0, y0, x1 - x0, y1 - y0);
    glScissor(x0, y0, x1 - x0, y1 - y0);
    glEnable(GL_SCISSOR_TEST);
    glDepthMask(GL_TRUE);
    clearFor(*camera);
    if (interface.screenCovered) {
      // An opaque interface over the whole screen: nothing the camera draws would show.
      glDisable(GL_SCISSOR_TEST);
      continue;
    }

    const glm::mat4 viewProj = cameraViewProjection(*camera, static_cast<float>(x1 - x0) / static_cast<float>(y1 - y0));
    // The lists are shared by all cameras; unless emptied, they would draw the previous camera's
    // meshes again.
    for (auto* lists : {&opaque, &transparent, &mirrored})
      for (auto& list : *lists) list.clear();
    for (const auto& m : items.meshes) {
      if (!(m.layerBit & camera->cullingMask)) continue;
      // Alpha is tested first, so a mirrored see-through mesh counts as transparent, where winding
      // does not matter. A scale of (-1, 1, 1) has determinant -1 and is mirrored; (-1, -1, 1) has
      // +1, being a mere rotation, and stays opaque.
      auto& target = m.renderer->color.a < 0.999f               ? transparent
                     : glm::determinant(glm::mat3(m.world)) < 0 ? mirrored
                                                                : opaque;
      target[static_cast<int>(m.renderer->shape)].push_back({m.world, m.renderer->color});
    }
    glEnable(GL_DEPTH_TEST);
    glDepthFunc(GL_LEQUAL);
    // The z mirror of the view turns outside faces clockwise on screen.
    glEnable(GL_CULL_FACE);
    glCullFace(GL_BACK);
    glFrontFace(GL_CW);
    meshes_.draw(viewProj, light, opaque, stats_);
    glFrontFace(GL_CCW);
    meshes_.draw(viewProj, light, mirrored, stats_);
    // See-through meshes show both sides, behind the solid ones.
    glDisable(GL_CULL_FACE);
    // See-through meshes are still tested against the solid ones but write no depth, so they
    // cannot hide each other or the world quads that follow.
    glDepthMask(GL_FALSE);
    meshes_.draw(viewProj, light, transparent, stats_);

    const Transform& ct = camera->object().transform();
    drawWorldQuads(ctx, items.quads, camera->cullingMask, CameraView{viewProj, ct.position(), ct.right(), ct.up()});
    glDepthMask(GL_TRUE);
    // drawInterface() sets its own viewport but not the scissor, so one left on would crop the
    // interface to the last camera's rectangle.
    glDisable(GL_SCISSOR_TEST);
  }
  drawInterface(ctx, interface);
}

std::vector<uint8_t> Renderer::readPixels(int width, int height) const {
  std::vector<uint8_t> pixels(static_cast<size_t>(width) * height * 4);
  glPixelStorei(GL_PACK_ALIGNMENT, 1);
  glReadPixels(0, 0, width, height, GL_RGBA, GL_UNSIGNED_BYTE, pixels.data());
  // GL reads from the bottom row up; pictures are stored from the top.
  const size_t row = static_cast<size_t>(width) * 4;
  // Swaps rows in pairs from the outside in. With five rows, 0 trades with 4 and 1 with 3, while
  // row 2 stays.
  for (size_t y = 0, h = static_cast<size_t>(height); y < h / 2; ++y)
    std::swap_ranges(pixels.data() + y * row, pixels.data() + (y + 1) * row, pixels.data() + (h - 1 - y) * row);
  return pixels;
}

void Renderer::finish() const { glFinish(); }

void Renderer::endFrame() {
#if !defined(__EMSCRIPTEN__)
  // A fence that could not be made is not queued, so that frame is simply not waited for.
  if (GLsync fence = glFenceSync(GL_SYNC_GPU_COMMANDS_COMPLETE, 0)) framesInFlight_.push_back(fence);
  // Oldest fence first. With a limit of one, the first frame passes at once and the second waits
  // for the first to be drawn.
  while (framesInFlight_.size() > static_cast<size_t>(kFramesInFlight)) {
    // A second is far beyond any frame; a driver that never signals does not hang the game.
    constexpr GLuint64 kOneSecond = 1'000'000'000;
    // The flush bit sends the fence to the GPU; unsent, it could never signal and the wait would
    // run its full second.
    glClientWaitSync(framesInFlight_.front(), GL_SYNC_FLUSH_COMMANDS_BIT, kOneSecond);
    glDeleteSync(framesInFlight_.front());
    framesInFlight_.erase(framesInFlight_.begin());
  }
#endif
  // A page draws at the browser's animation frames, which never run ahead of the drawing, and
  // WebGL allows no waiting on a fence.
}

// The GL context must still be current here, for these fences and for the textures that sprites_
// deletes after them.
Renderer::~Renderer() {
  for (GLsync fence : framesInFlight_) glDeleteSync(fence);
}

}  // namespace skarm
