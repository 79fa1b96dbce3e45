#include "shop/promo_activate.h"

#include <optional>
#include <string>

#include "core/protocol.h"
#include "core/store_keys.h"
#include "core/stored_prefs.h"
#include "net/late_reply.h"
#include "net/server_requests.h"
#include "platform/engine/engine.h"
#include "platform/engine/fields.h"
#include "platform/engine/object.h"
#include "platform/store/store_system.h"
#include "platform/text/numbers.h"
#include "platform/ui/elements.h"

namespace skarm {

namespace {

void setShown(const Ref<Object>& object, bool shown) {
  if (object) object->setActive(shown);
}

// Read and written in one step when the reply arrives, so two grants both count.
void addCoins(StoredPrefs prefs, int32_t grant) {
  const int32_t balance = prefs.getNumber(keys::Coins);
  const int32_t sum = static_cast<int32_t>(static_cast<uint32_t>(balance) + static_cast<uint32_t>(grant));
  prefs.setString(keys::Coins, formatInt(sum));
}

}  // namespace

void PromoActivate::visitFields(FieldVisitor& v) {
  v.field("input", input);
  v.field("errorPromo", errorPromo);
  v.field("promoA", promoA);
  v.field("redeemButton", redeemButton);
}

void PromoActivate::activatePromoB() {
  const bool typed = input && !input->text().empty();
  // A second tap while the code is on its way would only spend it twice.
  if (typed && wait_.inFlight()) return;
  if (typed) startRoutine(activatePromo());
  else setShown(errorPromo, true);
}

Routine PromoActivate::activatePromo() {
  StoredPrefs prefs(prefStore(engine()), utils);
  // The code exactly as typed, blanks included: the server compares it byte for byte.
  const std::u16string code = input ? input->text() : std::u16string();
  std::optional<ButtonWait::Scope> sent = wait_.begin(redeemButton);
  AnswerAwaiter<int32_t> asked = requestPromo(engine(), code);
  // The code is spent on the server even when this screen is gone before the reply.
  LateReply late(engine(), asked.wait.request, [utils = utils](Engine& e, std::u16string reply) {
    const Answer<int32_t> granted = readPromoReply(std::move(reply));
    if (!granted) return std::u16string();
    addCoins(StoredPrefs(prefStore(e), utils), *granted);
    return gotNote(formatInt(*granted) + u" coins");
  });
  const Answer<int32_t> grant = co_await asked;
  late.taken();
  sent.reset();
  if (grant.refusedFor(RefusalReason::Declined)) {
    setShown(promoA, false);
    setShown(errorPromo, true);
    co_return;
  }
  // Anything that is neither "no." nor a number (an empty reply when the server was not
  // reached) changes nothing.
  if (!grant) co_return;
  addCoins(prefs, *grant);
  setShown(errorPromo, false);
  setShown(promoA, true);
}

}  // namespace skarm
