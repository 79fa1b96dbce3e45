#include "net/event_report.h"

#include "core/event_checksum.h"
#include "core/protocol.h"
#include "core/replay_field.h"
#include "core/settings.h"
#include "core/stored_prefs.h"
#include "platform/engine/engine.h"
#include "platform/http/form_fields.h"
#include "platform/http/http_client.h"
#include "platform/http/http_system.h"
#include "platform/http/reply_wait.h"
#include "platform/store/store_system.h"

namespace skarm {

std::string serverUrl(std::string_view path) {
  std::string base = currentSettings().ServerBaseUrl;
  while (!base.empty() && base.back() == '/') base.pop_back();
  return base + std::string(path);
}

FormFields eventReportForm(Engine& engine, std::u16string_view eventName, std::u16string_view value) {
  StoredPrefs prefs(prefStore(engine));
  const UtilsMy& utils = prefs.utils();
  const std::u16string token = prefs.getString(keys::Token);
  FormFields form;
  form.add(protocol::FieldToken, token);
  form.add(protocol::FieldEvent, utils.Cipher(eventName));
  form.add(protocol::FieldValue, utils.Cipher(value));
  form.add(protocol::FieldChecksum,
           utils.Cipher(eventChecksumText(token, eventName, value, currentSettings().EventChecksumFactor)));
  return form;
}

ReplyAwaiter postEventReport(Engine& engine, std::u16string_view eventName, std::u16string_view value) {
  return waitForReply(
      httpClient(engine).post(serverUrl(protocol::EventPath), eventReportForm(engine, eventName, value)));
}

void postBattleReport(Engine& engine, std::u16string_view value, std::string_view replayFile) {
  FormFields form = eventReportForm(engine, protocol::events::AddTrophies, value);
  if (!replayFile.empty() && replayFile.size() <= kReplayFieldMaxFileBytes) {
    const std::string text = replayFieldText(replayFile);
    form.add(protocol::FieldReplay, std::u16string(text.begin(), text.end()));
  }
  // Nothing waits for it: the client runs a dropped request to its end.
  (void)httpClient(engine).post(serverUrl(protocol::EventPath), form);
}

Routine reportEvent(Engine& engine, std::u16string eventName, std::u16string value) {
  // The post leaves before the first suspension, so a scene switch in the same frame cannot
  // stop it; only the reply is lost then, and nothing depends on it.
  std::u16string reply = co_await postEventReport(engine, eventName, value);
  (void)reply;
}

}  // namespace skarm
