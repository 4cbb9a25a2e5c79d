#pragma once
// Multicast events. Handlers run in the order they were added; a handler may add or remove handlers
// (of this or another event) while the event is being invoked: removed ones that have not run yet are
// skipped, added ones run from the next invocation on.
#include <cstdint>
#include <functional>
#include <memory>
#include <vector>

namespace engine {

using EventToken = std::uint64_t;

template <class... Args>
class Event {
  public:
    using Handler = std::function<void(Args...)>;

    // Adds a handler; `owner` (optional) lets removeAll() drop every handler of one listener.
    EventToken add(Handler handler, const void* owner = nullptr) {
        const EventToken token = ++lastToken_;
        entries_.push_back({token, owner, std::make_shared<Handler>(std::move(handler))});
        return token;
    }
    void remove(EventToken token) {
        std::erase_if(entries_, [&](const Entry& e) { return e.token == token; });
    }
    void removeAll(const void* owner) {
        std::erase_if(entries_, [&](const Entry& e) { return e.owner == owner; });
    }
    void clear() { entries_.clear(); }
    bool empty() const { return entries_.empty(); }
    std::size_t size() const { return entries_.size(); }

    void invoke(Args... args) const {
        const std::vector<Entry> snapshot = entries_;
        for (const Entry& e : snapshot) {
            if (!contains(e.token))
                continue;
            (*e.handler)(args...);
        }
    }
    void operator()(Args... args) const { invoke(args...); }

  private:
    struct Entry {
        EventToken token;
        const void* owner;
        std::shared_ptr<Handler> handler;
    };
    bool contains(EventToken token) const {
        for (const Entry& e : entries_)
            if (e.token == token)
                return true;
        return false;
    }
    std::vector<Entry> entries_;
    EventToken lastToken_ = 0;
};

}  // namespace engine
