#include "core/records.h"

namespace skarm {

const std::u16string* Account::flag(std::u16string_view k) const {
  if (k == u"Varla") return &Varla;
  if (k == u"Pimi") return &Pimi;
  if (k == u"Tarko") return &Tarko;
  if (k == u"Kazo") return &Kazo;
  if (k == u"Tikk") return &Tikk;
  if (k == u"Quenna") return &Quenna;
  if (k == u"Ravik") return &Ravik;
  if (k == u"Zuda") return &Zuda;
  if (k == u"Nilo") return &Nilo;
  if (k == u"Ozzi") return &Ozzi;
  if (k == u"Gorv") return &Gorv;
  if (k == u"Nebb") return &Nebb;
  return nullptr;
}

std::u16string* Account::flag(std::u16string_view k) {
  return const_cast<std::u16string*>(static_cast<const Account*>(this)->flag(k));
}

}  // namespace skarm
