/*
 * Copies, moves and destroys the record inside a GameMessage by using its tag as an index into
 * three tables of function pointers, one per operation. The tables are built at compile time from
 * GameMessage::Kinds, so their order follows the tags.
 */
#include "client/game_message.h"

#include <array>

namespace {

using game_message_detail::KindList;

template <class T>
void destroy_record(void* record) {
    static_cast<T*>(record)->~T();
}
template <class T>
void copy_record(void* to, const void* from) {
    ::new (to) T(*static_cast<const T*>(from));
}
template <class T>
void move_record(void* to, void* from) noexcept {
    ::new (to) T(std::move(*static_cast<T*>(from)));
}

template <class... Kinds>
constexpr std::array<void (*)(void*), sizeof...(Kinds)> destroyers(KindList<Kinds...>) {
    return {&destroy_record<Kinds>...};
}
template <class... Kinds>
constexpr std::array<void (*)(void*, const void*), sizeof...(Kinds)> copiers(KindList<Kinds...>) {
    return {&copy_record<Kinds>...};
}
template <class... Kinds>
constexpr std::array<void (*)(void*, void*), sizeof...(Kinds)> movers(KindList<Kinds...>) {
    return {&move_record<Kinds>...};
}

// Tag 2, for instance, picks destroy_record<ChunkUnloaded>, the third entry.
constexpr auto kDestroy = destroyers(GameMessage::Kinds{});
constexpr auto kCopy = copiers(GameMessage::Kinds{});
constexpr auto kMove = movers(GameMessage::Kinds{});

}  // namespace

GameMessage::GameMessage(const GameMessage& other) : tag_(other.tag_) { kCopy[tag_](storage_, other.storage_); }

// The source keeps its tag and a moved-from record, which its own destructor still destroys.
GameMessage::GameMessage(GameMessage&& other) noexcept : tag_(other.tag_) { kMove[tag_](storage_, other.storage_); }

GameMessage& GameMessage::operator=(const GameMessage& other) {
    // Copied first: a copy that throws leaves this message as it was.
    if (this != &other) *this = GameMessage(other);
    return *this;
}

GameMessage& GameMessage::operator=(GameMessage&& other) noexcept {
    // Without this check a self-move would destroy the record and then move from it.
    if (this == &other) return *this;
    kDestroy[tag_](storage_);
    tag_ = other.tag_;
    // No live record exists between the destroy and this construction, so a throw here must not
    // escape; move_record is noexcept.
    kMove[tag_](storage_, other.storage_);
    return *this;
}

GameMessage::~GameMessage() { kDestroy[tag_](storage_); }
