#include "menu/level_dat.h"

#include <cmath>
#include <limits>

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
    Result<JsonValue> root = nbt_read_tag(reader, *type, 0);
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
