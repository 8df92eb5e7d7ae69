#pragma once
// Timed sequences as C++20 coroutines. A behaviour method that returns
// Coroutine is started with StartCoroutine(Method()) and may co_await the waits
// below, or another Coroutine, which then runs nested to its end:
//
//   Coroutine Blink() {
//     co_await WaitForSeconds(1);
//     co_await FadeOut();          // nested: continues when FadeOut ends
//   }
//
// The body runs at once, inside StartCoroutine, up to its first suspension;
// the Scheduler (platform/sched/Scheduler.h) resumes it afterwards.
#include <coroutine>
#include <cstddef>
#include <cstdint>
#include <exception>
#include <functional>
#include <type_traits>
#include <utility>

namespace mf {

namespace detail {
struct Routine;
// Coroutine frames come from free lists by size (platform/sched/FramePool.cpp):
// a coroutine started every few frames allocates nothing once its size was seen.
void* AllocateFrame(std::size_t size);
void FreeFrame(void* frame, std::size_t size) noexcept;
}  // namespace detail
struct WaitForSeconds;
struct WaitForSecondsRealtime;
struct NextFrame;
struct WaitForEndOfFrame;
struct WaitUntil;

class Coroutine {
 public:
  struct promise_type;
  using Handle = std::coroutine_handle<promise_type>;

  struct promise_type {
    static void* operator new(std::size_t size) { return detail::AllocateFrame(size); }
    static void operator delete(void* frame, std::size_t size) noexcept { detail::FreeFrame(frame, size); }

    Coroutine get_return_object() noexcept { return Coroutine(Handle::from_promise(*this)); }
    // Lazy: nothing runs until the scheduler (or an awaiting coroutine) starts it.
    std::suspend_always initial_suspend() noexcept { return {}; }
    struct FinalAwaiter {
      bool await_ready() noexcept { return false; }
      // Hands control back to the awaiting coroutine without growing the stack.
      std::coroutine_handle<> await_suspend(Handle h) noexcept {
        std::coroutine_handle<> next = h.promise().continuation;
        return next ? next : std::noop_coroutine();
      }
      void await_resume() noexcept {}
    };
    FinalAwaiter final_suspend() noexcept { return {}; }
    void return_void() noexcept {}
    void unhandled_exception() noexcept { exception = std::current_exception(); }

    // Only the scheduler's waits can be awaited: anything else would suspend
    // the coroutine with nobody to resume it.
    template <class A>
    A&& await_transform(A&& a) noexcept {
      using T = std::remove_cvref_t<A>;
      static_assert(std::is_same_v<T, WaitForSeconds> || std::is_same_v<T, WaitForSecondsRealtime> ||
                        std::is_same_v<T, NextFrame> || std::is_same_v<T, WaitForEndOfFrame> ||
                        std::is_same_v<T, WaitUntil> || std::is_same_v<T, Coroutine>,
                    "a Coroutine may co_await WaitForSeconds, WaitForSecondsRealtime, NextFrame, "
                    "WaitForEndOfFrame, WaitUntil or another Coroutine");
      return std::forward<A>(a);
    }

    std::coroutine_handle<> continuation;  // the coroutine awaiting this one
    std::exception_ptr exception;
    detail::Routine* routine = nullptr;    // the started coroutine this frame runs in
  };

  // Runs the awaited coroutine nested in the awaiting one; an exception that
  // ends the inner one is rethrown in the outer one.
  struct NestedAwaiter {
    Handle child;
    bool await_ready() const noexcept { return !child || child.done(); }
    std::coroutine_handle<> await_suspend(Handle parent) noexcept {
      child.promise().continuation = parent;
      child.promise().routine = parent.promise().routine;
      return child;
    }
    void await_resume() {
      if (child && child.promise().exception) std::rethrow_exception(std::exchange(child.promise().exception, {}));
    }
  };

  Coroutine() = default;
  Coroutine(Coroutine&& o) noexcept : handle_(std::exchange(o.handle_, {})) {}
  Coroutine& operator=(Coroutine&& o) noexcept {
    if (this != &o) {
      Reset();
      handle_ = std::exchange(o.handle_, {});
    }
    return *this;
  }
  Coroutine(const Coroutine&) = delete;
  Coroutine& operator=(const Coroutine&) = delete;
  ~Coroutine() { Reset(); }

  // False once moved from (for instance into StartCoroutine).
  explicit operator bool() const { return static_cast<bool>(handle_); }
  bool Done() const { return !handle_ || handle_.done(); }

  NestedAwaiter operator co_await() & noexcept { return {handle_}; }
  NestedAwaiter operator co_await() && noexcept { return {handle_}; }

  // Gives up ownership of the frame (the scheduler takes it).
  Handle Release() noexcept { return std::exchange(handle_, {}); }

 private:
  explicit Coroutine(Handle h) noexcept : handle_(h) {}
  void Reset() noexcept {
    if (handle_) handle_.destroy();
    handle_ = {};
  }
  Handle handle_;
};

namespace detail {
enum class WaitKind : uint8_t { None, Seconds, Realtime, NextFrame, EndOfFrame, Until };
// Records what the coroutine at `h` waits for. False when it runs under no
// scheduler, in which case it simply carries on.
bool Suspend(Coroutine::Handle h, WaitKind kind, float seconds, std::function<bool()> until = {});

template <WaitKind K>
struct FrameWait {
  bool await_ready() const noexcept { return false; }
  bool await_suspend(Coroutine::Handle h) { return Suspend(h, K, 0); }
  void await_resume() const noexcept {}
};
}  // namespace detail

// Waits `seconds` of scaled time (Time::timeScale 0 holds it).
struct WaitForSeconds {
  explicit WaitForSeconds(float s) : seconds(s) {}
  float seconds;
  bool await_ready() const noexcept { return false; }
  bool await_suspend(Coroutine::Handle h) { return detail::Suspend(h, detail::WaitKind::Seconds, seconds); }
  void await_resume() const noexcept {}
};

// Waits `seconds` of unscaled time: runs on while the game is paused.
struct WaitForSecondsRealtime {
  explicit WaitForSecondsRealtime(float s) : seconds(s) {}
  float seconds;
  bool await_ready() const noexcept { return false; }
  bool await_suspend(Coroutine::Handle h) { return detail::Suspend(h, detail::WaitKind::Realtime, seconds); }
  void await_resume() const noexcept {}
};

// Resumes in the next frame, after Update (also while paused).
struct NextFrame : detail::FrameWait<detail::WaitKind::NextFrame> {};

// Resumes after LateUpdate of this frame (of the next one when already there).
struct WaitForEndOfFrame : detail::FrameWait<detail::WaitKind::EndOfFrame> {};

// Resumes at the first frame, after Update, at which `predicate` is true; it
// is asked once a frame from the next scheduler pass on.
struct WaitUntil {
  explicit WaitUntil(std::function<bool()> p) : predicate(std::move(p)) {}
  std::function<bool()> predicate;
  bool await_ready() const noexcept { return false; }
  bool await_suspend(Coroutine::Handle h) {
    return detail::Suspend(h, detail::WaitKind::Until, 0, std::move(predicate));
  }
  void await_resume() const noexcept {}
};

}  // namespace mf
