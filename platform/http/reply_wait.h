// A routine's wait for the reply to a request, built on the engine's general waitUntil:
//
//   std::u16string reply = co_await waitForReply(httpClient(engine()).post(url, form));
#pragma once

#include <memory>
#include <string>

#include "platform/engine/routine.h"
#include "platform/http/http_client.h"

namespace skarm {

struct ReplyAwaiter {
  std::shared_ptr<const HttpRequest> request;
  // Like every other wait, a reply is read on a later frame, never inside the starting call.
  bool await_ready() const noexcept { return false; }
  void await_suspend(Routine::Handle h) const {
    WaitUntilAwaiter{[r = request] { return !r || r->done(); }}.await_suspend(h);
  }
  std::u16string await_resume() const { return request ? request->text() : u""; }
};

// Suspends until the request has completed and gives its reply text ("" when it failed).
inline ReplyAwaiter waitForReply(std::shared_ptr<const HttpRequest> request) { return {std::move(request)}; }

}  // namespace skarm
