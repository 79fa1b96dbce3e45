// What a handler answers: a status, a body and whether the body is a JSON record.
#pragma once

#include <string>

namespace skarm::server {

struct Reply {
  int status = 200;
  std::string body;
  bool json = false;
};

}  // namespace skarm::server
