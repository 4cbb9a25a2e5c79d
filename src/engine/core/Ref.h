#pragma once
// Handles to objects and components that others keep. A handle to something that has been destroyed
// reads as absent (null), even before its memory is released at the end of the frame, so nothing
// dangles and "is it still there?" is one test.
#include <memory>

namespace engine {

// Base of everything a handle can point at.
class Entity : public std::enable_shared_from_this<Entity> {
  public:
    virtual ~Entity() = default;
    bool destroyed() const { return destroyed_; }

  protected:
    Entity() = default;
    void markDestroyed() { destroyed_ = true; }

  private:
    bool destroyed_ = false;
};

template <class T>
class Ref {
  public:
    Ref() = default;
    Ref(std::nullptr_t) {}
    Ref(T* p) {  // NOLINT: implicit on purpose, a handle is taken where a pointer is given
        if (p) {
            weak_ = std::static_pointer_cast<const Entity>(static_cast<const Entity*>(p)->shared_from_this());
            ptr_ = p;
        }
    }
    template <class U>
    Ref(const Ref<U>& other) : weak_(other.weak_), ptr_(other.rawUnchecked()) {}

    T* get() const {
        if (!ptr_ || weak_.expired())
            return nullptr;
        return static_cast<const Entity*>(ptr_)->destroyed() ? nullptr : ptr_;
    }
    T* operator->() const { return get(); }
    T& operator*() const { return *get(); }
    explicit operator bool() const { return get() != nullptr; }
    bool operator==(const Ref& o) const { return get() == o.get(); }
    bool operator==(const T* p) const { return get() == p; }
    void reset() {
        weak_.reset();
        ptr_ = nullptr;
    }
    T* rawUnchecked() const { return ptr_; }

  private:
    template <class U>
    friend class Ref;
    std::weak_ptr<const Entity> weak_;
    T* ptr_ = nullptr;
};

}  // namespace engine
