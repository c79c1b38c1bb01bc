/*
 * Carries either a value or an Error back to the caller, who tests ok() before reading one of
 * them. The general template keeps both in one variant whose index is the state, while the void
 * form has no value to hold and keeps a flag beside its Error. Both convert implicitly from Error,
 * so a function can return make_error(...) whatever its result type.
 */
#pragma once
// Errors as values: every failure carries a human-readable description, because the
// shell's diagnostics print it. No exceptions cross a layer boundary.

#include <string>
#include <type_traits>
#include <utility>
#include <variant>

namespace orvanta {

struct Error {
    std::string description;
};

template <typename T>
class [[nodiscard]] Result {
public:
    Result(T value) : state_(std::in_place_index<0>, std::move(value)) {}
    Result(Error error) : state_(std::in_place_index<1>, std::move(error)) {}

    bool ok() const noexcept { return state_.index() == 0; }
    explicit operator bool() const noexcept { return ok(); }

    // std::get throws std::bad_variant_access when an Error is held, and the operators below come
    // through here too.
    T& value() & { return std::get<0>(state_); }
    const T& value() const& { return std::get<0>(state_); }
    T&& value() && { return std::get<0>(std::move(state_)); }
    T* operator->() { return &value(); }
    const T* operator->() const { return &value(); }
    T& operator*() & { return value(); }
    const T& operator*() const& { return value(); }

    const Error& error() const { return std::get<1>(state_); }

private:
    std::variant<T, Error> state_;
};

template <>
class [[nodiscard]] Result<void> {
public:
    Result() = default;
    Result(Error error) : error_(std::move(error)), ok_(false) {}

    bool ok() const noexcept { return ok_; }
    explicit operator bool() const noexcept { return ok_; }
    const Error& error() const { return error_; }

private:
    Error error_;
    bool ok_ = true;
};

using Status = Result<void>;

inline Error make_error(std::string description) { return Error{std::move(description)}; }

}  // namespace orvanta
