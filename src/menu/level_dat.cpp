#include "menu/level_dat.h"

#include <algorithm>
#include <cmath>
#include <span>
#include <string_view>
#include <utility>
#include <limits>
#include <vector>

#include "base/terminal_text.h"
#include "foundation/inflate.h"
#include "foundation/json.h"
#include "foundation/nbt.h"
#include "foundation/packet_reader.h"
#include "platform/files.h"

namespace {

template <class Int>
Int saturating_truncate(double number) {
    if (std::isnan(number)) return 0;
    if (number <= static_cast<double>(std::numeric_limits<Int>::min())) return std::numeric_limits<Int>::min();
    // The maximum of a 64-bit type rounds up as a double, so compare with >=.
    if (number >= static_cast<double>(std::numeric_limits<Int>::max())) return std::numeric_limits<Int>::max();
    return static_cast<Int>(number);
}

uint64_t unsigned_index(double number) {
    if (std::isnan(number) || number <= 0) return 0;
    if (number >= 18446744073709551616.0) return std::numeric_limits<uint64_t>::max();
    return static_cast<uint64_t>(number);
}

bool flag(const JsonValue& value) {
    const std::optional<double> number = value.as_number();
    return number && *number != 0;  // NaN is not 0
}

bool blank(std::string_view text) { return trim_white_space(text).empty(); }

std::optional<std::array<uint32_t, 4>> uuid_of(const JsonValue& value) {
    const JsonArray* words = value.as_array();
    if (!words || words->size() != 4) return std::nullopt;
    std::array<uint32_t, 4> uuid{};
    for (size_t i = 0; i < 4; ++i) {
        const std::optional<double> number = (*words)[i].as_number();
        if (!number) return std::nullopt;
        uuid[i] = static_cast<uint32_t>(static_cast<uint64_t>(saturating_truncate<int64_t>(*number)));
    }
    return uuid;
}

const char* difficulty_name(uint64_t index) {
    switch (index) {
        case 0: return "peaceful";
        case 1: return "easy";
        case 3: return "hard";
        default: return "normal";
    }
}

// Only a few tags of a level.dat are read; the rest (a player's whole inventory, a
// modded world's registries) is checked by the same rules as the NBT reader and then
// passed over, so a large file costs its bytes and nothing more. The member names
// that are kept, by compound: the values the summary reads, and the compounds on the
// way to them.
struct KeptMembers;
struct KeptCompound {
    std::string_view name;
    const KeptMembers* members;
};
struct KeptMembers {
    std::span<const std::string_view> values;
    std::span<const KeptCompound> compounds;
};
constexpr std::string_view kUuidValues[] = {"UUID"};
constexpr KeptMembers kPlayerMembers{kUuidValues, {}};
constexpr std::string_view kDifficultyValues[] = {"difficulty", "hardcore"};
constexpr KeptMembers kDifficultyMembers{kDifficultyValues, {}};
constexpr std::string_view kVersionValues[] = {"Name"};
constexpr KeptMembers kVersionMembers{kVersionValues, {}};
constexpr std::string_view kDataValues[] = {
    "LevelName", "LastPlayed", "GameType", "Difficulty", "hardcore", "allowCommands", "DataVersion", "singleplayer_uuid",
};
constexpr KeptCompound kDataCompounds[] = {
    {"Player", &kPlayerMembers}, {"difficulty_settings", &kDifficultyMembers}, {"Version", &kVersionMembers}};
constexpr KeptMembers kDataMembers{kDataValues, kDataCompounds};
constexpr KeptCompound kRootCompounds[] = {{"Data", &kDataMembers}};
constexpr KeptMembers kRootMembers{{}, kRootCompounds};

Error too_deep() { return invalid_data("NBT is te diep genest"); }

Result<void> skip_bytes(PacketReader& reader, uint64_t count) {
    if (count > reader.remaining) return invalid_data("pakket is korter dan verwacht");
    TRY(packet_read_bytes(reader, static_cast<size_t>(count)));
    return {};
}

// One payload checked and passed over; `free_left` counts the elements that take no
// bytes (lists of end tags), which the reader limits over the whole document.
Result<void> skip_tag(PacketReader& reader, uint8_t type, int depth, size_t& free_left) {
    if (depth > kNbtMaxDepth) return too_deep();
    switch (static_cast<NbtTag>(type)) {
        case NbtTag::End: return {};
        case NbtTag::Byte: return skip_bytes(reader, 1);
        case NbtTag::Short: return skip_bytes(reader, 2);
        case NbtTag::Int:
        case NbtTag::Float: return skip_bytes(reader, 4);
        case NbtTag::Long:
        case NbtTag::Double: return skip_bytes(reader, 8);
        case NbtTag::ByteArray: return skip_bytes(reader, TRY(nbt_read_list_length(reader)));
        case NbtTag::IntArray: return skip_bytes(reader, uint64_t{TRY(nbt_read_list_length(reader))} * 4);
        case NbtTag::LongArray: return skip_bytes(reader, uint64_t{TRY(nbt_read_list_length(reader))} * 8);
        case NbtTag::String: return skip_bytes(reader, static_cast<uint16_t>(TRY(packet_read_i16(reader))));
        case NbtTag::List: {
            const uint8_t element_type = TRY(packet_read_u8(reader));
            const uint32_t length = TRY(nbt_read_list_length(reader));
            if (length == 0) return {};
            if (element_type == static_cast<uint8_t>(NbtTag::End)) {
                if (length > free_left) return invalid_data("NBT-lijst heeft een ongeldige lengte");
                free_left -= length;
                if (depth + 1 > kNbtMaxDepth) return too_deep();
                return {};
            }
            for (uint32_t i = 0; i < length; ++i) TRY(skip_tag(reader, element_type, depth + 1, free_left));
            return {};
        }
        case NbtTag::Compound:
            for (;;) {
                const uint8_t member_type = TRY(packet_read_u8(reader));
                if (member_type == static_cast<uint8_t>(NbtTag::End)) return {};
                TRY(skip_bytes(reader, static_cast<uint16_t>(TRY(packet_read_i16(reader)))));
                TRY(skip_tag(reader, member_type, depth + 1, free_left));
            }
    }
    return invalid_data("onbekend NBT-type");
}

bool is_number_type(uint8_t type) {
    return type >= static_cast<uint8_t>(NbtTag::Byte) && type <= static_cast<uint8_t>(NbtTag::Double);
}

// Whether a kept value can be of use to the summary: a number, a string, or a list or
// array of at most four numbers (a UUID). Anything else is passed over, so no value
// that is decoded is ever larger than a string.
bool worth_decoding(PacketReader reader, uint8_t type) {
    if (is_number_type(type) || type == static_cast<uint8_t>(NbtTag::String)) return true;
    const bool array = type == static_cast<uint8_t>(NbtTag::ByteArray) ||
                       type == static_cast<uint8_t>(NbtTag::IntArray) ||
                       type == static_cast<uint8_t>(NbtTag::LongArray);
    if (type == static_cast<uint8_t>(NbtTag::List)) {
        Result<uint8_t> element_type = packet_read_u8(reader);
        if (!element_type || !is_number_type(*element_type)) return false;
    } else if (!array) {
        return false;
    }
    Result<int32_t> length = packet_read_i32(reader);
    return length && *length >= 0 && *length <= 4;
}

// A compound's payload with only the kept members; of equal names the last counts,
// as in the reader, and an earlier one is dropped at once.
Result<JsonValue> read_kept(PacketReader& reader, const KeptMembers& kept, int depth, size_t& free_left) {
    if (depth > kNbtMaxDepth) return too_deep();
    JsonObject members;
    for (;;) {
        const uint8_t type = TRY(packet_read_u8(reader));
        if (type == static_cast<uint8_t>(NbtTag::End)) break;
        std::string name = TRY(nbt_read_string(reader));
        const KeptMembers* nested = nullptr;
        for (const KeptCompound& compound : kept.compounds) {
            if (compound.name == name) nested = compound.members;
        }
        const bool value_kept = std::find(kept.values.begin(), kept.values.end(), name) != kept.values.end();
        if (nested && type == static_cast<uint8_t>(NbtTag::Compound)) {
            JsonValue value = TRY(read_kept(reader, *nested, depth + 1, free_left));
            members.insert_or_assign(std::move(name), std::move(value));
        } else if (value_kept && worth_decoding(reader, type)) {
            JsonValue value = TRY(nbt_read_tag(reader, type, depth + 1));
            members.insert_or_assign(std::move(name), std::move(value));
        } else {
            // A kept name whose value cannot serve counts as absent, as a wrong kind does.
            if (nested || value_kept) members.erase(name);
            TRY(skip_tag(reader, type, depth + 1, free_left));
        }
    }
    return JsonValue(std::move(members));
}

// The root after its name: a compound keeps what the summary reads; any other tag is
// only checked, and its summary is all fallbacks.
Result<JsonValue> read_root(PacketReader& reader, uint8_t type) {
    size_t free_left = kNbtMaxListLength;
    if (type == static_cast<uint8_t>(NbtTag::Compound)) return read_kept(reader, kRootMembers, 0, free_left);
    TRY(skip_tag(reader, type, 0, free_left));
    return JsonValue();
}

}  // namespace

std::optional<WorldEntry> level_dat_summary(std::span<const uint8_t> file_bytes,
                                            const std::filesystem::path& worlds_folder, const std::string& folder,
                                            bool from_launcher) {
    Result<std::vector<uint8_t>> inflated = gzip_decompress(file_bytes, kLevelDatMaxBytes);
    if (!inflated) return std::nullopt;
    PacketReader reader = packet_reader(*inflated);
    Result<uint8_t> type = packet_read_u8(reader);
    if (!type) return std::nullopt;
    Result<int16_t> name_length = packet_read_i16(reader);
    if (!name_length) return std::nullopt;
    if (!packet_read_bytes(reader, static_cast<uint16_t>(*name_length))) return std::nullopt;
    Result<JsonValue> root = read_root(reader, *type);
    if (!root) return std::nullopt;

    const JsonValue& data = json_index(*root, "Data");
    WorldEntry entry;
    entry.saves_folder = worlds_folder;
    entry.folder = folder;
    entry.from_launcher = from_launcher;

    const JsonValue& settings = json_index(data, "difficulty_settings");
    if (const std::string* difficulty = json_index(settings, "difficulty").as_string()) {
        entry.difficulty = *difficulty;
        entry.hardcore = flag(json_index(settings, "hardcore"));
    } else {
        entry.difficulty = difficulty_name(unsigned_index(json_index(data, "Difficulty").number_or(0)));
        entry.hardcore = flag(json_index(data, "hardcore"));
    }

    entry.player_uuid = uuid_of(json_index(data, "singleplayer_uuid"));
    if (!entry.player_uuid) entry.player_uuid = uuid_of(json_index(json_index(data, "Player"), "UUID"));

    const std::string* level_name = json_index(data, "LevelName").as_string();
    entry.name = level_name && !blank(*level_name) ? *level_name : folder;

    entry.last_played = saturating_truncate<int64_t>(json_index(data, "LastPlayed").number_or(0));
    entry.game_type = saturating_truncate<int32_t>(json_index(data, "GameType").number_or(0));
    entry.cheats = flag(json_index(data, "allowCommands"));
    if (const std::string* version = json_index(json_index(data, "Version"), "Name").as_string()) {
        entry.version = *version;
    }
    entry.data_version = saturating_truncate<int32_t>(json_index(data, "DataVersion").number_or(0));
    return entry;
}

std::optional<WorldEntry> read_level_dat(const std::filesystem::path& worlds_folder, const std::string& folder,
                                         bool from_launcher) {
    // Deflate cannot shrink data by more than about 1:1032, so a file much larger than
    // that bound of its output is no level.dat either, and need not be read whole.
    constexpr size_t kMaxFileBytes = kLevelDatMaxBytes + (64u << 10);
    Result<std::string> bytes = file_read_prefix(worlds_folder / path_from_utf8(folder) / "level.dat", kMaxFileBytes + 1);
    if (!bytes || bytes->size() > kMaxFileBytes) return std::nullopt;
    return level_dat_summary(std::span(reinterpret_cast<const uint8_t*>(bytes->data()), bytes->size()), worlds_folder,
                             folder, from_launcher);
}
