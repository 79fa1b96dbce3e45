/*
 * Handles the settings screen's buttons: the name panel, the 3D camera switch and the developer
 * shortcuts. Each change goes through a StoredPrefs made for that call and is saved before the
 * method returns. Only a new name is also reported to the server; the developer actions write to
 * the device store alone.
 */
#include "menu/setting_logic.h"

#include <algorithm>
#include <limits>

#include "core/name_rule.h"
#include "core/protocol.h"
#include "core/roster.h"
#include "core/store_keys.h"
#include "core/stored_prefs.h"
#include "menu/settings_load.h"
#include "net/event_report.h"
#include "platform/engine/engine.h"
#include "platform/engine/fields.h"
#include "platform/store/store_system.h"
#include "platform/text/numbers.h"
#include "platform/ui/elements.h"

namespace skarm {

namespace {
void setActive(const Ref<Object>& o, bool active) {
  if (o) o->setActive(active);
}
}  // namespace

void SettingLogic::visitFields(FieldVisitor& v) {
  v.field("input", input);
  v.field("panelNameError", panelNameError);
  v.field("panelName", panelName);
  v.field("buttonCame", buttonCame);
}

void SettingLogic::start() {
  // What the server would refuse in a name cannot be typed, so the name kept here is the one
  // it keeps.
  if (input) input->acceptsCharacter = nameCharacterAllowed;
}

void SettingLogic::panelNameActive() { setActive(panelName, true); }
void SettingLogic::panelNameClose() { setActive(panelName, false); }
void SettingLogic::PanelErrorNameNull() { setActive(panelNameError, true); }
void SettingLogic::PanelErrorNameNullClose() { setActive(panelNameError, false); }

// An empty or missing input stores nothing and leaves the name panel as it is, with the error
// shown. Otherwise the name is stored and saved before the report starts, so keeping it does not
// wait for the server.
void SettingLogic::saveName() {
  const std::u16string name = input ? input->text() : std::u16string();
  if (name.empty()) {
    PanelErrorNameNull();
    return;
  }
  StoredPrefs prefs(prefStore(engine()), utils);
  prefs.setString(keys::NamePlayer, name);
  prefs.save();
  sendEvent(std::u16string(protocol::events::EditName), name);
  panelNameClose();
  // An earlier attempt with an empty name may have left the error showing.
  PanelErrorNameNullClose();
}

void SettingLogic::save3DCame() {
  StoredPrefs prefs(prefStore(engine()), utils);
  // Anything but the exact text "True" counts as off, an empty value included: the first press
  // then stores "True", the next one "False".
  const bool wasOn = prefs.getString(keys::Camera3D) == u"True";
  const std::u16string_view next = wasOn ? u"False" : u"True";
  if (buttonCame) buttonCame->text = std::u16string(SettingsLoad::cameraLabel(next));
  prefs.setString(keys::Camera3D, next);
  prefs.save();
}

void SettingLogic::addToBalance(std::u16string_view key) {
  StoredPrefs prefs(prefStore(engine()), utils);
  // An unreadable balance counts as 0. A balance near the top stops at the largest number
  // the store's readers take: a 32-bit sum would wrap to a large debt, and a larger text
  // would read as 0 next time.
  const int64_t sum = static_cast<int64_t>(prefs.getNumber(key)) + kDeveloperGrant;
  // With 2147483647 stored, the 64-bit sum passes the limit and is cut back to 2147483647, so
  // further presses leave the balance as it is.
  prefs.setString(key, formatInt(std::min<int64_t>(sum, std::numeric_limits<int32_t>::max())));
  prefs.save();
}

void SettingLogic::DebugAddGold() { addToBalance(keys::Coins); }
void SettingLogic::DebugAddGems() { addToBalance(keys::Gems); }

void SettingLogic::DebugBoxTimeReset() {
  StoredPrefs prefs(prefStore(engine()), utils);
  prefs.setString(keys::LastOpenBoxTime, kBoxTimeReset);
  prefs.save();
  prefs.setString(keys::LastOpenBoxBigTime, kBoxTimeReset);
  prefs.save();
}

void SettingLogic::DebugUnlockAll() {
  StoredPrefs prefs(prefStore(engine()), utils);
  for (const Character& c : roster())
    if (c.devUnlocks) prefs.setString(c.flagKey, u"True");
  prefs.save();
}

// devLocks and devUnlocks are separate marks, so this need not undo DebugUnlockAll: a fighter with
// devUnlocks alone stays "True". The fighter chosen under SkarmerBattle is not changed.
void SettingLogic::DebugLockAllSkarmers() {
  StoredPrefs prefs(prefStore(engine()), utils);
  for (const Character& c : roster())
    if (c.devLocks) prefs.setString(c.flagKey, u"False");
  prefs.save();
}

void SettingLogic::sendEvent(std::u16string name, std::u16string valuee) {
  startRoutine(reportEvent(engine(), std::move(name), std::move(valuee)));
}

}  // namespace skarm
