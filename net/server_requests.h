// The game's one client of the server protocol: one function per request, each posting at
// once (inside the call) and giving an awaiter whose result is the parsed reply or a refusal
// that says why there is none. Controllers never build a form or an address themselves.
//
//   Answer<Box> box = co_await requestBox(engine(), protocol::events::OpenBoxFree, u"box");
//   if (!box) engine().log(box.why());
#pragma once

#include <string>
#include <string_view>
#include <utility>

#include "net/server_replies.h"
#include "platform/engine/routine.h"
#include "platform/http/reply_wait.h"

namespace skarm {

class Engine;

template <typename T>
struct AnswerAwaiter {
  ReplyAwaiter wait;
  Answer<T> (*read)(std::u16string reply);
  bool await_ready() const noexcept { return wait.await_ready(); }
  void await_suspend(Routine::Handle h) const { wait.await_suspend(h); }
  Answer<T> await_resume() const { return read(wait.await_resume()); }
};

// What "/create" and "/login" say about the device, in the protocol's order.
struct DeviceFields {
  std::u16string deviceId;
  std::u16string systemLanguage;
  std::u16string createdVersion;
  std::u16string deviceModel;
  std::u16string osVersion;
};

// A new account for this device; the answer is its token.
AnswerAwaiter<std::u16string> requestCreate(Engine& engine, const DeviceFields& device);
// The account of `token`.
AnswerAwaiter<Account> requestLogin(Engine& engine, const DeviceFields& device, std::u16string_view token);
// A box opened by the server: `eventName` is protocol::events::OpenBoxFree or OpenBoxPay, the
// value names the box ("box", "big", "big_gold", "big_gems").
AnswerAwaiter<Box> requestBox(Engine& engine, std::u16string_view eventName, std::u16string_view value);
// A character bought from a shop slot ("slot_1" to "slot_3").
AnswerAwaiter<Shop> requestBuyCharacter(Engine& engine, std::u16string_view slotValue);
// The coins a promo code grants, for the stored token; the code goes exactly as typed.
AnswerAwaiter<int32_t> requestPromo(Engine& engine, std::u16string_view code);
// The character a shop slot (1 to 3) offers, and its price.
AnswerAwaiter<std::u16string> requestSlotName(Engine& engine, int slot);
AnswerAwaiter<std::u16string> requestSlotCost(Engine& engine, int slot);
// What the paid big box costs, in coins or in gems.
enum class PaidBigBox { Gold, Gems };
AnswerAwaiter<int32_t> requestBigBoxPrice(Engine& engine, PaidBigBox box);

// The event reports whose reply nothing reads (net/event_report.h: reportEvent) take their
// names from protocol::events as well.

}  // namespace skarm
