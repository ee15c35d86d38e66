// The downloads of the skin and cosmetics workers: images into a cache file that
// appears whole or not at all, and the vendor service's small text replies. Both are
// capped, so that a hostile server can fill neither the disk nor the memory.
#pragma once

#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>

#include "foundation/png.h"
#include "platform/process.h"

// Skins, capes and cosmetic images are a few KiB; nothing real comes near this.
inline constexpr uint64_t kImageDownloadCap = 1u << 20;
// A lookup reply for 100 players.
inline constexpr size_t kLookupReplyCap = 256u << 10;
// Decoded images beyond a texture layer are refused before their pixels are made.
inline constexpr uint64_t kImageRgbaCap = 256u * 256u * 4u;

// Hidden when the launcher started the game (ZARN_DATA present, even empty), so that
// no console window flashes for each download.
ConsoleWindow download_console_window();

// The image at cache_path, downloaded from url first when the file is not there: curl
// writes the ".part" name beside it, which becomes the cache file once curl succeeded
// and it is within the cap; else it is removed. Nothing when the download fails or
// the file is larger than the cap or not a PNG within kImageRgbaCap (a bad file stays
// in the cache).
std::optional<PngImage> cached_image_fetch(const std::filesystem::path& cache_path, const std::string& url);

// The body of a GET request, or nothing when curl fails, the status is 400 or more
// or the body passes kLookupReplyCap.
std::optional<std::string> curl_fetch(const std::string& url);
