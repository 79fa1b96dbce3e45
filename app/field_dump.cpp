/*
 * Writes a component's fields as JSON by visiting them. The component hands each field to the
 * visitor, the overload for its type turns the value into JSON text, and add() appends name and
 * text to one string, which json() wraps in braces. Fields therefore appear in the order they are
 * visited.
 */
#include "app/field_dump.h"

#include "app/scene_dump.h"
#include "platform/engine/fields.h"
#include "platform/json/json_record.h"
#include "platform/text/utf.h"

namespace skarm {

namespace {

std::string idOf(const Object* object) { return object ? std::to_string(object->id()) : std::string("null"); }

std::string vector(std::initializer_list<float> values) {
  std::string out = "[";
  // A length above 1 means a number already follows the bracket, so {1, 2} gets its one comma
  // before the 2.
  for (float v : values) out += (out.size() > 1 ? ", " : "") + jsonNumber(v);
  return out + "]";
}

std::string picture(const Sprite& sprite) {
  if (!sprite.valid()) return "null";
  return "{\"picture\": " + jsonQuote(fromUtf8(sprite.name)) + ", \"size\": " + vector({sprite.size.x, sprite.size.y}) +
         "}";
}

// `item` turns one element into JSON text; picture() and the lambdas below both fit.
template <class List, class Item>
std::string list(const List& items, Item item) {
  std::string out = "[";
  bool first = true;
  for (const auto& i : items) {
    if (!first) out += ", ";
    first = false;
    out += item(i);
  }
  return out + "]";
}

class DumpVisitor final : public FieldVisitor {
 public:
  void field(const char* n, bool& v) override { add(n, v ? "true" : "false"); }
  void field(const char* n, int& v) override { add(n, std::to_string(v)); }
  void field(const char* n, float& v) override { add(n, jsonNumber(v)); }
  void field(const char* n, std::string& v) override { add(n, jsonQuote(fromUtf8(v))); }
  void field(const char* n, std::u16string& v) override { add(n, jsonQuote(v)); }
  void field(const char* n, std::vector<std::u16string>& v) override {
    add(n, list(v, [](const std::u16string& t) { return jsonQuote(t); }));
  }
  void field(const char* n, Vec2& v) override { add(n, vector({v.x, v.y})); }
  void field(const char* n, Vec3& v) override { add(n, vector({v.x, v.y, v.z})); }
  void field(const char* n, Color& v) override { add(n, vector({v.x, v.y, v.z, v.w})); }
  void field(const char* n, Sprite& v) override { add(n, picture(v)); }
  void field(const char* n, std::vector<Sprite>& v) override { add(n, list(v, picture)); }
  void field(const char* n, uint32_t& v) override { add(n, std::to_string(v)); }
  void field(const char* n, std::vector<NamedAction>& v) override {
    // The target is written as the id of the object that holds the component, so two components of
    // one object look the same here. An empty target gives null.
    add(n, list(v, [](const NamedAction& a) {
          const Component* target = a.target.get();
          return "{\"action\": " + jsonQuote(fromUtf8(a.name)) +
                 ", \"target\": " + idOf(target ? &target->object() : nullptr) + "}";
        }));
  }
  void reference(const char* n, ReferenceSlot& slot) override { add(n, idOf(slot.targetObject())); }
  void referenceList(const char* n, ReferenceListSlot& slot) override {
    std::string out = "[";
    // Empty slots stay in the list as null, so positions match the component's own list.
    for (size_t i = 0; i < slot.size(); ++i) out += (i ? ", " : "") + idOf(slot.targetObject(i));
    add(n, out + "]");
  }
  void choice(const char* n, int& v, std::initializer_list<const char*> names) override {
    const int count = static_cast<int>(names.size());
    // The value is an index into the names: with three names, 1 gives the second in quotes, while
    // 5 or -1 is written as a bare number.
    add(n, v >= 0 && v < count ? jsonQuote(fromUtf8(names.begin()[v])) : std::to_string(v));
  }

  std::string json() const { return "{" + out_ + "}"; }

 private:
  void add(const char* name, const std::string& value) {
    if (!out_.empty()) out_ += ", ";
    out_ += jsonQuote(fromUtf8(name)) + ": " + value;
  }
  std::string out_;
};

}  // namespace

std::string fieldsJson(Component& component) {
  // A new visitor for each component, since its text only ever grows.
  DumpVisitor dump;
  component.visitFields(dump);
  return dump.json();
}

}  // namespace skarm
