#include "shop/icon_edit.h"

#include "core/protocol.h"
#include "core/store_keys.h"
#include "core/stored_prefs.h"
#include "net/event_report.h"
#include "platform/engine/engine.h"
#include "platform/store/store_system.h"

namespace skarm {

void IconEdit::edit(std::u16string_view icon) {
  StoredPrefs prefs(prefStore(engine()), utils);
  prefs.setString(keys::PlayerIcon, icon);
  prefs.save();
  // The report leaves inside this call, so the scene switch below cannot stop it.
  sendEvent(std::u16string(protocol::events::EditIcon), std::u16string(icon));
  engine().loadScene("MenuScene");
}

void IconEdit::sendEvent(std::u16string name, std::u16string valuee) {
  startRoutine(reportEvent(engine(), std::move(name), std::move(valuee)));
}

}  // namespace skarm
