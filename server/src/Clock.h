#pragma once
// Wall-clock source for every expiry and window check, so tests can step time instead of waiting.
#include <atomic>
#include <chrono>
#include <cstdint>

namespace server {

class Clock {
  public:
    virtual ~Clock() = default;
    /// Unix time in whole seconds, UTC.
    virtual std::int64_t now() const = 0;
};

class SystemClock final : public Clock {
  public:
    std::int64_t now() const override {
        return std::chrono::duration_cast<std::chrono::seconds>(
                   std::chrono::system_clock::now().time_since_epoch())
            .count();
    }
};

/// A clock that only moves when told to.
class ManualClock final : public Clock {
  public:
    explicit ManualClock(std::int64_t start) : now_(start) {}
    std::int64_t now() const override { return now_.load(); }
    void advance(std::int64_t seconds) { now_ += seconds; }
    void set(std::int64_t seconds) { now_ = seconds; }

  private:
    std::atomic<std::int64_t> now_;
};

}  // namespace server
