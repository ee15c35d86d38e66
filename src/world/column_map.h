// A value per loaded column (its height table, its newest mesh generation, its block
// entities), asked several times for every column that comes in. The values lie side by
// side in one array, and an open-addressing index over a power-of-two table (linear
// probing on the high bits of the FxHash of the position, as in ChunkTable) finds them:
// a lookup reads one index slot and then the value, where a standard map would divide
// by a prime and follow a node on the heap per entry. With a thousand columns alive the
// nodes are spread over memory, so every lookup was a cache miss or two.
//
// Erasing moves the last value into the hole, so pointers into the map last only until
// it next changes, and the order of iteration is not that of insertion.
#pragma once

#include <bit>
#include <cassert>
#include <cstddef>
#include <cstdint>
#include <utility>
#include <vector>

#include "foundation/math.h"
#include "world/chunk_table.h"

template <class V>
class ColumnMap {
public:
    struct Entry {
        ChunkPos first;
        V second;
    };
    using iterator = Entry*;
    using const_iterator = const Entry*;

    Entry* begin() { return entries_.data(); }
    Entry* end() { return entries_.data() + entries_.size(); }
    const Entry* begin() const { return entries_.data(); }
    const Entry* end() const { return entries_.data() + entries_.size(); }

    size_t size() const { return entries_.size(); }
    bool empty() const { return entries_.empty(); }

    Entry* find(ChunkPos pos) {
        const size_t slot = find_slot(pos);
        return slot == kNone ? end() : &entries_[slots_[slot].entry];
    }
    const Entry* find(ChunkPos pos) const { return const_cast<ColumnMap*>(this)->find(pos); }
    bool contains(ChunkPos pos) const { return find_slot(pos) != kNone; }

    V& at(ChunkPos pos) {
        Entry* entry = find(pos);
        assert(entry != end());
        return entry->second;
    }
    const V& at(ChunkPos pos) const { return const_cast<ColumnMap*>(this)->at(pos); }

    // The value at the position, made empty first when there was none.
    V& operator[](ChunkPos pos) {
        if (Entry* entry = find(pos); entry != end()) return entry->second;
        return add(pos, V{});
    }

    template <class W>
    V& insert_or_assign(ChunkPos pos, W&& value) {
        if (Entry* entry = find(pos); entry != end()) {
            entry->second = std::forward<W>(value);
            return entry->second;
        }
        return add(pos, V(std::forward<W>(value)));
    }

    // Backward-shift deletion in the index (no tombstones), then the last value moved
    // into the freed place of the array.
    size_t erase(ChunkPos pos) {
        size_t hole = find_slot(pos);
        if (hole == kNone) return 0;
        const uint32_t freed = slots_[hole].entry;
        for (size_t j = (hole + 1) & mask(); slots_[j].entry != kEmpty; j = (j + 1) & mask()) {
            const size_t want = home(slots_[j].pos);
            // The slot at j may fill the hole when its home is not in (hole, j], cyclically.
            const bool in_between = hole <= j ? (want > hole && want <= j) : (want > hole || want <= j);
            if (!in_between) {
                slots_[hole] = slots_[j];
                hole = j;
            }
        }
        slots_[hole] = Slot{};
        const uint32_t last = static_cast<uint32_t>(entries_.size() - 1);
        if (freed != last) {
            entries_[freed] = std::move(entries_[last]);
            slots_[find_slot(entries_[freed].first)].entry = freed;
        }
        entries_.pop_back();
        return 1;
    }
    void erase(const Entry* entry) { erase(ChunkPos{entry->first}); }

    void clear() {
        slots_.clear();
        entries_.clear();
        shift_ = 64;
    }

    // Equal maps hold the same positions with equal values, in whatever order.
    friend bool operator==(const ColumnMap& a, const ColumnMap& b) {
        if (a.size() != b.size()) return false;
        for (const Entry& entry : a) {
            const Entry* other = b.find(entry.first);
            if (other == b.end() || !(other->second == entry.second)) return false;
        }
        return true;
    }

private:
    static constexpr uint32_t kEmpty = UINT32_MAX;
    static constexpr size_t kNone = SIZE_MAX;
    struct Slot {
        ChunkPos pos;
        uint32_t entry = kEmpty;  // the index into entries_
    };

    size_t mask() const { return slots_.size() - 1; }
    size_t home(ChunkPos pos) const { return static_cast<size_t>(fx_hash_chunk(pos.x, pos.z) >> shift_); }

    size_t find_slot(ChunkPos pos) const {
        if (entries_.empty()) return kNone;
        for (size_t i = home(pos);; i = (i + 1) & mask()) {
            const Slot& slot = slots_[i];
            if (slot.entry == kEmpty) return kNone;
            if (slot.pos == pos) return i;
        }
    }

    void place(ChunkPos pos, uint32_t entry) {
        size_t i = home(pos);
        while (slots_[i].entry != kEmpty) i = (i + 1) & mask();
        slots_[i] = Slot{pos, entry};
    }

    V& add(ChunkPos pos, V value) {
        if ((entries_.size() + 1) * 2 > slots_.size()) {
            const size_t capacity = slots_.empty() ? 16 : slots_.size() * 2;
            slots_.assign(capacity, Slot{});
            shift_ = 64 - static_cast<unsigned>(std::countr_zero(capacity));
            for (size_t e = 0; e < entries_.size(); ++e) place(entries_[e].first, static_cast<uint32_t>(e));
        }
        place(pos, static_cast<uint32_t>(entries_.size()));
        entries_.push_back(Entry{pos, std::move(value)});
        return entries_.back().second;
    }

    std::vector<Slot> slots_;
    std::vector<Entry> entries_;
    unsigned shift_ = 64;
};
