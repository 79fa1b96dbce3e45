#include "scenes/look/character_models.h"

#include "core/roster.h"
#include "platform/engine/engine.h"
#include "platform/text/utf.h"

namespace skarm {

CharacterLook characterLook(std::u16string_view battleId) {
  // A first palette; the look library refines it.
  static const struct {
    std::u16string_view id;
    CharacterLook look;
  } kLooks[] = {
      {u"varla", {{0.85f, 0.25f, 0.3f, 1}, {1.0f, 0.85f, 0.3f, 1}}},
      {u"nebb", {{0.3f, 0.5f, 0.9f, 1}, {0.9f, 0.9f, 1.0f, 1}}},
      {u"tarko", {{0.4f, 0.7f, 0.3f, 1}, {0.2f, 0.3f, 0.1f, 1}}},
      {u"kazobrown", {{0.55f, 0.35f, 0.2f, 1}, {0.95f, 0.8f, 0.6f, 1}}},
      {u"quenna", {{0.7f, 0.3f, 0.8f, 1}, {1.0f, 0.8f, 0.95f, 1}}},
      {u"ravik", {{0.25f, 0.25f, 0.3f, 1}, {0.9f, 0.2f, 0.2f, 1}}},
      {u"zuda", {{0.2f, 0.75f, 0.7f, 1}, {0.05f, 0.3f, 0.3f, 1}}},
      {u"nilo", {{0.95f, 0.6f, 0.2f, 1}, {0.4f, 0.2f, 0.05f, 1}}},
      {u"ozzi", {{0.9f, 0.9f, 0.3f, 1}, {0.3f, 0.3f, 0.9f, 1}}},
      {u"gorv", {{0.5f, 0.45f, 0.4f, 1}, {0.2f, 0.6f, 0.2f, 1}}},
      {u"pimi", {{1.0f, 0.55f, 0.7f, 1}, {1.0f, 1.0f, 1.0f, 1}}},
      {u"tikk", {{0.3f, 0.3f, 0.35f, 1}, {0.3f, 0.9f, 1.0f, 1}}},
      {u"tikkvirus", {{0.3f, 0.3f, 0.35f, 1}, {0.4f, 1.0f, 0.3f, 1}}},
  };
  for (const auto& entry : kLooks)
    if (entry.id == battleId) return entry.look;
  return kLooks[0].look;
}

Object& buildCharacterModel(Engine& engine, Object& parent, std::u16string_view battleId) {
  const CharacterLook look = characterLook(battleId);
  Object& model = engine.createObject(toUtf8(battleId), &parent);
  auto part = [&](const char* name, MeshShape shape, Vec3 pos, Vec3 scale, Color color) {
    Object& o = engine.createObject(name, &model);
    o.transform().setLocalPosition(pos);
    o.transform().setLocalScale(scale);
    o.addComponent<MeshRenderer>().shape = shape, o.getComponent<MeshRenderer>()->color = color;
  };
  part("Body", MeshShape::Capsule, {0, 1.0f, 0}, {0.8f, 0.45f, 0.6f}, look.body);
  part("Head", MeshShape::Sphere, {0, 1.75f, 0}, {0.6f, 0.6f, 0.6f}, look.accent);
  part("ArmL", MeshShape::Capsule, {-0.55f, 1.05f, 0}, {0.22f, 0.3f, 0.22f}, look.body);
  part("ArmR", MeshShape::Capsule, {0.55f, 1.05f, 0}, {0.22f, 0.3f, 0.22f}, look.body);
  part("LegL", MeshShape::Capsule, {-0.2f, 0.3f, 0}, {0.25f, 0.3f, 0.25f}, look.accent);
  part("LegR", MeshShape::Capsule, {0.2f, 0.3f, 0}, {0.25f, 0.3f, 0.25f}, look.accent);
  return model;
}

}  // namespace skarm
