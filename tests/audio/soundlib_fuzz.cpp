// Random asset indexes and "sounds.json" texts: the input's first line is the index,
// the rest the sounds.json object that the index's "minecraft/sounds.json" names.
#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <string>
#include <unistd.h>

#include "audio/soundlib_bank.h"
#include "audio/soundlib_play.h"
#include "foundation/json.h"

namespace {

// Removed when the fuzzer ends.
struct ObjectsDir {
    std::filesystem::path path = std::filesystem::temp_directory_path() / ("zarn-soundlib-fuzz-" + std::to_string(getpid()));
    ~ObjectsDir() {
        std::error_code ignored;
        std::filesystem::remove_all(path, ignored);
    }
};

const std::filesystem::path& objects_dir() {
    static const ObjectsDir dir;
    return dir.path;
}

}  // namespace

int soundlib_fuzz_one_input(const uint8_t* data, size_t size) {
    const std::string input(reinterpret_cast<const char*>(data), size);
    const size_t newline = input.find('\n');
    const std::string index_text = input.substr(0, newline);
    const std::string sounds = newline == std::string::npos ? "" : input.substr(newline + 1);
    Result<JsonValue> index = json_parse(index_text);
    if (!index.ok()) return 0;
    // Whatever the index says, sounds.json lies under this hash.
    const std::string hash(40, 'a');
    const std::filesystem::path file = object_file_path(objects_dir(), hash);
    std::filesystem::create_directories(file.parent_path());
    std::ofstream(file, std::ios::binary | std::ios::trunc) << sounds;
    std::optional<SoundBank> bank = soundlib_load_sounds_json(*index, {objects_dir(), "/nonexistent"});
    if (!bank) return 0;
    // Resolve every event and walk the missing files: no crash, no endless chain.
    std::vector<std::string> names;
    for (const auto& [name, entries] : bank->events) names.push_back(name);
    for (const std::string& name : names) (void)soundlib_resolve_event(*bank, name);
    const std::unordered_set<std::string> skip;
    SoundObjectWalk walk = sound_object_walk(*bank, skip);
    while (std::optional<ObjectRequest> request = soundlib_next_sound_object(walk)) {
        if (request->hash.find('/') != std::string::npos || request->hash.find('.') != std::string::npos) __builtin_trap();
    }
    return 0;
}
