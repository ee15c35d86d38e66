// The particle-type list of this protocol version, in protocol-id order, with the
// wire layout of each type's options. The protocol gives no length for the options,
// so every layout must be known to step over it, even where nothing is kept.
#include "net/particle.h"

#include <array>
#include <string_view>

#include "net/item_component.h"

namespace {

// One value per distinct way of reading options, so types whose options have the same bytes share
// a case in read_options. Where nothing is kept, the value only says how far to step.
enum class OptionsLayout : uint8_t {
    Nothing,
    BlockState,       // VarInt block state
    Dust,             // i32 colour, f32 scale
    DustTransition,   // i32 colour from, i32 colour to, f32 scale
    Colour,           // i32 colour
    ColourPower,      // i32 colour, f32 power
    Trail,            // f64 x, y, z, i32 colour, VarInt duration
    Item,             // item stack
    OneWord,          // one 32-bit value
    TwoWords,         // two 32-bit values
    OneVarInt,        // VarInt
    Vibration,        // position source, VarInt travel time
};

// A row of the table below. The name is a view of a string literal, so it stays valid for the
// whole run.
struct ParticleType {
    std::string_view name;
    OptionsLayout layout;
};

using enum OptionsLayout;

// The position in this table is the protocol id: id 1 is "block" and reads a block state. Adding,
// removing or moving a row shifts the ids of the rows after it, which gives wrong names and, where
// layouts differ, a reader left at the wrong byte. Too few rows would still compile, the rest
// being filled with empty names and the Nothing layout.
constexpr std::array<ParticleType, kParticleTypeCount> kParticleTypes = {{
    {"angry_villager", Nothing},
    {"block", BlockState},
    {"block_marker", BlockState},
    {"bubble", Nothing},
    {"sulfur_bubbles", Nothing},
    {"noxious_gas", Nothing},
    {"noxious_gas_cloud", Nothing},
    {"geyser", OneWord},
    {"geyser_base", TwoWords},
    {"geyser_poof", TwoWords},
    {"geyser_plume", OneWord},
    {"cloud", Nothing},
    {"copper_fire_flame", Nothing},
    {"crit", Nothing},
    {"damage_indicator", Nothing},
    {"dragon_breath", OneWord},
    {"dripping_lava", Nothing},
    {"falling_lava", Nothing},
    {"landing_lava", Nothing},
    {"dripping_water", Nothing},
    {"falling_water", Nothing},
    {"dust", Dust},
    {"dust_color_transition", DustTransition},
    {"effect", ColourPower},
    {"elder_guardian", Nothing},
    {"enchanted_hit", Nothing},
    {"enchant", Nothing},
    {"end_rod", Nothing},
    {"entity_effect", Colour},
    {"explosion_emitter", Nothing},
    {"explosion", Nothing},
    {"gust", Nothing},
    {"small_gust", Nothing},
    {"gust_emitter_large", Nothing},
    {"gust_emitter_small", Nothing},
    {"sonic_boom", Nothing},
    {"falling_dust", BlockState},
    {"firework", Nothing},
    {"fishing", Nothing},
    {"flame", Nothing},
    {"infested", Nothing},
    {"cherry_leaves", Nothing},
    {"pale_oak_leaves", Nothing},
    {"red_poplar_leaves", Nothing},
    {"orange_poplar_leaves", Nothing},
    {"yellow_poplar_leaves", Nothing},
    {"tinted_leaves", Colour},
    {"sculk_soul", Nothing},
    {"sculk_charge", OneWord},
    {"sculk_charge_pop", Nothing},
    {"soul_fire_flame", Nothing},
    {"soul", Nothing},
    {"flash", Colour},
    {"happy_villager", Nothing},
    {"composter", Nothing},
    {"heart", Nothing},
    {"instant_effect", ColourPower},
    {"item", Item},
    {"vibration", Vibration},
    {"trail", Trail},
    {"pause_mob_growth", Nothing},
    {"reset_mob_growth", Nothing},
    {"item_slime", Nothing},
    {"item_cobweb", Nothing},
    {"item_snowball", Nothing},
    {"large_smoke", Nothing},
    {"lava", Nothing},
    {"mycelium", Nothing},
    {"note", Nothing},
    {"poof", Nothing},
    {"portal", Nothing},
    {"rain", Nothing},
    {"smoke", Nothing},
    {"white_smoke", Nothing},
    {"sneeze", Nothing},
    {"spit", Nothing},
    {"squid_ink", Nothing},
    {"sweep_attack", Nothing},
    {"totem_of_undying", Nothing},
    {"underwater", Nothing},
    {"splash", Nothing},
    {"witch", Nothing},
    {"bubble_pop", Nothing},
    {"current_down", Nothing},
    {"bubble_column_up", Nothing},
    {"nautilus", Nothing},
    {"dolphin", Nothing},
    {"campfire_cosy_smoke", Nothing},
    {"campfire_signal_smoke", Nothing},
    {"dripping_honey", Nothing},
    {"falling_honey", Nothing},
    {"landing_honey", Nothing},
    {"falling_nectar", Nothing},
    {"falling_spore_blossom", Nothing},
    {"ash", Nothing},
    {"crimson_spore", Nothing},
    {"warped_spore", Nothing},
    {"spore_blossom_air", Nothing},
    {"dripping_obsidian_tear", Nothing},
    {"falling_obsidian_tear", Nothing},
    {"landing_obsidian_tear", Nothing},
    {"reverse_portal", Nothing},
    {"white_ash", Nothing},
    {"small_flame", Nothing},
    {"snowflake", Nothing},
    {"dripping_dripstone_lava", Nothing},
    {"falling_dripstone_lava", Nothing},
    {"dripping_dripstone_water", Nothing},
    {"falling_dripstone_water", Nothing},
    {"glow_squid_ink", Nothing},
    {"glow", Nothing},
    {"wax_on", Nothing},
    {"wax_off", Nothing},
    {"electric_spark", Nothing},
    {"scrape", Nothing},
    {"shriek", OneVarInt},
    {"egg_crack", Nothing},
    {"dust_plume", Nothing},
    {"trial_spawner_detection", Nothing},
    {"trial_spawner_detection_ominous", Nothing},
    {"vault_connection", Nothing},
    {"dust_pillar", BlockState},
    {"ominous_spawning", Nothing},
    {"raid_omen", Nothing},
    {"trial_omen", Nothing},
    {"block_crumble", BlockState},
    {"firefly", Nothing},
    {"sulfur_cube_goo", Nothing},
}};

// Reads the bytes only to move the reader on; a failed read is still passed to the caller.
Result<void> skip_fixed_bytes(PacketReader& reader, size_t count) {
    TRY(packet_read_bytes(reader, count));
    return {};
}

// Consumes the complete options of one layout and keeps what ParticleOptions has room for. Fields
// are read in wire order, and dropped ones are read too, because one byte too few or too many
// would misplace everything that follows the particle in the packet.
Result<ParticleOptions> read_options(PacketReader& reader, OptionsLayout layout) {
    switch (layout) {
    case Nothing:
        return ParticleOptions{};
    case BlockState: {
        const int32_t state = TRY(packet_read_varint(reader));
        // The cast keeps the low 16 bits, so a state of 65537 would be stored as 1.
        return ParticleOptions{ParticleOptions::Block{static_cast<uint16_t>(state)}};
    }
    case Dust: {
        const int32_t color = TRY(packet_read_i32(reader));
        const float scale = TRY(packet_read_f32(reader));
        return ParticleOptions{ParticleOptions::Dust{color, scale}};
    }
    case DustTransition: {
        const int32_t from = TRY(packet_read_i32(reader));
        TRY(packet_read_i32(reader));  // the colour it fades to is not drawn
        const float scale = TRY(packet_read_f32(reader));
        // A transition is stored as plain dust with its starting colour, so the options alone no
        // longer tell the two apart; the particle's name does.
        return ParticleOptions{ParticleOptions::Dust{from, scale}};
    }
    case Colour: {
        const int32_t color = TRY(packet_read_i32(reader));
        return ParticleOptions{ParticleOptions::Color{color}};
    }
    case ColourPower: {
        const int32_t color = TRY(packet_read_i32(reader));
        // Color has no field for the power, but its four bytes still have to be consumed.
        TRY(packet_read_f32(reader));
        return ParticleOptions{ParticleOptions::Color{color}};
    }
    case Trail: {
        // The target comes before the colour on the wire, so these 24 bytes must go first.
        TRY(skip_fixed_bytes(reader, 3 * 8));  // target position
        const int32_t color = TRY(packet_read_i32(reader));
        TRY(packet_read_varint(reader));  // duration
        return ParticleOptions{ParticleOptions::Color{color}};
    }
    case Item: {
        const int32_t item_id = TRY(read_particle_item(reader));
        return ParticleOptions{ParticleOptions::Item{item_id}};
    }
    case OneWord:
        // The value is dropped, so it does not matter here whether the word is an integer or a
        // float; both take four bytes.
        TRY(skip_fixed_bytes(reader, 4));
        return ParticleOptions{};
    case TwoWords:
        TRY(skip_fixed_bytes(reader, 8));
        return ParticleOptions{};
    case OneVarInt:
        TRY(packet_read_varint(reader));
        return ParticleOptions{};
    case Vibration: {
        // The kind decides how many bytes follow: 0 means a position packed into one 64-bit value,
        // and any other value is read as the entity form, a VarInt and a float. The travel time
        // comes after both forms.
        const int32_t source_kind = TRY(packet_read_varint(reader));
        if (source_kind == 0) {
            TRY(packet_read_u64(reader));  // block position
        } else {
            TRY(packet_read_varint(reader));  // entity id
            TRY(packet_read_f32(reader));     // eye height
        }
        TRY(packet_read_varint(reader));  // travel time
        return ParticleOptions{};
    }
    }
    // Every enumerator returns inside the switch; this line gives the function a result for a
    // value outside the enum.
    return ParticleOptions{};
}

}  // namespace

// Here the id comes before the count, the reverse of an inventory slot, where the count comes
// first and can end the read. That is why packet_read_item_stack cannot be used for this form. The
// patch follows whatever the count is.
Result<int32_t> read_particle_item(PacketReader& reader) {
    const int32_t item_id = TRY(packet_read_varint(reader));
    TRY(packet_read_varint(reader));  // count: a particle shows one item
    // The patch has no length on the wire, so it is read in full to find its end;
    // nothing of it changes how the particle looks.
    ItemStack scratch;
    // A component that cannot be read fails the particle here, even though the id is already
    // known, because the end of the patch cannot be found.
    TRY(read_component_patch(reader, scratch));
    return item_id;
}

// The id picks a row of the table, and the row's layout tells read_options how to go on. Layouts
// that keep nothing leave the options at None, the first alternative of the variant.
Result<ParticleData> particle_from_id(PacketReader& reader) {
    const int32_t id = TRY(packet_read_varint(reader));
    // The layout of an unlisted type, such as id 128, is unknown, so its options cannot be stepped
    // over. This counts as success, with the reader still standing before those options: a caller
    // must test for the empty name before it reads anything more from the packet.
    if (id >= kParticleTypeCount) return ParticleData{};
    // Ids below zero are raised to 0 so they cannot index before the table: -5 gives
    // "angry_villager", which has no options.
    const ParticleType& type = kParticleTypes[id <= 0 ? 0 : static_cast<size_t>(id)];
    ParticleOptions options = TRY(read_options(reader, type.layout));
    return ParticleData{std::string(type.name), std::move(options)};
}
