// Requests to the game server, run on one libcurl multi handle that the main thread polls
// once a frame. Only waitForActivity and finishAll block, and only as long as they are told.
// For one long step that never touches the client (opening the window), carryInBackground
// lets a thread of the client's own carry the transfers meanwhile.
#pragma once

#include <cstddef>
#include <memory>
#include <string>
#include <vector>

#include "platform/http/form_fields.h"

namespace skarm {

// The shared state of one request. The caller may drop its pointer at any time: the client
// keeps the transfer running to the end, and only the reply goes unread.
class HttpRequest {
 public:
  bool done() const { return done_; }
  // The reply body as text; "" when the request failed (refused, timed out, bad URL, too big).
  const std::u16string& text() const { return text_; }
  bool failed() const { return done_ && !error_.empty(); }
  // For logs only: the game reads replies whatever their status.
  long status() const { return status_; }
  const std::string& error() const { return error_; }
  const std::string& url() const { return url_; }

 private:
  friend class HttpClient;
  bool done_ = false;
  std::u16string text_;
  long status_ = 0;
  std::string error_;
  std::string url_;
};

struct HttpOptions {
  long connectTimeoutMs = 5000;
  long totalTimeoutMs = 15000;
  size_t maxReplyBytes = 1 << 20;  // a bigger reply fails the request
};

class HttpClient {
 public:
  explicit HttpClient(HttpOptions options = {});
  ~HttpClient();  // requests still in flight end as failed
  HttpClient(const HttpClient&) = delete;
  HttpClient& operator=(const HttpClient&) = delete;

  // Both start the transfer within the call; the request is done on a later poll().
  std::shared_ptr<const HttpRequest> post(const std::string& url, const FormFields& form);
  std::shared_ptr<const HttpRequest> get(const std::string& url);

  void poll();                              // non-blocking; once a frame on the main thread
  void waitForActivity(double maxSeconds);  // blocks at most maxSeconds; at once when idle
  size_t inFlight() const;
  // Every request from now on fails at once and nothing leaves the machine: a replay's re-run
  // reports nothing to anyone.
  void setOffline(bool offline) { offline_ = offline; }
  void finishAll(double maxSeconds);  // at exit: let in-flight requests finish, bounded

  // The requests in flight make their way on a thread of the client's own, so their round
  // trips overlap a long step of the caller's; nothing may call the client (but stopCarrying)
  // until stopCarrying, which waits for that thread. The replies are still handed over by a
  // later poll() on the caller's thread, as ever. The thread ends by itself once nothing is
  // in flight. The browser's transfers always run on their own: there both do nothing.
  void carryInBackground();
  void stopCarrying();

 private:
  struct Transfer;
  struct Carrier;
  static size_t onBody(char* data, size_t size, size_t count, void* transfer);
  // What both backends share (http_client_common.cpp): the request's opening, the offline
  // answer and the ending of a request.
  std::shared_ptr<const HttpRequest> start(const std::string& url, const std::string* postBody);
  static void complete(HttpRequest& request, std::u16string text, std::string error);
  static std::string replyTooBig(size_t maxBytes);
  // The backend's own part: hands the request to its transport, or says why it cannot ("").
  std::string send(const std::shared_ptr<HttpRequest>& request, const std::string* postBody);
  void abortAll(const std::string& why);

  HttpOptions options_;
  bool offline_ = false;
  void* multi_ = nullptr;  // CURLM*, kept opaque so callers never see curl
  std::vector<std::unique_ptr<Transfer>> transfers_;
  std::unique_ptr<Carrier> carrier_;
};

}  // namespace skarm
