// What the game tells the server about the device it runs on.
#pragma once

#include <string>

namespace skarm {

struct DeviceInfo {
  std::u16string deviceUniqueIdentifier;  // stable per install, no raw hardware id
  std::u16string deviceModel;
  std::u16string operatingSystem;
  std::u16string systemLanguage;  // English word: "English", "Russian", ...
  static DeviceInfo read(const std::string& dataFolder);
};

// The install's identifier: 32 lower-case hex digits of a random 128-bit value made on the
// first run and kept in `dataFolder`/device_id. A missing or damaged file gets a new one;
// if the folder cannot be written the value still serves this run.
std::string installIdentifier(const std::string& dataFolder);

// The system language as an English word, from a locale name such as "ru_RU.UTF-8".
// "C" and "POSIX" are English; a language outside the table is "Unknown".
std::u16string languageFromLocale(const std::string& locale);

// The locale that names the messages language: LC_ALL, then LC_MESSAGES, then LANG.
std::string messagesLocale();

}  // namespace skarm
