// What the game reads from the server: the Account, Box and Shop records and the plain-text
// replies (a token, "ban.", "no.", a number of coins, a price). Whatever arrives, reading
// ends with a record or none, and a record read once reads back the same after writing it.
#include "fuzz_target.h"
#include "net/records_json.h"
#include "net/server_replies.h"
#include "platform/text/numbers.h"
#include "platform/text/utf.h"

using namespace skarm;

namespace {

// Every request's reader gives a value or a refusal with a reason, and keeps the reply as it came.
template <typename T>
void answer(const std::u16string& text, Answer<T> (*read)(std::u16string)) {
  const Answer<T> got = read(text);
  SKARM_FUZZ_CHECK(got.reply() == text);
  SKARM_FUZZ_CHECK(static_cast<bool>(got) == got.why().empty());
  if (!got) SKARM_FUZZ_CHECK(got.refusedFor(RefusalReason::NotReached) == text.empty());
}

template <typename Record, typename Read, typename Write>
void roundTrip(const std::u16string& text, Read read, Write write) {
  std::optional<Record> first = read(text);
  if (!first) return;
  const std::string written = write(*first);
  std::optional<Record> again = read(fromUtf8(written));
  SKARM_FUZZ_CHECK(again.has_value());
  SKARM_FUZZ_CHECK(write(*again) == written);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const std::string_view bytes(reinterpret_cast<const char*>(data), size);
  // Replies arrive as bytes and are read as UTF-8 text, as the HTTP client does.
  const std::u16string text = fromUtf8(bytes);
  SKARM_FUZZ_CHECK(fromUtf8(toUtf8(text)) == text);
  // Both programs check UTF-8 by one rule: well-formed is what reads back without a change.
  SKARM_FUZZ_CHECK(isUtf8(bytes) == (toUtf8(text) == bytes));
  roundTrip<Account>(text, readAccount, writeAccount);
  roundTrip<Box>(text, readBox, writeBox);
  roundTrip<Shop>(text, readShop, writeShop);
  answer(text, readCreateReply);
  answer(text, readLoginReply);
  answer(text, readBoxReply);
  answer(text, readShopReply);
  answer(text, readPromoReply);
  answer(text, readSlotReply);
  // Plain-text numbers: strict, and what they accept prints back the same.
  if (auto n = parseInt32(text)) {
    SKARM_FUZZ_CHECK(formatInt(*n) == text || text == u"-0" || text.front() == u'0' || text.substr(0, 2) == u"-0");
    SKARM_FUZZ_CHECK(parseInt32(formatInt(*n)) == n);
  }
  SKARM_FUZZ_CHECK(parseInt32(bytes) == parseInt32(fromUtf8(bytes)) || !parseInt32(bytes));
  (void)parseInt32OrZero(text);
  return 0;
}
