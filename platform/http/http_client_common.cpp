// The part of HttpClient that is the same whatever carries the bytes (libcurl on a desktop,
// the browser's fetch in a page): the requests' opening, the offline answer, the reply cap's
// message and the ending of a request. Each backend keeps only its transport.
#include "platform/http/http_client.h"

namespace skarm {

std::shared_ptr<const HttpRequest> HttpClient::post(const std::string& url, const FormFields& form) {
  const std::string body = form.encode();
  return start(url, &body);
}

std::shared_ptr<const HttpRequest> HttpClient::get(const std::string& url) { return start(url, nullptr); }

std::shared_ptr<const HttpRequest> HttpClient::start(const std::string& url, const std::string* postBody) {
  auto request = std::make_shared<HttpRequest>();
  request->url_ = url;
  if (offline_) {
    complete(*request, u"", "offline: nothing is sent");
    return request;
  }
  if (std::string refused = send(request, postBody); !refused.empty()) complete(*request, u"", std::move(refused));
  return request;
}

void HttpClient::complete(HttpRequest& request, std::u16string text, std::string error) {
  request.text_ = std::move(text);
  request.error_ = std::move(error);
  request.done_ = true;
}

std::string HttpClient::replyTooBig(size_t maxBytes) {
  return "the reply is larger than " + std::to_string(maxBytes) + " bytes";
}

size_t HttpClient::inFlight() const { return transfers_.size(); }

}  // namespace skarm
