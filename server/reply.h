// What a handler answers: a status, a body and whether the body is a JSON record; files add
// their own type, headers and a body shared with the cache that holds it.
#pragma once

#include <memory>
#include <string>
#include <utility>
#include <vector>

namespace skarm::server {

struct Reply {
  Reply() = default;
  Reply(int code, std::string text, bool isJson = false) : status(code), body(std::move(text)), json(isJson) {}

  int status = 200;
  std::string body;
  bool json = false;
  std::string contentType;                                   // when set, instead of the text or JSON type
  std::vector<std::pair<std::string, std::string>> headers;  // sent as they are
  std::shared_ptr<const std::string> sharedBody;             // when set, sent instead of `body`
};

}  // namespace skarm::server
