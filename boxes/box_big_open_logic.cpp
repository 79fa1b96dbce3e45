#include "boxes/box_big_open_logic.h"

#include "boxes/box_advert.h"
#include "boxes/box_result.h"
#include "boxes/box_scenes.h"
#include "core/protocol.h"
#include "net/late_reply.h"
#include "net/server_requests.h"
#include "platform/engine/engine.h"
#include "platform/engine/fields.h"
#include "platform/text/numbers.h"
#include "platform/ui/elements.h"

namespace skarm {

void BoxBigOpenLogic::visitFields(FieldVisitor& v) {
  v.field("panelErrorBoxOpen", panelErrorBoxOpen);
  v.field("textPanel", textPanel);
  v.field("goldPrice", goldPrice);
  v.field("gemsPrice", gemsPrice);
  v.field("goldButton", goldButton);
  v.field("gemsButton", gemsButton);
}

void BoxBigOpenLogic::start() {
  // The player sees what a tap spends before tapping.
  if (goldPrice) startRoutine(showPrice(PaidBigBox::Gold, goldPrice));
  if (gemsPrice) startRoutine(showPrice(PaidBigBox::Gems, gemsPrice));
}

Routine BoxBigOpenLogic::showPrice(PaidBigBox which, Ref<Text> label) {
  const Answer<int32_t> price = co_await requestBigBoxPrice(engine(), which);
  if (!price) {
    engine().log("big box price: " + price.why());
    co_return;
  }
  if (label) label->text = formatInt(*price) + (which == PaidBigBox::Gold ? u" coins" : u" gems");
}

void BoxBigOpenLogic::OpenBig() { startRoutine(timestampNowBig()); }
// A second tap while the first purchase is on its way would buy a second box unseen.
void BoxBigOpenLogic::OpenByGold() {
  if (!goldWait_.inFlight()) startRoutine(sendEventBigByGold());
}
void BoxBigOpenLogic::OpenByGems() {
  if (!gemsWait_.inFlight()) startRoutine(sendEventBigByGems());
}

Routine BoxBigOpenLogic::timestampNowBig() {
  return openRoutine(protocol::events::OpenBoxFree, u"big", true, &BoxBigOpenLogic::dayPassedBig, std::nullopt);
}
Routine BoxBigOpenLogic::sendEventBigByGold() {
  return openRoutine(protocol::events::OpenBoxPay, u"big_gold", false, &BoxBigOpenLogic::OpenByGoldBox,
                     goldWait_.begin(goldButton));
}
Routine BoxBigOpenLogic::sendEventBigByGems() {
  return openRoutine(protocol::events::OpenBoxPay, u"big_gems", false, &BoxBigOpenLogic::OpenByGemsBox,
                     gemsWait_.begin(gemsButton));
}

Routine BoxBigOpenLogic::openRoutine(std::u16string_view eventName, std::u16string_view value, bool logReply,
                                     void (BoxBigOpenLogic::*handler)(), std::optional<ButtonWait::Scope> paid) {
  // The report is built and posted before the first suspension, while the views still
  // point at the caller's constants.
  AnswerAwaiter<Box> asked = requestBox(engine(), eventName, value);
  // A purchase's reply is still the player's when this screen is gone before it.
  std::optional<LateReply> late;
  if (paid)
    late.emplace(engine(), asked.wait.request, [utils = utils](Engine& e, std::u16string reply) {
      return storeLateBoxPrize(e, utils, std::move(reply));
    });
  const Answer<Box> received = co_await asked;
  if (late) late->taken();
  if (logReply) engine().log(received.reply());
  paid.reset();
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
