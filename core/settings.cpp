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

bool loadSettingsFile(const std::string& path, Settings& settings, std::string& error) {
  toml::table table;
  try {
    table = toml::parse_file(path);
  } catch (const toml::parse_error& e) {
    error = "settings file " + path + ": " + std::string(e.description());
    return false;
  }
  Settings next = settings;
  auto fail = [&](const std::string& why) {
    error = "settings file " + path + ": " + why;
    return false;
  };
  if (auto node = table["ServerBaseUrl"]) {
    auto v = node.value<std::string>();
    if (!v || v->empty()) return fail("ServerBaseUrl must be a non-empty string");
    next.ServerBaseUrl = *v;
  }
  if (auto node = table["EventChecksumFactor"]) {
    // A float such as 1e300 would be converted to an integer without a range check.
    const auto v = node.is_integer() ? node.value<int64_t>() : std::nullopt;
    if (!v || *v <= 0 || *v > 1000000) return fail("EventChecksumFactor must be a positive integer");
    next.EventChecksumFactor = static_cast<int>(*v);
  }
  if (auto node = table["keyEncryptStorage"]) {
    auto v = node.value<std::string>();
    if (!v) return fail("keyEncryptStorage must be a string");
    std::u16string key = fromUtf8(*v);
    if (key.size() != 40) return fail("keyEncryptStorage must be exactly 40 characters");
    // An ASCII key keeps ciphered text in the plane of its plain text: no half surrogate
    // pairs, which could not travel as UTF-8.
    for (char16_t c : key)
      if (c == 0 || c > 0x7F) return fail("keyEncryptStorage must be 40 ASCII characters");
    next.keyEncryptStorage = key;
  }
  if (auto node = table["AdGameId"]) {
    auto v = node.value<std::string>();
    if (!v) return fail("AdGameId must be a string");
    next.AdGameId = *v;
  }
  if (auto node = table["DeveloperNames"]) {
    auto* array = node.as_array();
    if (!array || array->size() != 2 || !(*array)[0].is_string() || !(*array)[1].is_string())
      return fail("DeveloperNames must be an array of two strings");
    next.DeveloperNames = {fromUtf8(*(*array)[0].value<std::string>()), fromUtf8(*(*array)[1].value<std::string>())};
  }
  if (auto node = table["SocialGroupUrl"]) {
    auto v = node.value<std::string>();
    if (!v) return fail("SocialGroupUrl must be a string");
    next.SocialGroupUrl = *v;
  }
  if (auto node = table["Adverts"]) {
    auto v = node.value<std::string>();
    if (!v || (*v != "local" && *v != "none")) return fail("Adverts must be \"local\" or \"none\"");
    next.Adverts = *v;
  }
  settings = next;
  return true;
}

const Settings& currentSettings() { return current(); }
void useSettings(const Settings& settings) { current() = settings; }

}  // namespace skarm
