/*
 * Keeps a fighter's hit points and mirrors them in a bar and a label found under hpBar. Kick only
 * subtracts and plays the hit sound; the next update redraws the display and, at zero or below,
 * calls OnDead, which leaves the reward and switches the fighter off.
 */
#include "battle/health.h"

#include "platform/audio/audio_system.h"
#include "platform/audio/sound_names.h"

#include "platform/engine/fields.h"
#include "platform/text/numbers.h"

namespace skarm {

void Health::start() {
  hp = maximumHp;
  _hpBarGreen = nullptr;
  _hpText = nullptr;
  if (!hpBar) return;
  if (Object* green = hpBar->findChild("hp_bar_green")) _hpBarGreen = green->getComponent<SpriteRenderer>();
  if (Object* text = hpBar->findChild("hpText")) _hpText = text->getComponent<TextMesh>();
}

void Health::update() {
  // A fighter set up with no hit points at all shows an empty bar instead of dividing by 0.
  const float a = maximumHp != 0 ? static_cast<float>(maximumHp - hp) / static_cast<float>(maximumHp) : 1.0f;
  // With 75 of 100 points left, a is 0.25: the bar is drawn at 0.75 of its width and shifted by
  // -0.125 of kBarSlide.
  if (_hpBarGreen) {
    _hpBarGreen->object().transform().setLocalPosition({a * -kBarSlide * 0.5f, 0.0f, 0.0f});
    _hpBarGreen->size = {(1.0f - a) * kBarWidth, kBarHeight};
  }
  // The text is rebuilt only when the label, hp or maximum differs from what was last shown.
  if (TextMesh* label = _hpText.get(); label && (label != shownOn_ || hp != shownHp_ || maximumHp != shownMaximum_)) {
    label->text = formatInt(hp) + u" / " + formatInt(maximumHp);
    shownOn_ = label;
    shownHp_ = hp;
    shownMaximum_ = maximumHp;
  }
  if (hp <= 0) OnDead();
}

void Health::visitFields(FieldVisitor& v) {
  v.field("reward", reward);
  v.field("hpBar", hpBar);
  v.field("maximumHp", maximumHp);
  v.field("hp", hp);
  v.field("_hpBarGreen", _hpBarGreen);
  v.field("_hpText", _hpText);
}

void Health::Kick(int32_t damage) {
  hp -= damage;
  playSound(engine(), sounds::Hit, 0.6f);
}

void Health::OnDead() {
  if (reward) {
    engine().instantiate(*reward, object().transform().position(), reward->transform().rotation());
  }
  object().setActive(false);
}

}  // namespace skarm
