// SPDX-License-Identifier: GPL-3.0-or-later

#pragma once

#include <optional>
#include <string>
#include <utility>
#include <variant>

namespace vendlore {

// An error travels as a value: the text is what the user or the log sees.
struct Error {
    std::string text;
};

// Either a value or the error that kept it from being made.
template <typename T, typename E = Error>
class Result {
public:
    Result(T value) : state_(std::move(value)) {}  // NOLINT(google-explicit-constructor)
    Result(E error) : state_(std::move(error)) {}  // NOLINT(google-explicit-constructor)

    bool ok() const { return std::holds_alternative<T>(state_); }
    explicit operator bool() const { return ok(); }

    T& value() { return std::get<T>(state_); }
    const T& value() const { return std::get<T>(state_); }
    T* operator->() { return &value(); }
    const T* operator->() const { return &value(); }
    T& operator*() { return value(); }
    const T& operator*() const { return value(); }

    const E& error() const { return std::get<E>(state_); }

private:
    std::variant<T, E> state_;
};

// An operation that yields nothing but may fail.
using Status = std::optional<Error>;

}  // namespace vendlore
