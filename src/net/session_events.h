// What the session reports: every decoded packet becomes one SessionEvent (or a few,
// in a fixed order) handed by value to a SessionHandler, which owns it from then on.
// Login, configuration and play all report through the same handler; the text-only
// client prints the events, the game forwards them to its own thread.
#pragma once

#include <atomic>
#include <cstdint>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <type_traits>
#include <utility>
#include <variant>
#include <vector>

#include "net/biome.h"
#include "net/command_tree.h"
#include "net/entity_packet.h"
#include "net/item_stack.h"
#include "foundation/json.h"
#include "foundation/packet_reader.h"
#include "net/particle.h"
#include "net/play_types.h"
#include "net/conn.h"
#include "net/recipe_display.h"
#include "net/registry.h"
#include "net/scoreboard.h"
#include "net/session_handles.h"
#include "net/session_shared.h"

// Whether T is one of the variant's alternatives.
template <class T, class Variant> inline constexpr bool is_alternative = false;
template <class T, class... Alternatives>
inline constexpr bool is_alternative<T, std::variant<Alternatives...>> =
    (std::is_same_v<T, Alternatives> || ...);

// A tagged union; the alternatives are declared in the order of their tags and each
// owns its data. Construct from any of the records: SessionEvent{SessionEvent::Chat{"hoi"}}.
struct SessionEvent {
    struct LoggedIn { Uuid uuid; std::string name; };
    struct ConfigurationDone { uint32_t registry_packets = 0; };
    // dimension is absent and game_mode meaningless when the join packet did not decode.
    struct JoinedWorld { std::optional<std::string> dimension; bool decoded = false; uint8_t game_mode = 0; };
    // Absolute values, after the relative flags are applied.
    struct PlayerPosition { double x = 0, y = 0, z = 0; float yaw = 0, pitch = 0; };
    struct GameMode { uint8_t game_mode = 0; };  // 0 survival, 1 creative, 2 adventure, 3 spectator
    struct VariantRegistry { ::VariantRegistry registry; };
    struct BlockEntityData { BlockPosition position; int32_t kind = 0; JsonValue data; };
    struct BlockEvent { BlockPosition position; uint8_t action = 0; uint8_t parameter = 0; int32_t block_type = 0; };
    struct RainLevel { float level = 0; };
    struct ThunderLevel { float level = 0; };
    struct Abilities { bool may_fly = false; bool flying = false; };
    struct CommandTree { ::CommandTree tree; };
    struct CommandSuggestions { ::CommandSuggestions suggestions; };
    struct Biomes { std::vector<BiomeEntry> biomes; };
    struct PermissionLevel { uint8_t level = 0; };
    struct ChunkBatchDone { uint32_t chunk_packets = 0; };  // since play began, never reset
    // seed is 0 when unreadable; dimension_type.known is false when the index has no entry.
    struct Dimension { int64_t hashed_seed = 0; DimensionType dimension_type; int32_t index = 0; std::string name; };
    struct DimensionTypes { DimensionTypeRegistry types; };
    struct Timelines { std::vector<Timeline> timelines; };
    struct ChunkData { std::vector<uint8_t> body; };  // undecoded, everything after the id
    struct ChunkUnload { int32_t chunk_x = 0; int32_t chunk_z = 0; };
    struct BlockChanges { std::vector<BlockChange> changes; };
    struct LightData { std::vector<uint8_t> body; };
    struct WorldTime { int64_t time = 0; float rate = 1.0f; };
    struct Entity { EntityPacket packet; };
    struct PlayerEntityId { int32_t entity_id = 0; };
    struct Health { float health = 0; int32_t food = 0; float saturation = 0; };
    struct ServerFeatures { std::vector<std::string> names; };
    struct EffectAdded { int32_t entity_id = 0; int32_t effect_id = 0; int32_t amplifier = 0; int32_t duration = 0; uint8_t flags = 0; };
    struct EffectRemoved { int32_t entity_id = 0; int32_t effect_id = 0; };
    struct Experience { float progress = 0; int32_t level = 0; int32_t total = 0; };
    struct Attributes { std::vector<AttributeValueEntry> attributes; };
    // items holds what was read when reading stopped early.
    struct ContainerContent { int32_t window_id = 0; int32_t state_id = 0; std::vector<ItemStack> items; ItemStack cursor; };
    struct ContainerSlot { int32_t window_id = 0; int32_t state_id = 0; int16_t slot = 0; ItemStack item; };
    struct InventorySlot { int32_t slot = 0; ItemStack item; };
    struct CursorItem { ItemStack item; };
    struct HeldSlot { int32_t slot = 0; };
    // title is legacy text, empty when it did not decode.
    struct OpenContainer { int32_t window_id = 0; int32_t kind = 0; std::string title; };
    struct ItemTags { ::ItemTags tags; };
    struct RecipesAdded { RecipeAdditions additions; };
    struct RecipesRemoved { std::vector<int32_t> display_ids; };
    // For each of the four books in wire order: open, then filtering.
    struct RecipeBookSettings { bool flags[8] = {}; };
    struct PlaceGhostRecipe { RecipeDisplay display; int32_t container_id = 0; };
    struct OpenBook { int32_t hand = 0; };  // 0 main hand, 1 off hand
    struct MerchantOffers { int32_t window_id = 0; std::vector<MerchantOffer> offers; int32_t level = 0; int32_t experience = 0; bool regular_villager = false; bool can_restock = false; };
    struct CloseContainer { int32_t window_id = 0; };
    struct ContainerProperty { int32_t window_id = 0; int16_t property = 0; int16_t value = 0; };
    struct BlockBreakProgress { int32_t entity_id = 0; BlockPosition position; uint8_t stage = 0; };
    struct BlockChangeAck { int32_t sequence = 0; };
    struct ActionBar { std::string text; };  // legacy text
    struct Title { std::string text; };
    struct Subtitle { std::string text; };
    struct TitleTimes { int32_t fade_in = 0; int32_t stay = 0; int32_t fade_out = 0; };  // game ticks
    struct ClearTitles {};
    struct TabList { std::string header; std::string footer; };
    struct Sound { SoundAtPosition sound; };
    struct EntitySound { SoundAtEntity sound; };
    struct StopSound { std::optional<int32_t> category; std::optional<std::string> name; };
    struct Explosion { ExplosionData explosion; };
    struct DamageTypes { std::vector<std::string> effects; };
    struct Particles { LevelParticles particles; };
    struct DeathMessage { std::string text; };
    struct Scoreboard { ScoreboardEvent event; };
    struct BossBar { Uuid uuid; BossBarEvent event; };
    struct DamageEvent { int32_t entity_id = 0; int32_t damage_type = 0; };
    struct LevelEvent { int32_t event_type = 0; BlockPosition position; int32_t data = 0; };
    struct Chat { std::string text; };  // legacy text
    struct Notice { std::string text; };  // shown or printed unchanged

    using Value = std::variant<
        LoggedIn, ConfigurationDone, JoinedWorld, PlayerPosition, GameMode, VariantRegistry,
        BlockEntityData, BlockEvent, RainLevel, ThunderLevel, Abilities, CommandTree,
        CommandSuggestions, Biomes, PermissionLevel, ChunkBatchDone, Dimension, DimensionTypes,
        Timelines, ChunkData, ChunkUnload, BlockChanges, LightData, WorldTime, Entity,
        PlayerEntityId, Health, ServerFeatures, EffectAdded, EffectRemoved, Experience,
        Attributes, ContainerContent, ContainerSlot, InventorySlot, CursorItem, HeldSlot,
        OpenContainer, ItemTags, RecipesAdded, RecipesRemoved, RecipeBookSettings,
        PlaceGhostRecipe, OpenBook, MerchantOffers, CloseContainer, ContainerProperty,
        BlockBreakProgress, BlockChangeAck, ActionBar, Title, Subtitle, TitleTimes, ClearTitles,
        TabList, Sound, EntitySound, StopSound, Explosion, DamageTypes, Particles, DeathMessage,
        Scoreboard, BossBar, DamageEvent, LevelEvent, Chat, Notice>;

    Value value;

    // Only the records themselves convert. Asking the variant whether it is constructible
    // from T resolved an overload set of all 68 alternatives for every record that a file
    // hands on; naming the alternative directly skips that search.
    template <class T>
        requires is_alternative<std::remove_cvref_t<T>, Value>
    SessionEvent(T&& payload)
        : value(std::in_place_type<std::remove_cvref_t<T>>, std::forward<T>(payload)) {}
    // An event is handed on, never copied or assigned over: the copy and the assignments
    // of 68 alternatives (and of the variants inside them) were two fifths of the net library's
    // largest compile. The move and the destruction are out of line, generated once, not
    // in every file that hands an event on.
    SessionEvent(const SessionEvent& other) = delete;
    SessionEvent(SessionEvent&& other) noexcept;
    SessionEvent& operator=(const SessionEvent& other) = delete;
    SessionEvent& operator=(SessionEvent&& other) = delete;
    ~SessionEvent();

    // The alternative's place in the declaration order above.
    size_t tag() const { return value.index(); }
    template <class T> T* get() { return std::get_if<T>(&value); }
    template <class T> const T* get() const { return std::get_if<T>(&value); }
};

static_assert(std::variant_size_v<SessionEvent::Value> == 68);

// Where the session reports. Both operations run on the session's thread; the session
// reads no further packet until they return.
class SessionHandler {
public:
    virtual ~SessionHandler() = default;
    // Takes ownership of the event; cannot fail.
    virtual void on_event(SessionEvent event) = 0;
    // Once per session, when the first configuration phase has finished and before the
    // first play packet is sent or read.
    virtual void on_play_start(SessionHandles handles) = 0;
};
