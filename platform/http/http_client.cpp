/*
 * Runs HTTP transfers on a libcurl multi handle. send() sets up an easy handle, adds it to the
 * multi and stores the owning Transfer in transfers_; poll() drives the sockets, reads the
 * finished messages, completes the matching requests and drops their Transfers. Between
 * carryInBackground() and stopCarrying() the carrier thread drives the same multi handle with no
 * lock, so poll() and send() must not run in that time. An easy handle leaves the multi before its
 * Transfer is destroyed.
 */
#include "platform/http/http_client.h"

#include <curl/curl.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <mutex>
#include <thread>

#include "platform/text/utf.h"

namespace skarm {

struct HttpClient::Transfer {
  CURL* easy = nullptr;
  curl_slist* headers = nullptr;
  std::string body;
  size_t maxBytes = 0;
  bool tooBig = false;
  char errorBuffer[CURL_ERROR_SIZE] = {};
  std::shared_ptr<HttpRequest> request;

  // The easy handle goes first because it still points at the header list.
  ~Transfer() {
    if (easy) curl_easy_cleanup(easy);
    curl_slist_free_all(headers);
  }
};

struct HttpClient::Carrier {
  std::atomic<bool> stop{false};
  std::thread thread;
};

namespace {

CURLM* asMulti(void* handle) { return static_cast<CURLM*>(handle); }

void globalInit() {
  static std::once_flag once;
  std::call_once(once, [] { curl_global_init(CURL_GLOBAL_DEFAULT); });
}

}  // namespace

size_t HttpClient::onBody(char* data, size_t size, size_t count, void* user) {
  auto* transfer = static_cast<Transfer*>(user);
  const size_t bytes = size * count;
  // Checked before appending, so body never exceeds maxBytes: with a cap of 100 and 90 bytes
  // stored, a chunk of 10 fits and one of 11 fails the transfer.
  if (transfer->body.size() + bytes > transfer->maxBytes) {
    transfer->tooBig = true;
    return 0;  // curl aborts the transfer with a write error
  }
  transfer->body.append(data, bytes);
  return bytes;
}

HttpClient::HttpClient(HttpOptions options) : options_(options) {
  globalInit();
  multi_ = curl_multi_init();
}

HttpClient::~HttpClient() {
  // The carrier must be joined before abortAll touches the multi handle, and the easy handles must
  // be out before the multi is cleaned up.
  stopCarrying();
  abortAll("the client shut down");
  if (multi_) curl_multi_cleanup(asMulti(multi_));
}

std::string HttpClient::send(const std::shared_ptr<HttpRequest>& request, const std::string* postBody) {
  auto transfer = std::make_unique<Transfer>();
  transfer->request = request;
  transfer->maxBytes = options_.maxReplyBytes;
  transfer->easy = curl_easy_init();
  if (!multi_ || !transfer->easy) return "the network library could not start a request";
  CURL* easy = transfer->easy;
  curl_easy_setopt(easy, CURLOPT_ERRORBUFFER, transfer->errorBuffer);
  curl_easy_setopt(easy, CURLOPT_NOSIGNAL, 1L);
  curl_easy_setopt(easy, CURLOPT_PROTOCOLS_STR, "http,https");
  curl_easy_setopt(easy, CURLOPT_CONNECTTIMEOUT_MS, options_.connectTimeoutMs);
  curl_easy_setopt(easy, CURLOPT_TIMEOUT_MS, options_.totalTimeoutMs);
  curl_easy_setopt(easy, CURLOPT_WRITEFUNCTION, onBody);
  // The pointer stays valid when transfers_ grows, since the vector moves only the unique_ptr and
  // not the Transfer.
  curl_easy_setopt(easy, CURLOPT_WRITEDATA, transfer.get());
  curl_easy_setopt(easy, CURLOPT_USERAGENT, "skarmers/1.0");
  // Replies may come compressed; curl inflates what it supports.
  curl_easy_setopt(easy, CURLOPT_ACCEPT_ENCODING, "");
  if (postBody) {
    transfer->headers = curl_slist_append(transfer->headers, "Content-Type: application/x-www-form-urlencoded");
    // Without this curl may wait for a "100 Continue" that small servers never send.
    transfer->headers = curl_slist_append(transfer->headers, "Expect:");
    curl_easy_setopt(easy, CURLOPT_HTTPHEADER, transfer->headers);
    // The size goes first: COPYPOSTFIELDS copies that many bytes at once, so the caller's body may
    // die after this call.
    curl_easy_setopt(easy, CURLOPT_POSTFIELDSIZE_LARGE, static_cast<curl_off_t>(postBody->size()));
    curl_easy_setopt(easy, CURLOPT_COPYPOSTFIELDS, postBody->c_str());
  }
  if (curl_easy_setopt(easy, CURLOPT_URL, request->url().c_str()) != CURLE_OK) return "bad URL: " + request->url();
  if (curl_multi_add_handle(asMulti(multi_), easy) != CURLM_OK) return "the network library refused the request";
  transfers_.push_back(std::move(transfer));
  // Get the connection going now, so the request has left even if the caller's scene ends
  // in this very frame.
  int running = 0;
  curl_multi_perform(asMulti(multi_), &running);
  return "";
}

void HttpClient::poll() {
  if (!multi_ || transfers_.empty()) return;
  int running = 0;
  curl_multi_perform(asMulti(multi_), &running);
  int queued = 0;
  while (CURLMsg* msg = curl_multi_info_read(asMulti(multi_), &queued)) {
    if (msg->msg != CURLMSG_DONE) continue;
    CURL* easy = msg->easy_handle;
    // Copied out because msg does not survive curl_multi_remove_handle.
    const CURLcode result = msg->data.result;
    const auto it = std::find_if(transfers_.begin(), transfers_.end(),
                                 [easy](const std::unique_ptr<Transfer>& t) { return t->easy == easy; });
    if (it == transfers_.end()) continue;
    Transfer& transfer = **it;
    curl_easy_getinfo(easy, CURLINFO_RESPONSE_CODE, &transfer.request->status_);
    if (result == CURLE_OK) {
      complete(*transfer.request, fromUtf8(transfer.body), "");
    } else if (transfer.tooBig) {
      complete(*transfer.request, u"", replyTooBig(transfer.maxBytes));
    } else {
      // The message written for this transfer is preferred; curl's general text for the code
      // stands in when the buffer is empty.
      const std::string detail = transfer.errorBuffer[0] ? transfer.errorBuffer : curl_easy_strerror(result);
      complete(*transfer.request, u"", detail.empty() ? "request failed" : detail);
    }
    curl_multi_remove_handle(asMulti(multi_), easy);
    transfers_.erase(it);
  }
}

void HttpClient::waitForActivity(double maxSeconds) {
  // The negated test also turns away NaN.
  if (!multi_ || transfers_.empty() || !(maxSeconds > 0)) return;
  // The one-hour cap keeps the cast to int in range: at most 3,600,000 ms.
  const int ms = static_cast<int>(std::min(maxSeconds, 3600.0) * 1000.0);
  curl_multi_poll(asMulti(multi_), nullptr, 0, ms, nullptr);
}

// Polls at least once even with zero seconds, then alternates short waits with polls until nothing
// is left or the deadline passes; abortAll fails what remains.
void HttpClient::finishAll(double maxSeconds) {
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::duration<double>(std::max(0.0, maxSeconds));
  poll();
  while (!transfers_.empty()) {
    const double left = std::chrono::duration<double>(deadline - std::chrono::steady_clock::now()).count();
    if (left <= 0) break;
    waitForActivity(std::min(left, 0.05));
    poll();
  }
  abortAll("still running at exit");
}

void HttpClient::carryInBackground() {
  // carrier_ stays set after its thread ends by itself, so a second call does nothing until
  // stopCarrying().
  if (carrier_ || !multi_ || transfers_.empty()) return;
  carrier_ = std::make_unique<Carrier>();
  CURLM* multi = asMulti(multi_);
  Carrier* carrier = carrier_.get();
  carrier_->thread = std::thread([multi, carrier] {
    // Only the transport's work: finished transfers wait in the multi handle's messages for
    // the next poll(), which completes them on the main thread.
    for (int running = 1; running > 0 && !carrier->stop.load();) {
      curl_multi_perform(multi, &running);
      if (running > 0) curl_multi_poll(multi, nullptr, 0, 100, nullptr);
    }
  });
}

void HttpClient::stopCarrying() {
  if (!carrier_) return;
  carrier_->stop.store(true);
  // The one call curl allows from another thread: it ends the carrier's wait at once.
  curl_multi_wakeup(asMulti(multi_));
  // Joining comes before the reset, as the thread still reads stop and destroying a joinable
  // std::thread ends the program.
  carrier_->thread.join();
  carrier_.reset();
}

void HttpClient::abortAll(const std::string& why) {
  for (auto& transfer : transfers_) {
    if (multi_ && transfer->easy) curl_multi_remove_handle(asMulti(multi_), transfer->easy);
    complete(*transfer->request, u"", why);
  }
  transfers_.clear();
}

}  // namespace skarm
