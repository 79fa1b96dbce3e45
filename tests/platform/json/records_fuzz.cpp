// libFuzzer target for reading server replies: any bytes, as UTF-8 text or as raw code units,
// must give a record or no record, and a record read must survive being written and read again.
#include <cstdint>
#include <cstdlib>
#include <string_view>

#include "net/records_json.h"
#include "platform/json/json_record.h"
#include "platform/text/utf.h"

namespace {

void check(bool ok) {
  if (!ok) std::abort();
}

void readAll(std::u16string_view text) {
  if (const auto record = skarm::JsonRecord::parse(text)) {
    int32_t n = 0;
    std::u16string s;
    record->readInt("code", n);
    record->readString("name", s);
  }
  if (const auto account = skarm::readAccount(text)) {
    const auto again = skarm::readAccount(skarm::fromUtf8(skarm::writeAccount(*account)));
    check(again && again->ID == account->ID && again->coins == account->coins && again->code == account->code);
  }
  if (const auto box = skarm::readBox(text)) {
    const auto again = skarm::readBox(skarm::fromUtf8(skarm::writeBox(*box)));
    check(again && again->code == box->code && again->coins == box->coins && again->gems == box->gems);
  }
  if (const auto shop = skarm::readShop(text)) {
    const auto again = skarm::readShop(skarm::fromUtf8(skarm::writeShop(*shop)));
    check(again && again->code == shop->code);
  }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const std::string_view bytes(reinterpret_cast<const char*>(data), size);
  readAll(skarm::fromUtf8(bytes));
  readAll(skarm::fromBytes16(bytes));
  return 0;
}
