// A scene file's text as a small tree of maps, lists and plain values, each with its line.
// The text is parsed once into it; every build of the scene reads the tree, so a scene loaded
// again costs no parsing. Private to the scene-file library, and the only part of it that
// sees the YAML library.
#pragma once

#include <string>
#include <string_view>
#include <vector>

namespace skarm::scene_file {

// What a scene file did wrong, where; turned into the loader's one-line message.
struct Refusal {
  int line = 0;
  std::string what;
};

struct Entry;

struct Node {
  enum class Kind { Null, Scalar, Sequence, Map };

  Kind kind = Kind::Null;
  int line = 0;                // 1-based; 0 where the file has no place for it (an empty file)
  std::string scalar;          // the plain value's text; empty for the other kinds
  std::vector<Node> items;     // a list's values
  std::vector<Entry> entries;  // a map's keys and values, in file order

  bool isNull() const { return kind == Kind::Null; }
  bool isScalar() const { return kind == Kind::Scalar; }
  bool isSequence() const { return kind == Kind::Sequence; }
  bool isMap() const { return kind == Kind::Map; }
  // The value of the first plain key `key` of a map; null when there is none.
  const Node* find(std::string_view key) const;
};

struct Entry {
  Node key;
  Node value;
};

// The whole text as one tree; throws a Refusal with the line when it is not well-formed.
Node parseTree(std::string_view text);

}  // namespace skarm::scene_file
