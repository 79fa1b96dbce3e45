/*
 * Turns nodes of a parsed scene tree into numbers, texts, vectors, pictures and choices. Each
 * reader checks the node's kind, converts its text and returns a complete value, or ends in
 * refuse, which throws a Refusal carrying a line of the scene file. The vector readers build on
 * readFloat, and the number readers on one template, so the strictness set there holds for them
 * too.
 */
#include "platform/scene_file/scene_values.h"

#include <array>
#include <charconv>
#include <cmath>
#include <optional>

#include "platform/engine/component_registry.h"

namespace skarm::scene_file {

int lineOf(const Node& node) { return node.line; }

// Never returns, which is why readBool and readChoice can end in a call to it without a return
// value.
void refuse(const Node& node, std::string what) { throw Refusal{lineOf(node), std::move(what)}; }

std::string quoted(std::string_view name) { return "\"" + std::string(name) + "\""; }

namespace {

// The reference points into the node, so it is good only as long as the node lives.
const std::string& scalar(const Node& node, const char* expected) {
  if (!node.isScalar()) refuse(node, std::string("expected ") + expected);
  return node.scalar;
}

template <class Number>
Number readNumber(const Node& node, const char* expected) {
  const std::string& text = scalar(node, expected);
  Number value{};
  const char* end = text.data() + text.size();
  const auto result = std::from_chars(text.data(), end, value);
  // The whole text must be the number: from_chars stops at the first character it can't use, so
  // "12px" would otherwise read as 12. Empty text and values out of range for Number set ec.
  if (result.ec != std::errc() || result.ptr != end)
    refuse(node, std::string("expected ") + expected + ", not " + quoted(text));
  return value;
}

template <size_t N>
std::array<float, N> readFloats(const Node& node, const char* expected) {
  if (!node.isSequence() || node.items.size() != N) refuse(node, std::string("expected ") + expected);
  std::array<float, N> out{};
  // A bad element is refused at its own line, a wrong count at the list's.
  for (size_t i = 0; i < N; ++i) out[i] = readFloat(node.items[i]);
  return out;
}

}  // namespace

bool readBool(const Node& node) {
  const std::string& text = scalar(node, "true or false");
  if (text == "true") return true;
  if (text == "false") return false;
  refuse(node, "expected true or false, not " + quoted(text));
}

int readInt(const Node& node) { return readNumber<int>(node, "a whole number"); }

uint32_t readMask(const Node& node) {
  const std::string& text = scalar(node, "a mask");
  // Masks read best in hexadecimal: 0xFFFFFFFF is every layer.
  if (text.size() > 2 && text[0] == '0' && (text[1] == 'x' || text[1] == 'X')) {
    uint32_t value = 0;
    const char* end = text.data() + text.size();
    // from_chars takes no 0x prefix even in base 16, hence the skip of two characters. Nine
    // significant digits overflow 32 bits and are refused.
    const auto result = std::from_chars(text.data() + 2, end, value, 16);
    if (result.ec != std::errc() || result.ptr != end) refuse(node, "expected a mask, not " + quoted(text));
    return value;
  }
  return readNumber<uint32_t>(node, "a mask");
}

float readFloat(const Node& node) {
  const float value = readNumber<float>(node, "a number");
  // from_chars accepts "inf" and "nan" as floats, so they get this far.
  if (!std::isfinite(value)) refuse(node, "expected a finite number");
  return value;
}

std::string readText(const Node& node) {
  if (node.isNull()) return "";
  return scalar(node, "a text");
}

// Like readText but without a copy: the result refers to the node's text, or to a shared empty
// string for null.
const std::string& textOf(const Node& node) {
  static const std::string kNone;
  if (node.isNull()) return kNone;
  return scalar(node, "a text");
}

std::vector<std::string> readTexts(const Node& node) {
  if (!node.isSequence()) refuse(node, "expected a list of texts");
  std::vector<std::string> out;
  // A null item becomes an empty text, while a null in place of the list is refused.
  for (const Node& item : node.items) out.push_back(readText(item));
  return out;
}

Vec2 readVec2(const Node& node) {
  const auto f = readFloats<2>(node, "two numbers [x, y]");
  return {f[0], f[1]};
}

Vec3 readVec3(const Node& node) {
  const auto f = readFloats<3>(node, "three numbers [x, y, z]");
  return {f[0], f[1], f[2]};
}

Vec4 readVec4(const Node& node) {
  const auto f = readFloats<4>(node, "four numbers [r, g, b, a]");
  return {f[0], f[1], f[2], f[3]};
}

Sprite readSprite(const Node& node, const ComponentRegistry& registry) {
  if (node.isNull()) return {};
  const Node* nameNode = &node;
  const Node* sizeNode = nullptr;
  if (node.isMap()) {
    nameNode = nullptr;
    for (const auto& [keyNode, value] : node.entries) {
      // A list or map used as a key has an empty scalar, so it ends up refused below, as does a
      // repeated key.
      const std::string& key = keyNode.scalar;
      if (key == "picture" && !nameNode) nameNode = &value;
      else if (key == "size" && !sizeNode) sizeNode = &value;
      else refuse(keyNode, "unknown key of a picture " + quoted(key));
    }
    if (!nameNode) refuse(node, "a picture needs its name: {picture: NAME, size: [w, h]}");
  }
  const std::string name = readText(*nameNode);
  // An empty name gives the default Sprite before any size is read.
  if (name.empty()) return {};
  std::optional<Sprite> known = registry.picture(name);
  if (!known) refuse(*nameNode, "unknown picture " + quoted(name));
  // A size in the file replaces the registry's in this copy alone.
  if (sizeNode) known->size = readVec2(*sizeNode);
  return *known;
}

// Returns the position in `names`: with {"A", "B", "C"}, the text "C" gives 2. Reordering a
// caller's list therefore changes the results.
int readChoice(const Node& node, std::initializer_list<const char*> names) {
  const std::string& text = scalar(node, "a name");
  int index = 0;
  for (const char* name : names) {
    if (text == name) return index;
    ++index;
  }
  std::string known;
  for (const char* name : names) known += (known.empty() ? "" : ", ") + std::string(name);
  refuse(node, "unknown value " + quoted(text) + " (one of " + known + ")");
}

}  // namespace skarm::scene_file
