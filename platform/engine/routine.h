// Step routines: C++20 coroutines started on a component, resumed by the engine on later
// frames. A routine is written as a member function returning Routine:
//
//   Routine Loading::Login() {
//     co_await waitSeconds(0.5f);
//     std::u16string reply = co_await waitForReply(engine().http().post(url, form));
//     ...
//   }
//
// It dies with its owner: destroying or deactivating the owner, or loading another scene,
// destroys the routine frame; nothing after the current wait runs, local destructors do.
// Do not write capturing lambdas as coroutines, and do not write `auto [a, b] = co_await ...`.
#pragma once

#include <coroutine>
#include <cstdint>
#include <memory>
#include <string>

namespace skarm {

class Component;
class HttpRequest;

// What a suspended routine waits for; the engine checks it once a frame.
struct RoutineWait {
  enum class Kind { None, Seconds, Frame, Reply } kind = Kind::None;
  double resumeAtTime = 0;
  uint64_t resumeAtFrame = 0;
  std::shared_ptr<const HttpRequest> request;
};

class Routine {
 public:
  struct promise_type {
    Component* owner = nullptr;
    RoutineWait wait;
    Routine get_return_object() {
      return Routine(std::coroutine_handle<promise_type>::from_promise(*this));
    }
    std::suspend_always initial_suspend() noexcept { return {}; }
    std::suspend_always final_suspend() noexcept { return {}; }
    void return_void() {}
    void unhandled_exception();
  };
  using Handle = std::coroutine_handle<promise_type>;

  Routine() = default;
  explicit Routine(Handle h) : handle_(h) {}
  Routine(Routine&& other) noexcept : handle_(other.handle_) { other.handle_ = {}; }
  Routine& operator=(Routine&& other) noexcept;
  Routine(const Routine&) = delete;
  Routine& operator=(const Routine&) = delete;
  ~Routine();

  Handle release() {
    Handle h = handle_;
    handle_ = {};
    return h;
  }

 private:
  Handle handle_;
};

// One running routine held by its owner component.
class RoutineSlot {
 public:
  explicit RoutineSlot(Routine::Handle handle) : handle_(handle) {}
  ~RoutineSlot();
  RoutineSlot(const RoutineSlot&) = delete;
  RoutineSlot& operator=(const RoutineSlot&) = delete;

  Routine::Handle handle() const { return handle_; }
  bool done() const { return !handle_ || handle_.done(); }
  bool cancelled = false;
  bool running = false;

 private:
  Routine::Handle handle_;
};

// Awaitables.
struct WaitSecondsAwaiter {
  float seconds;
  bool await_ready() const noexcept { return false; }
  void await_suspend(Routine::Handle h) const;
  void await_resume() const noexcept {}
};
struct NextFrameAwaiter {
  bool await_ready() const noexcept { return false; }
  void await_suspend(Routine::Handle h) const;
  void await_resume() const noexcept {}
};
struct ReplyAwaiter {
  std::shared_ptr<const HttpRequest> request;
  bool await_ready() const noexcept;
  void await_suspend(Routine::Handle h) const;
  std::u16string await_resume() const;
};

inline WaitSecondsAwaiter waitSeconds(float seconds) { return {seconds}; }
inline NextFrameAwaiter nextFrame() { return {}; }
// Suspends until the request has completed and gives its reply text ("" when it failed).
inline ReplyAwaiter waitForReply(std::shared_ptr<const HttpRequest> request) {
  return {std::move(request)};
}

}  // namespace skarm
