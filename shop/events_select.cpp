/*
 * The header's four Select methods pass fixed mode names to one function, which saves the choice
 * before requesting the scene change.
 */
#include "shop/events_select.h"

#include "core/store_keys.h"
#include "core/stored_prefs.h"
#include "platform/engine/engine.h"
#include "platform/store/store_system.h"

namespace skarm {

void EventsSelect::select(std::u16string_view mode) {
  StoredPrefs prefs(prefStore(engine()), utils);
  prefs.setString(keys::GameMode, mode);
  prefs.save();
  engine().loadScene("MenuScene");
}

}  // namespace skarm
