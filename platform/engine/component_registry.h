// Every component type a scene file may name, with how to add one to an object and, for
// controllers, the button actions it offers by name ("Menu.loadShopScene"), and the pictures
// scene files may name. Each folder registers its own types in one function
// (registerUiComponents, registerMenuComponents and the like); the program calls them all.
//
//   registry.add<Menu>().action("loadShopScene", &Menu::loadShopScene);
#pragma once

#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <type_traits>
#include <unordered_map>
#include <utility>

#include "platform/engine/component.h"
#include "platform/engine/graphics.h"
#include "platform/engine/object.h"

namespace skarm {

class ComponentRegistry {
 public:
  using Action = std::function<void(Component&)>;

  struct Entry {
    std::string typeName;
    std::function<Component&(Object&)> addTo;  // adds a fresh component of this type
    std::map<std::string, Action, std::less<>> actions;
  };

  template <class T>
  class Declaration {
   public:
    explicit Declaration(Entry& entry) : entry_(entry) {}
    Declaration& action(const char* name, void (T::*method)()) {
      entry_.actions[name] = [method](Component& c) { (static_cast<T&>(c).*method)(); };
      return *this;
    }
    // An action that is no method of its own: a callable with its data bound, for actions
    // that a table stamps out (one per fighter):
    //   menu.action(c.selectAction, [id = c.battleId](Menu& m) { m.choose(id); });
    template <class F>
    Declaration& action(std::string_view name, F callable) {
      static_assert(std::is_invocable_v<F&, T&>, "an action is called with its component");
      entry_.actions[std::string(name)] = [callable = std::move(callable)](Component& c) mutable {
        std::invoke(callable, static_cast<T&>(c));
      };
      return *this;
    }

   private:
    Entry& entry_;
  };

  // Registers T under T::kTypeName; registering a type again keeps the first entry's actions.
  template <class T>
  Declaration<T> add() {
    auto& slot = entries_[T::kTypeName];
    if (!slot) {
      slot = std::make_unique<Entry>();
      slot->typeName = T::kTypeName;
      slot->addTo = [](Object& o) -> Component& { return o.template addComponent<T>(); };
    }
    return Declaration<T>(*slot);
  }

  const Entry* find(std::string_view typeName) const {
    auto it = entries_.find(typeName);
    return it == entries_.end() ? nullptr : it->second.get();
  }
  // The action `name` of the type `typeName`, or null.
  const Action* findAction(std::string_view typeName, std::string_view name) const {
    const Entry* e = find(typeName);
    if (!e) return nullptr;
    auto it = e->actions.find(name);
    return it == e->actions.end() ? nullptr : &it->second;
  }

  // The pictures a scene file may name, with their native sizes: the look library's lookup,
  // which the program hands in (the engine does not know the game's pictures).
  using PictureLookup = std::function<std::optional<Sprite>(std::string_view)>;
  void setPictures(PictureLookup lookup) { pictures_ = std::move(lookup); }
  std::optional<Sprite> picture(std::string_view name) const { return pictures_ ? pictures_(name) : std::nullopt; }

 private:
  // By type name: a scene load looks up every component it adds, so a hash, not a tree of
  // string comparisons. Nothing walks the entries in order.
  struct NameHash {
    using is_transparent = void;
    size_t operator()(std::string_view name) const { return std::hash<std::string_view>{}(name); }
  };
  std::unordered_map<std::string, std::unique_ptr<Entry>, NameHash, std::equal_to<>> entries_;
  PictureLookup pictures_;
};

}  // namespace skarm
