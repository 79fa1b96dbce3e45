/*
 * Turns each game request into one HTTP call and pairs the pending reply with the parser that fits
 * it. A request builds its path and any form, hands them to the HTTP client before it returns, and
 * gives back an awaiter; the parser runs only when the waiting coroutine resumes. Nothing is kept
 * here between calls.
 */
#include "net/server_requests.h"

#include "core/protocol.h"
#include "core/store_keys.h"
#include "core/stored_prefs.h"
#include "net/event_report.h"
#include "platform/engine/engine.h"
#include "platform/http/form_fields.h"
#include "platform/http/http_client.h"
#include "platform/http/http_system.h"
#include "platform/store/store_system.h"

namespace skarm {

namespace {

FormFields deviceForm(const DeviceFields& device) {
  FormFields form;
  form.add(protocol::FieldDeviceId, device.deviceId);
  form.add(protocol::FieldSystemLanguage, device.systemLanguage);
  form.add(protocol::FieldCreatedVersion, device.createdVersion);
  form.add(protocol::FieldDeviceModel, device.deviceModel);
  form.add(protocol::FieldOsVersion, device.osVersion);
  return form;
}

// Slot 2 with "cost" gives the prefix followed by "2/cost". The number goes in unchecked, so
// callers keep it within 1 to 3.
std::string slotPath(int slot, std::string_view what) {
  return std::string(protocol::ShopSlotPrefix) + std::to_string(slot) + "/" + std::string(what);
}

// T is deduced from the parser passed as `read`, so choosing the parser also fixes the type the
// caller awaits.
template <typename T>
AnswerAwaiter<T> post(Engine& engine, std::string_view path, const FormFields& form,
                      Answer<T> (*read)(std::u16string)) {
  return {waitForReply(httpClient(engine).post(serverUrl(path), form)), read};
}

// Bound to readSlotReply, which gives text; a request that needs a number from its reply has to
// pair the GET with its own parser, as requestBigBoxPrice does.
AnswerAwaiter<std::u16string> get(Engine& engine, const std::string& path) {
  return {waitForReply(httpClient(engine).get(serverUrl(path))), readSlotReply};
}

}  // namespace

AnswerAwaiter<std::u16string> requestCreate(Engine& engine, const DeviceFields& device) {
  return post(engine, protocol::CreatePath, deviceForm(device), readCreateReply);
}

AnswerAwaiter<Account> requestLogin(Engine& engine, const DeviceFields& device, std::u16string_view token) {
  FormFields form = deviceForm(device);
  form.add(protocol::FieldToken, token);
  return post(engine, protocol::LoginPath, form, readLoginReply);
}

AnswerAwaiter<Box> requestBox(Engine& engine, std::u16string_view eventName, std::u16string_view value) {
  return post(engine, protocol::EventPath, eventReportForm(engine, eventName, value), readBoxReply);
}

// Shares its path with requestBox; what differs is the event name in the form and the parser, so
// the two must not be swapped.
AnswerAwaiter<Shop> requestBuyCharacter(Engine& engine, std::u16string_view slotValue) {
  return post(engine, protocol::EventPath, eventReportForm(engine, protocol::events::BuyCharacter, slotValue),
              readShopReply);
}

AnswerAwaiter<int32_t> requestPromo(Engine& engine, std::u16string_view code) {
  FormFields form;
  form.add(protocol::FieldPromo, code);
  // The token is read from the stored preferences at the moment of the call, whereas requestLogin
  // is handed its token by the caller.
  form.add(protocol::FieldPromoToken, StoredPrefs(prefStore(engine)).getString(keys::Token));
  return post(engine, protocol::PromoPath, form, readPromoReply);
}

AnswerAwaiter<int32_t> requestBigBoxPrice(Engine& engine, PaidBigBox box) {
  const std::string_view path = box == PaidBigBox::Gold ? protocol::BigBoxGoldCostPath : protocol::BigBoxGemsCostPath;
  return {waitForReply(httpClient(engine).get(serverUrl(path))), readPriceReply};
}

AnswerAwaiter<std::u16string> requestSlotName(Engine& engine, int slot) { return get(engine, slotPath(slot, "name")); }
AnswerAwaiter<std::u16string> requestSlotCost(Engine& engine, int slot) { return get(engine, slotPath(slot, "cost")); }

}  // namespace skarm
