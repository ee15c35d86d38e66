// The map of loaded columns, asked on every block query: open addressing with linear
// probing over a power-of-two table, indexed by the high bits of the FxHash of the
// chunk position. A lookup is one hash, one multiply-free index and, almost always,
// one comparison; a standard map would divide by a prime first.
#pragma once

#include <bit>
#include <cassert>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <utility>
#include <vector>

#include "foundation/math.h"
#include "world/chunk.h"

struct ChunkPos {
    int32_t x = 0;
    int32_t z = 0;
    friend bool operator==(const ChunkPos&, const ChunkPos&) = default;
};

class ChunkTable {
public:
    struct Slot {
        ChunkPos first;
        std::shared_ptr<Chunk> second;  // empty in a free slot
    };

    class iterator {
    public:
        iterator(Slot* slot, Slot* end) : slot_(slot), end_(end) { skip(); }
        Slot& operator*() const { return *slot_; }
        Slot* operator->() const { return slot_; }
        iterator& operator++() {
            ++slot_;
            skip();
            return *this;
        }
        friend bool operator==(const iterator& a, const iterator& b) { return a.slot_ == b.slot_; }

    private:
        void skip() {
            while (slot_ != end_ && !slot_->second) ++slot_;
        }
        Slot* slot_;
        Slot* end_;
    };

    ChunkTable() = default;
    // The remembered slot belongs to one table: copies start without it, and a table
    // moved from forgets it.
    ChunkTable(const ChunkTable& other) : slots_(other.slots_), count_(other.count_), shift_(other.shift_) {}
    ChunkTable(ChunkTable&& other) noexcept
        : slots_(std::move(other.slots_)), last_(other.last_), count_(other.count_), shift_(other.shift_) {
        other.clear();
    }
    ChunkTable& operator=(ChunkTable other) noexcept {
        slots_.swap(other.slots_);
        std::swap(count_, other.count_);
        std::swap(shift_, other.shift_);
        last_ = nullptr;
        return *this;
    }

    iterator begin() { return iterator(slots_.data(), slots_.data() + slots_.size()); }
    iterator end() { return iterator(slots_.data() + slots_.size(), slots_.data() + slots_.size()); }

    size_t size() const { return count_; }
    bool empty() const { return count_ == 0; }

    // The slot of the position, or null. Queries come in runs within one column, so the
    // last slot found is tried first; every change of the table forgets it.
    Slot* find_slot(ChunkPos pos) {
        if (last_ && last_->first == pos) return last_;
        if (count_ == 0) return nullptr;
        for (size_t i = home(pos);; i = (i + 1) & mask()) {
            Slot& slot = slots_[i];
            if (!slot.second) return nullptr;
            if (slot.first == pos) return last_ = &slot;
        }
    }
    const Slot* find_slot(ChunkPos pos) const { return const_cast<ChunkTable*>(this)->find_slot(pos); }

    iterator find(ChunkPos pos) {
        Slot* slot = find_slot(pos);
        return slot ? iterator(slot, slots_.data() + slots_.size()) : end();
    }
    bool contains(ChunkPos pos) const { return find_slot(pos) != nullptr; }
    std::shared_ptr<Chunk>& at(ChunkPos pos) {
        Slot* slot = find_slot(pos);
        assert(slot);
        return slot->second;
    }
    const std::shared_ptr<Chunk>& at(ChunkPos pos) const { return const_cast<ChunkTable*>(this)->at(pos); }

    void insert_or_assign(ChunkPos pos, std::shared_ptr<Chunk> chunk) {
        assert(chunk);
        last_ = nullptr;
        if (Slot* slot = find_slot(pos)) {
            slot->second = std::move(chunk);
            return;
        }
        if ((count_ + 1) * 2 > slots_.size()) grow();
        size_t i = home(pos);
        while (slots_[i].second) i = (i + 1) & mask();
        slots_[i] = Slot{pos, std::move(chunk)};
        ++count_;
    }

    // Backward-shift deletion: the slots after the hole that could live in it move up,
    // so no probe chain is ever broken and no tombstones pile up.
    bool erase(ChunkPos pos) {
        Slot* found = find_slot(pos);
        if (!found) return false;
        last_ = nullptr;
        size_t hole = static_cast<size_t>(found - slots_.data());
        for (size_t j = (hole + 1) & mask(); slots_[j].second; j = (j + 1) & mask()) {
            const size_t want = home(slots_[j].first);
            // The entry at j may fill the hole when its home is not in (hole, j], cyclically.
            const bool in_between = hole <= j ? (want > hole && want <= j) : (want > hole || want <= j);
            if (!in_between) {
                slots_[hole] = std::move(slots_[j]);
                hole = j;
            }
        }
        slots_[hole] = Slot{};
        --count_;
        return true;
    }

    // Equal tables hold the same columns (shared, not copies) at the same positions.
    friend bool operator==(const ChunkTable& a, const ChunkTable& b) {
        if (a.count_ != b.count_) return false;
        for (const Slot& slot : a.slots_) {
            if (!slot.second) continue;
            const Slot* other = b.find_slot(slot.first);
            if (!other || other->second != slot.second) return false;
        }
        return true;
    }

    void clear() {
        last_ = nullptr;
        slots_.clear();
        count_ = 0;
        shift_ = 64;
    }

private:
    size_t mask() const { return slots_.size() - 1; }
    size_t home(ChunkPos pos) const { return static_cast<size_t>(fx_hash_chunk(pos.x, pos.z) >> shift_); }

    void grow() {
        std::vector<Slot> old = std::move(slots_);
        const size_t capacity = old.empty() ? 16 : old.size() * 2;
        slots_ = std::vector<Slot>(capacity);
        shift_ = 64 - static_cast<unsigned>(std::countr_zero(capacity));
        count_ = 0;
        for (Slot& slot : old)
            if (slot.second) insert_or_assign(slot.first, std::move(slot.second));
    }

    std::vector<Slot> slots_;
    mutable Slot* last_ = nullptr;  // within slots_, holding a chunk, or null
    size_t count_ = 0;
    unsigned shift_ = 64;
};
