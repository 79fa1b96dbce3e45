// Values a build ships with and a settings file (or the command line) may override.
#pragma once

#include <array>
#include <string>

namespace skarm {

struct Settings {
  std::string ServerBaseUrl;
  int EventChecksumFactor = 0;
  std::u16string keyEncryptStorage;  // exactly 40 code units
  std::string AdGameId;
  std::array<std::u16string, 2> DeveloperNames;
  std::string SocialGroupUrl;
  // The rewarded-advert service of a desktop build: "local" (the game's own advert) or "none".
  std::string Adverts = "local";
  // Keeps the replays of the last battles in the data folder (for "Watch the last battle").
  bool RecordBattles = false;

  static Settings defaults();
};

// Reads a TOML settings file over `settings`. Keys are spelled like the fields above.
// On a bad file nothing is changed, false is returned and `error` says why.
bool loadSettingsFile(const std::string& path, Settings& settings, std::string& error);

// The settings the running program uses. Starts as the defaults.
const Settings& currentSettings();
void useSettings(const Settings& settings);

}  // namespace skarm
