#include "shop/promo_activate.h"

#include <optional>
#include <string>

#include "core/protocol.h"
#include "core/store_keys.h"
#include "core/stored_prefs.h"
#include "net/event_report.h"
#include "platform/engine/engine.h"
#include "platform/engine/fields.h"
#include "platform/engine/object.h"
#include "platform/http/form_fields.h"
#include "platform/http/http_client.h"
#include "platform/http/http_system.h"
#include "platform/http/reply_wait.h"
#include "platform/store/store_system.h"
#include "platform/text/numbers.h"
#include "platform/ui/elements.h"

namespace skarm {

namespace {

bool isSpace(char16_t c) { return c == u' ' || c == u'\t' || c == u'\n' || c == u'\r' || c == u'\v' || c == u'\f'; }

// A grant is a signed 32-bit decimal number; blanks around it are allowed, nothing else.
std::optional<int32_t> readGrant(std::u16string_view reply) {
  while (!reply.empty() && isSpace(reply.front())) reply.remove_prefix(1);
  while (!reply.empty() && isSpace(reply.back())) reply.remove_suffix(1);
  if (!reply.empty() && reply.front() == u'+') {
    reply.remove_prefix(1);
    if (reply.empty() || reply.front() == u'-') return std::nullopt;
  }
  return parseInt32(reply);
}

void setShown(const Ref<Object>& object, bool shown) {
  if (object) object->setActive(shown);
}

}  // namespace

void PromoActivate::visitFields(FieldVisitor& v) {
  v.field("input", input);
  v.field("errorPromo", errorPromo);
  v.field("promoA", promoA);
}

void PromoActivate::activatePromoB() {
  const bool typed = input && !input->text().empty();
  if (typed) startRoutine(activatePromo());
  else setShown(errorPromo, true);
}

Routine PromoActivate::activatePromo() {
  StoredPrefs prefs(prefStore(engine()), utils);
  // The code exactly as typed, blanks included: the server compares it byte for byte.
  FormFields form;
  form.add(protocol::FieldPromo, input ? input->text() : std::u16string());
  form.add(protocol::FieldPromoToken, prefs.getString(keys::Token));
  const std::u16string reply = co_await waitForReply(httpClient(engine()).post(serverUrl(protocol::PromoPath), form));
  if (reply == protocol::ReplyNo) {
    setShown(promoA, false);
    setShown(errorPromo, true);
    co_return;
  }
  // Anything that is neither "no." nor a number (an empty reply when the server was not
  // reached) changes nothing.
  const std::optional<int32_t> grant = readGrant(reply);
  if (!grant) co_return;
  // Read and written in one step when this reply arrives, so two grants both count.
  const int32_t balance = prefs.getNumber(keys::Coins);
  const int32_t sum = static_cast<int32_t>(static_cast<uint32_t>(balance) + static_cast<uint32_t>(*grant));
  prefs.setString(keys::Coins, formatInt(sum));
  setShown(errorPromo, false);
  setShown(promoA, true);
}

}  // namespace skarm
