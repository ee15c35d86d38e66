// The second half of the boot's mob-and-interface stage: everything the interface,
// the sky, the weather and the particles draw with, read from the open client jar;
// then the bitmap font (its pages joining the sprites), the splash lines and the
// entity kinds. Nothing here logs: a file that is missing or does not read is left
// out, and the readers cope with short lists and absent images.
#pragma once

#include <cstdint>
#include <filesystem>
#include <string>
#include <string_view>
#include <vector>

#include "client/game_data.h"
#include "foundation/png.h"
#include "foundation/zip.h"

// "a/b/name.png" -> "name".
std::string_view boot_file_stem(std::string_view path);

// The jar's entries that start with the prefix and end with the suffix, by name.
std::vector<std::string> boot_jar_entries(const ZipArchive& jar, std::string_view prefix, std::string_view suffix);

// The image as 16 x 16 RGBA by nearest neighbour: output (x, y) takes source
// (x * width / 16, y * height / 16).
CrackStage boot_crack_stage(const PngImage& image);

// Every entry of the jar that the pictures, the font and the splashes read (font
// pages: those under textures/font/), for measuring the reading alone.
std::vector<std::string> boot_picture_entries(const ZipArchive& jar);

// Interface sprites, mob-effect icons, sun and moon, clouds, crack stages, timelines,
// particle images and definitions, rain and snow, added to the record.
void boot_load_pictures(GameData& data, ZipArchive& jar);

// The bitmap font from the jar's font description, its pages appended to the sprites.
void boot_load_font(GameData& data, ZipArchive& jar);

// Splash files above this are not read: the real one is a few kilobytes, and every
// line of a huge one would become a string of its own.
inline constexpr size_t kBootMaxSplashBytes = 256 * 1024;

// Every line of the text, empty ones included, invalid UTF-8 replaced; a final line
// feed ends the last line rather than starting an empty one.
std::vector<std::string> boot_split_splashes(std::string_view bytes);

// "assets/minecraft/texts/splashes.txt"; nothing when missing or too large.
std::vector<std::string> boot_load_splashes(ZipArchive& jar);

// The entity names of entities.txt, indexed by id (unlisted ids empty): "id TAB name
// [TAB ...]" lines, a later line for the same id winning.
std::vector<std::string> boot_entity_names(std::string_view text);

// The kind table of the data folder's entities.txt with the built-in sizes; empty when
// the file does not read.
std::vector<EntityType> boot_load_entity_kinds(const std::filesystem::path& data_folder);
