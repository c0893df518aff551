#pragma once
// The shape of a recoverable failure: bad input, a missing file, a value out of range.
// A function that can fail that way returns a Status (nothing to give back) or a Result<T>
// (a value or the reason there is none). The reason is a short sentence for the log or for
// a driver reply; callers decide whether the player notices. Programmer mistakes are not
// failures of this kind: they are asserts.
#include <cassert>
#include <optional>
#include <string>
#include <utility>

namespace tov {

class Status {
 public:
  static Status Ok() { return Status(); }
  static Status Fail(std::string error) { return Status(std::move(error)); }

  bool ok() const { return !error_; }
  explicit operator bool() const { return ok(); }
  // Empty when ok.
  const std::string& error() const {
    static const std::string none;
    return error_ ? *error_ : none;
  }

 private:
  Status() = default;
  explicit Status(std::string error) : error_(std::move(error)) {}
  std::optional<std::string> error_;
};

template <class T>
class Result {
 public:
  Result(T value) : value_(std::move(value)) {}
  Result(Status failure) : failure_(std::move(failure)) {
    assert(!failure_.ok() && "a Result without a value needs a failed Status");
  }
  static Result Fail(std::string error) { return Result(Status::Fail(std::move(error))); }

  bool ok() const { return value_.has_value(); }
  explicit operator bool() const { return ok(); }
  const std::string& error() const { return failure_.error(); }
  Status status() const { return ok() ? Status::Ok() : failure_; }

  // Only when ok().
  T& value() {
    assert(ok());
    return *value_;
  }
  const T& value() const {
    assert(ok());
    return *value_;
  }
  T value_or(T fallback) const { return ok() ? *value_ : std::move(fallback); }

 private:
  std::optional<T> value_;
  Status failure_ = Status::Ok();
};

}  // namespace tov
