// The browser's HttpClient: the same interface and rules as the libcurl one, on Emscripten's
// fetch. The browser runs the transfer and calls back between frames; poll() hands the
// finished ones to the game, so a reply still arrives "on a later poll()". Nothing here can
// block: a page that blocks is a page that is never drawn.
#include <emscripten/fetch.h>

#include <algorithm>
#include <cstring>

#include "platform/http/http_client.h"
#include "platform/text/utf.h"

namespace skarm {

namespace {

// What the browser's callbacks see of a transfer.
struct FetchState {
  emscripten_fetch_t* fetch = nullptr;
  std::string body;  // the posted form, alive as long as the browser may read it
  size_t maxBytes = 0;
  bool tooBig = false;    // the reply passed maxBytes; poll() says so
  bool finished = false;  // the browser called back; poll() completes the request
  std::string reply;
  std::string error;
  long status = 0;
};

FetchState* transferOf(emscripten_fetch_t* fetch) { return static_cast<FetchState*>(fetch->userData); }

// Closing a fetch still running aborts it and calls its error callback at once, inside the
// close; a fetch without its transfer is ignored there.
void closeFetch(FetchState& t) {
  emscripten_fetch_t* fetch = t.fetch;
  t.fetch = nullptr;
  if (!fetch) return;
  fetch->userData = nullptr;
  emscripten_fetch_close(fetch);
}

void takeReply(emscripten_fetch_t* fetch) {
  FetchState& t = *transferOf(fetch);
  t.status = fetch->status;
  if (fetch->numBytes > t.maxBytes) {
    t.tooBig = true;
  } else if (fetch->data && fetch->numBytes > 0) {
    t.reply.assign(fetch->data, static_cast<size_t>(fetch->numBytes));
  }
  t.finished = true;
  closeFetch(t);
}

// The libcurl client reads any status's body; so does this one. A transfer that never got an
// answer (refused, timed out, aborted) has status 0.
void onSuccess(emscripten_fetch_t* fetch) {
  if (fetch->userData) takeReply(fetch);
}

void onError(emscripten_fetch_t* fetch) {
  if (!fetch->userData) return;
  if (fetch->status != 0 && fetch->status < 600) {
    takeReply(fetch);
    return;
  }
  FetchState& t = *transferOf(fetch);
  t.error = fetch->statusText[0] ? std::string("request failed: ") + fetch->statusText
                                 : std::string("the server could not be reached");
  t.finished = true;
  closeFetch(t);
}

// Stops a reply that is too big as it arrives, rather than after the whole of it.
void onProgress(emscripten_fetch_t* fetch) {
  if (!fetch->userData) return;
  FetchState& t = *transferOf(fetch);
  if (fetch->totalBytes > t.maxBytes || fetch->dataOffset + fetch->numBytes > t.maxBytes) {
    t.tooBig = true;
    t.finished = true;
    closeFetch(t);
  }
}

bool isWebAddress(const std::string& url) {
  return (url.rfind("http://", 0) == 0 && url.size() > 7) || (url.rfind("https://", 0) == 0 && url.size() > 8);
}

}  // namespace

struct HttpClient::Transfer : FetchState {
  std::shared_ptr<HttpRequest> request;

  ~Transfer() { closeFetch(*this); }
};

// The browser keeps the connections; there is no handle of our own.
HttpClient::HttpClient(HttpOptions options) : options_(options) { multi_ = nullptr; }

// The browser carries every transfer itself, between frames.
struct HttpClient::Carrier {};

HttpClient::~HttpClient() { abortAll("the client shut down"); }

void HttpClient::carryInBackground() {}
void HttpClient::stopCarrying() {}

std::string HttpClient::send(const std::shared_ptr<HttpRequest>& request, const std::string* postBody) {
  if (!isWebAddress(request->url())) return "bad URL: " + request->url();
  auto transfer = std::make_unique<Transfer>();
  transfer->request = request;
  transfer->maxBytes = options_.maxReplyBytes;

  emscripten_fetch_attr_t attr;
  emscripten_fetch_attr_init(&attr);
  std::strcpy(attr.requestMethod, postBody ? "POST" : "GET");
  // Only the reply in memory: nothing of the game's traffic goes into the browser's storage.
  attr.attributes = EMSCRIPTEN_FETCH_LOAD_TO_MEMORY | EMSCRIPTEN_FETCH_REPLACE;
  // The browser has one time-out for the whole request; a connection that cannot be made
  // fails on its own well before it.
  attr.timeoutMSecs = static_cast<unsigned long>(std::max(1L, options_.totalTimeoutMs));
  attr.onsuccess = onSuccess;
  attr.onerror = onError;
  attr.onprogress = onProgress;
  attr.userData = static_cast<FetchState*>(transfer.get());
  static const char* const kFormHeaders[] = {"Content-Type", "application/x-www-form-urlencoded", nullptr};
  if (postBody) {
    transfer->body = *postBody;
    attr.requestHeaders = kFormHeaders;
    attr.requestData = transfer->body.data();
    attr.requestDataSize = transfer->body.size();
  }
  transfer->fetch = emscripten_fetch(&attr, request->url().c_str());
  if (!transfer->fetch) return "the browser refused the request";
  transfers_.push_back(std::move(transfer));
  return "";
}

void HttpClient::poll() {
  for (auto it = transfers_.begin(); it != transfers_.end();) {
    Transfer& t = **it;
    if (!t.finished) {
      ++it;
      continue;
    }
    t.request->status_ = t.status;
    if (t.tooBig) complete(*t.request, u"", replyTooBig(t.maxBytes));
    else if (t.error.empty()) complete(*t.request, fromUtf8(t.reply), "");
    else complete(*t.request, u"", t.error);
    it = transfers_.erase(it);
  }
}

// A page cannot wait: the browser delivers replies only once the frame has returned to it.
void HttpClient::waitForActivity(double) {}

// At exit the page keeps running what it has sent; only the replies go unread.
void HttpClient::finishAll(double) {
  poll();
  // The transfers stay with the browser, which calls them back when they end: closing them
  // here would abort reports in flight. The few bytes each are let go with the page.
  for (auto& transfer : transfers_) {
    complete(*transfer->request, u"", "still running at exit");
    (void)transfer.release();
  }
  transfers_.clear();
}

void HttpClient::abortAll(const std::string& why) {
  for (auto& transfer : transfers_) complete(*transfer->request, u"", why);
  transfers_.clear();
}

size_t HttpClient::onBody(char*, size_t, size_t, void*) { return 0; }

}  // namespace skarm
