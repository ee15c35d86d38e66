/*
 * Decides from block and item names what a right click does: whether the held item is used, how
 * long its use lasts and which sound the clicked block makes. Suffix rules and tables of whole
 * names sort the names, which carry no namespace prefix. The use timer lives in the caller's
 * HandState, while the block comes from the world and the state table. The three parts don't call
 * each other, so their order is the caller's. The pitch generator is the only state kept here.
 */
#include "client/item_use.h"

#include <algorithm>
#include <array>
#include <atomic>

#include "platform/clock.h"

namespace {

using namespace std::string_view_literals;

// Matched as whole names, because the suffix rules in interactive_block miss them:
// "chiseled_bookshelf", for one, does not end in "_shelf".
constexpr std::array kInteractiveExact = {
    "loom"sv, "bell"sv, "lever"sv, "barrel"sv, "smoker"sv, "hopper"sv, "beacon"sv, "jigsaw"sv, "furnace"sv,
    "crafter"sv, "dropper"sv, "lectern"sv, "jukebox"sv, "repeater"sv, "dispenser"sv, "composter"sv,
    "grindstone"sv, "note_block"sv, "comparator"sv, "flower_pot"sv, "dragon_egg"sv, "stonecutter"sv,
    "blast_furnace"sv, "brewing_stand"sv, "decorated_pot"sv, "command_block"sv, "crafting_table"sv,
    "smithing_table"sv, "respawn_anchor"sv, "structure_block"sv, "enchanting_table"sv, "cartography_table"sv,
    "daylight_detector"sv, "chiseled_bookshelf"sv, "chain_command_block"sv, "repeating_command_block"sv,
};

// Each of these is eaten in 32 ticks; dried_kelp is absent because it has its own 16-tick row in
// use_duration.
constexpr std::array kFoods = {
    "apple"sv, "golden_apple"sv, "enchanted_golden_apple"sv, "bread"sv, "cookie"sv, "melon_slice"sv,
    "carrot"sv, "golden_carrot"sv, "potato"sv, "baked_potato"sv, "poisonous_potato"sv, "beetroot"sv,
    "beetroot_soup"sv, "mushroom_stew"sv, "rabbit_stew"sv, "suspicious_stew"sv, "beef"sv, "cooked_beef"sv,
    "porkchop"sv, "cooked_porkchop"sv, "chicken"sv, "cooked_chicken"sv, "mutton"sv, "cooked_mutton"sv,
    "rabbit"sv, "cooked_rabbit"sv, "cod"sv, "cooked_cod"sv, "salmon"sv, "cooked_salmon"sv, "tropical_fish"sv,
    "pufferfish"sv, "sweet_berries"sv, "glow_berries"sv, "chorus_fruit"sv, "rotten_flesh"sv, "spider_eye"sv,
    "pumpkin_pie"sv, "cake"sv,
};

// These lift only the full-bar check in item_use_start. A name must stand in kFoods as well, or
// use_duration finds no use to start.
constexpr std::array kAlwaysEaten = {"enchanted_golden_apple"sv, "suspicious_stew"sv, "golden_apple"sv,
                                     "chorus_fruit"sv};

template <size_t N>
bool listed(const std::array<std::string_view, N>& list, std::string_view name) {
    return std::find(list.begin(), list.end(), name) != list.end();
}

bool ends_with_any(std::string_view name, std::initializer_list<std::string_view> endings) {
    return std::any_of(endings.begin(), endings.end(), [name](std::string_view e) { return name.ends_with(e); });
}

bool interactive_block(std::string_view name) {
    if (name.ends_with("_door")) return name != "iron_door";
    // "oak_trapdoor" does not end in "_door", so trapdoors need a test of their own.
    if (name.ends_with("_trapdoor")) return name != "iron_trapdoor";
    // Endings cover whole families: "chest" also takes "ender_chest", and "cake" also takes the
    // candle cakes.
    if (ends_with_any(name, {"chest", "shulker_box", "_fence_gate", "_button", "_bed", "anvil", "cauldron", "_sign",
                             "_shelf", "cake"}))
        return true;
    return name.starts_with("potted_") || listed(kInteractiveExact, name);
}

struct UseDuration {
    ItemUseKind kind;
    int32_t ticks;
};

// The rows are searched before the food list, so an item with its own duration belongs in a row;
// an item found in neither has no timed use.
std::optional<UseDuration> use_duration(std::string_view item) {
    struct Row {
        std::string_view name;
        UseDuration use;
    };
    static constexpr Row kRows[] = {
        {"bow", {ItemUseKind::Bow, 72000}},          {"trident", {ItemUseKind::Trident, 72000}},
        {"shield", {ItemUseKind::Hold, 72000}},      {"crossbow", {ItemUseKind::Hold, 28}},
        {"spyglass", {ItemUseKind::Hold, 1200}},     {"goat_horn", {ItemUseKind::Hold, 140}},
        {"potion", {ItemUseKind::Drink, 32}},        {"milk_bucket", {ItemUseKind::Drink, 32}},
        {"ominous_bottle", {ItemUseKind::Drink, 32}}, {"honey_bottle", {ItemUseKind::Drink, 40}},
        {"dried_kelp", {ItemUseKind::Eat, 16}},
    };
    for (const Row& row : kRows)
        if (row.name == item) return row.use;
    if (listed(kFoods, item)) return UseDuration{ItemUseKind::Eat, 32};
    return std::nullopt;
}

// One process-wide generator, stirred by the jitter between two clock readings so
// that sounds in quick succession do not repeat their pitch.
float next_pitch_random() {
    static std::atomic<uint64_t> state{0x9e3779b97f4a7c15ull};
    const uint64_t a = clock_monotonic_nanos();
    const uint64_t b = clock_monotonic_nanos();
    uint64_t x = state.load(std::memory_order_relaxed) ^ (b - a);
    // Zero would stay zero through the shifts below and freeze the generator, so it is replaced by
    // the seed.
    if (x == 0) x = 0x9e3779b97f4a7c15ull;
    x ^= x << 13;
    x ^= x >> 7;
    x ^= x << 17;
    state.store(x, std::memory_order_relaxed);
    // The top 24 bits divided by 2^24 fit a float exactly and give a value from 0 up to, but not
    // including, 1.
    return static_cast<float>(x >> 40) * (1.0f / 16777216.0f);
}

// Copper is looked for anywhere in the name, since "waxed_copper_door" does not start with it.
// Names that match nothing, even "stone_button", come out as "wooden", so callers must sort out
// the exceptions themselves.
std::string material_of(std::string_view block) {
    if (block.find("copper") != std::string_view::npos) return "copper";
    if (block.size() >= 7) {
        if (block.starts_with("cherry_")) return "cherry_wood";
        if (block.starts_with("bamboo_")) return "bamboo_wood";
        if (block.starts_with("crimson_") || block.starts_with("warped_")) return "nether_wood";
    }
    return "wooden";
}

}  // namespace

bool item_use_allowed(std::span<const std::string> block_names, std::string_view block,
                      std::optional<std::string_view> held_item, bool sneaking_with_main_hand) {
    if (!held_item) return false;
    // Bread aimed at a lever is refused here; with sneaking_with_main_hand set it goes on to the
    // block-item check and is allowed.
    if (!sneaking_with_main_hand && interactive_block(block)) return false;
    return std::find(block_names.begin(), block_names.end(), *held_item) == block_names.end();
}

bool item_use_allowed_at(const World& world, const BlockStateTable& blocks, const BlockPosition& cell,
                         std::optional<std::string_view> held_item, bool sneaking, bool main_hand_occupied) {
    const uint16_t state = world_get_block(world, cell.x, cell.y, cell.z).value_or(0);
    // Sneaking with an empty main hand does not override the block's own reaction.
    return item_use_allowed(blocks.block_names, block_state_name(blocks, state), held_item,
                            sneaking && main_hand_occupied);
}

void item_use_start(HandState& hand, std::optional<std::string_view> held_item, uint8_t game_mode,
                    int32_t food_level) {
    // A running use is never restarted: use_kind has to be back at None before another can begin.
    if (!held_item || hand.use_kind != ItemUseKind::None) return;
    const std::optional<UseDuration> use = use_duration(*held_item);
    if (!use) return;
    // With food_level 20 in mode 0, bread stops here while golden_apple goes on; at 19 both start.
    // Drinks and held items ignore the food bar.
    if (use->kind == ItemUseKind::Eat && game_mode != 1 && food_level >= 20 && !listed(kAlwaysEaten, *held_item))
        return;
    hand.use_duration = hand.use_remaining = use->ticks;
    hand.use_kind = use->kind;
}

// The flags describe the block before the click, so an open door yields "close": a closed
// "oak_door" gives "block.wooden_door.open".
std::optional<BlockUseSound> block_use_sound_name(std::string_view block, bool open, bool powered) {
    const std::string material = material_of(block);
    const std::string action = open ? "close" : "open";
    if (block.ends_with("_trapdoor")) {
        if (block == "iron_trapdoor") return std::nullopt;
        return BlockUseSound{"block." + material + "_trapdoor." + action};
    }
    if (block.ends_with("_door")) {
        if (block == "iron_door") return std::nullopt;
        return BlockUseSound{"block." + material + "_door." + action};
    }
    if (block.ends_with("fence_gate")) {
        // Wooden and copper gates share the event without a material, "block.fence_gate.open",
        // while "crimson_fence_gate" gives "block.nether_wood_fence_gate.open".
        const std::string prefix = material == "wooden" || material == "copper" ? "" : material + "_";
        return BlockUseSound{"block." + prefix + "fence_gate." + action};
    }
    if (block.ends_with("_button")) {
        if (powered) return std::nullopt;
        // material_of knows no stone, so the two stone buttons are picked out by name.
        const bool stone = block == "stone_button" || block == "polished_blackstone_button";
        return BlockUseSound{"block." + (stone ? std::string("stone") : material) + "_button.click_on", true};
    }
    return std::nullopt;
}

void play_block_use_sound(const GameSounds& sounds, const World& world, const BlockStateTable& blocks,
                          const BlockPosition& cell, bool sneaking_with_item, uint8_t game_mode) {
    if (game_mode == 3 || sneaking_with_item) return;
    // Must run while the world still holds the state from before the click; read afterwards, an
    // opened door would sound like a closing one.
    const std::optional<uint16_t> state = world_get_block(world, cell.x, cell.y, cell.z);
    if (!state) return;
    const bool open = block_state_property(blocks, *state, "open") == "true";
    const bool powered = block_state_property(blocks, *state, "powered") == "true";
    const std::optional<BlockUseSound> sound = block_use_sound_name(block_state_name(blocks, *state), open, powered);
    if (!sound) return;
    // The varied pitch lies between 0.9 and 1.0.
    const float pitch = sound->pitch_fixed ? 1.0f : 0.9f + 0.1f * next_pitch_random();
    sound_play_event(sounds, SoundRequest{sound->event, Vec3d{cell.x + 0.5, cell.y + 0.5, cell.z + 0.5}, 1.0f, pitch,
                                          sound_category::kBlocks});
}
