// Routines: C++20 coroutines owned by a component.
//
//   Routine Blink(float s) { show(); co_await wait(s); hide(); }
//   StartRoutine(Blink(1.2f));
//
// A routine runs at once up to its first co_await. `co_await wait(s)` resumes it in the
// first frame whose accumulated game time has reached the moment of the wait plus s;
// `co_await nextFrame()` resumes it in the next frame. Ending the owner (destroy, hide,
// StopRoutines) destroys the coroutine frame without resuming it.
#pragma once

#include <coroutine>
#include <exception>
#include <utility>

class World;

class Routine {
 public:
  struct promise_type {
    World* world = nullptr;
    double resumeAt = 0;  // game time at which the routine may run again
    Routine get_return_object() { return Routine(std::coroutine_handle<promise_type>::from_promise(*this)); }
    std::suspend_always initial_suspend() noexcept { return {}; }
    std::suspend_always final_suspend() noexcept { return {}; }
    void return_void() {}
    void unhandled_exception() { std::terminate(); }
  };
  using Handle = std::coroutine_handle<promise_type>;

  Routine() = default;
  explicit Routine(Handle h) : h_(h) {}
  Routine(Routine&& o) noexcept : h_(std::exchange(o.h_, {})) {}
  Routine& operator=(Routine&& o) noexcept {
    if (this != &o) {
      Reset();
      h_ = std::exchange(o.h_, {});
    }
    return *this;
  }
  Routine(const Routine&) = delete;
  Routine& operator=(const Routine&) = delete;
  ~Routine() { Reset(); }

  bool Done() const { return !h_ || h_.done(); }
  Handle handle() const { return h_; }
  void Reset() {
    if (h_) h_.destroy();
    h_ = {};
  }

 private:
  Handle h_;
};

double WorldTime(World* world);

struct WaitSeconds {
  float seconds;
  bool await_ready() const noexcept { return false; }
  void await_suspend(Routine::Handle h) const noexcept {
    h.promise().resumeAt = WorldTime(h.promise().world) + seconds;
  }
  void await_resume() const noexcept {}
};

// Suspends for at least the given game time.
inline WaitSeconds wait(float seconds) { return WaitSeconds{seconds}; }
// Suspends until the next frame.
inline WaitSeconds nextFrame() { return WaitSeconds{0.0f}; }
