#include "menu/info_screen.h"

#include "core/settings.h"
#include "platform/engine/fields.h"
#include "platform/text/utf.h"
#include "platform/ui/elements.h"

namespace skarm {

void InfoScreen::visitFields(FieldVisitor& v) {
  v.field("versionText", versionText);
  v.field("serverText", serverText);
}

void InfoScreen::start() {
  // The same version text the start-up sends to the server.
  if (versionText) versionText->text = u"Skarmers version 1.0";
  if (serverText) serverText->text = u"Game server: " + fromUtf8(currentSettings().ServerBaseUrl);
}

}  // namespace skarm
