/*
 * Turns a battle identifier into colours, a feature and proportions, and those into a tree of
 * simple meshes. botLooks offers the identifiers a scene's bots may wear, characterLook finds the
 * table entry for one, and buildCharacterModel calls it and hangs the parts under the given
 * parent. Both tables are constant, so an identifier gives the same look on every call.
 */
#include "scenes/look/character_models.h"

#include "core/roster.h"
#include "platform/engine/engine.h"
#include "platform/text/utf.h"
#include "scenes/look/mesh_child.h"

namespace skarm {

namespace {

using F = CharacterFeature;

struct LookEntry {
  // Compared whole and case-sensitively, so a spelling that differs from the caller's identifier
  // falls through to the default look.
  std::u16string_view id;
  CharacterLook look;
};

// Body colours are strong and distinct from each other; accents are light enough to read
// against the body at battle distance.
constexpr LookEntry kLooks[] = {
    {u"varla", {{0.86f, 0.24f, 0.30f, 1}, {1.00f, 0.84f, 0.32f, 1}, F::Crest, 1.0f, 1.0f}},
    {u"nebb", {{0.28f, 0.48f, 0.92f, 1}, {0.90f, 0.92f, 1.00f, 1}, F::Antenna, 0.95f, 1.05f}},
    {u"tarko", {{0.38f, 0.70f, 0.30f, 1}, {0.86f, 0.95f, 0.62f, 1}, F::Horns, 1.1f, 1.0f}},
    {u"kazobrown", {{0.55f, 0.35f, 0.20f, 1}, {0.95f, 0.80f, 0.60f, 1}, F::RoundEars, 1.2f, 0.95f}},
    {u"quenna", {{0.70f, 0.30f, 0.80f, 1}, {1.00f, 0.82f, 0.95f, 1}, F::Crown, 0.9f, 1.05f}},
    {u"ravik", {{0.25f, 0.25f, 0.30f, 1}, {0.92f, 0.22f, 0.22f, 1}, F::Visor, 1.0f, 1.1f}},
    {u"zuda", {{0.18f, 0.72f, 0.68f, 1}, {0.80f, 1.00f, 0.96f, 1}, F::Fin, 1.0f, 1.0f}},
    {u"nilo", {{0.95f, 0.60f, 0.20f, 1}, {0.40f, 0.20f, 0.05f, 1}, F::TallHat, 0.9f, 0.95f}},
    {u"ozzi", {{0.92f, 0.86f, 0.28f, 1}, {0.30f, 0.32f, 0.90f, 1}, F::BigEars, 1.0f, 0.9f}},
    {u"gorv", {{0.50f, 0.45f, 0.40f, 1}, {0.30f, 0.70f, 0.30f, 1}, F::Tusks, 1.35f, 1.1f}},
    {u"pimi", {{1.00f, 0.55f, 0.70f, 1}, {1.00f, 1.00f, 1.00f, 1}, F::LongEars, 0.85f, 0.9f}},
    {u"tikk", {{0.32f, 0.33f, 0.38f, 1}, {0.30f, 0.90f, 1.00f, 1}, F::Antenna, 1.0f, 1.0f}},
    {u"tikkvirus", {{0.32f, 0.33f, 0.38f, 1}, {0.42f, 1.00f, 0.30f, 1}, F::Spikes, 1.0f, 1.0f}},
};

// Each battle dresses its bots from a crew of its own, so the fighters of one arena tell
// apart from the player's and from each other.
struct BotCrew {
  std::string_view sceneName;
  // The whole array is handed out: a slot left unfilled would be an empty identifier, which
  // characterLook answers with the default look.
  std::u16string_view looks[4];
};

constexpr BotCrew kBotCrews[] = {
    {"VarlaScene", {u"tarko", u"zuda", u"ozzi", u"gorv"}},
    {"SkarmBallBeachScene", {u"pimi", u"quenna", u"nebb", u"tikk"}},
    {"LastfallScene", {u"kazobrown", u"tikkvirus", u"gorv", u"ozzi"}},
};

Color darker(Color c, float f) { return {c.r * f, c.g * f, c.b * f, c.a}; }

}  // namespace

CharacterLook characterLook(std::u16string_view battleId) {
  for (const auto& entry : kLooks)
    if (entry.id == battleId) return entry.look;
  // The default is simply the first row, so varla has to stay at the top of kLooks.
  return kLooks[0].look;
}

// The span points into the constant table, so it stays valid for the whole run. CrystorScene has
// no row and gets an empty span.
std::span<const std::u16string_view> botLooks(std::string_view sceneName) {
  for (const BotCrew& crew : kBotCrews)
    if (crew.sceneName == sceneName) return crew.looks;
  return {};
}

// An unknown identifier still builds a model: the object carries that name but wears the default
// look.
Object& buildCharacterModel(Engine& engine, Object& parent, std::u16string_view battleId) {
  const CharacterLook look = characterLook(battleId);
  Object& model = engine.createObject(toUtf8(battleId), &parent);
  const float g = look.girth, s = look.stature;
  // Girth widens and stature raises: gorv, at 1.35 and 1.1, gets a body scaled 1.08 across and
  // centred 1.1 up.
  meshChild(engine, model, "Body", MeshShape::Capsule, {0, 1.0f * s, 0}, {0.8f * g, 0.45f * s, 0.6f * g}, look.body);
  // The head rises with stature but keeps its size, so the feature offsets below fit every
  // character.
  Object& head = meshChild(engine, model, "Head", MeshShape::Sphere, {0, 1.75f * s, 0}, {0.6f, 0.6f, 0.6f},
                           look.accent);
  meshChild(engine, model, "ArmL", MeshShape::Capsule, {-0.55f * g, 1.05f * s, 0}, {0.22f, 0.3f, 0.22f}, look.body);
  meshChild(engine, model, "ArmR", MeshShape::Capsule, {0.55f * g, 1.05f * s, 0}, {0.22f, 0.3f, 0.22f}, look.body);
  // Leg height ignores stature, so all fighters' legs sit at one level above the model's origin;
  // only the spacing follows girth.
  meshChild(engine, model, "LegL", MeshShape::Capsule, {-0.2f * g, 0.3f, 0}, {0.25f, 0.3f, 0.25f},
            darker(look.body, 0.7f));
  meshChild(engine, model, "LegR", MeshShape::Capsule, {0.2f * g, 0.3f, 0}, {0.25f, 0.3f, 0.25f},
            darker(look.body, 0.7f));

  // Features ride on the head so they follow its animation. Head-local units: the head
  // sphere is 1 across here.
  const Color dark{0.08f, 0.08f, 0.1f, 1};
  // This point lies about 0.49 from the head's centre, against a radius of 0.5, so the eyes show
  // through the surface.
  meshChild(engine, head, "EyeL", MeshShape::Sphere, {-0.2f, 0.08f, 0.44f}, {0.16f, 0.2f, 0.16f}, dark);
  meshChild(engine, head, "EyeR", MeshShape::Sphere, {0.2f, 0.08f, 0.44f}, {0.16f, 0.2f, 0.16f}, dark);
  // Takes the R part's position and mirrors it across x = 0 for L. Mirroring a rotation keeps its
  // x angle and flips y and z: a tilt of {0, 0, -25} gives L -25 and R 25, while the tusks' x tilt
  // of -20 is the same on both sides.
  auto pair = [&](const char* name, MeshShape shape, Vec3 pos, Vec3 scale, Vec3 tilt, Color color) {
    Object& l = meshChild(engine, head, (std::string(name) + "L").c_str(), shape, {-pos.x, pos.y, pos.z}, scale, color);
    l.transform().setLocalEulerAngles({tilt.x, tilt.y, tilt.z});
    Object& r = meshChild(engine, head, (std::string(name) + "R").c_str(), shape, pos, scale, color);
    r.transform().setLocalEulerAngles({tilt.x, -tilt.y, -tilt.z});
  };
  // There is no default case: a feature added to the enum but not here yields a model without it.
  switch (look.feature) {
    case F::None: break;
    case F::Crest:
      meshChild(engine, head, "Crest", MeshShape::Box, {0, 0.5f, -0.05f}, {0.14f, 0.3f, 0.8f}, look.body);
      break;
    case F::Antenna:
      meshChild(engine, head, "Antenna", MeshShape::Cylinder, {0, 0.65f, 0}, {0.06f, 0.2f, 0.06f}, dark);
      meshChild(engine, head, "AntennaTip", MeshShape::Sphere, {0, 0.9f, 0}, {0.18f, 0.18f, 0.18f}, look.body);
      break;
    case F::Horns:
      pair("Horn", MeshShape::Capsule, {0.3f, 0.5f, 0}, {0.12f, 0.18f, 0.12f}, {0, 0, -25}, {1, 0.97f, 0.88f, 1});
      break;
    case F::RoundEars:
      pair("Ear", MeshShape::Sphere, {0.38f, 0.4f, 0}, {0.3f, 0.3f, 0.12f}, {0, 0, 0}, look.body);
      break;
    case F::Crown:
      meshChild(engine, head, "Crown", MeshShape::Cylinder, {0, 0.52f, 0}, {0.55f, 0.1f, 0.55f}, {1.0f, 0.8f, 0.2f, 1});
      break;
    case F::Visor:
      meshChild(engine, head, "Visor", MeshShape::Box, {0, 0.08f, 0.4f}, {0.8f, 0.18f, 0.25f}, look.accent);
      break;
    case F::Fin: meshChild(engine, head, "Fin", MeshShape::Box, {0, 0.55f, 0}, {0.08f, 0.35f, 0.6f}, look.body); break;
    case F::TallHat:
      meshChild(engine, head, "HatBrim", MeshShape::Cylinder, {0, 0.42f, 0}, {1.0f, 0.03f, 1.0f}, dark);
      meshChild(engine, head, "Hat", MeshShape::Cylinder, {0, 0.7f, 0}, {0.6f, 0.28f, 0.6f}, dark);
      break;
    case F::BigEars:
      pair("Ear", MeshShape::Sphere, {0.5f, 0.15f, 0}, {0.12f, 0.45f, 0.4f}, {0, 0, 0}, look.body);
      break;
    case F::Tusks:
      pair("Tusk", MeshShape::Capsule, {0.22f, -0.25f, 0.38f}, {0.08f, 0.12f, 0.08f}, {-20, 0, 0}, {1, 1, 0.9f, 1});
      break;
    case F::LongEars:
      pair("Ear", MeshShape::Capsule, {0.18f, 0.75f, 0}, {0.14f, 0.35f, 0.08f}, {0, 0, -10}, look.body);
      break;
    case F::Spikes:
      pair("Spike", MeshShape::Capsule, {0.28f, 0.45f, 0}, {0.08f, 0.16f, 0.08f}, {0, 0, -35}, look.accent);
      meshChild(engine, head, "SpikeTop", MeshShape::Capsule, {0, 0.55f, 0}, {0.08f, 0.16f, 0.08f}, look.accent);
      break;
  }
  return model;
}

}  // namespace skarm
