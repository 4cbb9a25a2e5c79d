#pragma once
// The outcome of one Java call: a value, or the reason it failed (a Java exception's text, a missing
// class or method, no virtual machine). Nothing in the interop facility throws.
#include <optional>
#include <string>
#include <utility>

namespace engine::java {

struct JavaError {
    std::string message;
};

template <class T>
class JavaResult {
  public:
    JavaResult(T value) : value_(std::move(value)) {}  // NOLINT: a value converts to a success
    JavaResult(JavaError error) : error_(std::move(error.message)) {}  // NOLINT: likewise a failure

    bool ok() const { return value_.has_value(); }
    explicit operator bool() const { return ok(); }
    const T& value() const { return *value_; }
    T& value() { return *value_; }
    T valueOr(T fallback) const { return value_ ? *value_ : std::move(fallback); }
    const std::string& error() const { return error_; }

  private:
    std::optional<T> value_;
    std::string error_;
};

template <>
class JavaResult<void> {
  public:
    JavaResult() = default;
    JavaResult(JavaError error) : failed_(true), error_(std::move(error.message)) {}  // NOLINT

    bool ok() const { return !failed_; }
    explicit operator bool() const { return ok(); }
    const std::string& error() const { return error_; }

  private:
    bool failed_ = false;
    std::string error_;
};

}  // namespace engine::java
