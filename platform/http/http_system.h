// The HTTP client as an engine service. The program installs an HttpSystem with its client;
// the system polls the client at the start of every frame and, at shutdown, lets requests in
// flight finish (bounded), so a report sent just before exit still reaches the server.
//
// Controllers reach the client through the engine they run on:
//
//   co_await waitForReply(httpClient(engine()).post(url, form));   // see reply_wait.h
#pragma once

#include "platform/engine/engine.h"
#include "platform/http/http_client.h"

namespace skarm {

class HttpSystem : public EngineSystem {
 public:
  explicit HttpSystem(HttpClient& client) : client_(client) {}
  HttpClient& client() const { return client_; }

  void onFrameStart(Engine&) override { client_.poll(); }
  void onShutdown(Engine&, double maxWaitSeconds) override { client_.finishAll(maxWaitSeconds); }

 private:
  HttpClient& client_;
};

// The client of the engine's HttpSystem; throws std::logic_error when none is installed.
HttpClient& httpClient(const Engine& engine);

}  // namespace skarm
