/*
 * Drives coroutines frame by frame: start() takes over the coroutine frame, lists its state and
 * runs it to its first wait. Each co_await calls back into the scheduler, which records in the
 * state what is being waited for; tick() later tests that record with due() and resumes the
 * routine. Every ending passes through finish(), which frees the coroutine frame and resumes the
 * routines waiting for it. The state's flags guard against re-entry, because a resumed body may
 * start or stop routines, itself included.
 */
#include "engine/core/Routine.h"

#include <algorithm>
#include <exception>

#include "engine/core/Log.h"
#include "engine/core/Object.h"
#include "engine/core/RoutineScheduler.h"

namespace engine {

namespace {
template <class Key>
void unlist(std::unordered_map<Key, std::vector<RoutineState*>>& index, Key key, RoutineState* s) {
    const auto it = index.find(key);
    if (it == index.end())
        return;
    std::erase(it->second, s);
    // Dropping the empty entry keeps the index from holding on to the address of a host or
    // component that may be gone.
    if (it->second.empty())
        index.erase(it);
}

// Stopping may finish other routines (and start new ones), so the list is taken first.
template <class Key>
std::vector<std::shared_ptr<RoutineState>> listed(
    const std::unordered_map<Key, std::vector<RoutineState*>>& index, Key key) {
    std::vector<std::shared_ptr<RoutineState>> out;
    if (const auto it = index.find(key); it != index.end()) {
        out.reserve(it->second.size());
        for (RoutineState* s : it->second)
            out.push_back(s->shared_from_this());
    }
    return out;
}

// Ten frames of 0.1 s add up to slightly less than 1.0 in doubles; without this slack a one-second
// wait would slip to the eleventh frame.
constexpr double kTimeEpsilon = 1e-6;  // absorbs the rounding of summed frame times

// Valid once start() has set the promise's state pointer, which it does before the first resume,
// so any co_await in the body can rely on it.
RoutineState& stateOf(Routine::Handle h) {
    return *h.promise().state;
}
}  // namespace

// Swallowing the exception lets the coroutine go on to its final suspend point, where resume()
// sees done() and finishes it like a normal ending.
void Routine::promise_type::unhandled_exception() {
    try {
        std::rethrow_exception(std::current_exception());
    } catch (const std::exception& e) {
        log::error("Routine: ended by an exception. error={}", e.what());
    } catch (...) {
        log::error("Routine: ended by an unknown exception.");
    }
}

Routine& Routine::operator=(Routine&& o) noexcept {
    if (this != &o) {
        if (handle_)
            handle_.destroy();
        handle_ = std::exchange(o.handle_, {});
    }
    return *this;
}

Routine::~Routine() {
    if (handle_)
        handle_.destroy();
}

Routine::Awaiter Routine::operator co_await() && {
    return Awaiter{std::move(*this), {}};
}

bool Routine::Awaiter::await_suspend(Routine::Handle waiter) {
    RoutineState& w = stateOf(waiter);
    Object* host = w.host.get();
    if (!host)
        return false;
    // The child runs to its first wait inside this call. If it has already ended, or could not
    // start, the second await_suspend returns false and the waiter goes on without suspending.
    started = w.scheduler->start(std::move(child), *host, w.owner);
    return started.await_suspend(waiter);
}

bool RoutineHandle::running() const {
    auto s = state_.lock();
    return s && !s->finished && !s->stopped;
}

void RoutineHandle::stop() const {
    if (auto s = state_.lock())
        s->scheduler->stop(s);
}

bool RoutineHandle::await_suspend(Routine::Handle waiter) const {
    auto target = state_.lock();
    if (!target || target->finished || target->stopped)
        return false;
    return stateOf(waiter).scheduler->waitOther(stateOf(waiter), target);
}

void NextFrame::await_suspend(Routine::Handle h) const {
    stateOf(h).scheduler->waitFrame(stateOf(h));
}
void WaitForSeconds::await_suspend(Routine::Handle h) const {
    stateOf(h).scheduler->waitSeconds(stateOf(h), seconds, false);
}
void WaitForSecondsUnscaled::await_suspend(Routine::Handle h) const {
    stateOf(h).scheduler->waitSeconds(stateOf(h), seconds, true);
}
void WaitUntil::await_suspend(Routine::Handle h) const {
    stateOf(h).scheduler->waitCondition(stateOf(h), condition, false);
}
void WaitWhile::await_suspend(Routine::Handle h) const {
    stateOf(h).scheduler->waitCondition(stateOf(h), condition, true);
}

// ---------------------------------------------------------------------------------------------------

RoutineScheduler::~RoutineScheduler() {
    stopEverything();
}

RoutineHandle RoutineScheduler::start(Routine routine, Object& host, const Component* owner) {
    if (!routine.valid())
        return {};
    if (host.destroyed() || !host.activeInHierarchy()) {
        log::warning("Routine: not started, its host is inactive. host={}", host.name());
        return {};
    }
    auto s = std::make_shared<RoutineState>();
    s->scheduler = this;
    // From here the state owns the coroutine frame, and finish() destroys it. On the early returns
    // above, the frame is still owned by the routine argument and is released with it.
    s->handle = routine.release();
    s->handle.promise().state = s.get();
    s->host = &host;
    s->hostRaw = &host;
    s->owner = owner;
    // Listing comes before the first resume, so that a body which deactivates its own host at once
    // can already be found and stopped.
    routines_.push_back(s);
    byHost_[s->hostRaw].push_back(s.get());
    if (owner)
        byOwner_[owner].push_back(s.get());
    resume(s);
    return RoutineHandle(s);
}

void RoutineScheduler::resume(const std::shared_ptr<RoutineState>& s) {
    if (s->finished || s->executing)
        return;
    // The old wait is cleared before resuming because the body records its next one while it runs;
    // clearing afterwards would erase it.
    s->wait = RoutineState::Wait::None;
    s->condition = nullptr;
    s->executing = true;
    s->handle.resume();
    s->executing = false;
    if (s->stopped || s->handle.done())
        finish(s);
}

void RoutineScheduler::finish(const std::shared_ptr<RoutineState>& s) {
    if (s->finished)
        return;
    // The flag is set first because destroying the coroutine frame runs the destructors of its
    // locals, and a stop() made from one of them must return at once instead of destroying the
    // frame twice.
    s->finished = true;
    s->stopped = true;
    s->condition = nullptr;
    // The raw pointer serves as the key since the host handle may already read as null here.
    unlist(byHost_, s->hostRaw, s.get());
    if (s->owner)
        unlist(byOwner_, s->owner, s.get());
    if (s->handle) {
        s->handle.destroy();
        s->handle = {};
    }
    // The list is moved out before anyone is resumed, as a resumed waiter can run arbitrary code.
    // Waiters go on in the order they began waiting, and those stopped meanwhile are skipped.
    auto waiters = std::move(s->waiters);
    for (auto& w : waiters) {
        auto ws = w.lock();
        if (ws && !ws->finished && !ws->stopped && ws->wait == RoutineState::Wait::Other)
            resume(ws);
    }
}

void RoutineScheduler::stop(const std::shared_ptr<RoutineState>& s) {
    if (!s || s->finished)
        return;
    s->stopped = true;
    // A routine that is executing right now (it stopped itself, or destroyed its own host) is
    // finished as soon as it next suspends.
    if (!s->executing)
        finish(s);
}

template <class Key>
void RoutineScheduler::stopListed(const std::unordered_map<Key, std::vector<RoutineState*>>& index, Key key) {
    for (const auto& s : listed(index, key))
        stop(s);
}

void RoutineScheduler::stopAllOfHost(const Object* host) {
    stopListed(byHost_, host);
}

void RoutineScheduler::stopAllOfOwner(const Component* owner) {
    stopListed(byOwner_, owner);
}

void RoutineScheduler::stopEverything() {
    // A copy is walked because stopping can resume waiters, which may start routines and so grow
    // routines_.
    const auto snapshot = routines_;
    for (const auto& s : snapshot)
        stop(s);
    routines_.clear();
    byHost_.clear();
    byOwner_.clear();
}

// The frame test comes first in every timed or conditional case, so a wait lasts at least until a
// later frame, even WaitForSeconds{0}, and a predicate is not called again in the frame that began
// the wait. For example, 0.5 s begun at time 2.0 is due on the first later frame whose time
// reaches 2.5, within the epsilon.
bool RoutineScheduler::due(RoutineState& s) const {
    using W = RoutineState::Wait;
    switch (s.wait) {
        case W::Frame:
            return clock_.frameCount > s.waitFrame;
        case W::Seconds:
            return clock_.frameCount > s.waitFrame &&
                   clock_.time - s.waitStart + kTimeEpsilon >= s.waitDuration;
        case W::Unscaled:
            return clock_.frameCount > s.waitFrame &&
                   clock_.unscaledTime - s.waitStart + kTimeEpsilon >= s.waitDuration;
        case W::Until:
            return clock_.frameCount > s.waitFrame && s.condition();
        case W::While:
            return clock_.frameCount > s.waitFrame && !s.condition();
        // Waiting on another routine is ended by that routine's finish(), not by polling.
        case W::Other:
        case W::None:
            return false;
    }
    return false;
}

void RoutineScheduler::tick() {
    // Routines started during this pass are not in the copy, so they are first considered on the
    // next tick.
    const auto snapshot = routines_;
    for (const auto& s : snapshot) {
        if (s->finished || s->executing)
            continue;
        Object* host = s->host.get();
        // The host is checked before the wait, so an inactive host ends its routine even when the
        // wait is due.
        if (!host || !host->activeInHierarchy()) {
            stop(s);
            continue;
        }
        if (due(*s))
            resume(s);
    }
    // Finished states stay listed until this point, which is why runningCount() filters them out.
    std::erase_if(routines_, [](const auto& s) { return s->finished; });
}

std::size_t RoutineScheduler::runningCount() const {
    return static_cast<std::size_t>(
        std::count_if(routines_.begin(), routines_.end(), [](const auto& s) { return !s->finished; }));
}

void RoutineScheduler::waitFrame(RoutineState& s) {
    s.wait = RoutineState::Wait::Frame;
    s.waitFrame = clock_.frameCount;
}

void RoutineScheduler::waitSeconds(RoutineState& s, double seconds, bool unscaled) {
    s.wait = unscaled ? RoutineState::Wait::Unscaled : RoutineState::Wait::Seconds;
    s.waitFrame = clock_.frameCount;
    // The start is taken from the same clock that due() will read for this kind of wait; mixing
    // the two would distort the wait under a changed time scale.
    s.waitStart = unscaled ? clock_.unscaledTime : clock_.time;
    s.waitDuration = seconds;
}

void RoutineScheduler::waitCondition(RoutineState& s, std::function<bool()> condition, bool whileTrue) {
    s.wait = whileTrue ? RoutineState::Wait::While : RoutineState::Wait::Until;
    s.waitFrame = clock_.frameCount;
    s.condition = std::move(condition);
}

bool RoutineScheduler::waitOther(RoutineState& waiter, const std::shared_ptr<RoutineState>& target) {
    if (target.get() == &waiter) {
        log::error("Routine: a routine cannot wait for itself.");
        // Returning false makes the routine carry on at once; suspended on itself, it would have
        // nothing to wake it.
        return false;
    }
    waiter.wait = RoutineState::Wait::Other;
    // The link is weak, so a target does not keep alive a waiter that has ended.
    target->waiters.push_back(waiter.weak_from_this());
    return true;
}

}  // namespace engine
