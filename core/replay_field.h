// A replay as it travels in the battle report's form: the file's bytes in unpadded base64url,
// which needs no %-escapes and reads as UTF-8, as the server's form reader wants.
#pragma once

#include <optional>
#include <string>
#include <string_view>

namespace skarm {

// The largest replay file a report can carry within the report form's body limit (64 KB),
// with room for the other fields.
inline constexpr size_t kReplayFieldMaxFileBytes = size_t{47} * 1024;

std::string replayFieldText(std::string_view file);
// nullopt for text that is not unpadded base64url.
std::optional<std::string> replayFromField(std::string_view text);

}  // namespace skarm
