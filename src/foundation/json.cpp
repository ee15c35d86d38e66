// The JSON reader is one forward pass with recursion per nesting level (bounded by the
// depth limit). Four things keep it quick without giving up the plain value tree:
// every value is made where it stays, in a container sized like its last sibling; the
// small objects of one document share an arena instead of a heap block each, and
// those whose subtree owns no memory are freed without visiting their members; and
// strings without escapes go straight from the input into their std::string after a
// scan of 16 bytes a step (a word a step where SSE2 is missing), the short ones, most
// keys and texts, found by one such look and copied at a fixed length.
// Numbers are checked against the grammar here and converted by std::from_chars,
// which rounds correctly; short integers skip even that.
//
// The writer appends to the caller's string. Whole numbers below 9e15 print as
// integers; everything else uses the shortest digits that read back the same, laid
// out positionally without an exponent.
#include "foundation/json.h"

#include "base/utf8.h"

#include <algorithm>
#include <atomic>
#include <memory>
#include <new>
#include <bit>
#include <cassert>
#include <charconv>
#include <cmath>
#include <cstring>

#if defined(__SSE2__) || defined(_M_X64)
#include <emmintrin.h>
#define ZARN_JSON_SSE2 1
#endif

// ---------------------------------------------------------------------------------
// Value helpers

namespace {

const JsonValue kSharedNull;

// Byte order (unsigned), a prefix first. Keys are short, so a plain loop beats the
// library call behind std::string_view's comparison; eight bytes are compared at once
// while both have them (namespaced keys share long beginnings).
bool key_less(std::string_view a, std::string_view b) {
    const size_t n = std::min(a.size(), b.size());
    size_t i = 0;
    for (; i + 8 <= n; i += 8) {
        uint64_t x, y;
        std::memcpy(&x, a.data() + i, 8);
        std::memcpy(&y, b.data() + i, 8);
        if (x == y) continue;
        if constexpr (std::endian::native == std::endian::little) {
            x = __builtin_bswap64(x);
            y = __builtin_bswap64(y);
        }
        return x < y;
    }
    for (; i < n; i++) {
        const unsigned char x = static_cast<unsigned char>(a[i]), y = static_cast<unsigned char>(b[i]);
        if (x != y) return x < y;
    }
    return a.size() < b.size();
}

}  // namespace

// Vectors of values must move, not copy, their elements when they grow.
static_assert(std::is_nothrow_move_constructible_v<JsonValue>);
static_assert(std::is_nothrow_move_constructible_v<JsonMember>);

const JsonValue& json_null() { return kSharedNull; }

JsonValue::JsonValue(const JsonValue& other) = default;
JsonValue::JsonValue(JsonValue&& other) noexcept = default;
JsonValue& JsonValue::operator=(const JsonValue& other) = default;
JsonValue& JsonValue::operator=(JsonValue&& other) noexcept = default;
JsonValue::~JsonValue() = default;

bool operator==(const JsonValue& a, const JsonValue& b) { return a.data == b.data; }
bool operator==(const JsonMember& a, const JsonMember& b) { return a.key == b.key && a.value == b.value; }

// ---------------------------------------------------------------------------------
// Objects and the arena of parsed documents

// Chunks of memory that one document's objects take their member blocks from, freed
// together when the last object holding a count on it goes. The reader tallies the
// counts it hands out without atomics and adds them once at the end.
struct JsonArena {
    struct Chunk {
        Chunk* next;
    };
    static constexpr size_t kHeader = 16;  // keeps blocks aligned for JsonMember
    static constexpr size_t kMaxChunk = size_t{1} << 20;

    std::atomic<size_t> holders{0};
    Chunk* chunks = nullptr;
    char* cursor = nullptr;
    char* limit = nullptr;
    size_t next_chunk = 0;

    explicit JsonArena(size_t first_chunk) : next_chunk(first_chunk) {}
    JsonArena(const JsonArena&) = delete;
    JsonArena& operator=(const JsonArena&) = delete;
    ~JsonArena() {
        while (chunks) {
            Chunk* next = chunks->next;
            ::operator delete(chunks);
            chunks = next;
        }
    }

    void* allocate(size_t bytes) {
        if (static_cast<size_t>(limit - cursor) < bytes) {
            const size_t size = std::max(next_chunk, bytes + kHeader);
            next_chunk = std::min(next_chunk * 2, kMaxChunk);
            auto* chunk = static_cast<Chunk*>(::operator new(size));
            chunk->next = chunks;
            chunks = chunk;
            cursor = reinterpret_cast<char*>(chunk) + kHeader;
            limit = reinterpret_cast<char*>(chunk) + size;
        }
        void* block = cursor;
        cursor += bytes;
        return block;
    }
};

static_assert(alignof(JsonMember) <= JsonArena::kHeader && sizeof(JsonMember) % alignof(JsonMember) == 0);

namespace {

void arena_release(JsonArena* arena, size_t counts = 1) {
    if (arena->holders.fetch_sub(counts, std::memory_order_acq_rel) == counts) delete arena;
}

JsonMember* heap_members(size_t capacity) {
    return static_cast<JsonMember*>(::operator new(capacity * sizeof(JsonMember)));
}

// True when the text lies inside the string object itself (no memory of its own to
// give back).
bool text_inline(const std::string& text) {
    const auto at = reinterpret_cast<uintptr_t>(text.data());
    const auto self = reinterpret_cast<uintptr_t>(&text);
    return at >= self && at < self + sizeof(std::string);
}

void destroy_members(JsonMember* members, size_t count) {
    for (size_t i = 0; i < count; i++) {
        std::destroy_at(&members[i].key);
        // Null, Bool and Number own nothing, so their destructor has nothing to do;
        // skipping the call spares most members of a parsed document a visit.
        if (members[i].value.kind() >= JsonKind::String) members[i].value.~JsonValue();
    }
}

// Moves the members to `to` and ends the originals (their storage is the caller's).
void relocate_members(JsonMember* from, size_t count, JsonMember* to) {
    for (size_t i = 0; i < count; i++) new (&to[i]) JsonMember(std::move(from[i]));
    destroy_members(from, count);
}

bool keys_sorted_unique(const JsonMember* members, size_t count) {
    for (size_t i = 1; i < count; i++)
        if (!key_less(members[i - 1].key, members[i].key)) return false;
    return true;
}

// The members in key order, the last of each run of equal keys kept. Sorting indexes
// moves each member once, into its place, instead of once per merge step; stable order
// keeps duplicates in source order.
std::vector<JsonMember> sorted_by_key(JsonMember* members, size_t count) {
    std::vector<uint32_t> order(count);
    for (size_t i = 0; i < order.size(); i++) order[i] = static_cast<uint32_t>(i);
    std::stable_sort(order.begin(), order.end(),
                     [members](uint32_t a, uint32_t b) { return key_less(members[a].key, members[b].key); });
    std::vector<JsonMember> sorted;
    sorted.reserve(count);
    for (size_t i = 0; i < order.size(); i++) {
        if (i + 1 < order.size() && members[order[i + 1]].key == members[order[i]].key) continue;
        sorted.push_back(std::move(members[order[i]]));
    }
    return sorted;
}

}  // namespace

// The reader's and the object's own handling of the storage fields.
struct JsonObjectAccess {
    // A read object in an arena whose subtree owns no memory of its own (every key and
    // text held inside its std::string, no arrays, every inner object in the same arena
    // and alike) keeps in `capacity_`, which a finished arena object no longer needs,
    // kPlain and the number of arena counts its subtree holds: itself and every object
    // within. Ending it is then giving those counts back, without a visit to a member.
    // Objects still being read (an arena block holds at most kArenaMembers) and all
    // others lack the mark, so their members are visited. Every way to change an object
    // in place clears the mark first, and an inner object can only be reached for
    // change through its parents' mutable lookups, which clear theirs.
    static constexpr uint32_t kPlain = uint32_t{1} << 31;
    static uint32_t plain_counts(const JsonObject& object) {
        return object.arena_ && (object.capacity_ & kPlain) ? object.capacity_ & ~kPlain : 0;
    }
    static void forget_plain(JsonObject& object) {
        if (object.arena_) object.capacity_ &= ~kPlain;
    }

    // Ends the members and frees the storage. The objects within that share an arena
    // are ended here too, and the counts they hold on it are given back in one step at
    // the end instead of one atomic step each.
    static void release(JsonObject& object) {
        if (JsonArena* arena = object.arena_) {
            JsonArena* batch = arena;
            size_t counts = 1;
            if (const uint32_t plain = plain_counts(object)) counts = plain;
            else end_members(object, batch, counts);
            arena_release(arena, counts);
        } else if (object.members_) {
            JsonArena* batch = nullptr;
            size_t counts = 0;
            end_members(object, batch, counts);
            if (batch) arena_release(batch, counts);
        }
        object.members_ = nullptr;
        object.size_ = object.capacity_ = 0;
        object.arena_ = nullptr;
    }

    // Ends the members and gives back a heap block; an object value in `batch` (the
    // first arena met, when there is none yet) is ended likewise and counted, so its
    // own destructor, which would find it empty, is not run.
    static void end_members(JsonObject& object, JsonArena*& batch, size_t& counts) {
        JsonMember* members = object.members_;
        for (uint32_t i = 0; i < object.size_; i++) {
            std::destroy_at(&members[i].key);
            JsonValue& value = members[i].value;
            switch (value.kind()) {
                case JsonKind::Null: case JsonKind::Bool: case JsonKind::Number: break;
                case JsonKind::String: std::destroy_at(std::get_if<std::string>(&value.data)); break;
                case JsonKind::Object:
                    if (end_in_batch(*std::get_if<JsonObject>(&value.data), batch, counts)) break;
                    value.~JsonValue();
                    break;
                case JsonKind::Array:
                    // Its objects' counts join the batch; the array's own end then
                    // finds them empty.
                    for (JsonValue& item : *std::get_if<JsonArray>(&value.data)) {
                        JsonObject* inner = std::get_if<JsonObject>(&item.data);
                        if (inner && end_in_batch(*inner, batch, counts)) {
                            inner->members_ = nullptr;
                            inner->size_ = inner->capacity_ = 0;
                            inner->arena_ = nullptr;
                        }
                    }
                    value.~JsonValue();
                    break;
            }
        }
        if (!object.arena_ && members) ::operator delete(members);
    }

    // Ends an object of the batch's arena (taken as the batch when there is none yet)
    // and counts what it held; false for any other object, which is left as it is.
    static bool end_in_batch(JsonObject& inner, JsonArena*& batch, size_t& counts) {
        if (!inner.arena_ || (batch && inner.arena_ != batch)) return false;
        batch = inner.arena_;
        if (const uint32_t plain = plain_counts(inner)) {
            counts += plain;
        } else {
            counts++;
            end_members(inner, batch, counts);
        }
        return true;
    }

    static void steal(JsonObject& to, JsonObject& from) {
        to.members_ = std::exchange(from.members_, nullptr);
        to.size_ = std::exchange(from.size_, 0);
        to.capacity_ = std::exchange(from.capacity_, 0);
        to.arena_ = std::exchange(from.arena_, nullptr);
    }

    // Moves the members into a heap block of `capacity`; the old storage is left for
    // the caller to give back (`was_arena` says which kind it was).
    static JsonArena* move_to_heap(JsonObject& object, uint32_t capacity) {
        JsonMember* block = heap_members(capacity);
        relocate_members(object.members_, object.size_, block);
        JsonArena* was_arena = object.arena_;
        if (!was_arena && object.members_) ::operator delete(object.members_);
        object.members_ = block;
        object.capacity_ = capacity;
        object.arena_ = nullptr;
        return was_arena;
    }

    static JsonObject heap_copy_of(std::vector<JsonMember>&& members) {
        JsonObject object;
        if (members.empty()) return object;
        object.members_ = heap_members(members.size());
        for (size_t i = 0; i < members.size(); i++) new (&object.members_[i]) JsonMember(std::move(members[i]));
        object.size_ = object.capacity_ = static_cast<uint32_t>(members.size());
        return object;
    }

    // Reader side: objects up to this many members live in the document's arena;
    // larger ones (a language file, a report's top level) grow on the heap.
    static constexpr uint32_t kArenaMembers = 256;

    static void start_in_arena(JsonObject& object, JsonArena& arena, uint32_t capacity) {
        object.members_ = static_cast<JsonMember*>(arena.allocate(capacity * sizeof(JsonMember)));
        object.capacity_ = capacity;
        object.arena_ = &arena;
    }

    // Makes room for one more member, in the arena while the object is small. Returns
    // the arena count the object gave up (1 when it left for the heap), for the
    // reader's tally.
    static int make_room_for_one(JsonObject& object) {
        if (object.size_ < object.capacity_) [[likely]] return 0;
        return grow_for_one(object);
    }

    static int grow_for_one(JsonObject& object) {
        const uint32_t capacity = object.capacity_ * 2;
        if (object.arena_ && capacity <= kArenaMembers) {
            auto* block = static_cast<JsonMember*>(object.arena_->allocate(capacity * sizeof(JsonMember)));
            relocate_members(object.members_, object.size_, block);
            object.members_ = block;
            object.capacity_ = capacity;
            return 0;
        }
        return move_to_heap(object, capacity) ? 1 : 0;
    }

    // The storage of the next member, which make_room_for_one has made room for; the
    // reader makes the member there and then counts it.
    static JsonMember* next_member(JsonObject& object) { return &object.members_[object.size_]; }
    static void added(JsonObject& object) { object.size_++; }

    static uint32_t size(const JsonObject& object) { return object.size_; }

    // Up to this many members sort without a heap block.
    static constexpr uint32_t kSmallSort = 16;

    // The members in key order, the last of each run of equal keys kept: a stable
    // insertion sort of indexes, then each member moved once through the stack.
    static void sort_small(JsonObject& object) {
        JsonMember* members = object.members_;
        const uint32_t count = object.size_;
        uint8_t order[kSmallSort];
        for (uint32_t i = 0; i < count; i++) {
            uint32_t j = i;
            while (j > 0 && key_less(members[i].key, members[order[j - 1]].key)) {
                order[j] = order[j - 1];
                j--;
            }
            order[j] = static_cast<uint8_t>(i);
        }
        alignas(JsonMember) unsigned char buffer[kSmallSort * sizeof(JsonMember)];
        JsonMember* held = reinterpret_cast<JsonMember*>(buffer);
        relocate_members(members, count, held);
        uint32_t kept = 0;
        for (uint32_t i = 0; i < count; i++) {
            if (i + 1 < count && held[order[i + 1]].key == held[order[i]].key) continue;
            new (&members[kept++]) JsonMember(std::move(held[order[i]]));
        }
        destroy_members(held, count);
        object.size_ = kept;
    }

    // Puts the members in key order, and trims a heap block to its size.
    static void finish(JsonObject& object) {
        if (!keys_sorted_unique(object.members_, object.size_)) {
            if (object.size_ <= kSmallSort) {
                sort_small(object);
            } else {
                std::vector<JsonMember> sorted = sorted_by_key(object.members_, object.size_);
                destroy_members(object.members_, object.size_);
                for (size_t i = 0; i < sorted.size(); i++) new (&object.members_[i]) JsonMember(std::move(sorted[i]));
                object.size_ = static_cast<uint32_t>(sorted.size());
            }
        }
        if (!object.arena_ && object.capacity_ != object.size_) move_to_heap(object, object.size_);
        if (object.arena_) {
            const uint64_t counts = subtree_counts_if_plain(object);
            if (counts != 0 && counts < kPlain) object.capacity_ = kPlain | static_cast<uint32_t>(counts);
        }
    }

    static uint64_t subtree_counts_if_plain(const JsonObject& object) {
        uint64_t counts = 1;
        for (uint32_t i = 0; i < object.size_; i++) {
            const JsonMember& member = object.members_[i];
            if (!text_inline(member.key)) return 0;
            switch (member.value.kind()) {
                case JsonKind::Null: case JsonKind::Bool: case JsonKind::Number: break;
                case JsonKind::String:
                    if (!text_inline(*std::get_if<std::string>(&member.value.data))) return 0;
                    break;
                case JsonKind::Object: {
                    const JsonObject& inner = *std::get_if<JsonObject>(&member.value.data);
                    const uint32_t inner_counts = plain_counts(inner);
                    if (inner.arena_ != object.arena_ || inner_counts == 0) return 0;
                    counts += inner_counts;
                    break;
                }
                case JsonKind::Array: return 0;
            }
        }
        return counts;
    }
};

JsonObject::~JsonObject() { JsonObjectAccess::release(*this); }

JsonObject::JsonObject(const JsonObject& other) {
    if (other.size_ == 0) return;
    members_ = heap_members(other.size_);
    std::uninitialized_copy(other.members_, other.members_ + other.size_, members_);
    size_ = capacity_ = other.size_;
}

JsonObject::JsonObject(JsonObject&& other) noexcept { JsonObjectAccess::steal(*this, other); }

JsonObject& JsonObject::operator=(const JsonObject& other) {
    if (this != &other) *this = JsonObject(other);
    return *this;
}

JsonObject& JsonObject::operator=(JsonObject&& other) noexcept {
    if (this != &other) {
        JsonObjectAccess::release(*this);
        JsonObjectAccess::steal(*this, other);
    }
    return *this;
}

bool operator==(const JsonObject& a, const JsonObject& b) {
    return a.size_ == b.size_ && std::equal(a.begin(), a.end(), b.begin());
}

JsonObject JsonObject::from_members(std::vector<JsonMember> members) {
    if (!keys_sorted_unique(members.data(), members.size())) members = sorted_by_key(members.data(), members.size());
    return JsonObjectAccess::heap_copy_of(std::move(members));
}

size_t JsonObject::lower_bound(std::string_view key) const {
    size_t lo = 0, hi = size_;
    while (lo < hi) {
        size_t mid = lo + (hi - lo) / 2;
        if (key_less(members_[mid].key, key)) lo = mid + 1;
        else hi = mid;
    }
    return lo;
}

const JsonValue* JsonObject::find(std::string_view key) const {
    size_t i = lower_bound(key);
    if (i < size_ && members_[i].key == key) return &members_[i].value;
    return nullptr;
}

JsonValue* JsonObject::find(std::string_view key) {
    JsonObjectAccess::forget_plain(*this);  // the caller may change what it finds
    size_t i = lower_bound(key);
    if (i < size_ && members_[i].key == key) return &members_[i].value;
    return nullptr;
}

void JsonObject::make_room_for_one() {
    if (!arena_ && size_ < capacity_) return;
    if (JsonArena* arena = JsonObjectAccess::move_to_heap(*this, std::max<uint32_t>(4, size_ * 2)))
        arena_release(arena);
}

JsonValue& JsonObject::insert_or_assign(std::string key, JsonValue value) {
    JsonObjectAccess::forget_plain(*this);
    size_t i = lower_bound(key);
    if (i < size_ && members_[i].key == key) {
        members_[i].value = std::move(value);
        return members_[i].value;
    }
    make_room_for_one();
    JsonMember* at = members_ + i;
    if (i == size_) {
        new (at) JsonMember{std::move(key), std::move(value)};
    } else {
        new (&members_[size_]) JsonMember(std::move(members_[size_ - 1]));
        std::move_backward(at, members_ + size_ - 1, members_ + size_);
        at->key = std::move(key);
        at->value = std::move(value);
    }
    size_++;
    return at->value;
}

JsonValue& JsonObject::operator[](std::string_view key) {
    if (JsonValue* found = find(key)) return *found;
    // The key is copied first: it may be a view of this object's own storage.
    return insert_or_assign(std::string(key), JsonValue());
}

bool JsonObject::erase(std::string_view key) {
    JsonObjectAccess::forget_plain(*this);
    size_t i = lower_bound(key);
    if (i >= size_ || members_[i].key != key) return false;
    std::move(members_ + i + 1, members_ + size_, members_ + i);
    size_--;
    destroy_members(members_ + size_, 1);
    return true;
}

void JsonObject::clear() { JsonObjectAccess::release(*this); }

std::optional<bool> JsonValue::as_bool() const {
    if (const bool* b = std::get_if<bool>(&data)) return *b;
    return std::nullopt;
}

std::optional<double> JsonValue::as_number() const {
    if (const double* n = std::get_if<double>(&data)) return *n;
    return std::nullopt;
}

bool JsonValue::bool_or(bool fallback) const {
    const bool* b = std::get_if<bool>(&data);
    return b ? *b : fallback;
}

double JsonValue::number_or(double fallback) const {
    const double* n = std::get_if<double>(&data);
    return n ? *n : fallback;
}

std::string_view JsonValue::string_or(std::string_view fallback) const {
    const std::string* s = std::get_if<std::string>(&data);
    return s ? std::string_view(*s) : fallback;
}

const JsonValue& JsonValue::operator[](std::string_view key) const { return json_index(*this, key); }

const JsonValue& JsonValue::operator[](size_t index) const {
    const JsonArray* array = as_array();
    if (array && index < array->size()) return (*array)[index];
    return kSharedNull;
}

const JsonValue* json_get(const JsonValue& value, std::string_view key) {
    const JsonObject* object = value.as_object();
    return object ? object->find(key) : nullptr;
}

JsonValue* json_get(JsonValue& value, std::string_view key) {
    JsonObject* object = value.as_object();
    return object ? object->find(key) : nullptr;
}

const JsonValue& json_index(const JsonValue& value, std::string_view key) {
    const JsonValue* member = json_get(value, key);
    return member ? *member : kSharedNull;
}

JsonValue json_clone(const JsonValue& value) { return value; }

// ---------------------------------------------------------------------------------
// Reader

namespace {

// Bytes a number run may contain: digits, '+', '-', '.', 'e', 'E'.
constexpr bool is_number_byte(unsigned char c) {
    return (c >= '0' && c <= '9') || c == '+' || c == '-' || c == '.' || c == 'e' || c == 'E';
}

struct ByteTables {
    bool number[256] = {};
    bool whitespace[256] = {};
    int8_t hex[256] = {};
    constexpr ByteTables() {
        for (int c = 0; c < 256; c++) {
            number[c] = is_number_byte(static_cast<unsigned char>(c));
            hex[c] = -1;
        }
        for (unsigned char c : {' ', '\t', '\n', '\r'}) whitespace[c] = true;
        for (int c = '0'; c <= '9'; c++) hex[c] = static_cast<int8_t>(c - '0');
        for (int c = 'a'; c <= 'f'; c++) hex[c] = static_cast<int8_t>(c - 'a' + 10);
        for (int c = 'A'; c <= 'F'; c++) hex[c] = static_cast<int8_t>(c - 'A' + 10);
    }
};
constexpr ByteTables kByteClasses;

// The top bit of each byte of the word (little-endian) that is '"', '\\' or has its top
// bit set: the bytes that end the plain copying of a string. The classic "has a zero
// byte" test can flag a byte above a real hit but never below one, so the lowest flag
// always marks a real hit.
inline uint64_t attention_bytes(uint64_t word) {
    constexpr uint64_t ones = 0x0101010101010101ull;
    constexpr uint64_t highs = 0x8080808080808080ull;
    uint64_t quote = word ^ (ones * '"');
    uint64_t backslash = word ^ (ones * '\\');
    uint64_t hits = ((quote - ones) & ~quote) | ((backslash - ones) & ~backslash) | word;
    return hits & highs;
}

// More counts than a document can hand out; see Cursor::hand_over_arena.
constexpr size_t kArenaReaderGuard = size_t{1} << 62;

struct Cursor {
    const char* begin = nullptr;
    const char* pos = nullptr;
    const char* end = nullptr;
    std::string error;
    // Texts with escapes are unescaped here; a key keeps its own until its value is made.
    std::string scratch;
    std::string key_scratch;
    // Per depth, the size of the last array and object that closed there.
    uint32_t last_array_size[kJsonMaxDepth + 1] = {};
    uint32_t last_object_size[kJsonMaxDepth + 1] = {};
    // Made at the first object; `arena_counts` is how many objects hold it.
    JsonArena* arena = nullptr;
    size_t arena_counts = 0;

    JsonArena& object_arena() {
        if (!arena) {
            // About the size of the text for a small document, so that a few hundred
            // small files kept at once do not each hold a large chunk.
            const size_t size = static_cast<size_t>(end - begin);
            arena = new JsonArena(std::clamp<size_t>(size + size / 2, 512, 64 * 1024));
            arena->holders.store(kArenaReaderGuard, std::memory_order_relaxed);
        }
        return *arena;
    }

    // Gives the arena to the objects that hold it (called before the tree can go).
    // Until then the reader's guard keeps it: an object given up while reading (a
    // repeated key's value) has already taken its count off the guard.
    void hand_over_arena() {
        if (!arena) return;
        const size_t before = arena->holders.fetch_sub(kArenaReaderGuard - arena_counts, std::memory_order_acq_rel);
        if (before == kArenaReaderGuard - arena_counts) delete arena;
        arena = nullptr;
    }

    size_t offset(const char* at) const { return static_cast<size_t>(at - begin); }
    bool at_end() const { return pos == end; }

    // Always returns false so callers can `return fail(...)`.
    bool fail_at(const char* at, std::string_view message) {
        error = "JSON-fout op positie ";
        error += std::to_string(offset(at));
        error += ": ";
        error += message;
        return false;
    }

    __attribute__((always_inline)) void skip_whitespace() {
        // Most calls find no whitespace, or the one blank after a colon.
        if (pos != end && static_cast<unsigned char>(*pos) > ' ') return;
        if (end - pos >= 2 && *pos == ' ' && static_cast<unsigned char>(pos[1]) > ' ') {
            pos++;
            return;
        }
        skip_whitespace_run();
    }

    __attribute__((noinline)) void skip_whitespace_run() {
        while (pos != end && kByteClasses.whitespace[static_cast<unsigned char>(*pos)]) {
            pos++;
            // Pretty-printed files indent with runs of blanks: a word of them at a
            // time, up to the first other byte.
            if (end - pos >= 8) {
                uint64_t word;
                std::memcpy(&word, pos, 8);
                if constexpr (std::endian::native == std::endian::big) word = __builtin_bswap64(word);
                const uint64_t others = word ^ 0x2020202020202020ull;
                pos += others ? std::countr_zero(others) / 8 : 8;
            }
        }
    }
};


__attribute__((always_inline)) inline bool json_expect_char(Cursor& c, char expected) {
    if (c.pos != c.end && *c.pos == expected) {
        c.pos++;
        return true;
    }
    char message[] = "'?' verwacht";
    message[1] = expected;
    return c.fail_at(c.pos, message);
}

bool json_expect_literal(Cursor& c, std::string_view literal) {
    if (static_cast<size_t>(c.end - c.pos) >= literal.size() &&
        std::memcmp(c.pos, literal.data(), literal.size()) == 0) {
        c.pos += literal.size();
        return true;
    }
    return c.fail_at(c.pos, "onbekende waarde");
}

// The four bytes after "\u" as a code unit.
bool json_parse_unicode_escape(Cursor& c, uint32_t& unit) {
    if (c.end - c.pos < 4) return c.fail_at(c.pos, "ongeldige \\u-code");
    const unsigned char* p = reinterpret_cast<const unsigned char*>(c.pos);
    uint32_t value = 0;
    for (int i = 0; i < 4; i++) {
        int digit = kByteClasses.hex[p[i]];
        if (digit < 0) {
            // A leading '+' stands in for the first digit, as a lenient integer parse
            // of the four bytes would take it.
            if (i == 0 && p[0] == '+') continue;
            return c.fail_at(c.pos, "ongeldige \\u-code");
        }
        value = value * 16 + static_cast<uint32_t>(digit);
    }
    c.pos += 4;
    unit = value;
    return true;
}

// Reads one escape; c.pos is at the byte after the backslash.
bool parse_escape(Cursor& c, std::string& buffer) {
    if (c.at_end()) return c.fail_at(c.end, "tekst is niet afgesloten");
    char e = *c.pos++;
    switch (e) {
        case '"': buffer.push_back('"'); return true;
        case '/': buffer.push_back('/'); return true;
        case '\\': buffer.push_back('\\'); return true;
        case 'b': buffer.push_back('\b'); return true;
        case 'f': buffer.push_back('\f'); return true;
        case 'n': buffer.push_back('\n'); return true;
        case 'r': buffer.push_back('\r'); return true;
        case 't': buffer.push_back('\t'); return true;
        case 'u': break;
        default: return c.fail_at(c.pos, "onbekende escape");
    }
    uint32_t unit;
    if (!json_parse_unicode_escape(c, unit)) return false;
    uint32_t code_point = unit;
    if (unit >= 0xD800 && unit <= 0xDBFF) {
        if (c.end - c.pos >= 2 && c.pos[0] == '\\' && c.pos[1] == 'u') {
            c.pos += 2;
            uint32_t low;
            if (!json_parse_unicode_escape(c, low)) return false;
            if (low >= 0xDC00 && low <= 0xDFFF) code_point = 0x10000 + ((unit - 0xD800) << 10) + (low - 0xDC00);
            else code_point = 0xFFFD;  // the second escape's own character goes too
        } else {
            code_point = 0xFFFD;
        }
    } else if (unit >= 0xDC00 && unit <= 0xDFFF) {
        code_point = 0xFFFD;
    }
    utf8_append(buffer, code_point);
    return true;
}

// The first quote or backslash from p on, or `end`; clears `ascii` when a byte before
// it has its top bit set (such a text gets the UTF-8 check). Sixteen bytes a step
// where the machine has the instructions, else a word at a time.
const char* find_string_stop(const char* p, const char* end, bool& ascii) {
#ifdef ZARN_JSON_SSE2
    const __m128i quote = _mm_set1_epi8('"'), backslash = _mm_set1_epi8('\\');
    for (; end - p >= 16; p += 16) {
        const __m128i bytes = _mm_loadu_si128(reinterpret_cast<const __m128i*>(p));
        const unsigned stops = static_cast<unsigned>(
            _mm_movemask_epi8(_mm_or_si128(_mm_cmpeq_epi8(bytes, quote), _mm_cmpeq_epi8(bytes, backslash))));
        const unsigned high = static_cast<unsigned>(_mm_movemask_epi8(bytes));
        if (stops == 0) {
            if (high) ascii = false;
            continue;
        }
        if (high & ((stops & (0u - stops)) - 1)) ascii = false;
        return p + std::countr_zero(stops);
    }
#endif
    for (;;) {
        while (end - p >= 8) {
            uint64_t word;
            std::memcpy(&word, p, 8);
            if constexpr (std::endian::native == std::endian::big) word = __builtin_bswap64(word);
            const uint64_t hits = attention_bytes(word);
            if (hits == 0) {
                p += 8;
                continue;
            }
            p += std::countr_zero(hits) / 8;
            if (static_cast<unsigned char>(*p) < 0x80) return p;
            ascii = false;
            p++;
        }
        if (p == end) return p;
        const unsigned char b = static_cast<unsigned char>(*p);
        if (b == '"' || b == '\\') return p;
        if (b >= 0x80) ascii = false;
        p++;
    }
}

// A std::string holds this many bytes in itself. The quick string scan below leaves
// at least this many input bytes after the start of each text it finds, so such a
// text is copied at this fixed length, without a library call, and trimmed after.
constexpr size_t kShortText = 15;

// A text as read: a view into the input or into a scratch buffer, and whether it is
// short with kShortText bytes readable from its start.
struct ScannedText {
    std::string_view text;
    bool short_padded = false;
};

// The short text as a std::string, made in the caller's place. Flattened so that the
// fixed-length copy is made here and not by a library call.
__attribute__((noinline, flatten)) std::string short_text_copy(const char* text, size_t size) {
    std::string copy(text, kShortText);
    if (size > kShortText) __builtin_unreachable();  // so the trim is only a shorter length
    copy.resize(size);
    return copy;
}

// The value made a String of the short text in its place.
template <class Place>
__attribute__((noinline, flatten)) void place_short_text(Place& place, const char* text, size_t size) {
    std::string& made = *place(std::string_view(text, kShortText)).as_string();
    if (size > kShortText) __builtin_unreachable();
    made.resize(size);
}

bool json_scan_string_slow(Cursor& c, std::string_view& text, std::string& buffer);

// Reads a quoted string; the text is left pointing into the input when the string has
// no escapes, else into `buffer` (valid until the next string read into it). Short plain
// texts, nearly all of a document's keys and texts, end within the first sixteen bytes.
__attribute__((always_inline)) inline bool json_scan_string(Cursor& c, ScannedText& scanned, std::string& buffer) {
#ifdef ZARN_JSON_SSE2
    if (c.end - c.pos >= 17 && *c.pos == '"') {
        const __m128i bytes = _mm_loadu_si128(reinterpret_cast<const __m128i*>(c.pos + 1));
        const unsigned quotes = static_cast<unsigned>(_mm_movemask_epi8(_mm_cmpeq_epi8(bytes, _mm_set1_epi8('"'))));
        const unsigned others = static_cast<unsigned>(
            _mm_movemask_epi8(_mm_or_si128(_mm_cmpeq_epi8(bytes, _mm_set1_epi8('\\')), bytes)));
        // Plain when a quote comes before any backslash or byte with its top bit.
        const unsigned before = (quotes & (0u - quotes)) - 1;
        if (quotes != 0 && (others & before) == 0) [[likely]] {
            const size_t length = static_cast<size_t>(std::countr_zero(quotes));
            scanned.text = std::string_view(c.pos + 1, length);
            scanned.short_padded = true;
            c.pos += length + 2;
            return true;
        }
    }
#endif
    scanned.short_padded = false;
    return json_scan_string_slow(c, scanned.text, buffer);
}

bool json_scan_string_slow(Cursor& c, std::string_view& text, std::string& buffer) {
    if (!json_expect_char(c, '"')) return false;
    const char* start = c.pos;
    bool ascii = true;
    const char* p = find_string_stop(start, c.end, ascii);
    if (p == c.end) {
        c.pos = p;
        return c.fail_at(c.end, "tekst is niet afgesloten");
    }
    if (*p == '"') {
        c.pos = p + 1;
        text = std::string_view(start, static_cast<size_t>(p - start));
        if (!ascii && !text_is_utf8(text)) return c.fail_at(c.pos, "tekst is geen geldige UTF-8");
        return true;
    }
    // Escapes: collect into the buffer, then validate the whole text once.
    buffer.assign(start, p);
    c.pos = p;
    for (;;) {
        if (c.at_end()) return c.fail_at(c.end, "tekst is niet afgesloten");
        char b = *c.pos;
        if (b == '"') {
            c.pos++;
            break;
        }
        if (b == '\\') {
            c.pos++;
            if (!parse_escape(c, buffer)) return false;
            continue;
        }
        const char* run = c.pos;
        while (c.pos != c.end && *c.pos != '"' && *c.pos != '\\') c.pos++;
        buffer.append(run, c.pos);
    }
    if (!text_is_utf8(buffer))
        return c.fail_at(c.pos, "tekst is geen geldige UTF-8");
    text = buffer;
    return true;
}

// Signed infinity or zero for a number too large or too small for a double; decided
// by the decimal exponent of the leading significant digit.
double out_of_range_value(const char* run, const char* run_end) {
    bool negative = *run == '-';
    const char* p = run;
    if (*p == '-' || *p == '+') p++;
    long long point_shift = 0;  // position of the first significant digit relative to the point
    bool seen_point = false, seen_digit = false;
    long long leading_int_digits = 0;
    for (; p < run_end && *p != 'e' && *p != 'E'; p++) {
        if (*p == '.') {
            seen_point = true;
            continue;
        }
        if (!seen_digit && *p == '0') {
            if (seen_point) point_shift--;
            continue;
        }
        if (!seen_digit) {
            seen_digit = true;
            if (seen_point) point_shift--;
        }
        if (!seen_point) leading_int_digits++;
    }
    long long exponent = 0;
    if (p < run_end) {
        p++;
        bool exp_negative = false;
        if (*p == '+' || *p == '-') exp_negative = *p++ == '-';
        for (; p < run_end; p++) {
            if (exponent < 1000000000) exponent = exponent * 10 + (*p - '0');
        }
        if (exp_negative) exponent = -exponent;
    }
    long long magnitude = (leading_int_digits > 0 ? leading_int_digits - 1 : point_shift) + exponent;
    double result = magnitude > 0 ? HUGE_VAL : 0.0;
    return negative ? -result : result;
}

bool parse_number(Cursor& c, double& out) {
    const char* run = c.pos;
    const char* p = run;
    while (p != c.end && kByteClasses.number[static_cast<unsigned char>(*p)]) p++;
    const char* run_end = p;
    c.pos = run_end;

    // Grammar check, with the value of short plain integers on the side.
    const char* q = run;
    bool negative = false;
    if (*q == '-' || *q == '+') negative = *q++ == '-';
    uint64_t mantissa = 0;
    int digits = 0;
    bool point = false, exponent = false;
    for (; q < run_end && *q != 'e' && *q != 'E'; q++) {
        if (*q == '.') {
            if (point) return c.fail_at(run_end, "ongeldig getal");
            point = true;
        } else if (*q >= '0' && *q <= '9') {
            if (digits < 19) mantissa = mantissa * 10 + static_cast<uint64_t>(*q - '0');
            digits++;
        } else {
            return c.fail_at(run_end, "ongeldig getal");
        }
    }
    if (digits == 0) return c.fail_at(run_end, "ongeldig getal");
    if (q < run_end) {
        exponent = true;
        q++;
        if (q < run_end && (*q == '+' || *q == '-')) q++;
        if (q == run_end) return c.fail_at(run_end, "ongeldig getal");
        for (; q < run_end; q++)
            if (*q < '0' || *q > '9') return c.fail_at(run_end, "ongeldig getal");
    }
    if (!point && !exponent && digits <= 15) {
        double value = static_cast<double>(mantissa);
        out = negative ? -value : value;
        return true;
    }
    const char* from = *run == '+' ? run + 1 : run;
    double value = 0;
    auto [ptr, ec] = std::from_chars(from, run_end, value);
    if (ec == std::errc::result_out_of_range) value = out_of_range_value(run, run_end);
    else assert(ec == std::errc() && ptr == run_end);
    (void)ptr;
    out = value;
    return true;
}

template <class Place>
bool parse_array(Cursor& c, int depth, Place&& place);
template <class Place>
bool parse_object(Cursor& c, int depth, Place&& place);

// The places of a container's items (named types, so that the reader's templates
// meet the same three places at every depth).
struct ElementPlace {
    JsonArray& array;
    template <class... Args>
    JsonValue& operator()(Args&&... args) {
        return array.emplace_back(std::forward<Args>(args)...);
    }
};

struct MemberPlace {
    JsonObject& object;
    const ScannedText& key;
    template <class... Args>
    JsonValue& operator()(Args&&... args) {
        JsonMember* slot = JsonObjectAccess::next_member(object);
        if (key.short_padded)
            new (slot) JsonMember{short_text_copy(key.text.data(), key.text.size()), JsonValue(std::forward<Args>(args)...)};
        else
            new (slot) JsonMember{std::string(key.text), JsonValue(std::forward<Args>(args)...)};
        JsonObjectAccess::added(object);
        return slot->value;
    }
};

// Reads the value that starts at c.pos (whitespace skipped). `place(args...)` makes
// the value where it stays from JsonValue's constructor arguments and returns it; a
// container is made empty there first and filled in place, so no value is moved.
template <class Place>
bool parse_value(Cursor& c, int depth, Place&& place) {
    if (depth > kJsonMaxDepth) return c.fail_at(c.pos, "te diep genest");
    c.skip_whitespace();
    if (c.at_end()) return c.fail_at(c.end, "waarde verwacht");
    switch (*c.pos) {
        case '[': return parse_array(c, depth, place);
        case '{': return parse_object(c, depth, place);
        case '"': {
            ScannedText text;
            if (!json_scan_string(c, text, c.scratch)) return false;
            if (text.short_padded) place_short_text(place, text.text.data(), text.text.size());
            else place(text.text);
            return true;
        }
        case '-': case '0': case '1': case '2': case '3': case '4':
        case '5': case '6': case '7': case '8': case '9': {
            double number;
            if (!parse_number(c, number)) return false;
            place(number);
            return true;
        }
        case 't':
            if (!json_expect_literal(c, "true")) return false;
            place(true);
            return true;
        case 'f':
            if (!json_expect_literal(c, "false")) return false;
            place(false);
            return true;
        case 'n':
            if (!json_expect_literal(c, "null")) return false;
            place();
            return true;
        default: return c.fail_at(c.pos, "waarde verwacht");
    }
}

// Sizes an array by the last array that closed at its depth (siblings in generated
// data tend to have one shape), so its elements are made where they stay. A guess
// well over the size is trimmed at the close.
template <class Place>
bool parse_array(Cursor& c, int depth, Place&& place) {
    c.pos++;  // '['
    c.skip_whitespace();
    JsonArray& array = *place(JsonArray()).as_array();
    if (c.pos != c.end && *c.pos == ']') {
        c.pos++;
        return true;
    }
    uint32_t& last = c.last_array_size[depth];
    array.reserve(last ? last : 4);
    ElementPlace element{array};
    for (;;) {
        if (!parse_value(c, depth + 1, element)) return false;
        c.skip_whitespace();
        if (c.pos != c.end && *c.pos == ',') {
            c.pos++;
            continue;
        }
        if (c.pos != c.end && *c.pos == ']') {
            c.pos++;
            break;
        }
        return c.fail_at(c.pos, "',' of ']' verwacht");
    }
    last = static_cast<uint32_t>(array.size());
    if (array.capacity() - array.size() > 2 + array.size() / 8) array.shrink_to_fit();
    return true;
}

// Objects take their members' room from the document's arena, sized like the last
// object that closed at the same depth.
template <class Place>
bool parse_object(Cursor& c, int depth, Place&& place) {
    c.pos++;  // '{'
    c.skip_whitespace();
    JsonObject& object = *place(JsonObject()).as_object();
    if (c.pos != c.end && *c.pos == '}') {
        c.pos++;
        return true;
    }
    uint32_t& last = c.last_object_size[depth];
    JsonObjectAccess::start_in_arena(object, c.object_arena(),
                                     last ? std::min(last, JsonObjectAccess::kArenaMembers) : 4);
    c.arena_counts++;
    ScannedText key;
    MemberPlace member{object, key};
    for (;;) {
        c.skip_whitespace();
        if (!json_scan_string(c, key, c.key_scratch)) return false;
        c.arena_counts -= static_cast<size_t>(JsonObjectAccess::make_room_for_one(object));
        c.skip_whitespace();
        if (!json_expect_char(c, ':')) return false;
        if (!parse_value(c, depth + 1, member)) return false;
        c.skip_whitespace();
        if (c.pos != c.end && *c.pos == ',') {
            c.pos++;
            continue;
        }
        if (c.pos != c.end && *c.pos == '}') {
            c.pos++;
            break;
        }
        return c.fail_at(c.pos, "',' of '}' verwacht");
    }
    JsonObjectAccess::finish(object);
    last = JsonObjectAccess::size(object);
    return true;
}

}  // namespace

Result<JsonValue> json_parse(std::string_view text) {
    Cursor c;
    c.begin = c.pos = text.data();
    c.end = text.data() + text.size();
    JsonValue value;
    auto root = [&value](auto&&... args) -> JsonValue& {
        return value = JsonValue(std::forward<decltype(args)>(args)...);
    };
    bool ok = parse_value(c, 0, root);
    if (ok) {
        c.skip_whitespace();
        if (!c.at_end()) ok = c.fail_at(c.pos, "onverwachte tekst na het einde");
    }
    c.hand_over_arena();
    if (!ok) return invalid_data(std::move(c.error));
    return value;
}

// ---------------------------------------------------------------------------------
// Writer

namespace {

// 0: copy unchanged; otherwise the second byte of a short escape, or 'u' for \u00XX.
struct EscapeTable {
    char code[256] = {};
    constexpr EscapeTable() {
        for (int c = 0; c < 0x20; c++) code[c] = 'u';
        const unsigned char special[] = {'"', '\\', '\n', '\r', '\t', '&', '<', '>'};
        const char written[] = {'"', '\\', 'n', 'r', 't', 'u', 'u', 'u'};
        for (size_t i = 0; i < sizeof special; i++) code[special[i]] = written[i];
    }
};
constexpr EscapeTable kEscapes;

void write_number(double x, std::string& out) {
    char buffer[400];
    if (!std::isfinite(x)) {
        out.append("null", 4);
        return;
    }
    if (std::fabs(x) < 9e15 && x == std::trunc(x)) {
        auto [end, ec] = std::to_chars(buffer, buffer + sizeof buffer, static_cast<int64_t>(x));
        (void)ec;
        out.append(buffer, end);
        return;
    }
    // Shortest round-trip digits from the scientific form, then laid out positionally:
    // the fixed form of to_chars would print every exact digit of a large integer
    // instead of padding the shortest digits with zeros.
    auto [end, ec] = std::to_chars(buffer, buffer + sizeof buffer, x, std::chars_format::scientific);
    assert(ec == std::errc());
    (void)ec;
    const char* p = buffer;
    if (*p == '-') {
        out.push_back('-');
        p++;
    }
    char digits[20];
    int count = 0;
    for (; p < end && *p != 'e'; p++)
        if (*p != '.') digits[count++] = *p;
    int exponent = 0;
    std::from_chars(p + (p[1] == '+' ? 2 : 1), end, exponent);
    int point = exponent + 1;  // digits before the decimal point
    if (point <= 0) {
        out.append("0.", 2);
        out.append(static_cast<size_t>(-point), '0');
        out.append(digits, static_cast<size_t>(count));
    } else if (point >= count) {
        out.append(digits, static_cast<size_t>(count));
        out.append(static_cast<size_t>(point - count), '0');
    } else {
        out.append(digits, static_cast<size_t>(point));
        out.push_back('.');
        out.append(digits + point, static_cast<size_t>(count - point));
    }
}

void write_value(const JsonValue& value, std::string& out) {
    switch (value.kind()) {
        case JsonKind::Null: out.append("null", 4); return;
        case JsonKind::Bool:
            if (std::get<bool>(value.data)) out.append("true", 4);
            else out.append("false", 5);
            return;
        case JsonKind::Number: write_number(std::get<double>(value.data), out); return;
        case JsonKind::String: json_write_string(std::get<std::string>(value.data), out); return;
        case JsonKind::Array: {
            const JsonArray& array = std::get<JsonArray>(value.data);
            out.push_back('[');
            for (size_t i = 0; i < array.size(); i++) {
                if (i) out.push_back(',');
                write_value(array[i], out);
            }
            out.push_back(']');
            return;
        }
        case JsonKind::Object: {
            const JsonObject& object = std::get<JsonObject>(value.data);
            out.push_back('{');
            bool first = true;
            for (const JsonMember& member : object) {
                if (!first) out.push_back(',');
                first = false;
                json_write_string(member.key, out);
                out.push_back(':');
                write_value(member.value, out);
            }
            out.push_back('}');
            return;
        }
    }
}

}  // namespace

void json_write_string(std::string_view text, std::string& out) {
    static constexpr char kHex[] = "0123456789abcdef";
    out.push_back('"');
    const char* p = text.data();
    const char* end = p + text.size();
    while (p < end) {
        const char* run = p;
        while (p < end && kEscapes.code[static_cast<unsigned char>(*p)] == 0) p++;
        out.append(run, p);
        if (p == end) break;
        unsigned char c = static_cast<unsigned char>(*p++);
        char code = kEscapes.code[c];
        if (code == 'u') {
            char escape[6] = {'\\', 'u', '0', '0', kHex[c >> 4], kHex[c & 15]};
            out.append(escape, 6);
        } else {
            char escape[2] = {'\\', code};
            out.append(escape, 2);
        }
    }
    out.push_back('"');
}

void json_write(const JsonValue& value, std::string& out) { write_value(value, out); }

std::string json_to_string(const JsonValue& value) {
    std::string out;
    write_value(value, out);
    return out;
}

// ---------------------------------------------------------------------------------
// Diagnostic rendering

namespace {

void debug_number(double x, std::string& out) {
    if (std::isnan(x)) {
        out += "NaN";
        return;
    }
    if (std::isinf(x)) {
        out += x < 0 ? "-inf" : "inf";
        return;
    }
    char buffer[400];
    double magnitude = std::fabs(x);
    if (magnitude != 0 && (magnitude < 1e-4 || magnitude >= 1e16)) {
        auto [end, ec] = std::to_chars(buffer, buffer + sizeof buffer, x, std::chars_format::scientific);
        (void)ec;
        // "1.5e+300" reads as "1.5e300", "1e-07" as "1e-7".
        std::string_view text(buffer, static_cast<size_t>(end - buffer));
        size_t e = text.find('e');
        out.append(text.substr(0, e));
        out.push_back('e');
        size_t i = e + 1;
        if (text[i] == '-') out.push_back('-');
        if (text[i] == '-' || text[i] == '+') i++;
        while (i + 1 < text.size() && text[i] == '0') i++;
        out.append(text.substr(i));
        return;
    }
    auto [end, ec] = std::to_chars(buffer, buffer + sizeof buffer, x, std::chars_format::fixed);
    (void)ec;
    std::string_view text(buffer, static_cast<size_t>(end - buffer));
    out.append(text);
    if (text.find('.') == std::string_view::npos) out.append(".0");
}

void debug_string(std::string_view text, std::string& out) {
    static constexpr char kHex[] = "0123456789abcdef";
    out.push_back('"');
    for (unsigned char c : text) {
        switch (c) {
            case '"': out += "\\\""; break;
            case '\\': out += "\\\\"; break;
            case '\n': out += "\\n"; break;
            case '\r': out += "\\r"; break;
            case '\t': out += "\\t"; break;
            case '\0': out += "\\0"; break;
            default:
                if (c < 0x20 || c == 0x7F) {
                    out += "\\u{";
                    if (c >= 0x10) out.push_back(kHex[c >> 4]);
                    out.push_back(kHex[c & 15]);
                    out.push_back('}');
                } else {
                    out.push_back(static_cast<char>(c));
                }
        }
    }
    out.push_back('"');
}

struct DebugWriter {
    std::string& out;
    bool multi_line;

    void newline(int indent) {
        out.push_back('\n');
        out.append(static_cast<size_t>(indent) * 4, ' ');
    }

    // "Name(" payload ")" with the payload on its own line in multi-line mode.
    template <class Body>
    void wrapped(const char* name, int indent, Body body) {
        out += name;
        out.push_back('(');
        if (multi_line) {
            newline(indent + 1);
            body(indent + 1);
            out.push_back(',');
            newline(indent);
        } else {
            body(indent);
        }
        out.push_back(')');
    }

    template <class Items>
    void list(char open, char close, size_t count, int indent, Items item) {
        out.push_back(open);
        if (count == 0) {
            out.push_back(close);
            return;
        }
        for (size_t i = 0; i < count; i++) {
            if (multi_line) {
                newline(indent + 1);
                item(i, indent + 1);
                out.push_back(',');
            } else {
                if (i) out += ", ";
                item(i, indent);
            }
        }
        if (multi_line) newline(indent);
        out.push_back(close);
    }

    void value(const JsonValue& v, int indent) {
        switch (v.kind()) {
            case JsonKind::Null: out += "Null"; return;
            case JsonKind::Bool:
                wrapped("Bool", indent, [&](int) { out += std::get<bool>(v.data) ? "true" : "false"; });
                return;
            case JsonKind::Number:
                wrapped("Number", indent, [&](int) { debug_number(std::get<double>(v.data), out); });
                return;
            case JsonKind::String:
                wrapped("String", indent, [&](int) { debug_string(std::get<std::string>(v.data), out); });
                return;
            case JsonKind::Array: {
                const JsonArray& array = std::get<JsonArray>(v.data);
                wrapped("Array", indent, [&](int inner) {
                    list('[', ']', array.size(), inner, [&](size_t i, int level) { value(array[i], level); });
                });
                return;
            }
            case JsonKind::Object: {
                const JsonObject& object = std::get<JsonObject>(v.data);
                wrapped("Object", indent, [&](int inner) {
                    list('{', '}', object.size(), inner, [&](size_t i, int level) {
                        const JsonMember& member = object.members()[i];
                        debug_string(member.key, out);
                        out += ": ";
                        value(member.value, level);
                    });
                });
                return;
            }
        }
    }
};

}  // namespace

void json_debug_format(const JsonValue& value, std::string& out, JsonDebugMode mode, int indent) {
    DebugWriter writer{out, mode == JsonDebugMode::MultiLine};
    writer.value(value, indent);
}

std::string json_debug_format(const JsonValue& value, JsonDebugMode mode) {
    std::string out;
    json_debug_format(value, out, mode, 0);
    return out;
}
