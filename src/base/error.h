// Errors as values. Every fallible call returns a Result carrying either its value
// or an Error: a kind for callers that branch, and a short Dutch message for people.
// No exception ever crosses a module boundary; the caller that reports an error is
// the only one that shows its message.
#pragma once

#include <cassert>
#include <string>
#include <type_traits>
#include <utility>
#include <variant>

enum class ErrorKind {
    InvalidData,    // anything read from the wire or from a file format
    UnexpectedEof,  // a read of a known size met the end: "failed to fill whole buffer"
    Other,          // texts made from other layers (keys, RSA, random bytes, services)
    NotFound,       // a missing entry; the message is the entry's name
};

struct Error {
    ErrorKind kind = ErrorKind::Other;
    std::string message;
};

inline constexpr const char* kUnexpectedEofMessage = "failed to fill whole buffer";

inline Error invalid_data(std::string message) { return {ErrorKind::InvalidData, std::move(message)}; }
inline Error unexpected_eof() { return {ErrorKind::UnexpectedEof, kUnexpectedEofMessage}; }
inline Error other_error(std::string message) { return {ErrorKind::Other, std::move(message)}; }
inline Error not_found(std::string name) { return {ErrorKind::NotFound, std::move(name)}; }

template <class T>
class [[nodiscard]] Result {
public:
    Result(T value) : state_(std::in_place_index<0>, std::move(value)) {}
    Result(Error error) : state_(std::in_place_index<1>, std::move(error)) {}

    bool ok() const { return state_.index() == 0; }
    explicit operator bool() const { return ok(); }

    T& value() & { assert(ok()); return std::get<0>(state_); }
    const T& value() const& { assert(ok()); return std::get<0>(state_); }
    T&& value() && { assert(ok()); return std::get<0>(std::move(state_)); }
    T* operator->() { return &value(); }
    const T* operator->() const { return &value(); }
    T& operator*() & { return value(); }
    const T& operator*() const& { return value(); }

    const Error& error() const& { assert(!ok()); return std::get<1>(state_); }
    Error&& error() && { assert(!ok()); return std::get<1>(std::move(state_)); }

    T value_or(T fallback) const& { return ok() ? value() : std::move(fallback); }

private:
    std::variant<T, Error> state_;
};

template <>
class [[nodiscard]] Result<void> {
public:
    Result() = default;
    Result(Error error) : error_(std::move(error)), failed_(true) {}

    bool ok() const { return !failed_; }
    explicit operator bool() const { return ok(); }
    void value() const { assert(ok()); }

    const Error& error() const& { assert(!ok()); return error_; }
    Error&& error() && { assert(!ok()); return std::move(error_); }

private:
    Error error_;
    bool failed_ = false;
};

// Passes an error up unchanged, else yields the value (GCC/Clang statement expression).
#define TRY(expr)                                             \
    ({                                                        \
        auto try_result_ = (expr);                            \
        if (!try_result_.ok()) return std::move(try_result_).error(); \
        std::move(try_result_).value();                       \
    })

// For calls whose failure would be a bug, not an outside condition.
#define MUST(expr)                                            \
    ({                                                        \
        auto must_result_ = (expr);                           \
        assert(must_result_.ok());                            \
        std::move(must_result_).value();                      \
    })
