#include "core/settings.h"

#include <toml++/toml.h>

#include "build_settings.h"
#include "platform/text/utf.h"

namespace skarm {

namespace {
Settings& current() {
  static Settings settings = Settings::defaults();
  return settings;
}
}  // namespace

Settings Settings::defaults() {
  Settings s;
  s.ServerBaseUrl = build::kServerBaseUrl;
  s.EventChecksumFactor = build::kEventChecksumFactor;
  s.keyEncryptStorage = fromUtf8(build::kCipherKey);
  s.AdGameId = build::kAdGameId;
  s.DeveloperNames = {fromUtf8(build::kDeveloperName1), fromUtf8(build::kDeveloperName2)};
  s.SocialGroupUrl = build::kSocialGroupUrl;
  return s;
}

namespace {

// Each reader takes one key of the settings file into `next` and returns why its value is
// refused, or an empty text when the key is absent or taken.

std::string readPlainString(const toml::table& table, std::string_view key, std::string& out) {
  auto node = table[key];
  if (!node) return {};
  auto v = node.value<std::string>();
  if (!v) return std::string(key) + " must be a string";
  out = *v;
  return {};
}

std::string readServerBaseUrl(const toml::table& table, Settings& next) {
  auto node = table["ServerBaseUrl"];
  if (!node) return {};
  auto v = node.value<std::string>();
  if (!v || v->empty()) return "ServerBaseUrl must be a non-empty string";
  next.ServerBaseUrl = *v;
  return {};
}

std::string readEventChecksumFactor(const toml::table& table, Settings& next) {
  auto node = table["EventChecksumFactor"];
  if (!node) return {};
  // A float such as 1e300 would be converted to an integer without a range check.
  const auto v = node.is_integer() ? node.value<int64_t>() : std::nullopt;
  if (!v || *v <= 0 || *v > 1000000) return "EventChecksumFactor must be a positive integer";
  next.EventChecksumFactor = static_cast<int>(*v);
  return {};
}

std::string readKeyEncryptStorage(const toml::table& table, Settings& next) {
  auto node = table["keyEncryptStorage"];
  if (!node) return {};
  auto v = node.value<std::string>();
  if (!v) return "keyEncryptStorage must be a string";
  std::u16string key = fromUtf8(*v);
  if (key.size() != 40) return "keyEncryptStorage must be exactly 40 characters";
  // An ASCII key keeps ciphered text in the plane of its plain text: no half surrogate
  // pairs, which could not travel as UTF-8.
  for (char16_t c : key)
    if (c == 0 || c > 0x7F) return "keyEncryptStorage must be 40 ASCII characters";
  next.keyEncryptStorage = key;
  return {};
}

std::string readAdGameId(const toml::table& table, Settings& next) {
  return readPlainString(table, "AdGameId", next.AdGameId);
}

std::string readDeveloperNames(const toml::table& table, Settings& next) {
  auto node = table["DeveloperNames"];
  if (!node) return {};
  auto* array = node.as_array();
  if (!array || array->size() != 2 || !(*array)[0].is_string() || !(*array)[1].is_string())
    return "DeveloperNames must be an array of two strings";
  next.DeveloperNames = {fromUtf8(*(*array)[0].value<std::string>()), fromUtf8(*(*array)[1].value<std::string>())};
  return {};
}

std::string readSocialGroupUrl(const toml::table& table, Settings& next) {
  return readPlainString(table, "SocialGroupUrl", next.SocialGroupUrl);
}

std::string readAdverts(const toml::table& table, Settings& next) {
  auto node = table["Adverts"];
  if (!node) return {};
  auto v = node.value<std::string>();
  if (!v || (*v != "local" && *v != "none")) return "Adverts must be \"local\" or \"none\"";
  next.Adverts = *v;
  return {};
}

std::string readRecordBattles(const toml::table& table, Settings& next) {
  auto node = table["RecordBattles"];
  if (!node) return {};
  auto v = node.value<bool>();
  if (!v || !node.is_boolean()) return "RecordBattles must be true or false";
  next.RecordBattles = *v;
  return {};
}

}  // namespace

bool loadSettingsFile(const std::string& path, Settings& settings, std::string& error) {
  toml::table table;
  try {
    table = toml::parse_file(path);
  } catch (const toml::parse_error& e) {
    error = "settings file " + path + ": " + std::string(e.description());
    return false;
  }
  Settings next = settings;
  // Keys are checked in this order, so the first bad one is the one reported.
  using KeyReader = std::string (*)(const toml::table&, Settings&);
  for (KeyReader read : {readServerBaseUrl, readEventChecksumFactor, readKeyEncryptStorage, readAdGameId,
                         readDeveloperNames, readSocialGroupUrl, readAdverts, readRecordBattles}) {
    const std::string why = read(table, next);
    if (!why.empty()) {
      error = "settings file " + path + ": ";
      error += why;
      return false;
    }
  }
  settings = next;
  return true;
}

const Settings& currentSettings() { return current(); }
void useSettings(const Settings& settings) { current() = settings; }

}  // namespace skarm
