/*
 * Checks the built-in settings and the TOML file that can override them. Each test writes a small
 * file, loads it over the defaults and looks at the result. Loading is all or nothing: a bad file
 * reports an error and leaves the settings as they were.
 */
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

#include "core/settings.h"

namespace skarm {
namespace {

// The process id and the counter keep file names apart between parallel runs and between calls.
std::string writeFile(const std::string& text) {
  static int counter = 0;
  auto path = std::filesystem::temp_directory_path() /
              ("skarm_settings_" + std::to_string(::getpid()) + "_" + std::to_string(counter++) + ".toml");
  // The stream is a temporary, so the file is written and closed before its path is returned.
  std::ofstream(path) << text;
  return path.string();
}

TEST(Settings, DefaultsAreUsable) {
  Settings s = Settings::defaults();
  EXPECT_EQ(s.keyEncryptStorage.size(), 40u);
  EXPECT_GT(s.EventChecksumFactor, 0);
  EXPECT_FALSE(s.ServerBaseUrl.empty());
}

TEST(Settings, FileOverridesEveryKey) {
  Settings s = Settings::defaults();
  std::string error;
  ASSERT_TRUE(loadSettingsFile(writeFile(R"(
ServerBaseUrl = "http://127.0.0.1:9999"
EventChecksumFactor = 13
keyEncryptStorage = "0123456789012345678901234567890123456789"
AdGameId = "ad"
DeveloperNames = ["Анна", "Bob"]
SocialGroupUrl = "https://example.invalid/group"
RecordBattles = true
)"),
                               s, error))
      << error;
  EXPECT_EQ(s.ServerBaseUrl, "http://127.0.0.1:9999");
  EXPECT_EQ(s.EventChecksumFactor, 13);
  EXPECT_EQ(s.keyEncryptStorage, u"0123456789012345678901234567890123456789");
  EXPECT_EQ(s.AdGameId, "ad");
  EXPECT_EQ(s.DeveloperNames[0], u"Анна");
  EXPECT_EQ(s.SocialGroupUrl, "https://example.invalid/group");
  EXPECT_TRUE(s.RecordBattles);
}

TEST(Settings, BadFilesChangeNothing) {
  // The Cyrillic key has 9 letters and 31 digits, the right length of 40, so it is refused for its
  // letters and not for its size.
  const std::string bad[] = {
      "keyEncryptStorage = \"short\"",
      "keyEncryptStorage = \"Кириллица0123456789012345678901234567890\"",
      "EventChecksumFactor = -1",
      "DeveloperNames = [\"one\"]",
      "ServerBaseUrl = 5",
      "RecordBattles = \"yes\"",
      "this is not toml = = =",
  };
  for (const auto& text : bad) {
    Settings s = Settings::defaults();
    std::string error;
    // A valid line comes first, so a loader that applied values as it read them would leave
    // AdGameId changed.
    EXPECT_FALSE(loadSettingsFile(writeFile("AdGameId = \"changed\"\n" + text), s, error)) << text;
    EXPECT_FALSE(error.empty());
    EXPECT_EQ(s.AdGameId, Settings::defaults().AdGameId);
  }
  Settings s = Settings::defaults();
  std::string error;
  EXPECT_FALSE(loadSettingsFile("/nonexistent/skarm.toml", s, error));
}

}  // namespace
}  // namespace skarm
