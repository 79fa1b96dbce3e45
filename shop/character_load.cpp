#include "shop/character_load.h"

#include "core/stored_prefs.h"
#include "platform/engine/engine.h"
#include "platform/engine/fields.h"
#include "platform/store/store_system.h"

namespace skarm {

void CharacterLoad::visitFields(FieldVisitor& v) { buttons.visit(v); }

void CharacterLoad::start() {
  StoredPrefs prefs(prefStore(engine()), utils);
  // Only the exact "True" is owned; nothing is ever hidden here.
  for (size_t i = 0; i < buttons.size(); ++i)
    if (buttons[i] && prefs.getString(buttons.listing()[i].key) == u"True") buttons[i]->setActive(true);
}

}  // namespace skarm
