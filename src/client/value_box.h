// A part of a record kept on the heap, so that the record's header can name the part's
// type without including it, but compared as a value: two boxes are equal when both
// are empty or both hold equal values. The comparison needs the type complete only
// where it is made.
#pragma once

#include <memory>
#include <utility>

template <class T>
class ValueBox {
public:
    ValueBox() = default;
    explicit ValueBox(std::unique_ptr<T> value) : value_(std::move(value)) {}

    ValueBox& operator=(T value) {
        value_ = std::make_unique<T>(std::move(value));
        return *this;
    }
    template <class... Args>
    T& emplace(Args&&... args) {
        value_ = std::make_unique<T>(std::forward<Args>(args)...);
        return *value_;
    }
    void reset() { value_.reset(); }

    T& operator*() const { return *value_; }
    T* operator->() const { return value_.get(); }
    T* get() const { return value_.get(); }
    bool has_value() const { return value_ != nullptr; }
    explicit operator bool() const { return value_ != nullptr; }

    friend bool operator==(const ValueBox& a, const ValueBox& b) {
        if (!a.value_ || !b.value_) return a.value_ == b.value_;
        return *a.value_ == *b.value_;
    }

private:
    std::unique_ptr<T> value_;
};
