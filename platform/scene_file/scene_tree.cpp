#include "platform/scene_file/scene_tree.h"

#include <yaml-cpp/yaml.h>

namespace skarm::scene_file {

namespace {

// An alias repeats the node it names, and may name a node that holds it, so a copy of a
// short text can be endless or vast; no scene file comes near these.
constexpr int kMaxDepth = 64;
constexpr long kMaxNodes = 200'000;

// yaml-cpp's own document keeps every node behind shared pointers in a memory pool; the copy
// is plain values, cheap to walk again and again.
Node copyOf(const YAML::Node& from, int depth, long& nodesLeft) {
  Node to;
  to.line = from.Mark().line + 1;
  if (depth > kMaxDepth) throw Refusal{to.line, "nested more than " + std::to_string(kMaxDepth) + " levels deep"};
  if (--nodesLeft < 0) throw Refusal{to.line, "more than " + std::to_string(kMaxNodes) + " values"};
  switch (from.Type()) {
    case YAML::NodeType::Scalar:
      to.kind = Node::Kind::Scalar;
      to.scalar = from.Scalar();
      break;
    case YAML::NodeType::Sequence:
      to.kind = Node::Kind::Sequence;
      to.items.reserve(from.size());
      for (const YAML::Node& item : from) to.items.push_back(copyOf(item, depth + 1, nodesLeft));
      break;
    case YAML::NodeType::Map:
      to.kind = Node::Kind::Map;
      to.entries.reserve(from.size());
      for (const auto& entry : from)
        to.entries.push_back(
            Entry{copyOf(entry.first, depth + 1, nodesLeft), copyOf(entry.second, depth + 1, nodesLeft)});
      break;
    case YAML::NodeType::Null:
    case YAML::NodeType::Undefined: break;
  }
  return to;
}

}  // namespace

const Node* Node::find(std::string_view key) const {
  for (const auto& [k, value] : entries)
    if (k.isScalar() && k.scalar == key) return &value;
  return nullptr;
}

Node parseTree(std::string_view text) {
  try {
    long nodesLeft = kMaxNodes;
    return copyOf(YAML::Load(std::string(text)), 0, nodesLeft);
  } catch (const YAML::Exception& e) {
    throw Refusal{e.mark.line + 1, "not well-formed YAML: " + e.msg};
  }
}

}  // namespace skarm::scene_file
