/*
 * Asks for a rewarded advert and turns its outcome into a prize. The box screens pass in a
 * callback that brings the result back to the prize step. That step draws on the device, checks
 * the ownership flag and picks the next scene.
 */
#include "boxes/box_advert.h"

#include "boxes/box_scenes.h"
#include "boxes/ownership_flag.h"
#include "core/settings.h"
#include "core/store_keys.h"
#include "core/stored_prefs.h"
#include "platform/engine/engine.h"
#include "platform/store/store_system.h"

namespace skarm {

void requestAdvert(Engine& engine, std::function<void(ShowResult)> onFinish) {
  AdService* ads = adServiceOf(engine);
  if (!ads) return;
  if (ads->isSupported()) ads->initialize(currentSettings().AdGameId, false);
  // Readiness is asked straight after initialising, so a press made before an advert has loaded
  // ends here and onFinish is dropped uncalled.
  if (!ads->isReady(kRewardedPlacement)) return;
  ads->show(kRewardedPlacement, std::move(onFinish));
}

void advertPrize(Engine& engine, const UtilsMy& utils, ShowResult result, std::u16string& newString,
                 std::string_view rewardScene, const std::function<void(const std::u16string&)>& granted) {
  if (result != ShowResult::Finished) return;
  if (engine.random().range(0, kAdvertDrawBound) != kAdvertCharacterDraw) {
    engine.loadScene(rewardScene);
    return;
  }
  newString = std::u16string(kAdvertPrizes[engine.random().range(0, static_cast<int>(kAdvertPrizes.size()))]);
  const std::u16string flag = readOwnershipFlag(prefStore(engine), utils, newString);
  if (flag == kOwned) {
    engine.loadScene(rewardScene);
  } else if (flag.empty()) {
    // The free box starts its server report from this callback, so it runs before the scene
    // change; the big box passes null.
    if (granted) granted(newString);
    StoredPrefs prefs(prefStore(engine), utils);
    prefs.setString(keys::NewSkarmer, newString);
    writeOwnershipFlag(prefStore(engine), utils, newString, kOwned);
    prefs.save();
    engine.loadScene(scenes::CharactersDropped);
  }
  // A flag holding anything else ("False" among them) leaves the player where they are.
}

}  // namespace skarm
