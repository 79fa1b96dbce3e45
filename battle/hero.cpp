#include "battle/hero.h"

#include <algorithm>
#include <limits>

#include "battle/attack.h"
#include "battle/battle_watch.h"
#include "battle/health.h"
#include "battle/joystick.h"
#include "core/protocol.h"
#include "core/store_keys.h"
#include "core/stored_prefs.h"
#include "core/trophy_rule.h"
#include "net/event_report.h"
#include "platform/anim/animator.h"
#include "platform/audio/audio_system.h"
#include "platform/audio/sound_names.h"
#include "platform/engine/engine.h"
#include "platform/engine/fields.h"
#include "platform/engine/object.h"
#include "platform/physics/character_controller.h"
#include "platform/store/store_system.h"
#include "platform/text/numbers.h"
#include "platform/ui/banner_note.h"
#include "platform/ui/elements.h"

namespace skarm {

namespace {
constexpr int kCoinsPerSpeedRaise = 10;
constexpr int kLastSpeedRaise = 100;

// Stored counts come from the server's account; one at the very top stays there instead of
// wrapping round or turning into a text that reads back as 0 at the next pickup.
int32_t addCapped(int32_t value, int32_t amount) {
  return static_cast<int32_t>(std::min<int64_t>(int64_t(value) + amount, std::numeric_limits<int32_t>::max()));
}
}  // namespace

void hero::start() {
  if (MainCamera) MainCamera->setActive(true);
  ch_controller = object().getComponent<CharacterController>();
  health = object().getComponent<Health>();
  attack = object().getComponent<Attack>();
}

void hero::update() {
  CharacterMove();
  GetBotsCount();
  checkBattleEnd();
}

void hero::CharacterMove() {
  moveVector.x = joystick ? joystick->Horizontal() : engine().input().getAxis("Horizontal");
  moveVector.z = joystick ? joystick->Vertical() : engine().input().getAxis("Vertical");
  const bool moving = moveVector != Vec3(0, 0, 0);
  if (ch_animator) ch_animator->setBool("Move", moving);
  Transform& t = object().transform();
  if (moveVector.x != 0 || moveVector.z != 0) {
    const Vec3 d = rotateTowards(t.forward(), moveVector, 1.0f, 1.0f);
    t.setRotation(lookRotation(d, axis::Up));
  }
  if (moving) {
    // Per frame, on purpose: the fighter's pace is part of the feel of a tick.
    const Vec3 motion = moveVector * speedMove;
    if (ch_controller) ch_controller->Move(motion);
    else t.setPosition(t.position() + motion);
  }
}

void hero::GetBotsCount() { botsCount = static_cast<int32_t>(engine().countWithTag("Bot")); }

void hero::checkBattleEnd() {
  if (!isLoaded) {
    if (botsCount >= 1) isLoaded = true;
    return;
  }
  if (botsCount == 0) finishBattle(true);
  else if (health && health->hp <= 0) finishBattle(false);
}

void hero::finishBattle(bool won) {
  engine().loadScene("MenuScene");
  playSound(engine(), won ? sounds::Win : sounds::Loss);
  StoredPrefs prefs(prefStore(engine()), utils);
  const int32_t t = prefs.getInt(keys::Trophies);
  // A low count is never pushed below zero, but the report still says what a loss costs.
  const int32_t after = won ? trophies::afterWin(t) : trophies::afterLoss(t);
  prefs.setInt(keys::Trophies, after);
  // The banner tells what this count really did, which at the edges is less than the rule's.
  const int64_t change = int64_t(after) - t;
  const std::u16string signedChange = change > 0   ? u"+" + formatInt(change)
                                      : change < 0 ? u"\u2212" + formatInt(-change)
                                                   : formatInt(0);
  // Said on the result rather than found out later: the server gives no trophies for it.
  const std::u16string offline = battlePlayedOffline(engine()) ? u"\nPlayed offline: no trophies on the server" : u"";
  leaveMenuBanner((won ? u"Victory! " : u"Defeated: ") + signedChange + u" trophies" + offline);
  const std::u16string_view report = won ? trophies::kWinReport : trophies::kLossReport;
  prefs.save();
  // The recorder sends the report with the battle's replay once this tick is whole; without
  // one it goes now. The scene ends after this frame; only the hero's own routines would die
  // with it, the request itself is already on its way.
  if (!noteBattleEnd(engine(), won, won ? trophies::kForWin : -trophies::kForLoss))
    startRoutine(SendEvent(std::u16string(protocol::events::AddTrophies), std::u16string(report)));
  // One ending per battle, even if the loaded scene were refused.
  enabled = false;
}

Routine hero::SendEvent(std::u16string eventName, std::u16string value) {
  return reportEvent(engine(), std::move(eventName), std::move(value));
}

void hero::onCollisionEnter(Object& other) {
  if (other.name() != "coinCoin") return;
  pickUpCoin(other);
}

void hero::pickUpCoin(Object& coin) {
  engine().destroy(coin);
  playSound(engine(), sounds::Coin);
  SpawnMoney();
  ++moneyCount;
  if (money) money->text = u"Money: " + formatInt(moneyCount);
  if (moneyCount % kCoinsPerSpeedRaise == 0 && moneyCount >= kCoinsPerSpeedRaise && moneyCount <= kLastSpeedRaise)
    speedMove += 1.0f;
  StoredPrefs prefs(prefStore(engine()), utils);
  coins = prefs.getNumber(keys::Coins);
  prefs.setString(keys::Coins, formatInt(addCapped(coins, 1)));
  prefs.save();
}

void hero::SpawnMoney() {
  Random& random = engine().random();
  const int x = random.range(802, 1074);
  // Bounds the other way round: z comes from -699 to 1; a draw in the strip from -124 up is
  // pulled back into the field, so every coin lands between -699 and -99.
  int z = random.range(1, -700);
  if (z >= -124) z -= random.range(100, 140);
  if (!coinsTemplate) return;
  Object& copy = engine().instantiate(*coinsTemplate, Vec3(static_cast<float>(x), 30.0f, static_cast<float>(z)),
                                      identityRotation());
  copy.setActive(true);
  copy.setName("coinCoin");
  coinsGeo = &copy;
}

void hero::visitFields(FieldVisitor& v) {
  v.field("ch_animator", ch_animator);
  v.field("money", money);
  v.field("speedMove", speedMove);
  v.field("joystick", joystick);
  v.field("moveVector", moveVector);
  v.field("coins", coins);
  v.field("coinsGeo", coinsGeo);
  v.field("coinsTemplate", coinsTemplate);
  v.field("ch_controller", ch_controller);
  v.field("MainCamera", MainCamera);
  v.field("nameCoins", nameCoins);
  v.field("moneyCount", moneyCount);
  v.field("botsCount", botsCount);
  v.field("isLoaded", isLoaded);
  v.field("health", health);
  v.field("attack", attack);
}

}  // namespace skarm
