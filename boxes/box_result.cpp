#include "boxes/box_result.h"

#include "boxes/box_scenes.h"
#include "boxes/ownership_flag.h"
#include "core/store_keys.h"
#include "core/stored_prefs.h"
#include "platform/engine/engine.h"
#include "platform/store/store_system.h"
#include "platform/ui/elements.h"

namespace skarm {

void BoxPanel::show(std::u16string_view message) const {
  if (panel) panel->setActive(true);
  if (text) text->text = std::u16string(message);
}

void handleBoxResult(Engine& engine, const UtilsMy& utils, const Box& box, const BoxPanel& panel, KeepReason keep,
                     std::string_view rewardScene) {
  if (box.code == box_codes::Refused) {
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
    writeOwnershipFlag(prefStore(engine), utils, box.skarmerName, kOwned);
    engine.loadScene(scenes::CharactersDropped);
  } else {
    panel.show(kOutOfSyns);
  }
}

}  // namespace skarm
