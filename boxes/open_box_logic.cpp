#include "boxes/open_box_logic.h"

#include "boxes/box_advert.h"
#include "boxes/box_result.h"
#include "boxes/box_scenes.h"
#include "core/protocol.h"
#include "net/event_report.h"
#include "net/server_requests.h"
#include "platform/engine/engine.h"
#include "platform/engine/fields.h"
#include "platform/ui/elements.h"

namespace skarm {

void OpenBoxLogic::visitFields(FieldVisitor& v) {
  v.field("panelErrorBoxOpen", panelErrorBoxOpen);
  v.field("textPanel", textPanel);
}

void OpenBoxLogic::Open() { startRoutine(timestampNow()); }

Routine OpenBoxLogic::timestampNow() {
  const Answer<Box> received = co_await requestBox(engine(), protocol::events::OpenBoxFree, u"box");
  engine().log(received.reply());
  // A reply that is no box record (nothing arrived, an error page) changes nothing at all.
  if (!received) co_return;
  box = *received;
  dayPassed();
}

void OpenBoxLogic::dayPassed() {
  // Its coins or gems show on the free box's own screen, not under the big box's title.
  handleBoxResult(engine(), utils, box, BoxPanel{panelErrorBoxOpen, textPanel}, KeepReason::No, scenes::BoxOpen);
}

void OpenBoxLogic::openWitchAds() {
  requestAdvert(engine(), [self = Ref<OpenBoxLogic>(this)](ShowResult result) {
    // The advert may outlive the screen that asked for it.
    if (self && self->isActiveAndEnabled()) self->OpenBoxWitchAds(result);
  });
}

void OpenBoxLogic::OpenBoxWitchAds(ShowResult result) {
  advertPrize(engine(), utils, result, newString, scenes::BoxOpen, [this](const std::u16string& name) {
    startRoutine(sendEvent(std::u16string(protocol::events::SkarmersUnlock), name));
  });
}

Routine OpenBoxLogic::sendEvent(std::u16string name, std::u16string valuee) {
  return reportEvent(engine(), std::move(name), std::move(valuee));
}

}  // namespace skarm
