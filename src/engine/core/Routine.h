#pragma once
// Routines: resumable procedures written as C++20 coroutines, hosted by an object and resumed by the
// world once per frame (after every component's update).
//
//   Routine CRBlink(Object* lamp) {
//       for (int i = 0; i < 3; ++i) {
//           lamp->setActive(!lamp->activeSelf());
//           co_await WaitForSeconds{0.5};
//       }
//   }
//   component->startRoutine(CRBlink(lamp));
//
// Rules:
// - Starting a routine runs it at once, up to its first wait. Starting one on an object that is not
//   active in the hierarchy does nothing (a warning is logged) and gives an empty handle.
// - Waits:
//     co_await NextFrame{}              resumes on the next frame
//     co_await WaitForSeconds{s}        game time: resumes on the first later frame on which the game
//                                       time elapsed since the wait began is at least s
//     co_await WaitForSecondsUnscaled{s} the same on unscaled time
//     co_await WaitUntil{pred}          goes on at once when pred() holds, else checks once per frame
//                                       (see WaitUntil below for what pred may capture)
//     co_await WaitWhile{pred}          the opposite
//     co_await handle                   until another routine ends (stopped counts as ended); goes
//                                       on in the same frame as that end
//     co_await SomeRoutine(...)         starts it on the same host and waits for its end
// - A routine ends silently, with no later resumption and its locals released, when its host is
//   deactivated (itself or a parent) or destroyed, when stopped through its handle, or when the
//   component that started it calls stopAllRoutines().
// - Times come from the frame clock, never from the wall clock.
// - Arguments are taken by value into the coroutine frame: pass pointers or handles, not references
//   to temporaries. A lambda that is a coroutine must not capture (its captures die before it runs).
// - An exception escaping a routine is logged as an error and ends that routine only.
#include <coroutine>
#include <functional>
#include <memory>
#include <string>
#include <type_traits>
#include <utility>
#include <vector>

namespace engine {

class Object;
class Component;
class RoutineScheduler;
struct RoutineState;

class Routine {
  public:
    struct promise_type {
        RoutineState* state = nullptr;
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
    Routine(Routine&& o) noexcept : handle_(std::exchange(o.handle_, {})) {}
    Routine& operator=(Routine&& o) noexcept;
    Routine(const Routine&) = delete;
    Routine& operator=(const Routine&) = delete;
    ~Routine();

    bool valid() const { return static_cast<bool>(handle_); }
    Handle release() { return std::exchange(handle_, {}); }

    struct Awaiter;
    Awaiter operator co_await() &&;

  private:
    Handle handle_;
};

// A routine that is running or has run. Empty, ended and stopped routines all read as not running.
class RoutineHandle {
  public:
    RoutineHandle() = default;
    explicit RoutineHandle(std::weak_ptr<RoutineState> s) : state_(std::move(s)) {}
    bool running() const;
    void stop() const;
    bool operator==(const RoutineHandle& o) const {
        return !state_.owner_before(o.state_) && !o.state_.owner_before(state_);
    }

    bool await_ready() const { return !running(); }
    bool await_suspend(Routine::Handle waiter) const;
    void await_resume() const {}

  private:
    friend class RoutineScheduler;
    std::weak_ptr<RoutineState> state_;
};

struct Routine::Awaiter {
    Routine child;
    RoutineHandle started;
    bool await_ready() const { return false; }
    bool await_suspend(Routine::Handle waiter);
    void await_resume() const {}
};

struct NextFrame {
    bool await_ready() const { return false; }
    void await_suspend(Routine::Handle h) const;
    void await_resume() const {}
};

struct WaitForSeconds {
    double seconds;
    bool await_ready() const { return false; }
    void await_suspend(Routine::Handle h) const;
    void await_resume() const {}
};

struct WaitForSecondsUnscaled {
    double seconds;
    bool await_ready() const { return false; }
    void await_suspend(Routine::Handle h) const;
    void await_resume() const {}
};

// The predicate of WaitUntil / WaitWhile must be trivially destructible (capture pointers, `this`,
// numbers): GCC 12 destroys a closure that is a temporary of a co_await expression twice, so a
// closure owning a shared_ptr or a string there would be freed twice. To wait on an owning predicate,
// name the wait first: `auto wait = WaitUntil::owning([op] { return op->isDone; }); co_await wait;`.
struct WaitUntil {
    std::function<bool()> condition;
    template <class F>
    requires std::is_trivially_destructible_v<F> WaitUntil(F f)
        : condition(std::move(f)) {}  // NOLINT: implicit, so `WaitUntil{[p] {...}}` reads well
    template <class F>
    static WaitUntil owning(F f) {
        WaitUntil w;
        w.condition = std::move(f);
        return w;
    }
    bool await_ready() const { return condition(); }
    void await_suspend(Routine::Handle h) const;
    void await_resume() const {}

  private:
    WaitUntil() = default;
};

struct WaitWhile {
    std::function<bool()> condition;
    template <class F>
    requires std::is_trivially_destructible_v<F> WaitWhile(F f)
        : condition(std::move(f)) {}  // NOLINT: see WaitUntil
    template <class F>
    static WaitWhile owning(F f) {
        WaitWhile w;
        w.condition = std::move(f);
        return w;
    }
    bool await_ready() const { return !condition(); }
    void await_suspend(Routine::Handle h) const;
    void await_resume() const {}

  private:
    WaitWhile() = default;
};

}  // namespace engine
