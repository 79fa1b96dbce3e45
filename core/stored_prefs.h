// Reads and writes catalogue entries of the device store with their encodings: the
// controllers name a key ("coins") and get or give the plain value.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

#include "core/store_keys.h"
#include "core/utils_my.h"

namespace skarm {

class PrefStore;

class StoredPrefs {
 public:
  explicit StoredPrefs(PrefStore& store, UtilsMy utils = UtilsMy()) : store_(store), utils_(std::move(utils)) {}

  // The plain text of a string entry ("" when absent). A name outside the catalogue is read
  // and written as a plain key with a plain value.
  std::u16string getString(std::u16string_view name) const;
  std::u16string getString(std::u16string_view name, std::u16string_view fallback) const;
  void setString(std::u16string_view name, std::u16string_view plainValue);
  int32_t getInt(std::u16string_view name, int32_t fallback = 0) const;
  void setInt(std::u16string_view name, int32_t value);
  // A decimal text entry as a number; empty or unparsable text counts as 0.
  int32_t getNumber(std::u16string_view name) const;
  bool hasKey(std::u16string_view name) const;

  // The key as stored.
  std::u16string storedKey(std::u16string_view name) const;
  bool save();

  const UtilsMy& utils() const { return utils_; }
  PrefStore& store() const { return store_; }

 private:
  // Both take the catalogue entry already looked up (null outside the catalogue).
  std::u16string keyOf(const PrefKeySpec* entry, std::u16string_view name) const;
  std::u16string readString(const PrefKeySpec* entry, const std::u16string& key) const;

  PrefStore& store_;
  UtilsMy utils_;
};

}  // namespace skarm
