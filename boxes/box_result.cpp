/*
 * Turns a box reply into store writes and the next screen. A reply that arrives in time goes
 * through handleBoxResult, which leaves the amounts in the store for the reward screen to credit.
 * A purchase reply that arrives after its screen is gone goes through storeLateBoxPrize, which
 * credits the balance itself and returns a note instead of loading a scene.
 */
#include "boxes/box_result.h"

#include "boxes/box_scenes.h"
#include "boxes/ownership_flag.h"
#include "core/roster.h"
#include "core/store_keys.h"
#include "core/stored_prefs.h"
#include "net/late_reply.h"
#include "net/server_replies.h"
#include "platform/engine/engine.h"
#include "platform/store/store_system.h"
#include "platform/text/numbers.h"
#include "platform/ui/elements.h"

namespace skarm {

void BoxPanel::show(std::u16string_view message) const {
  if (panel) panel->setActive(true);
  if (text) text->text = std::u16string(message);
}

void handleBoxResult(Engine& engine, const UtilsMy& utils, const Box& box, const BoxPanel& panel, KeepReason keep,
                     std::string_view rewardScene) {
  if (box.code == box_codes::Refused) {
    // Returning before the first write keeps the previous prize keys intact.
    panel.show(box.Reason);
    return;
  }
  StoredPrefs prefs(prefStore(engine), utils);
  prefs.setInt(keys::BoxCode, box.code);
  if (box.code == box_codes::Coins || box.code == box_codes::Gems) {
    // Both amounts go in whatever the code; the reward screen picks one by "boxCode".
    prefs.setInt(keys::CoinsNew, box.coins);
    prefs.setInt(keys::GemsNew, box.gems);
    if (keep == KeepReason::Yes) prefs.setString(keys::Reason, box.Reason);
    engine.loadScene(rewardScene);
  } else if (box.code == box_codes::Character) {
    prefs.setString(keys::NewSkarmer, box.skarmerName);
    // The reveal screen only reads the name, so ownership has to be written here, before it loads.
    writeOwnershipFlag(prefStore(engine), utils, box.skarmerName, kOwned);
    engine.loadScene(scenes::CharactersDropped);
  } else {
    panel.show(kOutOfSyns);
  }
}

std::u16string gotFighterNote(std::u16string_view flagKey) {
  const Character* fighter = findByFlagKey(flagKey);
  // An unknown fighter and one with an empty display name both fall back to the flag key, so the
  // note still names something.
  return gotNote(fighter && !fighter->displayName.empty() ? fighter->displayName : flagKey);
}

// The balance is credited here, so also loading the reward screen for the same reply would add the
// prize twice.
std::u16string storeLateBoxPrize(Engine& engine, const UtilsMy& utils, std::u16string reply) {
  const Answer<Box> received = readBoxReply(std::move(reply));
  if (!received) return u"";
  const Box& box = *received;
  // A refusal spent nothing and stores nothing.
  if (box.code == box_codes::Refused) return u"";
  StoredPrefs prefs(prefStore(engine), utils);
  prefs.setInt(keys::BoxCode, box.code);
  if (box.code == box_codes::Coins || box.code == box_codes::Gems) {
    prefs.setInt(keys::CoinsNew, box.coins);
    prefs.setInt(keys::GemsNew, box.gems);
    prefs.setString(keys::Reason, box.Reason);
    const bool coins = box.code == box_codes::Coins;
    const std::u16string_view key = coins ? keys::Coins : keys::Gems;
    // With code 1, 15 gems and a stored balance of 40, the key is Gems, the prize is 15, "55" is
    // stored and the note is made from "15 gems".
    const int32_t prize = coins ? box.coins : box.gems;
    // The reward screen's addition, wrapping as it does.
    const auto sum = static_cast<int32_t>(static_cast<uint32_t>(prefs.getNumber(key)) + static_cast<uint32_t>(prize));
    prefs.setString(key, formatInt(sum));
    prefs.save();
    return gotNote(formatInt(prize) + (coins ? u" coins" : u" gems"));
  }
  if (box.code == box_codes::Character) {
    prefs.setString(keys::NewSkarmer, box.skarmerName);
    writeOwnershipFlag(prefStore(engine), utils, box.skarmerName, kOwned);
    return gotFighterNote(box.skarmerName);
  }
  // A code the game has no meaning for grants nothing it can name.
  return u"";
}

}  // namespace skarm
