/*
 * Turns the live object tree into one flat JSON array by recursion. sceneDumpJson starts at the
 * roots, and dumpObject writes an object's entry and then goes down into its children, so the tree
 * survives only in the "parent" ids. One `first` flag is handed through the whole walk to place
 * the commas. Inactive objects are written too, with their flags, while destroyed ones are left
 * out together with what hangs below them.
 */
#include "app/scene_dump.h"

#include <charconv>
#include <cmath>
#include <map>

#include "app/field_dump.h"
#include "platform/engine/engine.h"
#include "platform/json/json_record.h"
#include "platform/text/utf.h"

namespace skarm {

namespace {

void dumpObject(const Object& object, std::string& out, bool& first) {
  out += first ? "\n  " : ",\n  ";
  first = false;
  const Vec3 p = object.transform().position();
  const Quat q = object.transform().rotation();
  out += "{\"id\": " + std::to_string(object.id());
  out += ", \"name\": " + jsonQuote(fromUtf8(object.name()));
  out += ", \"tag\": " + jsonQuote(fromUtf8(object.tag()));
  out += ", \"layer\": " + std::to_string(object.layer());
  out += std::string(", \"active\": ") + (object.activeSelf() ? "true" : "false");
  out += std::string(", \"activeInScene\": ") + (object.activeInHierarchy() ? "true" : "false");
  out += ", \"position\": [" + jsonNumber(p.x) + ", " + jsonNumber(p.y) + ", " + jsonNumber(p.z) + "]";
  out += ", \"rotation\": [" + jsonNumber(q.x) + ", " + jsonNumber(q.y) + ", " + jsonNumber(q.z) + ", " +
         jsonNumber(q.w) + "]";
  out += ", \"parent\": " + (object.parent() ? std::to_string(object.parent()->id()) : std::string("null"));
  out += ", \"components\": [";
  bool firstComponent = true;
  for (const auto& component : object.components()) {
    if (!firstComponent) out += ", ";
    firstComponent = false;
    out += jsonQuote(fromUtf8(component->typeName()));
  }
  // By type name; a second component of one type on the object is "Type#2", and so on.
  out += "], \"fields\": {";
  // Counts the type names met so far on this object, because repeated keys in a JSON object would
  // hide one another: three components of type Image give "Image", "Image#2" and "Image#3".
  std::map<std::string, int> seen;
  bool firstFields = true;
  for (const auto& component : object.components()) {
    std::string key = component->typeName();
    if (const int n = ++seen[key]; n > 1) key += "#" + std::to_string(n);
    out += (firstFields ? "" : ", ") + jsonQuote(fromUtf8(key)) + ": " + fieldsJson(*component);
    firstFields = false;
  }
  out += "}}";
  // The parent's entry is closed by now, so children follow it as siblings in the array.
  for (const auto& child : object.children())
    if (!child->isDestroyed()) dumpObject(*child, out, first);
}

}  // namespace

std::string jsonNumber(float value) {
  if (!std::isfinite(value)) return "null";
  if (value == 0.0f) return "0";  // no "-0"
  char buffer[32];
  // to_chars writes no terminating zero, so the string is cut at result.ptr.
  const auto result = std::to_chars(buffer, buffer + sizeof buffer, value);
  return std::string(buffer, result.ptr);
}

std::string sceneDumpJson(const Engine& engine) {
  std::string out = "[";
  bool first = true;
  for (const Object* root : engine.roots())
    if (!root->isDestroyed()) dumpObject(*root, out, first);
  // An empty scene gives "[]"; otherwise the bracket gets a line of its own.
  out += first ? "]\n" : "\n]\n";
  return out;
}

}  // namespace skarm
