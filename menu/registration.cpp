#include "menu/registration.h"

#include "core/name_rule.h"
#include "core/protocol.h"
#include "core/store_keys.h"
#include "core/stored_prefs.h"
#include "net/event_report.h"
#include "platform/engine/engine.h"
#include "platform/engine/fields.h"
#include "platform/store/store_system.h"
#include "platform/ui/elements.h"

namespace skarm {

namespace {
void setActive(const Ref<Object>& o, bool active) {
  if (o) o->setActive(active);
}
}  // namespace

void Registration::visitFields(FieldVisitor& v) {
  v.field("scene1", scene1);
  v.field("input", input);
  v.field("scene2", scene2);
  v.field("TextError", TextError);
  v.field("playerName", playerName);
}

void Registration::start() {
  // What the server would refuse in a name cannot be typed, so the name kept here is the one
  // it keeps.
  if (input) input->acceptsCharacter = nameCharacterAllowed;
  StoredPrefs prefs(prefStore(engine()), utils);
  // The server sends the text "null" for an account that has no name yet.
  if (prefs.getString(keys::NamePlayer) == u"null") setActive(scene1, true);
}

void Registration::saveName() {
  const std::u16string name = input ? input->text() : std::u16string();
  if (name.empty()) {
    setActive(TextError, true);
    return;
  }
  StoredPrefs prefs(prefStore(engine()), utils);
  prefs.setString(keys::NamePlayer, name);
  if (playerName) playerName->text = name;
  sendEvent(std::u16string(protocol::events::EditName), name);
  setActive(scene2, true);
  setActive(scene1, false);
}

void Registration::succesPolitika() {
  setActive(scene1, false);
  setActive(scene2, false);
}

void Registration::sendEvent(std::u16string name, std::u16string valuee) {
  startRoutine(reportEvent(engine(), std::move(name), std::move(valuee)));
}

}  // namespace skarm
