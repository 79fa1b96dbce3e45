// The thirteen character models that the battle camera and the chasers choose from by the
// stored battle identifier, compared in this order.
#pragma once

#include <array>
#include <string_view>

#include "platform/engine/fields.h"
#include "platform/engine/object.h"

namespace skarm {

inline constexpr std::array<std::u16string_view, 13> kModelChoiceOrder{
    u"varla",     u"tikk",      u"tarko", u"zuda", u"pimi", u"quenna", u"ravik",
    u"kazobrown", u"tikkvirus", u"nilo",  u"ozzi", u"nebb", u"gorv"};

// The model fields of a controller, in the order above.
template <class Owner>
std::array<Ref<Object>*, 13> modelFields(Owner& o) {
  return {&o.varla,     &o.tikk,      &o.tarko, &o.zuda, &o.pimi, &o.quenna, &o.ravik,
          &o.kazobrown, &o.tikkvirus, &o.nilo,  &o.ozzi, &o.nebb, &o.gorv};
}

// The field of the first identifier equal to `id`, or nullptr.
template <class Owner>
Ref<Object>* modelField(Owner& owner, std::u16string_view id) {
  const auto fields = modelFields(owner);
  for (size_t i = 0; i < kModelChoiceOrder.size(); ++i)
    if (kModelChoiceOrder[i] == id) return fields[i];
  return nullptr;
}

// Declares the model fields of a controller as scene fields, named as the field members.
template <class Owner>
void visitModelFields(FieldVisitor& v, Owner& o) {
  static constexpr std::array<const char*, 13> kNames{"varla",  "tikk",  "tarko",     "zuda",      "pimi",
                                                      "quenna", "ravik", "kazobrown", "tikkvirus", "nilo",
                                                      "ozzi",   "nebb",  "gorv"};
  const auto fields = modelFields(o);
  for (size_t i = 0; i < fields.size(); ++i) v.field(kNames[i], *fields[i]);
}

}  // namespace skarm
