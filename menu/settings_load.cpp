/*
 * Turns two stored values into what the settings screen shows at its start: the player's name
 * decides whether the two developer objects are switched on, and the camera value decides the
 * button's label. Nothing here writes to the store, and a reference that is not set is skipped.
 */
#include "menu/settings_load.h"

#include "core/settings.h"
#include "core/store_keys.h"
#include "core/stored_prefs.h"
#include "platform/engine/engine.h"
#include "platform/engine/fields.h"
#include "platform/store/pref_store.h"
#include "platform/store/store_system.h"
#include "platform/ui/elements.h"

namespace skarm {

void SettingsLoad::visitFields(FieldVisitor& v) {
  v.field("debug", debug);
  v.field("developer", developer);
  v.field("buttonCame", buttonCame);
}

// The match is exact: only "True" gives the OFF label, so an empty value or a differently cased
// "true" gives ON.
std::u16string_view SettingsLoad::cameraLabel(std::u16string_view stored) {
  return stored == u"True" ? u"3D CAME OFF" : u"3D CAME ON";
}

bool SettingsLoad::isDeveloperName(std::u16string_view name) {
  for (const std::u16string& developerName : currentSettings().DeveloperNames)
    if (name == developerName) return true;
  return false;
}

void SettingsLoad::start() {
  StoredPrefs prefs(prefStore(engine()), utils);
  // The name is read with the direct form of the cipher, as the game always did here.
  const std::u16string name = utils.EncryptOrDecryptPrefs(
      prefStore(engine()).getString(prefs.storedKey(keys::NamePlayer)));
  if (isDeveloperName(name)) statusDeveloper();
  if (buttonCame) buttonCame->text = std::u16string(cameraLabel(prefs.getString(keys::Camera3D)));
}

void SettingsLoad::statusDeveloper() {
  if (debug) debug->setActive(true);
  if (developer) developer->setActive(true);
}

}  // namespace skarm
