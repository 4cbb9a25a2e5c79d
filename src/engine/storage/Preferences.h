#pragma once
// The app's private key-value store of strings.
//
// Contract: set() and remove() change what has() and get() answer at once; flush() makes every change
// made so far durable, all of them or none (one transaction). A process killed at any moment leaves
// each value either as it was at the last completed flush or as it is after the one in progress,
// never half-written. Closing the store flushes it.
//
// Several save points can be made durable together: while a FlushHold is open, flush() writes
// nothing and answers true, and the last hold to close flushes once. A change that must never be
// half-made on disk (a reward together with the record of what it paid for) is made under one hold.
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <utility>

namespace engine {

class Preferences {
  public:
    virtual ~Preferences() = default;

    virtual bool has(std::string_view key) const = 0;
    virtual std::optional<std::string> get(std::string_view key) const = 0;
    virtual void set(std::string_view key, std::string_view value) = 0;
    virtual void remove(std::string_view key) = 0;
    // True when every change is on disk (or there was nothing to write).
    virtual bool flush() = 0;

    std::string getString(std::string_view key, std::string_view fallback = {}) const {
        auto v = get(key);
        return v ? *v : std::string(fallback);
    }

    // Holds flushes back for its lifetime; the outermost one flushes on release(). Implementations
    // begin flush() with `if (flushHeld()) return true;`. A hold never outlives its store; a store
    // closed under a hold writes nothing of what was changed since the last flush.
    class FlushHold {
      public:
        explicit FlushHold(Preferences& store) : store_(&store) { ++store_->holdDepth_; }
        ~FlushHold() { release(); }
        FlushHold(const FlushHold&) = delete;
        FlushHold& operator=(const FlushHold&) = delete;
        // Ends the hold early; true unless the closing flush failed.
        bool release() {
            if (!store_)
                return true;
            Preferences* s = std::exchange(store_, nullptr);
            if (--s->holdDepth_ > 0)
                return true;
            return s->flush();
        }

      private:
        Preferences* store_;
    };
    bool flushHeld() const { return holdDepth_ > 0; }

    // Told the outcome of every flush that tried to write (true: on disk); one observer at a time.
    // A backend that can fail keeps what it could not write and tries it again with the next flush.
    void setFlushObserver(std::function<void(bool written)> observer) {
        flushObserver_ = std::move(observer);
    }

    // Headless default: kept in memory for the life of the process.
    static std::unique_ptr<Preferences> createDefault();

  protected:
    // Backends end a flush that tried to write with `return flushed(ok);`.
    bool flushed(bool written) {
        if (flushObserver_)
            flushObserver_(written);
        return written;
    }

  private:
    int holdDepth_ = 0;
    std::function<void(bool)> flushObserver_;
};

}  // namespace engine
