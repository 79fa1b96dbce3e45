// One value per entry of a roster listing (a model, a button, a picture), held in the
// listing's order and visited under the names the rows give it. The controllers' per-character
// scene fields are these, so a new row in the roster is a new field everywhere it belongs.
//
//   RosterFields<Ref<Object>> models{modelListing()};
//   void visitFields(FieldVisitor& v) override { models.visit(v); }
//   if (Ref<Object>* m = models.find(chosen.battleId)) ...
#pragma once

#include <cstddef>
#include <span>
#include <string_view>
#include <vector>

#include "core/roster.h"

namespace skarm {

template <class T>
class RosterFields {
 public:
  explicit RosterFields(std::span<const RosterListing> listing) : listing_(listing), values_(listing.size()) {}

  // The value of the entry whose key is exactly `key`; nullptr when none is.
  T* find(std::u16string_view key) {
    for (size_t i = 0; i < listing_.size(); ++i)
      if (listing_[i].key == key) return &values_[i];
    return nullptr;
  }
  const T* find(std::u16string_view key) const { return const_cast<RosterFields*>(this)->find(key); }

  // Every value as a field of the visitor (a FieldVisitor), under its entry's name.
  template <class Visitor>
  void visit(Visitor& v) {
    for (size_t i = 0; i < listing_.size(); ++i) v.field(listing_[i].name.data(), values_[i]);
  }

  std::span<const RosterListing> listing() const { return listing_; }
  T& operator[](size_t i) { return values_[i]; }
  const T& operator[](size_t i) const { return values_[i]; }
  size_t size() const { return values_.size(); }

 private:
  std::span<const RosterListing> listing_;
  std::vector<T> values_;
};

}  // namespace skarm
