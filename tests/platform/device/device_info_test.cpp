/*
 * Checks what the program learns about the machine it runs on: a lasting install identifier, the
 * system language, the model and operating system, and the data folder. Each test that touches
 * files works in its own temporary folder, and environment variables are changed through a guard
 * that puts them back at the end of the scope. The identifier tests call the function repeatedly
 * on one folder to show that the first answer was written down and is reused.
 */
#include "platform/device/device_info.h"

#include <gtest/gtest.h>
#include <stdlib.h>
#include <sys/utsname.h>

#include <filesystem>
#include <fstream>
#include <optional>

#include "platform/device/data_folder.h"
#include "platform/text/utf.h"
#include "tests/support/temp_dir.h"

namespace skarm {
namespace {

namespace fs = std::filesystem;

using test::TempDir;

// Sets (or clears, for nullopt) an environment variable for one scope.
class EnvOverride {
 public:
  EnvOverride(const char* name, std::optional<std::string> value) : name_(name) {
    // The old value is copied, since the pointer from getenv may not survive the setenv below. If
    // the variable was not set, old_ stays empty, so the destructor removes it rather than leaving
    // an empty one.
    if (const char* old = getenv(name)) old_ = old;
    if (value) setenv(name, value->c_str(), 1);
    else unsetenv(name);
  }
  ~EnvOverride() {
    if (old_) setenv(name_, old_->c_str(), 1);
    else unsetenv(name_);
  }

 private:
  // Only the pointer is kept, so the name must outlive the guard; the callers pass literals.
  const char* name_;
  std::optional<std::string> old_;
};

std::string readFile(const fs::path& file) {
  std::ifstream in(file);
  std::string text;
  // Reads the first line only, without its newline; a missing file gives an empty string.
  std::getline(in, text);
  return text;
}

bool isHex32(const std::string& id) {
  return id.size() == 32 && id.find_first_not_of("0123456789abcdef") == std::string::npos;
}

TEST(DeviceIdTest, MadeOnceAndKeptPerInstall) {
  TempDir one, two;
  // The "data" folder does not exist yet, so the first call has to create it as well.
  const std::string first = installIdentifier(one.path() + "/data");
  EXPECT_TRUE(isHex32(first)) << first;
  EXPECT_EQ(readFile(one.path() + "/data/device_id"), first);
  EXPECT_EQ(installIdentifier(one.path() + "/data"), first);
  EXPECT_NE(installIdentifier(two.path()), first);
  // Only the identifier file is left, no temporary files.
  EXPECT_EQ(std::distance(fs::directory_iterator(one.path() + "/data"), fs::directory_iterator()), 1);
}

TEST(DeviceIdTest, ADamagedFileIsReplaced) {
  // One case for each way to be wrong: empty, not hex, upper case, 31 digits, and 32 bytes with a
  // NUL among them. The last needs an explicit length, or the string would end at the NUL. Its
  // literal is split because "\0" followed by more digits would be read as one longer octal
  // escape.
  const std::string cases[] = {"", "hello", "0123456789ABCDEF0123456789ABCDEF", "0123456789abcdef0123456789abcde",
                               std::string("0123456789abcdef\0"
                                           "123456789abcdef",
                                           32)};
  for (const auto& damaged : cases) {
    TempDir dir;
    // The temporary stream closes at the end of this statement, so the damaged text is on disk
    // before the next call reads it.
    std::ofstream(dir.path() + "/device_id", std::ios::binary) << damaged;
    const std::string id = installIdentifier(dir.path());
    EXPECT_TRUE(isHex32(id)) << damaged;
    EXPECT_EQ(readFile(dir.path() + "/device_id"), id) << damaged;
    EXPECT_EQ(installIdentifier(dir.path()), id);
  }
}

TEST(DeviceIdTest, AnUnwritableFolderStillGivesAnIdentifier) {
  TempDir dir;
  // A regular file stands where a parent folder is needed, so creating the folder fails whatever
  // rights the user has.
  std::ofstream(dir.path() + "/file") << "x";
  EXPECT_TRUE(isHex32(installIdentifier(dir.path() + "/file/below")));
}

TEST(SystemLanguageTest, LocaleNamesToEnglishWords) {
  // The language part decides: what follows '.', '@', '_' or '-' is ignored, and so is letter
  // case. "C", "POSIX" and an empty language part, as in "_US", give English, while a name not
  // recognised gives Unknown.
  const std::pair<std::string, std::u16string> cases[] = {
      {"ru_RU.UTF-8", u"Russian"},
      {"en_US.UTF-8", u"English"},
      {"en", u"English"},
      {"C", u"English"},
      {"C.UTF-8", u"English"},
      {"POSIX", u"English"},
      {"", u"English"},
      {"de_DE@euro", u"German"},
      {"pt_BR.utf8", u"Portuguese"},
      {"uk_UA.KOI8-U", u"Ukrainian"},
      {"sr_RS@latin", u"Serbian"},
      {"zh-Hans", u"Chinese"},
      {"RU_ru", u"Russian"},
      {"nb_NO", u"Norwegian"},
      {"kk_KZ", u"Kazakh"},
      {"xx_YY", u"Unknown"},
      {"klingon", u"Unknown"},
      {"_US", u"English"},
  };
  for (const auto& [locale, word] : cases) EXPECT_EQ(languageFromLocale(locale), word) << locale;
}

TEST(SystemLanguageTest, MessagesLocaleFollowsThePrecedenceOfTheVariables) {
  struct Case {
    std::optional<std::string> all, messages, lang;
    std::string expected;
  };
  // LC_ALL wins over LC_MESSAGES, which wins over LANG. A variable set to an empty text counts as
  // not set, so the third case falls through to LANG; with none set the result is empty.
  const Case cases[] = {
      {"fr_FR", "de_DE", "ru_RU", "fr_FR"},
      {std::nullopt, "de_DE", "ru_RU", "de_DE"},
      {"", "", "ru_RU.UTF-8", "ru_RU.UTF-8"},
      {std::nullopt, std::nullopt, std::nullopt, ""},
  };
  for (const auto& c : cases) {
    EnvOverride all("LC_ALL", c.all), messages("LC_MESSAGES", c.messages), lang("LANG", c.lang);
    EXPECT_EQ(messagesLocale(), c.expected);
  }
}

TEST(DeviceInfoTest, ReadsEveryField) {
  TempDir dir;
  EnvOverride lang("LC_ALL", "ru_RU.UTF-8");
  const DeviceInfo info = DeviceInfo::read(dir.path());
  // Reading the info came first, so an equal identifier here shows that it was saved in the folder
  // and not made up for one call.
  EXPECT_EQ(toUtf8(info.deviceUniqueIdentifier), installIdentifier(dir.path()));
  EXPECT_FALSE(info.deviceModel.empty());
  utsname names{};
  ASSERT_EQ(uname(&names), 0);
  EXPECT_EQ(toUtf8(info.operatingSystem), std::string(names.sysname) + " " + names.release + " " + names.machine);
  EXPECT_EQ(info.systemLanguage, u"Russian");
}

TEST(DataFolderTest, FollowsTheUsersDataHome) {
  TempDir dir;
  EnvOverride xdg("XDG_DATA_HOME", dir.path());
  const std::string folder = defaultDataFolder();
  // Searching backwards from position 0 can match only at the start, so this is a prefix test.
  EXPECT_EQ(folder.rfind(dir.path() + "/skarmers", 0), 0u) << folder;
  EXPECT_TRUE(fs::is_directory(folder)) << folder;
}

}  // namespace
}  // namespace skarm
