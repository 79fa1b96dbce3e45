/*
 * Finds the locale in the environment and turns its language code into an English word through a
 * fixed table. The two steps are separate, so languageFromLocale() depends on nothing but its
 * argument.
 */
#include <cstdlib>
#include <string_view>

#include "platform/device/device_info.h"

namespace skarm {

namespace {

// Both views point at string literals, so table entries own no memory and stay valid for the whole
// run.
struct Language {
  std::string_view code;
  std::u16string_view name;
};

// ISO 639 codes of the languages players are likely to run, old codes included where
// systems still use them (iw, in, no).
constexpr Language kLanguages[] = {
    {"af", u"Afrikaans"},  {"ar", u"Arabic"},    {"az", u"Azerbaijani"}, {"be", u"Belarusian"}, {"bg", u"Bulgarian"},
    {"bs", u"Bosnian"},    {"ca", u"Catalan"},   {"cs", u"Czech"},       {"da", u"Danish"},     {"de", u"German"},
    {"el", u"Greek"},      {"en", u"English"},   {"es", u"Spanish"},     {"et", u"Estonian"},   {"eu", u"Basque"},
    {"fa", u"Persian"},    {"fi", u"Finnish"},   {"fo", u"Faroese"},     {"fr", u"French"},     {"he", u"Hebrew"},
    {"hi", u"Hindi"},      {"hr", u"Croatian"},  {"hu", u"Hungarian"},   {"hy", u"Armenian"},   {"id", u"Indonesian"},
    {"in", u"Indonesian"}, {"is", u"Icelandic"}, {"it", u"Italian"},     {"iw", u"Hebrew"},     {"ja", u"Japanese"},
    {"ka", u"Georgian"},   {"kk", u"Kazakh"},    {"ko", u"Korean"},      {"ky", u"Kyrgyz"},     {"lt", u"Lithuanian"},
    {"lv", u"Latvian"},    {"ms", u"Malay"},     {"nb", u"Norwegian"},   {"nl", u"Dutch"},      {"nn", u"Norwegian"},
    {"no", u"Norwegian"},  {"pl", u"Polish"},    {"pt", u"Portuguese"},  {"ro", u"Romanian"},   {"ru", u"Russian"},
    {"sk", u"Slovak"},     {"sl", u"Slovenian"}, {"sr", u"Serbian"},     {"sv", u"Swedish"},    {"tg", u"Tajik"},
    {"th", u"Thai"},       {"tk", u"Turkmen"},   {"tr", u"Turkish"},     {"uk", u"Ukrainian"},  {"uz", u"Uzbek"},
    {"vi", u"Vietnamese"}, {"zh", u"Chinese"},
};

}  // namespace

std::string messagesLocale() {
  for (const char* name : {"LC_ALL", "LC_MESSAGES", "LANG"}) {
    // A variable set to an empty string counts as unset, and the next one is tried.
    if (const char* value = std::getenv(name); value && *value) return value;
  }
  return "";
}

std::u16string languageFromLocale(const std::string& locale) {
  // "ru_RU.UTF-8@euro": the language is what comes before the territory, codeset and modifier.
  std::string code = locale.substr(0, locale.find_first_of("_.@-"));
  // This also catches "C.UTF-8", already cut to "C", and the "" that messagesLocale() returns when
  // nothing is set. It must come before the lowering below, which would turn "C" into "c".
  if (code.empty() || code == "C" || code == "POSIX") return u"English";
  for (char& c : code) {
    // Only ASCII letters change, whatever the C locale, so "RU" matches "ru".
    if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
  }
  for (const auto& language : kLanguages) {
    // The whole code must match: "fil_PH" gives "fil", which is not taken for "fi" and ends as
    // "Unknown".
    if (language.code == code) return std::u16string(language.name);
  }
  return u"Unknown";
}

}  // namespace skarm
