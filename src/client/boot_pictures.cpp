/*
 * Fills the game data with the images and definitions that the interface, sky, weather and
 * particles draw with. The jar's entry names are gathered once into a sorted list, from which each
 * folder is cut as a range, while textures with fixed names are read by path. Images from the
 * interface folders, the mob effects and the font pages all end up in one sprite list, told apart
 * by name. An entry that does not load is skipped and the rest goes on.
 */
#include "client/boot_pictures.h"

#include <algorithm>
#include <array>
#include <initializer_list>
#include <unordered_map>

#include "base/text_lines.h"
#include "base/utf8.h"
#include "client/boot_loaders.h"
#include "foundation/json.h"
#include "platform/files.h"
#include "ui/bitmap_font_load.h"
#include "world/entity_types.h"

namespace {

// Each string is both the path below textures/gui and the name the sprite gets, so changing one
// also changes the name it is found by.
constexpr std::string_view kGuiTextures[] = {
    "container/gamemode_switcher",
    "title/minecraft",
    "title/edition",
    "container/inventory",
    "container/generic_54",
    "container/crafting_table",
    "container/furnace",
    "container/blast_furnace",
    "container/smoker",
    "container/dispenser",
    "container/hopper",
    "container/shulker_box",
    "container/brewing_stand",
    "container/enchanting_table",
    "container/anvil",
    "container/beacon",
    "container/grindstone",
    "container/stonecutter",
    "container/smithing",
    "container/cartography_table",
    "container/loom",
    "container/horse",
    "container/crafter",
    "container/villager",
    "book",
    "recipe_book",
    "container/creative_inventory/tab_items",
    "container/creative_inventory/tab_item_search",
    "container/creative_inventory/tab_inventory",
};

// Written without a closing slash; the code that walks these folders adds it.
constexpr std::string_view kSpriteFolders[] = {
    "gamemode_switcher", "hud",     "widget",  "server_list", "container",  "icon",    "boss_bar",     "player_list",
    "pause_menu",        "toast",   "tooltip", "statistics",  "spectator",  "friends", "notification", "recipe_book",
};

// The images are appended to data.celestial in this order: the sun, then the eight moon phases
// from full moon on.
constexpr std::string_view kCelestial[] = {
    "sun",
    "moon/full_moon",
    "moon/waning_gibbous",
    "moon/third_quarter",
    "moon/waning_crescent",
    "moon/new_moon",
    "moon/waxing_crescent",
    "moon/first_quarter",
    "moon/waxing_gibbous",
};

constexpr std::string_view kSpritesRoot = "assets/minecraft/textures/gui/sprites/";
constexpr std::string_view kPng = ".png";
// Stages are numbered from 0, so the files are destroy_stage_0 to destroy_stage_9.
constexpr size_t kCrackStageCount = 10;

// The jar's names below the roots, sorted: one walk of the entry map for the whole
// stage, after which each folder is a range.
std::vector<std::string_view> sorted_names(const ZipArchive& jar, std::initializer_list<std::string_view> roots) {
    // The views point into the keys of the jar's entry map, so the list may be used only while the
    // jar lives and its entries stay unchanged.
    std::vector<std::string_view> names;
    for (const auto& [name, entry] : jar.entries)
        for (std::string_view root : roots)
            if (name.starts_with(root)) {
                names.push_back(name);
                // One matching root is enough; with overlapping roots the name would otherwise be
                // listed twice and its image loaded twice.
                break;
            }
    // The binary search in in_folder needs this order. It also makes the load order follow the
    // names instead of the order of the entry map.
    std::sort(names.begin(), names.end());
    return names;
}

std::vector<std::string> in_folder(const std::vector<std::string_view>& sorted, std::string_view prefix,
                                   std::string_view suffix) {
    std::vector<std::string> found;
    // In sorted order all names with one prefix stand together, so the walk starts at the first
    // and stops at the first that differs. The length test keeps prefix and suffix from sharing
    // characters: "x/a.png" has 7, so it is refused for the prefix "x/a" with the suffix "a.png",
    // which need 8.
    for (auto it = std::lower_bound(sorted.begin(), sorted.end(), prefix); it != sorted.end() && it->starts_with(prefix);
         ++it)
        if (it->ends_with(suffix) && it->size() >= prefix.size() + suffix.size()) found.emplace_back(*it);
    return found;
}

// Everything the stage finds by folder lies below these.
std::vector<std::string_view> stage_names(const ZipArchive& jar) {
    // A folder outside these three roots has to be added here before it can be walked, as
    // in_folder would find nothing for it and give no error.
    return sorted_names(jar, {"assets/minecraft/textures/", "assets/minecraft/particles/", "data/minecraft/timeline/"});
}

void load_sprites(std::vector<GuiSprite>& sprites, ZipArchive& jar, const std::vector<std::string_view>& names) {
    for (std::string_view name : kGuiTextures)
        boot_load_jar_texture(sprites, jar, name, "assets/minecraft/textures/gui/" + std::string(name) + ".png");
    for (std::string_view name : {"misc/unknown_server", "misc/enchanted_glint_item"})
        boot_load_jar_texture(sprites, jar, name, "assets/minecraft/textures/" + std::string(name) + ".png");
    for (std::string_view folder : kSpriteFolders) {
        // The slash keeps "hud" from taking the files of a folder "hud_extra".
        for (const std::string& entry : in_folder(names, std::string(kSpritesRoot) + std::string(folder) + "/", kPng)) {
            // Cuts the root and the extension but keeps the folder: "hud/crosshair.png" below the
            // sprites root becomes "hud/crosshair". The view points into entry, which lives until
            // the end of this turn of the loop.
            const std::string_view name = std::string_view(entry).substr(kSpritesRoot.size(),
                                                                         entry.size() - kSpritesRoot.size() - kPng.size());
            boot_load_jar_texture(sprites, jar, name, entry);
        }
    }
    // The "mob_effect/" put before the stem keeps an icon such as "speed" apart from a sprite of
    // the same name elsewhere.
    for (const std::string& entry : in_folder(names, "assets/minecraft/textures/mob_effect/", kPng))
        boot_load_jar_texture(sprites, jar, "mob_effect/" + std::string(boot_file_stem(entry)), entry);
}

void load_environment(GameData& data, ZipArchive& jar) {
    for (std::string_view name : kCelestial)
        if (auto image = boot_load_texture_by_name(jar, "environment/celestial/" + std::string(name)))
            data.celestial.push_back(std::move(*image));
    data.clouds = boot_load_texture_by_name(jar, "environment/clouds");
    for (size_t n = 0; n < kCrackStageCount; ++n)
        if (auto image = boot_load_texture_by_name(jar, "block/destroy_stage_" + std::to_string(n)))
            data.crack_stages.push_back(boot_crack_stage(*image));
    auto rain = boot_load_environment_texture(jar, "rain");
    auto snow = boot_load_environment_texture(jar, "snow");
    // Rain and snow are stored as a pair: when either is missing, the other is dropped too and
    // data.weather is left as it was.
    if (rain && snow) data.weather.emplace(std::move(*rain), std::move(*snow));
}

void load_timelines(GameData& data, ZipArchive& jar, const std::vector<std::string_view>& names) {
    const std::vector<std::string> paths = in_folder(names, "data/minecraft/timeline/", ".json");
    // boot_read_timeline_file moves this position past unreadable files itself, so an empty result
    // means the paths have run out and not that one file was bad.
    size_t next = 0;
    while (auto timeline = boot_read_timeline_file(paths, next, jar)) data.timelines.push_back(std::move(*timeline));
}

// Works in two passes, images first: the definitions name their images, and those names can be
// turned into indices only once every image has its place.
void load_particles(GameData& data, ZipArchive& jar, const std::vector<std::string_view>& names) {
    std::unordered_map<std::string, uint16_t> indices;
    for (const std::string& entry : in_folder(names, "assets/minecraft/textures/particle/", kPng)) {
        // Indices are 16-bit; the game has a few hundred images.
        if (data.particle_textures.size() > UINT16_MAX) break;
        auto image = boot_load_jar_png(jar, entry);
        if (!image) continue;
        // The size before the push is the slot this image is about to fill, and a file that fails
        // to decode uses up no index. The check above lets sizes up to 65535 through, so the cast
        // loses nothing. Of two images with the same stem in different subfolders, the later one
        // takes the name.
        indices[std::string(boot_file_stem(entry))] = static_cast<uint16_t>(data.particle_textures.size());
        data.particle_textures.push_back(std::move(*image));
    }
    for (const std::string& entry : in_folder(names, "assets/minecraft/particles/", ".json")) {
        auto text = zip_read_text(jar, entry);
        if (!text) continue;
        auto definition = json_parse(*text);
        if (!definition) continue;
        const JsonArray* textures = (*definition)["textures"].as_array();
        if (!textures) continue;
        std::vector<uint16_t> found;
        for (const JsonValue& texture : *textures) {
            const std::string* name = texture.as_string();
            if (!name) continue;
            // The keys are bare stems, so the lookup's dropping of "minecraft:" is what makes the
            // names in the definitions match. A name without a loaded image is left out and the
            // others keep their order.
            if (auto index = boot_lookup_id(indices, *name)) found.push_back(*index);
        }
        // Empty lists are not stored, so a particle found in the map has at least one index into
        // particle_textures.
        if (!found.empty()) data.particle_sprites[std::string(boot_file_stem(entry))] = std::move(found);
    }
}

}  // namespace

std::string_view boot_file_stem(std::string_view path) {
    // The folders go first, so that a dot in a folder name is not taken for the extension: "a.b/c"
    // gives "c". Only the last extension is cut, so "c.x.png" gives "c.x".
    const size_t slash = path.rfind('/');
    if (slash != std::string_view::npos) path.remove_prefix(slash + 1);
    const size_t dot = path.rfind('.');
    return dot == std::string_view::npos ? path : path.substr(0, dot);
}

std::vector<std::string> boot_jar_entries(const ZipArchive& jar, std::string_view prefix, std::string_view suffix) {
    // Walks and sorts the entry map anew on each call; the picture stage shares one list between
    // its folders instead.
    return in_folder(sorted_names(jar, {prefix}), prefix, suffix);
}

CrackStage boot_crack_stage(const PngImage& image) {
    CrackStage stage{};
    // The copy below indexes the pixels without checks, so the buffer has to hold four bytes for
    // each of width x height pixels. An image that falls short gives a stage of zeros, which is
    // fully transparent.
    if (image.width == 0 || image.height == 0 || image.rgba.size() < size_t{image.width} * image.height * 4) return stage;
    for (uint32_t y = 0; y < 16; ++y) {
        for (uint32_t x = 0; x < 16; ++x) {
            // In an image 32 wide, x = 5 reads column 5 * 32 / 16 = 10; in one 8 wide it reads
            // column 2, so small images repeat pixels. As x and y stop at 15, the source stays
            // inside the image.
            const size_t source = (size_t{y * image.height / 16} * image.width + x * image.width / 16) * 4;
            std::copy_n(image.rgba.begin() + ptrdiff_t(source), 4, stage.begin() + (y * 16 + x) * 4);
        }
    }
    return stage;
}

// Repeats the paths of the load functions without decoding anything. A texture added to one of
// those has to be added here too, or it is missing from the measurement.
std::vector<std::string> boot_picture_entries(const ZipArchive& jar) {
    std::vector<std::string> wanted;
    for (std::string_view name : kGuiTextures) wanted.push_back("assets/minecraft/textures/gui/" + std::string(name) + ".png");
    for (const char* name : {"misc/unknown_server", "misc/enchanted_glint_item", "environment/clouds",
                             "environment/rain", "environment/snow"})
        wanted.push_back("assets/minecraft/textures/" + std::string(name) + ".png");
    for (std::string_view name : kCelestial)
        wanted.push_back("assets/minecraft/textures/environment/celestial/" + std::string(name) + ".png");
    for (size_t n = 0; n < kCrackStageCount; ++n)
        wanted.push_back("assets/minecraft/textures/block/destroy_stage_" + std::to_string(n) + ".png");
    wanted.push_back("assets/minecraft/font/include/default.json");
    wanted.push_back("assets/minecraft/texts/splashes.txt");
    std::vector<std::string> entries;
    // Fixed names are checked against the jar because they may be absent; names from the folder
    // walk come out of the jar itself.
    for (std::string& name : wanted)
        if (jar.entries.contains(name)) entries.push_back(std::move(name));
    std::vector<std::pair<std::string, std::string_view>> walked;
    for (std::string_view folder : kSpriteFolders) walked.emplace_back(std::string(kSpritesRoot) + std::string(folder) + "/", kPng);
    walked.emplace_back("assets/minecraft/textures/mob_effect/", kPng);
    walked.emplace_back("assets/minecraft/textures/particle/", kPng);
    walked.emplace_back("assets/minecraft/particles/", ".json");
    walked.emplace_back("data/minecraft/timeline/", ".json");
    walked.emplace_back("assets/minecraft/textures/font/", kPng);
    // The list for the stage is enough for each folder above, since they all lie below its three
    // roots.
    const std::vector<std::string_view> names = stage_names(jar);
    for (const auto& [prefix, suffix] : walked)
        for (std::string& name : in_folder(names, prefix, suffix)) entries.push_back(std::move(name));
    return entries;
}

void boot_load_pictures(GameData& data, ZipArchive& jar) {
    // One list serves the three loaders that walk folders; load_environment reads fixed names only
    // and does without.
    const std::vector<std::string_view> names = stage_names(jar);
    load_sprites(data.sprites, jar, names);
    load_environment(data, jar);
    load_timelines(data, jar, names);
    load_particles(data, jar, names);
}

void boot_load_font(GameData& data, ZipArchive& jar) {
    auto description = zip_read_text(jar, "assets/minecraft/font/include/default.json");
    if (!description) return;
    // The description's file names are used with the extension they carry, so no ".png" is added
    // here as boot_load_texture_by_name would do.
    BitmapFontBuild build = bitmap_font_build_from_text(*description, [&jar](std::string_view file) {
        return boot_load_jar_png(jar, "assets/minecraft/textures/" + std::string(file));
    });
    data.font = std::move(build.font);
    // Appended and not assigned, because the list may already hold the sprites of
    // boot_load_pictures.
    for (GuiSprite& page : build.pages) data.sprites.push_back(std::move(page));
}

std::vector<std::string> boot_split_splashes(std::string_view bytes) {
    // Kept in a variable because the lines are cut from it as views; each is copied into a string
    // of its own.
    const std::string text = utf8_lossy(bytes);
    std::vector<std::string> lines;
    for_each_text_line(text, [&](std::string_view line) { lines.emplace_back(line); });
    return lines;
}

std::vector<std::string> boot_load_splashes(ZipArchive& jar) {
    constexpr std::string_view kSplashes = "assets/minecraft/texts/splashes.txt";
    auto found = jar.entries.find(kSplashes);
    // The size in the jar's directory is tested before anything is unpacked, so an oversized file
    // costs no memory. Exactly 262144 bytes is still read.
    if (found == jar.entries.end() || found->second.uncompressed_size > kBootMaxSplashBytes) return {};
    auto bytes = zip_read(jar, kSplashes);
    if (!bytes) return {};
    return boot_split_splashes(std::string_view(reinterpret_cast<const char*>(bytes->data()), bytes->size()));
}

std::vector<std::string> boot_entity_names(std::string_view text) {
    std::vector<std::string> names;
    for (BootIdLine& line : boot_read_id_lines(text, BootNameField::FirstField)) {
        // Grows the list just far enough: id 5 on an empty list makes six places, of which 0 to 4
        // stay empty. Ids stop at kBootMaxListId, so there are at most 65536 places.
        if (names.size() <= line.id) names.resize(size_t{line.id} + 1);
        names[line.id] = std::move(line.name);
    }
    return names;
}

std::vector<EntityType> boot_load_entity_kinds(const std::filesystem::path& data_folder) {
    const std::string text = file_read_all(data_folder / "entities.txt").value_or(std::string());
    return entity_types_build(boot_entity_names(text), entity_size_table_text());
}
