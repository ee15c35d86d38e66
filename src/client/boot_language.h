// The first boot stage: which of the extra game files (the title panorama and the
// Dutch Minecraft texts, which the client jar lacks) are missing, and the language
// tables: the interface's own texts for the `language` option and Minecraft's texts
// in that language, both installed process-wide.
#pragma once

#include <array>
#include <filesystem>
#include <string>
#include <string_view>
#include <vector>

#include "foundation/lang.h"

inline constexpr std::array<std::string_view, 8> kBootExtraAssetFiles = {
    "minecraft/textures/gui/title/background/panorama_0.png",
    "minecraft/textures/gui/title/background/panorama_1.png",
    "minecraft/textures/gui/title/background/panorama_2.png",
    "minecraft/textures/gui/title/background/panorama_3.png",
    "minecraft/textures/gui/title/background/panorama_4.png",
    "minecraft/textures/gui/title/background/panorama_5.png",
    "minecraft/textures/gui/title/background/panorama_overlay.png",
    "minecraft/lang/nl_nl.json",
};

// The extra files still to fetch: none when ZARN_OFFLINE is set (with any value).
std::vector<std::string> boot_extra_files_to_fetch(const std::filesystem::path& data_folder);

// Minecraft's texts for a language code: "nl_nl" from the assets folder's Dutch file,
// else "lang.json" in the data folder; any other code from the client jar's
// "en_us.json". Every failure gives an empty table.
LangTable boot_read_minecraft_table(const std::filesystem::path& data_folder, std::string_view code);

// Installs the own texts for the option (only the first install of a run counts),
// then Minecraft's table for the language that is installed.
void boot_install_languages(const std::filesystem::path& data_folder, std::string_view language_option);
