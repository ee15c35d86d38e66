/*
 * Fills a builder's caches in three stages: the calling thread lists what is not cached yet,
 * several threads read and parse it, and the calling thread moves the results in. The caches are
 * touched only in the first and last stage, and in between each index writes its own slot, so
 * neither needs a lock. The threads do share one ZipArchive, so reading entries from it must be
 * possible from several threads at once.
 */
#include "gamedata/block_table_prefetch.h"

#include <algorithm>
#include <atomic>
#include <optional>
#include <string>
#include <thread>
#include <unordered_set>
#include <vector>


namespace {

constexpr std::string_view kBlockstatePrefix = "assets/minecraft/blockstates/";
constexpr std::string_view kModelPrefix = "assets/minecraft/models/";
constexpr std::string_view kBlockModelPrefix = "assets/minecraft/models/block/";
constexpr std::string_view kTexturePrefix = "assets/minecraft/textures/";
constexpr std::string_view kBlockTexturePrefix = "assets/minecraft/textures/block/";

// A missing entry and one that does not parse give the same empty result, which is then cached
// like a file.
std::optional<JsonValue> parsed_entry(ZipArchive& jar, const std::string& entry) {
    Result<std::string> text = zip_read_text(jar, entry);
    if (!text) return std::nullopt;
    Result<JsonValue> value = json_parse(*text);
    if (!value) return std::nullopt;
    return std::move(value).value();
}

// Runs work(i) for every i below count on `threads` threads, each index once.
template <class Work>
void for_each_index(size_t count, unsigned threads, const Work& work) {
    // The shared counter hands out each index once, so a thread with quick pieces simply takes
    // more. An exception must not leave work, as that would end the program.
    std::atomic<size_t> next{0};
    const auto run = [&] {
        for (size_t i = next.fetch_add(1); i < count; i = next.fetch_add(1)) work(i);
    };
    std::vector<std::thread> workers;
    // Counts from 1 because the calling thread works too: 4 threads for 10 items start three
    // workers, for 2 items one.
    for (unsigned t = 1; t < std::min<size_t>(threads, count); ++t) workers.emplace_back(run);
    run();
    for (std::thread& worker : workers) worker.join();
}

// The name must end in the suffix, as the callers check first; for a shorter name the subtraction
// would wrap.
std::string_view without_suffix(std::string_view name, std::string_view suffix) {
    return name.substr(0, name.size() - suffix.size());
}

}  // namespace

void block_table_prefetch(BlockTableBuilder& builder, std::span<const BlockListLine> lines, unsigned threads) {
    ZipArchive& jar = *builder.jar;
    std::vector<std::string> blockstates, models, textures;
    std::unordered_set<std::string_view> seen;
    for (const BlockListLine& line : lines)
        if (seen.insert(line.name).second && !builder.assets.blockstate_files.contains(line.name))
            blockstates.push_back(line.name);
    for (const auto& [entry, info] : jar.entries) {
        if (entry.starts_with(kBlockModelPrefix) && entry.ends_with(".json")) {
            // Matched on the longer prefix but cut by the shorter, so
            // "assets/minecraft/models/block/stone.json" becomes "block/stone".
            const std::string_view name = without_suffix(entry, ".json").substr(kModelPrefix.size());
            if (!builder.assets.model_files.contains(name)) models.emplace_back(name);
        } else if (entry.starts_with(kBlockTexturePrefix) && entry.ends_with(".png")) {
            const std::string_view name = without_suffix(entry, ".png").substr(kTexturePrefix.size());
            if (!builder.textures.loads.contains(std::string(name))) textures.emplace_back(name);
        }
    }

    // Sized before any thread starts and not resized after, so the slots stay where they are.
    std::vector<std::optional<JsonValue>> blockstate_files(blockstates.size()), model_files(models.size());
    std::vector<TextureLoad> texture_loads(textures.size());
    const size_t total = blockstates.size() + models.size() + textures.size();
    // Textures first: they are the slowest single pieces, so the threads end together.
    for_each_index(total, threads, [&](size_t i) {
        if (i < textures.size()) {
            texture_loads[i] = blocks_read_texture_animation(jar, textures[i]);
            return;
        }
        // One index runs over three lists. With 5 textures and 3 models, 6 becomes model 1 and 9
        // becomes blockstate 1.
        i -= textures.size();
        if (i < models.size()) {
            model_files[i] = parsed_entry(jar, std::string(kModelPrefix) + models[i] + ".json");
            return;
        }
        i -= models.size();
        blockstate_files[i] = parsed_entry(jar, std::string(kBlockstatePrefix) + blockstates[i] + ".json");
    });

    for (size_t i = 0; i < blockstates.size(); ++i) {
        // A file that could not be read is stored as a null pointer, so its name still counts as
        // looked up.
        std::shared_ptr<const JsonValue> file;
        if (blockstate_files[i]) file = std::make_shared<const JsonValue>(std::move(*blockstate_files[i]));
        builder.assets.blockstate_files.emplace(std::move(blockstates[i]), std::move(file));
    }
    for (size_t i = 0; i < models.size(); ++i)
        builder.assets.model_files.emplace(std::move(models[i]), std::move(model_files[i]));
    for (size_t i = 0; i < textures.size(); ++i)
        builder.textures.loads.emplace(std::move(textures[i]), std::move(texture_loads[i]));
}

// hardware_concurrency may return 0 when the number is unknown.
unsigned block_table_build_threads() { return std::max(1u, std::thread::hardware_concurrency()); }
