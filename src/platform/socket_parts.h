// For the socket platform files: how far a gathered write of several parts has come.
#pragma once

#include <cstddef>
#include <cstdint>
#include <span>

class SocketPartsCursor {
public:
    explicit SocketPartsCursor(std::span<const std::span<const uint8_t>> parts) : parts_(parts) {}

    bool done() const { return first_ == parts_.size(); }
    // Hands the unwritten rest, at most `most` pieces, to put(index, data, size);
    // returns how many it handed.
    template <class Put>
    size_t next(size_t most, Put put) const {
        size_t count = 0;
        for (size_t i = first_; i < parts_.size() && count < most; ++i, ++count) {
            const size_t skip = i == first_ ? offset_ : 0;
            put(count, parts_[i].data() + skip, parts_[i].size() - skip);
        }
        return count;
    }
    void advance(size_t sent) {
        while (first_ < parts_.size() && sent >= parts_[first_].size() - offset_) {
            sent -= parts_[first_].size() - offset_;
            offset_ = 0;
            ++first_;
        }
        offset_ += sent;
    }

private:
    std::span<const std::span<const uint8_t>> parts_;
    size_t first_ = 0;   // the first part not wholly written
    size_t offset_ = 0;  // bytes of that part already written
};
