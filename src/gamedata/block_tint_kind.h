// Which tint a block's grey textures take, and the colormap images of the client jar.
#pragma once

#include <cstdint>
#include <optional>
#include <string_view>

#include "foundation/png.h"
#include "foundation/zip.h"
#include "gamedata/blockstate_files.h"

// 0 none, 1 grass, 2 foliage, 3 birch, 4 spruce, 5 water, 6 lily pad, 7 attached stem,
// 8-31 plain colours (never from a block name), 32 + age stems, 40 + power redstone wire.
using TintKind = uint8_t;

inline constexpr TintKind kTintNone = 0;
inline constexpr TintKind kTintGrass = 1;
inline constexpr TintKind kTintWater = 5;
inline constexpr TintKind kTintStemBase = 32;
inline constexpr TintKind kTintRedstoneBase = 40;

TintKind blocks_tint_kind(std::string_view block, const PropertyPairs& properties);

// "assets/minecraft/textures/colormap/<name>.png" decoded; nothing on any failure.
std::optional<PngImage> blocks_load_colormap(ZipArchive& jar, std::string_view name);
