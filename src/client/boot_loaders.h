// Small readers of the boot: one image or one list line each, every failure turned
// into "nothing" so the stage that asked can go on. None of them logs.
#pragma once

#include <cstdint>
#include <filesystem>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "base/error.h"
#include "foundation/png.h"
#include "foundation/zip.h"
#include "net/registry.h"
#include "ui/sprite_atlas.h"

// Ids of items.txt and entities.txt index tables that are padded up to the id, so an
// id is refused above what any table of the game holds (item model indices are 16
// bits; protocol ids stay far below).
inline constexpr uint32_t kBootMaxListId = 65535;

struct BootIdLine {
    uint32_t id = 0;
    std::string name;
};

// The id text: digits only, one leading '+' allowed, not empty, at most
// kBootMaxListId. The name is taken as it is, untrimmed.
std::optional<BootIdLine> boot_parse_id_line(std::string_view id_text, std::string_view name_text);

// Which part of a line after its id tab is the name: all of it, or up to the next tab.
enum class BootNameField { Rest, FirstField };

// The "id<TAB>name" lines of a generated list, in file order (CR before LF tolerated);
// lines without a tab or with a bad id are skipped.
std::vector<BootIdLine> boot_read_id_lines(std::string_view text, BootNameField field);

// The name looked up exactly, with one leading "minecraft:" dropped.
std::optional<uint16_t> boot_lookup_id(const std::unordered_map<std::string, uint16_t>& ids, std::string_view name);

// The client jar that client-jar.txt in the data folder names; the error says which
// of the two is missing or unreadable.
Result<ZipArchive> boot_open_client_jar(const std::filesystem::path& data_folder);

// The entry's image; nothing when it is missing or does not decode.
std::optional<PngImage> boot_load_jar_png(ZipArchive& jar, std::string_view entry);

// Appends the entry's image as a sprite; nothing when the entry is missing, does not
// decode or is at most one pixel wide.
void boot_load_jar_texture(std::vector<GuiSprite>& sprites, ZipArchive& jar, std::string_view sprite_name,
                           std::string_view entry);

// "assets/minecraft/textures/{name}.png".
std::optional<PngImage> boot_load_texture_by_name(ZipArchive& jar, std::string_view name);
// "assets/minecraft/textures/environment/{name}.png".
std::optional<PngImage> boot_load_environment_texture(ZipArchive& jar, std::string_view name);
// "minecraft/textures/gui/title/background/panorama_{face}.png" in the assets folder.
std::optional<PngImage> boot_load_panorama_face(const std::filesystem::path& assets_folder, uint32_t face);

// Whether the path is a regular file, asked without following a symbolic link.
bool boot_asset_file_present(const std::filesystem::path& path);

// The names, in order, whose path in the assets folder is not a regular file: missing,
// a folder, or a symbolic link.
std::vector<std::string> boot_missing_asset_files(const std::filesystem::path& assets_folder,
                                                  std::span<const std::string_view> names);

// The next timeline of the jar paths from `next` on that reads, parses and converts;
// `next` moves past it. Nothing once the paths run out.
std::optional<Timeline> boot_read_timeline_file(std::span<const std::string> paths, size_t& next, ZipArchive& jar);
