#include "online/billing/BillingCallbackDispatcher.h"

#include <deque>
#include <exception>
#include <mutex>
#include <optional>

#include "engine/core/Log.h"
#include "engine/core/Object.h"
#include "engine/core/World.h"

namespace online {

namespace {

// The lock and the queue are never destroyed: a Java thread may still queue a late answer while the
// process runs its exit handlers, and must never meet a queue that is already gone.
std::mutex& queueLock() {
    static auto* m = new std::mutex;
    return *m;
}

std::deque<BillingCallbackDispatcher::Action>& pendingActions() {
    static auto* q = new std::deque<BillingCallbackDispatcher::Action>;
    return *q;
}

std::optional<BillingCallbackDispatcher::Action> takeFirst() {
    std::lock_guard lock(queueLock());
    auto& q = pendingActions();
    if (q.empty())
        return std::nullopt;
    BillingCallbackDispatcher::Action a = std::move(q.front());
    q.pop_front();
    return a;
}

}  // namespace

BillingCallbackDispatcher* BillingCallbackDispatcher::EnsureInstance() {
    if (Instance())
        return Instance();
    engine::World* world = engine::World::current();
    if (!world)
        return nullptr;
    engine::Object* host = world->createObject(ObjectName);
    host->setPersistent(true);
    host->addComponent<BillingCallbackDispatcher>();
    return Instance();
}

void BillingCallbackDispatcher::Enqueue(Action action) {
    if (!action)
        return;
    std::lock_guard lock(queueLock());
    pendingActions().push_back(std::move(action));
}

std::size_t BillingCallbackDispatcher::Pending() {
    std::lock_guard lock(queueLock());
    return pendingActions().size();
}

std::size_t BillingCallbackDispatcher::Drain() {
    std::size_t ran = 0;
    // The lock is held only to take an action: an action may queue another one.
    while (auto action = takeFirst()) {
        try {
            (*action)();
        } catch (const std::exception& e) {
            engine::log::error("BillingCallbackDispatcher: a billing callback failed. error={}", e.what());
            break;
        } catch (...) {
            engine::log::error("BillingCallbackDispatcher: a billing callback failed. error=<unknown>");
            break;
        }
        ++ran;
    }
    return ran;
}

void BillingCallbackDispatcher::update(float dt) {
    (void)dt;
    Drain();
}

}  // namespace online
