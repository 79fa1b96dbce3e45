#include "boxes/box_big_open_logic.h"

#include "boxes/box_advert.h"
#include "boxes/box_result.h"
#include "boxes/box_scenes.h"
#include "core/protocol.h"
#include "net/server_requests.h"
#include "platform/engine/engine.h"
#include "platform/engine/fields.h"
#include "platform/ui/elements.h"

namespace skarm {

void BoxBigOpenLogic::visitFields(FieldVisitor& v) {
  v.field("panelErrorBoxOpen", panelErrorBoxOpen);
  v.field("textPanel", textPanel);
}

void BoxBigOpenLogic::OpenBig() { startRoutine(timestampNowBig()); }
void BoxBigOpenLogic::OpenByGold() { startRoutine(sendEventBigByGold()); }
void BoxBigOpenLogic::OpenByGems() { startRoutine(sendEventBigByGems()); }

Routine BoxBigOpenLogic::timestampNowBig() {
  return openRoutine(protocol::events::OpenBoxFree, u"big", true, &BoxBigOpenLogic::dayPassedBig);
}
Routine BoxBigOpenLogic::sendEventBigByGold() {
  return openRoutine(protocol::events::OpenBoxPay, u"big_gold", false, &BoxBigOpenLogic::OpenByGoldBox);
}
Routine BoxBigOpenLogic::sendEventBigByGems() {
  return openRoutine(protocol::events::OpenBoxPay, u"big_gems", false, &BoxBigOpenLogic::OpenByGemsBox);
}

Routine BoxBigOpenLogic::openRoutine(std::u16string_view eventName, std::u16string_view value, bool logReply,
                                     void (BoxBigOpenLogic::*handler)()) {
  // The report is built and posted before the first suspension, while the views still
  // point at the caller's constants.
  const Answer<Box> received = co_await requestBox(engine(), eventName, value);
  if (logReply) engine().log(received.reply());
  if (!received) co_return;
  box = *received;
  (this->*handler)();
}

void BoxBigOpenLogic::dayPassedBig() {
  handleBoxResult(engine(), utils, box, BoxPanel{panelErrorBoxOpen, textPanel}, KeepReason::No, scenes::BoxBigOpen);
}
void BoxBigOpenLogic::OpenByGoldBox() {
  handleBoxResult(engine(), utils, box, BoxPanel{panelErrorBoxOpen, textPanel}, KeepReason::Yes, scenes::BoxBigOpen);
}
void BoxBigOpenLogic::OpenByGemsBox() {
  handleBoxResult(engine(), utils, box, BoxPanel{panelErrorBoxOpen, textPanel}, KeepReason::Yes, scenes::BoxBigOpen);
}

void BoxBigOpenLogic::openWitchAds() {
  requestAdvert(engine(), [self = Ref<BoxBigOpenLogic>(this)](ShowResult result) {
    if (self && self->isActiveAndEnabled()) self->OpenBoxWitchAds(result);
  });
}

void BoxBigOpenLogic::OpenBoxWitchAds(ShowResult result) {
  // The big box's advert shows its own reward screen and tells the server nothing.
  advertPrize(engine(), utils, result, newString, scenes::BoxBigOpen, nullptr);
}

}  // namespace skarm
