// The messages of the game channel: what the network thread tells the game thread.
// Each kind of news the game acts on has a small record of its own here, and chunk
// data arrives decoded; the session events the game has no use for stay on the network
// thread. A new screen that needs more of the session adds its record here, so the
// game's files never see the session's whole event list.
#pragma once

#include <cstddef>
#include <cstdint>
#include <new>
#include <optional>
#include <string>
#include <type_traits>
#include <utility>
#include <vector>

#include "base/channel.h"
#include "net/biome.h"
#include "net/command_tree.h"
#include "net/entity_packet.h"
#include "net/item_stack.h"
#include "net/play_types.h"
#include "net/recipe_display.h"
#include "net/registry.h"
#include "net/scoreboard.h"
#include "net/session_handles.h"
#include "world/chunk.h"

namespace game_message_detail {

template <class... Kinds>
struct KindList {};

// The place of T in the list; the list's length when T is not in it.
template <class T, class... Kinds>
constexpr size_t index_in(KindList<Kinds...>) {
    constexpr bool same[] = {std::is_same_v<T, Kinds>...};
    for (size_t i = 0; i < sizeof...(Kinds); ++i)
        if (same[i]) return i;
    return sizeof...(Kinds);
}

template <class... Kinds>
constexpr size_t count(KindList<Kinds...>) {
    return sizeof...(Kinds);
}

template <class... Kinds>
constexpr size_t largest_size(KindList<Kinds...>) {
    size_t most = 1;
    ((most = sizeof(Kinds) > most ? sizeof(Kinds) : most), ...);
    return most;
}

template <class... Kinds>
constexpr size_t strictest_alignment(KindList<Kinds...>) {
    size_t most = 1;
    ((most = alignof(Kinds) > most ? alignof(Kinds) : most), ...);
    return most;
}

}  // namespace game_message_detail

struct GameMessage {
    // The dimension type's whole data (Null when its index lies past the registry) and
    // the server's timelines give the world its sky.
    struct WorldJoined {
        uint64_t hashed_seed = 0;
        std::optional<DimensionHeight> dimension;
        JsonValue dimension_data;
        std::vector<Timeline> timelines;
        std::string dimension_name;  // namespaced, as the server sent it
    };
    struct ChunkLoaded { Chunk chunk; };
    struct ChunkUnloaded { int32_t chunk_x = 0; int32_t chunk_z = 0; };
    struct BlocksChanged { std::vector<BlockChange> changes; };
    struct LightUpdate { std::vector<uint8_t> body; };  // chunk x, chunk z, light data
    struct TimeUpdate { int64_t time = 0; float rate = 1.0f; };
    struct EntityUpdate { EntityPacket packet; };
    struct LocalEntityId { int32_t entity_id = 0; };
    struct Connected { SessionHandles handles; };
    struct PlayerPosition { double x = 0, y = 0, z = 0; float yaw = 0, pitch = 0; };
    struct GameModeChanged { uint8_t game_mode = 0; };
    struct Abilities { bool may_fly = false; bool flying = false; };
    struct PermissionLevel { uint8_t level = 0; };
    struct BiomesReceived { std::vector<BiomeEntry> biomes; };
    struct TextLine { std::string text; };  // a notice or a line of the client's own, shown whole
    struct ChatMessage { std::string body; };  // a chat line of the server or a player
    struct Disconnected { std::string text; };
    struct LoggedIn { std::string name; };
    // What the server switches off on "zarn:features", names as they came.
    struct ServerFeatures { std::vector<std::string> names; };
    // The local player's status and inventory as the server sends them.
    struct Health { float health = 0; int32_t food = 0; float saturation = 0; };
    struct Attributes { std::vector<AttributeValueEntry> attributes; };
    // items holds what was read when reading stopped early.
    struct ContainerContent { int32_t window_id = 0; int32_t state_id = 0; std::vector<ItemStack> items; ItemStack cursor; };
    struct ContainerSlot { int32_t window_id = 0; int32_t state_id = 0; int16_t slot = 0; ItemStack item; };
    struct InventorySlot { int32_t slot = 0; ItemStack item; };  // the player-inventory index
    struct HeldSlot { int32_t slot = 0; };
    struct BlockChangeAck { int32_t sequence = 0; };
    struct LevelEvent { int32_t event_type = 0; BlockPosition position; int32_t data = 0; };  // sounds and effects by number
    struct BlockBreakProgress { int32_t breaker = 0; BlockPosition position; uint32_t stage = 0; };  // 10 and up: ended
    // The world's weather and what it sounds and looks like.
    struct WeatherLevel { bool thunder = false; float level = 0; };  // clamped to 0..1 on receipt
    struct SoundAt { SoundAtPosition sound; };
    struct EntitySound { SoundAtEntity sound; };
    struct StopSound { std::optional<int32_t> category; std::optional<std::string> name; };
    struct Particles { LevelParticles particles; };
    struct Explosion { ExplosionData explosion; };
    struct DamageTypes { std::vector<std::string> names; };  // by protocol id
    struct DamageEvent { int32_t entity_id = 0; int32_t damage_type = 0; };
    // What the HUD shows besides the status: effects (for any entity; the game keeps the
    // local player's), experience, the action bar, titles and the tab list's texts.
    struct EffectAdded { int32_t entity_id = 0; int32_t effect_id = 0; int32_t amplifier = 0; int32_t duration = 0; uint8_t flags = 0; };
    struct EffectRemoved { int32_t entity_id = 0; int32_t effect_id = 0; };
    struct Experience { float progress = 0; int32_t level = 0; int32_t total = 0; };
    struct ActionBar { std::string text; };
    struct Title { std::string text; };
    struct Subtitle { std::string text; };
    struct TitleTimes { int32_t fade_in = 0; int32_t stay = 0; int32_t fade_out = 0; };  // ticks
    struct ClearTitles {};
    struct TabList { std::string header; std::string footer; };
    struct EntityVariants { VariantRegistry registry; };  // mob looks pick from these
    struct Death { std::string message; };  // the local player died; the death screen opens
    // The chat's command checks and completions.
    struct CommandTree { ::CommandTree tree; };
    struct CommandSuggestions { ::CommandSuggestions reply; };
    // The server's container screens: opening (a menu type and its title), closing,
    // their data values, the stack on the pointer, a villager's trades and a book read
    // from the hand (1 the off hand).
    struct OpenContainer { int32_t window_id = 0; int32_t menu_type = 0; std::string title; };
    struct CloseContainer { int32_t window_id = 0; };
    struct ContainerProperty { int32_t window_id = 0; int16_t property = 0; int16_t value = 0; };
    struct CursorItem { ItemStack item; };
    struct MerchantOffers { int32_t window_id = 0; std::vector<MerchantOffer> offers; int32_t level = 0; int32_t experience = 0; bool show_progress = false; bool can_restock = false; };
    struct OpenBook { int32_t hand = 0; };
    // The recipe book: the item tags its recipes name, the recipes the server unlocked
    // or took back, the book's open and filter flags (open, then filtering, for each of
    // the four books) and the ghost of a recipe the server could not fill.
    struct ItemTags { ::ItemTags tags; };
    struct RecipesAdded { RecipeAdditions additions; };
    struct RecipesRemoved { std::vector<int32_t> display_ids; };
    struct RecipeBookSettings { bool flags[8] = {}; };
    struct GhostRecipe { RecipeDisplay display; int32_t container_id = 0; };
    // Block entities: their data (a sign's text, a banner's patterns) and the events
    // that open chests and ring bells.
    struct BlockEntityData { BlockPosition position; JsonValue data; };
    struct BlockEvent { BlockPosition position; uint8_t action = 0; uint8_t parameter = 0; };
    // The server's scoreboard and boss bars, as decoded.
    struct ScoreboardChange { ScoreboardEvent event; };
    struct BossBarChange { Uuid id; BossBarEvent event; };

    // The kinds in a fixed order: a message's tag is its kind's place here.
    using Kinds = game_message_detail::KindList<
        WorldJoined, ChunkLoaded, ChunkUnloaded, BlocksChanged, LightUpdate, TimeUpdate, EntityUpdate, LocalEntityId,
        Connected, PlayerPosition, GameModeChanged, Abilities, PermissionLevel, BiomesReceived, TextLine, Disconnected,
        LoggedIn, Health, Attributes, ContainerContent, ContainerSlot, InventorySlot, HeldSlot, BlockChangeAck,
        LevelEvent, BlockBreakProgress, WeatherLevel, SoundAt, EntitySound, StopSound, Particles, Explosion,
        DamageTypes, DamageEvent, EffectAdded, EffectRemoved, Experience, ActionBar, Title, Subtitle, TitleTimes,
        ClearTitles, TabList, EntityVariants, Death, CommandTree, CommandSuggestions, OpenContainer, CloseContainer,
        ContainerProperty, CursorItem, MerchantOffers, OpenBook, BlockEntityData, BlockEvent, ScoreboardChange,
        BossBarChange, ItemTags, RecipesAdded, RecipesRemoved, RecipeBookSettings, GhostRecipe, ServerFeatures,
        ChatMessage>;
    static constexpr size_t kKindCount = game_message_detail::count(Kinds{});

    // Made from one of the records above. The record lives in the message's own storage
    // under a tag, not in a std::variant: every file that sees a message would otherwise
    // build the variant's 64-level class machinery again, the costliest template work of
    // the client's files. The copy, move and destruction by kind are generated once, in
    // game_message.cpp.
    template <class T>
        requires(game_message_detail::index_in<std::remove_cvref_t<T>>(Kinds{}) < kKindCount)
    GameMessage(T&& payload) : tag_(uint8_t(game_message_detail::index_in<std::remove_cvref_t<T>>(Kinds{}))) {
        ::new (static_cast<void*>(storage_)) std::remove_cvref_t<T>(std::forward<T>(payload));
    }
    // Made in place from the record's fields: a record made first and moved in would be
    // destroyed after, through every kind of what it holds (an entity packet's, say).
    template <class T, class... Fields>
        requires(game_message_detail::index_in<T>(Kinds{}) < kKindCount)
    GameMessage(std::in_place_type_t<T>, Fields&&... fields)
        : tag_(uint8_t(game_message_detail::index_in<T>(Kinds{}))) {
        ::new (static_cast<void*>(storage_)) T{std::forward<Fields>(fields)...};
    }
    GameMessage(const GameMessage& other);
    GameMessage(GameMessage&& other) noexcept;
    GameMessage& operator=(const GameMessage& other);
    GameMessage& operator=(GameMessage&& other) noexcept;
    ~GameMessage();

    // The kind's place in the order above.
    size_t tag() const { return tag_; }
    // The record when the message is of kind T, else null.
    template <class T> T* get() {
        static_assert(game_message_detail::index_in<T>(Kinds{}) < kKindCount, "not a kind of game message");
        if (tag_ != game_message_detail::index_in<T>(Kinds{})) return nullptr;
        return std::launder(reinterpret_cast<T*>(storage_));
    }
    template <class T> const T* get() const { return const_cast<GameMessage*>(this)->get<T>(); }

private:
    alignas(game_message_detail::strictest_alignment(Kinds{}))
        unsigned char storage_[game_message_detail::largest_size(Kinds{})];
    uint8_t tag_;
};

static_assert(GameMessage::kKindCount == 64);

using GameChannelSender = ChannelSender<GameMessage>;
using GameChannelReceiver = ChannelReceiver<GameMessage>;
