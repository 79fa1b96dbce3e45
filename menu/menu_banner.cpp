#include "menu/menu_banner.h"

#include <string>

#include "platform/engine/fields.h"
#include "platform/engine/object.h"
#include "platform/ui/banner_note.h"
#include "platform/ui/elements.h"

namespace skarm {

void MenuBanner::visitFields(FieldVisitor& v) {
  v.field("banner", banner);
  v.field("message", message);
  v.field("seconds", seconds);
}

void MenuBanner::start() {
  // Taken even without a place to show it, so it never turns up at a later entry.
  std::u16string note = takeMenuBanner();
  if (!banner) return;
  if (note.empty() || !message) {
    banner->setActive(false);
    return;
  }
  message->text = std::move(note);
  banner->setActive(true);
  startRoutine(hideLater());
}

Routine MenuBanner::hideLater() {
  co_await waitSeconds(seconds);
  if (banner) banner->setActive(false);
}

}  // namespace skarm
