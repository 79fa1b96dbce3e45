// JSON string literals, the one escaping rule of both programs: the records the server sends,
// its admin output, and the game's dumps and store tool.
#pragma once

#include <string>
#include <string_view>

namespace skarm {

// The JSON string literal of a game text, quotes included, as UTF-8. `"`, `\`, newline,
// return and tab get their short escapes; every other control character, U+0000 and DEL
// become \u00XX, so no raw control byte reaches a log or a screen. A lone surrogate becomes
// U+FFFD, as everywhere text leaves as UTF-8.
std::string jsonQuote(std::u16string_view text);
// The same for text that is UTF-8 already; its bytes are kept as they are.
std::string jsonQuoteUtf8(std::string_view utf8);

}  // namespace skarm
