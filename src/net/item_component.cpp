// The wire layout of every item data component, by type id. The protocol sends no
// length with a component, so even components the client has no use for are read
// field by field just to find where they end; a type whose layout is not known here
// stops the read, because nothing after it could be found.
//
// Only the few values the interface shows go into the stack; everything else is
// checked (lengths, counts, UTF-8, NBT) and stepped over without keeping a copy.
#include <algorithm>
#include <array>
#include <string>
#include <utility>
#include <vector>

#include "net/item_component.h"
#include "foundation/json.h"
#include "foundation/nbt.h"
#include "net/text_component.h"
#include "base/utf8.h"

namespace {

// One entry per readable row of the component table; ids of the same shape share
// one layout.
enum class Layout : uint8_t {
    Unreadable,
    Nothing,
    Nbt,
    VarInt,
    FourBytes,
    Text,  // a String of at most 32767 bytes
    MaxDamage,
    Damage,
    Unbreakable,
    UseEffects,
    CustomName,
    ItemName,
    Lore,
    Enchantments,
    AttributeModifiers,
    CustomModelData,
    TooltipDisplay,
    GlintOverride,
    DyedColor,
    StackList,
    PotionContents,
    StewEffects,
    WritableBook,
    WrittenBook,
    Trim,
    VarIntNbt,
    LodestoneTracker,
    FireworkExplosion,
    Fireworks,
    Profile,
    BannerPatterns,
    FourOptionalStacks,
    Container,
    BlockState,
    Bees,
    BreakSound,
    PaintingVariant,
};

constexpr std::array<Layout, kItemComponentTypeCount> build_layouts() {
    std::array<Layout, kItemComponentTypeCount> table{};
    for (auto& entry : table) entry = Layout::Unreadable;
    auto set = [&table](std::initializer_list<int> ids, Layout layout) {
        for (int id : ids) table[static_cast<size_t>(id)] = layout;
    };
    auto set_range = [&table](int first, int last, Layout layout) {
        for (int id = first; id <= last; id++) table[static_cast<size_t>(id)] = layout;
    };
    set({0, 61}, Layout::Nbt);
    set({1, 12, 19, 42, 46, 48, 50, 65, 75, 121}, Layout::VarInt);
    set_range(88, 108, Layout::VarInt);
    set_range(110, 116, Layout::VarInt);
    set({2}, Layout::MaxDamage);
    set({3}, Layout::Damage);
    set({4}, Layout::Unbreakable);
    set({5}, Layout::UseEffects);
    set({6}, Layout::CustomName);
    set({7, 54}, Layout::FourBytes);
    set({9}, Layout::ItemName);
    set({10, 35, 73}, Layout::Text);
    set({11}, Layout::Lore);
    set({13, 45}, Layout::Enchantments);
    set({16}, Layout::AttributeModifiers);
    set({17}, Layout::CustomModelData);
    set({18}, Layout::TooltipDisplay);
    set({20, 34, 120}, Layout::Nothing);
    set({21}, Layout::GlintOverride);
    set({47}, Layout::DyedColor);
    set({51, 52}, Layout::StackList);
    set({53}, Layout::PotionContents);
    set({55}, Layout::StewEffects);
    set({56}, Layout::WritableBook);
    set({57}, Layout::WrittenBook);
    set({58}, Layout::Trim);
    set({60, 62}, Layout::VarIntNbt);
    set({69}, Layout::LodestoneTracker);
    set({70}, Layout::FireworkExplosion);
    set({71}, Layout::Fireworks);
    set({72}, Layout::Profile);
    set({74}, Layout::BannerPatterns);
    set({76}, Layout::FourOptionalStacks);
    set({77}, Layout::Container);
    set({78}, Layout::BlockState);
    set({79}, Layout::Bees);
    set({83}, Layout::BreakSound);
    set({109}, Layout::PaintingVariant);
    return table;
}

constexpr std::array<Layout, kItemComponentTypeCount> kLayouts = build_layouts();

constexpr size_t kMaxText = 32767;

Result<void> skip(PacketReader& reader, size_t count) {
    TRY(packet_read_bytes(reader, count));
    return {};
}

Result<void> skip_varint(PacketReader& reader) {
    TRY(packet_read_varint(reader));
    return {};
}

// Checks a string exactly as packet_read_string does, without copying it. Only a
// string that fails goes through packet_read_string, so the error and the cursor
// are the reader's own.
Result<void> skip_string(PacketReader& reader, size_t max) {
    const PacketReader start = reader;
    const int32_t length = TRY(packet_read_varint(reader));
    if (length >= 0 && static_cast<size_t>(length) <= max && static_cast<size_t>(length) <= reader.remaining) {
        const size_t size = static_cast<size_t>(length);
        const std::string_view text(reinterpret_cast<const char*>(reader.position), size);
        if (text_is_utf8(text)) {
            reader.position += size;
            reader.remaining -= size;
            return {};
        }
    }
    reader = start;
    TRY(packet_read_string(reader, max));
    return {};  // not reached: the checks above match the reader's
}

Result<void> skip_nbt(PacketReader& reader) {
    TRY(packet_read_nbt(reader));
    return {};
}

// One byte; 0 means the value is absent. Returns whether it follows.
Result<bool> read_presence(PacketReader& reader) {
    return packet_read_bool(reader);
}

// Fixed-size elements after a bounded count, stepped over in one go.
Result<void> skip_fixed_list(PacketReader& reader, size_t max, size_t element_size) {
    const size_t count = TRY(packet_read_count(reader, max));
    return skip(reader, count * element_size);
}

// v of 1 or more names registry entry v - 1; 0 would bring the entry inline, which
// no layout here can step over.
Result<void> skip_registry_reference(PacketReader& reader) {
    const int32_t value = TRY(packet_read_varint(reader));
    if (value == 0) return invalid_data(kInlineRegistryValueMessage);
    return {};
}

Result<JsonValue> read_text_component(PacketReader& reader) {
    return packet_read_nbt(reader);
}

// The reserve for a list read from the wire: never more elements than bytes left,
// since every element takes at least one.
size_t bounded_reserve(size_t count, const PacketReader& reader) {
    return std::min(count, reader.remaining);
}

Result<void> skip_effect_details(PacketReader& reader) {
    // The hidden effect behind an effect is one more record of the same shape; a
    // loop, not recursion, so a long chain costs no stack.
    while (true) {
        TRY(skip_varint(reader));  // amplifier
        TRY(skip_varint(reader));  // duration
        TRY(skip(reader, 3));      // ambient, particles, icon
        const bool hidden_follows = TRY(read_presence(reader));
        if (!hidden_follows) return {};
    }
}

Result<void> skip_firework_explosion(PacketReader& reader) {
    TRY(skip_varint(reader));  // shape
    TRY(skip_fixed_list(reader, 256, 4));  // colours
    TRY(skip_fixed_list(reader, 256, 4));  // fade colours
    return skip(reader, 2);  // trail, twinkle
}

Result<void> skip_profile(PacketReader& reader) {
    const bool complete = TRY(packet_read_bool(reader));
    if (complete) {
        TRY(skip(reader, 16));
        TRY(skip_string(reader, 64));
    } else {
        if (TRY(read_presence(reader))) TRY(skip_string(reader, 64));
        if (TRY(read_presence(reader))) TRY(skip(reader, 16));
    }
    const size_t properties = TRY(packet_read_count(reader, 16));
    for (size_t i = 0; i < properties; i++) {
        TRY(skip_string(reader, 256));
        TRY(skip_string(reader, kMaxText));
        if (TRY(read_presence(reader))) TRY(skip_string(reader, 1024));
    }
    for (int i = 0; i < 3; i++) {  // skin texture, cape, elytra
        if (TRY(read_presence(reader))) TRY(skip_string(reader, kMaxText));
    }
    if (TRY(read_presence(reader))) TRY(skip(reader, 1));  // model
    return {};
}

// A stack held inside a component: id, count and a patch, read into a scratch stack
// so the patch is validated and stepped over, then dropped.
Result<void> read_component_patch_at(PacketReader& reader, ItemStack& stack, int depth);

Result<void> skip_nested_stack(PacketReader& reader, int depth) {
    if (depth >= kMaxItemStackDepth) return invalid_data(kItemStackTooDeepMessage);
    TRY(skip_varint(reader));
    TRY(skip_varint(reader));
    ItemStack scratch;
    return read_component_patch_at(reader, scratch, depth + 1);
}

Result<void> skip_optional_nested_stack(PacketReader& reader, int depth) {
    if (TRY(read_presence(reader))) TRY(skip_nested_stack(reader, depth));
    return {};
}

Result<void> read_lore(PacketReader& reader, ItemStack& stack) {
    const size_t count = TRY(packet_read_count(reader, 256));
    stack.lore.reserve(stack.lore.size() + bounded_reserve(count, reader));
    for (size_t i = 0; i < count; i++) {
        const JsonValue line = TRY(read_text_component(reader));
        stack.lore.push_back(text_component_to_plain(line));
    }
    return {};
}

Result<void> skip_attribute_modifiers(PacketReader& reader) {
    const size_t count = TRY(packet_read_count(reader, 1024));
    for (size_t i = 0; i < count; i++) {
        TRY(skip_varint(reader));  // attribute
        TRY(skip_string(reader, kMaxText));  // modifier id
        TRY(skip(reader, 8));  // amount
        TRY(skip_varint(reader));  // operation
        TRY(skip_varint(reader));  // slot group
        const int32_t display = TRY(packet_read_varint(reader));
        if (display == 2) TRY(skip_nbt(reader));  // the overriding tooltip text
    }
    return {};
}

Result<void> skip_custom_model_data(PacketReader& reader) {
    TRY(skip_fixed_list(reader, 1024, 4));  // floats
    TRY(skip_fixed_list(reader, 1024, 1));  // flags
    const size_t strings = TRY(packet_read_count(reader, 1024));
    for (size_t i = 0; i < strings; i++) TRY(skip_string(reader, kMaxText));
    return skip_fixed_list(reader, 1024, 4);  // colours
}

Result<void> skip_potion_contents(PacketReader& reader) {
    if (TRY(read_presence(reader))) TRY(skip_registry_reference(reader));
    if (TRY(read_presence(reader))) TRY(skip(reader, 4));  // custom colour
    const size_t effects = TRY(packet_read_count(reader, 256));
    for (size_t i = 0; i < effects; i++) {
        TRY(skip_varint(reader));
        TRY(skip_effect_details(reader));
    }
    if (TRY(read_presence(reader))) TRY(skip_string(reader, kMaxText));  // custom name
    return {};
}

Result<void> read_writable_book(PacketReader& reader, ItemStack& stack) {
    const size_t count = TRY(packet_read_count(reader, 100));
    std::vector<std::string> pages;
    pages.reserve(bounded_reserve(count, reader));
    for (size_t i = 0; i < count; i++) {
        pages.push_back(TRY(packet_read_string(reader, 4096)));
        if (TRY(read_presence(reader))) TRY(skip_string(reader, 4096));  // filtered form
    }
    stack.book_pages = std::move(pages);
    return {};
}

Result<void> read_written_book(PacketReader& reader, ItemStack& stack) {
    std::string title = TRY(packet_read_string(reader, 128));
    if (TRY(read_presence(reader))) TRY(skip_string(reader, 128));  // filtered title
    TRY(skip_string(reader, kMaxText));  // author
    TRY(skip_varint(reader));  // generation
    const size_t count = TRY(packet_read_count(reader, 1024));
    std::vector<std::string> pages;
    pages.reserve(bounded_reserve(count, reader));
    for (size_t i = 0; i < count; i++) {
        const JsonValue page = TRY(read_text_component(reader));
        pages.push_back(text_component_to_legacy(page));
        if (TRY(read_presence(reader))) TRY(skip_nbt(reader));  // filtered page
    }
    TRY(packet_read_bool(reader));  // resolved
    stack.book_title = std::move(title);
    stack.book_pages = std::move(pages);
    return {};
}

Result<void> skip_banner_patterns(PacketReader& reader) {
    const size_t count = TRY(packet_read_count(reader, 64));
    for (size_t i = 0; i < count; i++) {
        const int32_t pattern = TRY(packet_read_varint(reader));
        if (pattern == 0) {  // an inline pattern: asset id and translation key
            TRY(skip_string(reader, kMaxText));
            TRY(skip_string(reader, kMaxText));
        }
        TRY(skip_varint(reader));  // colour
    }
    return {};
}

Result<void> skip_painting_variant(PacketReader& reader) {
    const int32_t reference = TRY(packet_read_varint(reader));
    if (reference != 0) return {};
    TRY(skip_varint(reader));  // width
    TRY(skip_varint(reader));  // height
    TRY(skip_string(reader, kMaxText));  // asset id
    if (TRY(read_presence(reader))) TRY(skip_nbt(reader));  // title
    if (TRY(read_presence(reader))) TRY(skip_nbt(reader));  // author
    return {};
}

Result<void> unknown_component(int32_t type_id) {
    return invalid_data(kUnknownItemComponentPrefix + std::to_string(type_id));
}

// depth: how many stacks enclose the stack being filled (0 for the outermost).
Result<void> read_item_component_at(PacketReader& reader, int32_t type_id, ItemStack& stack, int depth) {
    if (type_id < 0 || type_id >= kItemComponentTypeCount) return unknown_component(type_id);
    switch (kLayouts[static_cast<size_t>(type_id)]) {
    case Layout::Unreadable:
        return unknown_component(type_id);
    case Layout::Nothing:
        return {};
    case Layout::Nbt:
        return skip_nbt(reader);
    case Layout::VarInt:
        return skip_varint(reader);
    case Layout::FourBytes:
        return skip(reader, 4);
    case Layout::Text:
        return skip_string(reader, kMaxText);
    case Layout::MaxDamage:
        stack.max_damage = TRY(packet_read_varint(reader));
        return {};
    case Layout::Damage:
        stack.damage = TRY(packet_read_varint(reader));
        return {};
    case Layout::Unbreakable:
        stack.unbreakable = true;
        return {};
    case Layout::UseEffects:
        return skip(reader, 2 + 4);  // two bools and a speed factor
    case Layout::CustomName: {
        const JsonValue name = TRY(read_text_component(reader));
        stack.display_name = text_component_to_plain(name);
        return {};
    }
    case Layout::ItemName: {
        // The custom name wins whatever the order, so the item name only fills a gap.
        const JsonValue name = TRY(read_text_component(reader));
        if (!stack.display_name) stack.display_name = text_component_to_plain(name);
        return {};
    }
    case Layout::Lore:
        return read_lore(reader, stack);
    case Layout::Enchantments: {
        const size_t count = TRY(packet_read_count(reader, 1024));
        for (size_t i = 0; i < count; i++) {
            TRY(skip_varint(reader));  // enchantment
            TRY(skip_varint(reader));  // level
        }
        stack.glint = count != 0;
        return {};
    }
    case Layout::AttributeModifiers:
        return skip_attribute_modifiers(reader);
    case Layout::CustomModelData:
        return skip_custom_model_data(reader);
    case Layout::TooltipDisplay: {
        TRY(packet_read_bool(reader));  // hide the whole tooltip
        const size_t hidden = TRY(packet_read_count(reader, 1024));
        for (size_t i = 0; i < hidden; i++) TRY(skip_varint(reader));
        return {};
    }
    case Layout::GlintOverride:
        stack.glint = TRY(packet_read_bool(reader));
        return {};
    case Layout::DyedColor: {
        const int32_t color = TRY(packet_read_i32(reader));
        stack.dyed_color = static_cast<uint32_t>(color) & 0xFFFFFFu;
        return {};
    }
    case Layout::StackList: {
        const size_t count = TRY(packet_read_count(reader, 1024));
        for (size_t i = 0; i < count; i++) TRY(skip_nested_stack(reader, depth));
        return {};
    }
    case Layout::PotionContents:
        return skip_potion_contents(reader);
    case Layout::StewEffects: {
        const size_t count = TRY(packet_read_count(reader, 64));
        for (size_t i = 0; i < count; i++) {
            TRY(skip_varint(reader));  // effect
            TRY(skip_varint(reader));  // duration
        }
        return {};
    }
    case Layout::WritableBook:
        return read_writable_book(reader, stack);
    case Layout::WrittenBook:
        return read_written_book(reader, stack);
    case Layout::Trim:
        TRY(skip_registry_reference(reader));  // material
        return skip_registry_reference(reader);  // pattern
    case Layout::VarIntNbt:
        TRY(skip_varint(reader));  // entity or block-entity kind
        return skip_nbt(reader);
    case Layout::LodestoneTracker:
        if (TRY(read_presence(reader))) {
            TRY(skip_string(reader, kMaxText));  // dimension
            TRY(skip(reader, 8));  // block position
        }
        TRY(packet_read_bool(reader));  // tracked
        return {};
    case Layout::FireworkExplosion:
        return skip_firework_explosion(reader);
    case Layout::Fireworks: {
        TRY(skip_varint(reader));  // flight duration
        const size_t count = TRY(packet_read_count(reader, 256));
        for (size_t i = 0; i < count; i++) TRY(skip_firework_explosion(reader));
        return {};
    }
    case Layout::Profile:
        return skip_profile(reader);
    case Layout::BannerPatterns:
        return skip_banner_patterns(reader);
    case Layout::FourOptionalStacks:
        for (int i = 0; i < 4; i++) TRY(skip_optional_nested_stack(reader, depth));
        return {};
    case Layout::Container: {
        const size_t count = TRY(packet_read_count(reader, 256));
        for (size_t i = 0; i < count; i++) TRY(skip_optional_nested_stack(reader, depth));
        return {};
    }
    case Layout::BlockState: {
        const size_t count = TRY(packet_read_count(reader, 256));
        for (size_t i = 0; i < count; i++) {
            TRY(skip_string(reader, kMaxText));  // property
            TRY(skip_string(reader, kMaxText));  // value
        }
        return {};
    }
    case Layout::Bees: {
        const size_t count = TRY(packet_read_count(reader, 16));
        for (size_t i = 0; i < count; i++) {
            TRY(skip_varint(reader));  // entity kind
            TRY(skip_nbt(reader));     // entity data
            TRY(skip_varint(reader));  // ticks in the hive
            TRY(skip_varint(reader));  // minimum ticks
        }
        return {};
    }
    case Layout::BreakSound: {
        const int32_t reference = TRY(packet_read_varint(reader));
        if (reference == 0) {  // an inline sound event: its name and optional range
            TRY(skip_string(reader, kMaxText));
            if (TRY(read_presence(reader))) TRY(skip(reader, 4));
        }
        return {};
    }
    case Layout::PaintingVariant:
        return skip_painting_variant(reader);
    }
    return unknown_component(type_id);
}

Result<void> read_component_patch_at(PacketReader& reader, ItemStack& stack, int depth) {
    // Both counts come before any component.
    const size_t added = TRY(packet_read_count(reader, kMaxPatchComponentCount));
    const size_t removed = TRY(packet_read_count(reader, kMaxPatchComponentCount));
    for (size_t i = 0; i < added; i++) {
        const int32_t type_id = TRY(packet_read_varint(reader));
        TRY(read_item_component_at(reader, type_id, stack, depth));
    }
    // A removed component only takes an item kind's default away, and the stack
    // holds no defaults, so there is nothing to undo.
    for (size_t i = 0; i < removed; i++) TRY(packet_read_varint(reader));
    return {};
}

}  // namespace

Result<void> read_component_patch(PacketReader& reader, ItemStack& stack) {
    return read_component_patch_at(reader, stack, 0);
}

Result<void> read_item_component(PacketReader& reader, int32_t type_id, ItemStack& stack) {
    return read_item_component_at(reader, type_id, stack, 0);
}
