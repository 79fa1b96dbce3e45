// Step routines: C++20 coroutines started on a component, resumed by the engine on later
// frames. A routine is written as a member function returning Routine:
//
//   Routine Loading::Login() {
//     co_await waitSeconds(0.5f);
//     co_await waitUntil([this] { return ready; });
//     std::u16string reply = co_await waitForReply(httpClient(engine()).post(url, form));  // platform/http
//     ...
//   }
//
// It dies with its owner: destroying or deactivating the owner, or loading another scene,
// destroys the routine frame; nothing after the current wait runs, local destructors do.
// Do not write capturing lambdas as coroutines, and do not write `auto [a, b] = co_await ...`.
#pragma once

#include <coroutine>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>

namespace skarm {

class Component;

// What a suspended routine waits for; the engine checks it once a frame.
struct RoutineWait {
  enum class Kind { None, Seconds, Frame, Condition } kind = Kind::None;
  double resumeAtTime = 0;
  uint64_t resumeAtFrame = 0;
  std::function<bool()> condition;  // Kind::Condition: resume once it holds; empty holds
};

class Routine {
 public:
  struct promise_type {
    Component* owner = nullptr;
    RoutineWait wait;
    Routine get_return_object() { return Routine(std::coroutine_handle<promise_type>::from_promise(*this)); }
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
// Like every other wait, the condition is first checked on a later frame, never inside the
// starting call, even when it already holds.
struct WaitUntilAwaiter {
  std::function<bool()> condition;
  bool await_ready() const noexcept { return false; }
  void await_suspend(Routine::Handle h);
  void await_resume() const noexcept {}
};

inline WaitSecondsAwaiter waitSeconds(float seconds) { return {seconds}; }
inline NextFrameAwaiter nextFrame() { return {}; }
// Suspends until `condition` holds, checked once a frame between the updates and the late
// updates. The condition must not capture anything that dies before the routine does.
inline WaitUntilAwaiter waitUntil(std::function<bool()> condition) { return {std::move(condition)}; }

}  // namespace skarm
