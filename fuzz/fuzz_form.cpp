// Form bodies as they arrive: parsing never fails badly, and what it accepts survives the
// game's own encoding unchanged.
#include "fuzz_target.h"
#include "server/form.h"

using namespace skarm::server;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const std::string_view body(reinterpret_cast<const char*>(data), size);
  auto form = parseForm(body);
  if (!form) return 0;
  for (const auto& [key, value] : form->fields) SKARM_FUZZ_CHECK(isUtf8(key) && isUtf8(value));
  auto again = parseForm(encodeForm(form->fields));
  SKARM_FUZZ_CHECK(again.has_value());
  SKARM_FUZZ_CHECK(again->fields == form->fields);
  return 0;
}
