// The reveal of a character just won or bought: its model on a turning stage while a black
// backdrop grows to five times its size, then a white backdrop, the victory pose, the name
// panel, and a touch back to the shop. The name comes from the store ("newSkarmer"), written
// by whoever loaded this screen; the reveal itself stores nothing.
#pragma once

#include <string>

#include "core/roster.h"
#include "core/roster_fields.h"
#include "core/utils_my.h"
#include "platform/engine/component.h"
#include "platform/engine/math3d.h"
#include "platform/engine/ref.h"

namespace skarm {

class Animator;
class Image;
class Object;
class Text;

class CharacterDrop : public ComponentOf<CharacterDrop> {
 public:
  static constexpr const char* kTypeName = "CharacterDrop";

  // Set in the scene.
  Ref<Object> skarmer;     // the stage that turns while the backdrop grows
  Ref<Image> raw_image;    // the backdrop
  Ref<Object> newSkarmer;  // the model shown; the scene's default until a stored name picks one
  // The model fields by stored name, named and ordered as the roster's reveal column.
  RosterFields<Ref<Object>> models{revealListing()};
  Ref<Text> nameSkarmer;
  Ref<Object> panelSkarmer;
  Ref<Object> Ten;

  std::u16string newString;
  std::u16string nameSkarmerR;
  Ref<Animator> newSkarmerAnim;
  bool finish = false;
  UtilsMy utils;

  static constexpr Vec3 kStartScale{1, 1, 0};
  static constexpr Vec3 kGrowth{0.05f, 0.05f, 0};
  static constexpr float kLastGrowingScale = 5.0f;
  static constexpr float kTurnRadians = 0.7853481f;
  static constexpr Vec3 kTurnAxis{0, -1, 0};

  void visitFields(FieldVisitor& v) override;
  void start() override;
  void update() override;

 private:
  // The model field and display name of a stored name; null for a name the reveal lacks.
  Ref<Object>* modelFor(std::u16string_view name, std::u16string& displayName);
};

}  // namespace skarm
