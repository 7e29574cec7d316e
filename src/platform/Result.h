#pragma once

// The error-carrying result used inside the platform layers and the document engine.
// A fallible function returns Result<T> (or Result<void>); callers test it and read either
// the value or the error. No exception crosses a module boundary.

#include <string>
#include <utility>
#include <variant>

enum class ErrorKind {
    NotFound,     // a file, object or entry that does not exist
    Invalid,      // malformed or refused input (damaged data, bad name, wrong shape)
    Refused,      // a safety rule refused the operation (unsafe path, bomb, foreign owner)
    WrongPassword,
    TooLarge,     // a cap was reached
    Io,           // the system failed to read or write
    Unsupported,
    Busy,         // another holder owns the resource
    TimedOut,
    Cancelled,
};

struct Error {
    ErrorKind kind = ErrorKind::Invalid;
    std::string message;
};

inline Error MakeError(ErrorKind kind, std::string message)
{
    return Error{kind, std::move(message)};
}

template <typename T>
class [[nodiscard]] Result {
public:
    Result(T value) : m_state(std::move(value)) {}
    Result(Error error) : m_state(std::move(error)) {}

    bool IsOk() const { return m_state.index() == 0; }
    explicit operator bool() const { return IsOk(); }

    T& Value() & { return std::get<0>(m_state); }
    const T& Value() const& { return std::get<0>(m_state); }
    T&& Value() && { return std::get<0>(std::move(m_state)); }
    T& operator*() & { return Value(); }
    const T& operator*() const& { return Value(); }
    T* operator->() { return &Value(); }
    const T* operator->() const { return &Value(); }

    const Error& GetError() const { return std::get<1>(m_state); }

private:
    std::variant<T, Error> m_state;
};

template <>
class [[nodiscard]] Result<void> {
public:
    Result() = default;
    Result(Error error) : m_failed(true), m_error(std::move(error)) {}

    bool IsOk() const { return !m_failed; }
    explicit operator bool() const { return IsOk(); }
    const Error& GetError() const { return m_error; }

private:
    bool m_failed = false;
    Error m_error;
};

inline Result<void> Ok()
{
    return Result<void>();
}
