#pragma once
// The one adaptor from a callback to a routine's wait: an answer the routine holds shared, hands
// `Fill()` to the call as its callback and waits on (`FlowContext::AnswerWait`). The callback may
// come before, during or never after the wait; a late one lands in an answer nobody reads any more.
#include <functional>
#include <memory>
#include <optional>

namespace online {

template <class T>
class Answer : public std::enable_shared_from_this<Answer<T>> {
  public:
    static std::shared_ptr<Answer> Expect() { return std::make_shared<Answer>(); }

    // The callback that records the answer; a later answer replaces an earlier one.
    std::function<void(const T&)> Fill() {
        return [self = this->shared_from_this()](const T& v) { self->value = v; };
    }
    bool Arrived() const { return value.has_value(); }

    std::optional<T> value;
};

template <class T>
using AnswerPtr = std::shared_ptr<Answer<T>>;

}  // namespace online
