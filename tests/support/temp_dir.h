// A fresh folder under the system temp folder, removed with its contents at the end.
#pragma once

#include <string>

namespace skarm::test {

class TempDir {
 public:
  TempDir();
  ~TempDir();
  TempDir(const TempDir&) = delete;
  TempDir& operator=(const TempDir&) = delete;
  const std::string& path() const { return path_; }
  std::string file(const std::string& name) const { return path_ + "/" + name; }

 private:
  std::string path_;
};

// Writes `text` to a file, replacing it; false when it cannot be written.
bool writeFile(const std::string& path, const std::string& text);
std::string readFile(const std::string& path);

}  // namespace skarm::test
