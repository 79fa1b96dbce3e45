// A reference to an object or component that reads as empty once its target is gone,
// as references to destroyed objects do in common engines.
#pragma once

#include <memory>

namespace skarm {

// Base of everything a Ref can point at: carries a token that dies with the target. The
// token is made when the first Ref is taken: most objects and components (a model's pieces,
// a wall) are never referred to, and a token each was two of the allocations of every piece.
// A target and its Refs live on one engine's thread, as everything else of it does.
class Lifetime {
 public:
  Lifetime() = default;
  Lifetime(const Lifetime&) {}
  // Each target keeps its own token, so assigning (to itself too) copies nothing.
  Lifetime& operator=(const Lifetime&) { return *this; }  // NOLINT(bugprone-unhandled-self-assignment)
  ~Lifetime() {
    if (alive_) *alive_ = false;
  }
  const std::shared_ptr<bool>& aliveToken() const {
    if (!alive_) alive_ = std::make_shared<bool>(true);
    return alive_;
  }

 private:
  mutable std::shared_ptr<bool> alive_;
};

template <class T>
class Ref {
 public:
  Ref() = default;
  Ref(std::nullptr_t) {}
  Ref(T* target) : ptr_(target), alive_(target ? target->aliveToken() : nullptr) {}
  Ref(T& target) : Ref(&target) {}
  template <class U>
  Ref(const Ref<U>& other) : Ref(static_cast<T*>(other.get())) {}

  T* get() const { return (ptr_ && *alive_) ? ptr_ : nullptr; }
  T* operator->() const { return get(); }
  T& operator*() const { return *get(); }
  explicit operator bool() const { return get() != nullptr; }
  bool operator==(const Ref& other) const { return get() == other.get(); }
  bool operator==(const T* other) const { return get() == other; }

 private:
  T* ptr_ = nullptr;
  std::shared_ptr<bool> alive_;
};

}  // namespace skarm
