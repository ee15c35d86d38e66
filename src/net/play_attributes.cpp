/*
 * Folds each attribute's modifiers into running totals while reading them, so no modifier list is
 * kept; the first read that fails ends the whole decode and drops the attributes already read.
 */
#include "net/play_attributes.h"

namespace {

// The game applies modifiers in three passes: additions to the base, then the sum
// of the base multipliers, then each total multiplier in turn.
enum ModifierOperation : int32_t { kAddValue = 0, kAddMultipliedBase = 1 };

Result<AttributeValueEntry> read_attribute(PacketReader& reader) {
    AttributeValueEntry entry;
    entry.id = TRY(packet_read_varint(reader));
    double base = TRY(packet_read_f64(reader));
    // Neutral starting values: an attribute without modifiers comes out as its base.
    double add = 0;
    double multiply_base = 0;
    double multiply_total = 1;
    size_t modifiers = TRY(packet_read_count(reader, kAttributeModifiersMax));
    for (size_t i = 0; i < modifiers; ++i) {
        TRY(packet_read_string(reader, kAttributeModifierIdMaxLength));  // modifier id
        double amount = TRY(packet_read_f64(reader));
        int32_t operation = TRY(packet_read_varint(reader));
        if (operation == kAddValue)
            add += amount;
        else if (operation == kAddMultipliedBase)
            multiply_base += amount;
        else
            multiply_total *= 1 + amount;
    }
    // The totals are combined only here, so the wire order of the modifiers does not matter. Base
    // 20, an addition of 4, base multipliers 0.5 and 0.25 and a total multiplier of 0.1 give 1.1 *
    // (1.75 * 24) = 46.2.
    entry.value = multiply_total * ((multiply_base + 1) * (base + add));
    return entry;
}

}  // namespace

Result<std::vector<AttributeValueEntry>> decode_attributes(PacketReader& reader) {
    size_t count = TRY(packet_read_count(reader, kAttributesMax));
    std::vector<AttributeValueEntry> attributes;
    attributes.reserve(count);
    for (size_t i = 0; i < count; ++i) attributes.push_back(TRY(read_attribute(reader)));
    return attributes;
}
