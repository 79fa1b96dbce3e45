// Event reports: the signed form post by which the game tells the server what happened on
// the device, or asks it to decide something (open a box, buy a character).
#pragma once

#include <memory>
#include <string>
#include <string_view>

#include "platform/engine/routine.h"
#include "platform/http/reply_wait.h"

namespace skarm {

class Engine;
class FormFields;

// The four fields in order: the stored token as stored, the ciphered event name, the
// ciphered value and the ciphered checksum.
FormFields eventReportForm(Engine& engine, std::u16string_view eventName, std::u16string_view value);

// The full URL of a server path under the current settings' ServerBaseUrl.
std::string serverUrl(std::string_view path);

// Posts the report at once, inside this call, and gives the reply to wait for:
//   std::u16string reply = co_await postEventReport(engine(), u"open_box_free", u"box");
ReplyAwaiter postEventReport(Engine& engine, std::u16string_view eventName, std::u16string_view value);

// The "add_trophies" report of a battle with its replay file (left out when it is too large
// for the report's form). Posted at once; the reply is not read, as for every such report.
void postBattleReport(Engine& engine, std::u16string_view value, std::string_view replayFile);

// A report-only routine: posts, waits for the reply and drops it. The owner starts it on
// itself: startRoutine(reportEvent(engine(), u"edit_icon", icon));
Routine reportEvent(Engine& engine, std::u16string eventName, std::u16string value);

}  // namespace skarm
