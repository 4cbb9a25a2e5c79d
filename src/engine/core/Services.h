#pragma once
// The platform services of one world (preferences, audio, rendering, input backends, ...), keyed by
// their interface type. Each interface declares `static std::unique_ptr<I> createDefault()` giving
// its headless backend, so a world without a window, a sound card or a disk works out of the box;
// the app (the composition root) or a test installs the backend it wants with set().
#include <memory>
#include <typeindex>
#include <unordered_map>
#include <vector>

namespace engine {

class Services {
  public:
    Services() = default;
    Services(const Services&) = delete;
    Services& operator=(const Services&) = delete;
    ~Services() { clear(); }

    template <class I>
    I& get() {
        auto it = entries_.find(std::type_index(typeid(I)));
        if (it == entries_.end())
            return set<I>(I::createDefault());
        return *static_cast<I*>(it->second.get());
    }

    template <class I>
    I* find() const {
        auto it = entries_.find(std::type_index(typeid(I)));
        return it == entries_.end() ? nullptr : static_cast<I*>(it->second.get());
    }

    template <class I>
    I& set(std::unique_ptr<I> service) {
        I& ref = *service;
        const std::type_index key(typeid(I));
        if (entries_.count(key))
            std::erase(order_, key);
        entries_.erase(key);
        entries_.emplace(key, Holder(service.release(), [](void* p) { delete static_cast<I*>(p); }));
        order_.push_back(key);
        return ref;
    }

    // Releases the services in the reverse order of their installation.
    void clear() {
        for (auto it = order_.rbegin(); it != order_.rend(); ++it)
            entries_.erase(*it);
        order_.clear();
        entries_.clear();
    }

  private:
    using Holder = std::unique_ptr<void, void (*)(void*)>;
    std::unordered_map<std::type_index, Holder> entries_;
    std::vector<std::type_index> order_;
};

}  // namespace engine
