/*
 * Turns the asset index into a table of usable objects, finds sounds.json through that same table,
 * and reads the events from it. Files are found by one route: asset name to hash, hash to a path
 * under an object folder, accepted if the length fits. The walk at the end uses that route to tell
 * which sounds still have to be downloaded.
 */
#include "audio/soundlib_bank.h"

#include <algorithm>
#include <chrono>
#include <cmath>
#include <limits>
#include <system_error>

#include "base/utf8.h"
#include "platform/files.h"

namespace {

bool is_lower_sha1(std::string_view hash) {
    if (hash.size() != 40) return false;
    for (char c : hash) {
        if (!((c >= '0' && c <= '9') || (c >= 'a' && c <= 'f'))) return false;
    }
    return true;
}

// 0 stands for a size that is missing, not a number, negative or below 1, and asset_object_path
// then accepts any length. From 2^64 up the cast would be undefined, so the maximum is returned.
uint64_t saturating_size(const JsonValue* value) {
    const std::optional<double> number = value ? value->as_number() : std::nullopt;
    if (!number || !(*number > 0)) return 0;  // also not a number
    if (*number >= 18446744073709551616.0) return std::numeric_limits<uint64_t>::max();
    return static_cast<uint64_t>(*number);
}

float number_as_f32(const JsonValue& object, std::string_view key, float fallback) {
    const std::optional<double> number = object[key].as_number();
    return number ? static_cast<float>(*number) : fallback;
}

}  // namespace

uint64_t sound_clock_seed() {
    const auto since = std::chrono::system_clock::now().time_since_epoch();
    const auto nanos = std::chrono::duration_cast<std::chrono::nanoseconds>(since).count();
    if (nanos < 0) return 1;
    return static_cast<uint64_t>(nanos) + 1;
}

std::optional<SoundEntry> soundlib_parse_sound_entry(const JsonValue& value) {
    if (const std::string* text = value.as_string()) return SoundEntry{.name = *text};
    if (!value.is_object()) return std::nullopt;
    const std::string* name = value["name"].as_string();
    if (!name) return std::nullopt;
    SoundEntry entry{.name = *name};
    entry.volume = number_as_f32(value, "volume", 1.0f);
    entry.pitch = number_as_f32(value, "pitch", 1.0f);
    entry.attenuation_distance = number_as_f32(value, "attenuation_distance", 16.0f);
    // The clamp comes before the cast, which is undefined outside the uint32 range: -3 becomes 0
    // and 2.9 becomes 2.
    if (const std::optional<double> weight = value["weight"].as_number()) {
        // NaN counts as 0, as the clamp below leaves it.
        const double clamped = std::isnan(*weight) ? 0.0 : std::clamp(*weight, 0.0, 4294967295.0);
        entry.weight = static_cast<uint32_t>(clamped);
    }
    entry.stream = value["stream"].bool_or(false);
    const std::string* type = value["type"].as_string();
    entry.is_event = type && *type == "event";
    return entry;
}

std::filesystem::path object_file_path(const std::filesystem::path& folder, std::string_view hash) {
    return folder / std::string(hash.substr(0, 2)) / std::string(hash);
}

std::optional<std::filesystem::path> asset_object_path(const SoundBank& bank, std::string_view asset_name) {
    const auto found = bank.objects.find(std::string(asset_name));
    if (found == bank.objects.end()) return std::nullopt;
    for (const std::filesystem::path& folder : bank.object_dirs) {
        std::filesystem::path candidate = object_file_path(folder, found->second.hash);
        std::error_code error;
        // The error_code overload turns a folder that cannot be read into a skipped one instead of
        // an exception.
        const std::filesystem::file_status status = std::filesystem::status(candidate, error);
        if (error || !std::filesystem::exists(status)) continue;
        if (found->second.size == 0) return candidate;
        const uintmax_t length = std::filesystem::file_size(candidate, error);
        // A copy of the wrong length does not end the search, as a later folder may hold a
        // complete one. The contents are not hashed here.
        if (!error && length == found->second.size) return candidate;
    }
    return std::nullopt;
}

std::string sound_asset_name(std::string_view sound_name) {
    std::string_view space = "minecraft", path = sound_name;
    // The first colon splits the name: "a:b/c" gives "a/sounds/b/c.ogg".
    if (const size_t colon = sound_name.find(':'); colon != std::string_view::npos) {
        space = sound_name.substr(0, colon);
        path = sound_name.substr(colon + 1);
    }
    std::string name;
    // 12 is the length of "/sounds/" plus that of ".ogg".
    name.reserve(space.size() + path.size() + 12);
    name.append(space).append("/sounds/").append(path).append(".ogg");
    return name;
}

std::optional<SoundBank> soundlib_load_sounds_json(const JsonValue& index,
                                                   std::vector<std::filesystem::path> object_dirs) {
    const JsonObject* objects = index["objects"].as_object();
    if (!objects) return std::nullopt;
    SoundBank bank;
    bank.objects.reserve(objects->size() / 2);
    for (const JsonMember& member : *objects) {
        if (!member.key.ends_with(".ogg") && !member.key.ends_with("sounds.json")) continue;
        if (!member.value.is_object()) continue;
        const std::string* hash = member.value["hash"].as_string();
        if (!hash || !is_lower_sha1(*hash)) continue;
        // A missing size arrives as a null pointer, which saturating_size takes as 0. A repeated
        // key keeps its last entry.
        bank.objects.insert_or_assign(member.key, AssetObject{*hash, saturating_size(member.value.as_object()->find("size"))});
    }
    bank.rng = sound_clock_seed();
    // Must be in place before the call to asset_object_path below, which searches these folders.
    bank.object_dirs = std::move(object_dirs);

    const std::optional<std::filesystem::path> file = asset_object_path(bank, "minecraft/sounds.json");
    // The loader thread takes an empty result as its cue to fetch sounds.json and build once more.
    if (!file) return std::nullopt;
    Result<std::string> text = file_read_all(*file);
    if (!text.ok() || !text_is_utf8(*text)) return std::nullopt;
    Result<JsonValue> document = json_parse(*text);
    if (!document.ok()) return std::nullopt;
    const JsonObject* events = document->as_object();
    // Valid JSON that is not an object still gives a bank, one without events.
    if (!events) return bank;
    bank.events.reserve(events->size());
    for (const JsonMember& member : *events) {
        const JsonArray* sounds = member.value["sounds"].as_array();
        // An event without a list is left out, while one whose entries all fail to parse stays,
        // with an empty list.
        if (!sounds) continue;
        std::vector<SoundEntry> entries;
        entries.reserve(sounds->size());
        for (const JsonValue& element : *sounds) {
            if (std::optional<SoundEntry> entry = soundlib_parse_sound_entry(element)) entries.push_back(std::move(*entry));
        }
        bank.events.insert_or_assign(member.key, std::move(entries));
    }
    return bank;
}

// The walk keeps pointers to both arguments and an iterator into the objects. Both must outlive
// it, so `skip` cannot be a temporary, and no object may be added meanwhile.
SoundObjectWalk sound_object_walk(const SoundBank& bank, const std::unordered_set<std::string>& skip) {
    return SoundObjectWalk{&bank, &skip, bank.objects.begin()};
}

std::optional<ObjectRequest> soundlib_next_sound_object(SoundObjectWalk& walk) {
    while (walk.at != walk.bank->objects.end()) {
        // Steps on before the tests, so the next call resumes after the object returned here.
        const auto& [name, object] = *walk.at++;
        if (!name.ends_with(".ogg")) continue;
        if (name.find("/music/") != std::string::npos || name.find("/records/") != std::string::npos) continue;
        // `skip` holds asset names such as "minecraft/sounds/a.ogg", not sound names.
        if (walk.skip->contains(name)) continue;
        if (asset_object_path(*walk.bank, name)) continue;
        if (walk.bank->object_dirs.empty()) continue;  // nowhere to put it
        return ObjectRequest{object.hash, object_file_path(walk.bank->object_dirs.front(), object.hash)};
    }
    return std::nullopt;
}
