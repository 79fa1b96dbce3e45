// The console's pages, built into the program from server/console/web/ so that it needs no
// files beside it and no outside fonts or scripts.
#pragma once

#include <string_view>

namespace skarm::server::console {

struct Page {
  std::string_view name;  // the file's name, "index.html"
  std::string_view body;
};

// Every page; the body of an unknown name is empty.
std::string_view pageBody(std::string_view name);

}  // namespace skarm::server::console
