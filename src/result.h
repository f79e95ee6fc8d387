// The one way a failure is returned in this program, in every layer: a value,
// or a one-line message saying what failed (naming the option or file).
#pragma once

#include <string>
#include <utility>
#include <variant>

namespace velquarin {

struct Failure {
  std::string message;
  int system_error = 0;  // the errno behind it, where the system reported one
  int code = 0;          // the program's own number for it, where it reports one (a fatal error's)
};

template <typename T>
class [[nodiscard]] Result {
 public:
  Result(T value) : state_(std::move(value)) {}
  Result(Failure failure) : state_(std::move(failure)) {}

  bool ok() const { return state_.index() == 0; }
  explicit operator bool() const { return ok(); }

  T& value() { return std::get<0>(state_); }
  const T& value() const { return std::get<0>(state_); }
  T* operator->() { return &value(); }
  const T* operator->() const { return &value(); }
  T& operator*() { return value(); }
  const T& operator*() const { return value(); }

  const Failure& failure() const { return std::get<1>(state_); }
  const std::string& error() const { return failure().message; }

 private:
  std::variant<T, Failure> state_;
};

// For operations that give back nothing but success.
struct Done {};
using Status = Result<Done>;

}  // namespace velquarin
