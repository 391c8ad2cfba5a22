#pragma once

#include <string>
#include <utility>
#include <variant>

namespace vantrel {

// A failure the user can read: a numeric code and a description that names
// what is wrong (the file, the line, the option).
struct Error {
    int code = 0;
    std::string message;

    // "code: description", the form of every error box and CLI error line.
    [[nodiscard]] std::string Text() const { return std::to_string(code) + ": " + message; }
    friend bool operator==(const Error&, const Error&) = default;
};

// A value or an Error (or another failure type E). GCC 12 has no
// std::expected. A result that nobody looks at is a failure that nobody hears
// of: the compiler says so.
template <class T, class E = Error>
class [[nodiscard]] Result {
  public:
    Result(T value) : state_(std::move(value)) {}  // NOLINT(google-explicit-constructor)
    Result(E error) : state_(std::move(error)) {}  // NOLINT(google-explicit-constructor)

    [[nodiscard]] bool ok() const { return state_.index() == 0; }
    explicit operator bool() const { return ok(); }

    T& value() & { return std::get<0>(state_); }
    const T& value() const& { return std::get<0>(state_); }
    T&& value() && { return std::get<0>(std::move(state_)); }
    T* operator->() { return &value(); }
    const T* operator->() const { return &value(); }
    T& operator*() & { return value(); }
    const T& operator*() const& { return value(); }

    [[nodiscard]] const E& error() const { return std::get<1>(state_); }

  private:
    std::variant<T, E> state_;
};

// Result for operations that give nothing back but may fail.
struct Ok {};
using Status = Result<Ok>;

}  // namespace vantrel
