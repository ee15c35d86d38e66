// The sound bank: the event table of the game's "sounds.json", the sound objects of the
// asset index (name to hash and size), and the decoded sounds kept for the run. The
// loader thread builds it (audio/soundlib_loader.h) and hands it to the game thread
// once; from then on only the game thread uses it.
#pragma once

#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <unordered_map>
#include <unordered_set>
#include <vector>

#include "audio/pcm_buffer.h"
#include "base/channel.h"
#include "foundation/json.h"

// One entry of an event's "sounds" list.
struct SoundEntry {
    std::string name;  // a sound (namespace optional) or, with is_event, another event
    float volume = 1.0f;
    float pitch = 1.0f;
    uint32_t weight = 1;
    float attenuation_distance = 16.0f;
    bool stream = false;
    bool is_event = false;
    friend bool operator==(const SoundEntry&, const SoundEntry&) = default;
};

struct AssetObject {
    std::string hash;   // always 40 lower-case hexadecimal digits
    uint64_t size = 0;  // 0: not listed, any length passes
};

// A missing object: what the game asks the loader for and what the loader downloads.
struct ObjectRequest {
    std::string hash;
    std::filesystem::path path;  // first object folder / hh / hash
    friend bool operator==(const ObjectRequest&, const ObjectRequest&) = default;
};

struct SoundBank {
    std::optional<ChannelSender<ObjectRequest>> requests;  // set just before the hand-over
    std::vector<std::filesystem::path> object_dirs;        // search order; the first one receives downloads
    std::unordered_map<std::string, std::vector<SoundEntry>> events;
    std::unordered_map<std::string, AssetObject> objects;
    std::unordered_map<std::string, SharedPcm> cache;  // by sound name as written
    std::unordered_set<std::string> failed;            // present but undecodable: never again
    std::unordered_set<std::string> pending;           // asked for once: never again
    uint64_t rng = 1;                                  // the weighted choice
};

// The sound randomness: one xorshift64 step, and a fraction in [0, 1) from its top 24 bits.
inline uint64_t xorshift64_next(uint64_t& state) {
    state ^= state << 13;
    state ^= state >> 7;
    state ^= state << 17;
    return state;
}
inline double xorshift_fraction(uint64_t draw) { return static_cast<double>(draw >> 40) / 16777216.0; }
// Nanoseconds since 1970 plus 1 (wrapping), 1 before 1970: never 0, as xorshift needs.
uint64_t sound_clock_seed();

// One element of a "sounds" list; nothing for an element without a text name.
std::optional<SoundEntry> soundlib_parse_sound_entry(const JsonValue& value);

// The bank from the asset index and the object folders: nothing without an "objects"
// table or a readable "minecraft/sounds.json" among the objects. Index entries whose
// hash is not 40 lower-case hexadecimal digits are left out, since the hash becomes
// part of a file path and of a download address.
std::optional<SoundBank> soundlib_load_sounds_json(const JsonValue& index,
                                                   std::vector<std::filesystem::path> object_dirs);

// folder / hh / hash.
std::filesystem::path object_file_path(const std::filesystem::path& folder, std::string_view hash);

// The first object folder holding the asset with its listed size.
std::optional<std::filesystem::path> asset_object_path(const SoundBank& bank, std::string_view asset_name);

// "namespace/sounds/path.ogg" for "namespace:path"; no namespace means "minecraft".
std::string sound_asset_name(std::string_view sound_name);

// A walk over the bank's objects that yields the sound files missing locally, except
// music, records and the names in `skip`.
struct SoundObjectWalk {
    const SoundBank* bank = nullptr;
    const std::unordered_set<std::string>* skip = nullptr;
    std::unordered_map<std::string, AssetObject>::const_iterator at;
};
SoundObjectWalk sound_object_walk(const SoundBank& bank, const std::unordered_set<std::string>& skip);
std::optional<ObjectRequest> soundlib_next_sound_object(SoundObjectWalk& walk);
