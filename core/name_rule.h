// What a player's name may hold. The server keeps no name with any other character, and the
// game's name fields let none of them be typed, so a name the device keeps is one the server
// keeps too.
#pragma once

#include <cstddef>
#include <string_view>

namespace skarm {

// The longest name, in code units.
inline constexpr size_t kMaxNameUnits = 16;

// Whether a character (a code point) may stand in a name. Refused: controls (C0, DEL, C1),
// format characters (Unicode's category Cf: soft hyphen, zero-width and bidirectional marks,
// the emoji joiner, tags), the line and paragraph separators U+2028 and U+2029, and
// surrogate code points. Controls and separators break the name's line wherever it is
// shown; format characters make one name look like another.
bool nameCharacterAllowed(char32_t c);

// Why a name's text cannot be kept ("name with control characters", "... format
// characters", "... a line separator", "... a lone surrogate"), or nullptr when every
// character may stand in a name. The length is the caller's to check.
const char* unfitNameText(std::u16string_view text);

}  // namespace skarm
