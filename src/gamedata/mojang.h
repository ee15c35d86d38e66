// Downloads from Mojang's version, runtime and asset services. Every transfer is a
// curl run (foundation/curl.h); every file that arrives is checked against the size
// and SHA-1 that the document naming it lists before it reaches its real name, so a
// cut-off or altered download never stands where a good file was.
#pragma once

#include <cstdint>
#include <filesystem>
#include <initializer_list>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "base/error.h"
#include "foundation/json.h"

// The service prefixes: scheme, host and the slash after the host.
inline constexpr std::string_view kMojangMetaPrefix = "https://piston-meta.mojang.com/";
inline constexpr std::string_view kMojangDataPrefix = "https://piston-data.mojang.com/";
inline constexpr std::string_view kMojangResourcesPrefix = "https://resources.download.minecraft.net/";
inline constexpr std::string_view kVersionListPath = "mc/game/version_manifest_v2.json";

// What a downloaded file must be. A document fetched only to be read (the version
// list) has neither; everything that is run or kept has both.
struct DownloadCheck {
    std::optional<std::string> sha1;  // 40 hexadecimal digits
    std::optional<uint64_t> size;
};

// A jar named by the version description.
struct MojangJar {
    std::string url;
    std::string sha1;
    uint64_t size = 0;
};

struct MojangVersion {
    MojangJar server;
    MojangJar client;
    JsonValue description;
};

// One asset object: its hash as the index names it and where it goes.
struct AssetDownload {
    std::string hash;
    std::filesystem::path destination;
};

// True when the address begins with one of the given prefixes, byte for byte.
bool url_has_prefix(std::string_view url, std::initializer_list<std::string_view> prefixes);

// Exactly 40 hexadecimal digits, either case.
bool is_sha1_hex(std::string_view text);

// The file's SHA-1 in lower-case hexadecimal, or the error of reading it.
Result<std::string> file_sha1_hex(const std::filesystem::path& path);

// Whether the file exists with the listed size and SHA-1; a check without a SHA-1 or
// size passes on that count.
bool file_matches(const std::filesystem::path& path, const DownloadCheck& check);

// What a download may print: curl's progress bar, only curl's own error line, or
// nothing (for threads that never report).
enum class DownloadNoise : uint8_t { Progress, Errors, Silent };

// Fetches address into destination through its part name and renames it there once
// the check passes. Refused before curl starts: an address outside the three
// prefixes ("onverwacht download-adres: {}"). Errors: "kon curl niet starten ({}).
// Curl hoort bij Windows 10 en 11", "downloaden van {} is mislukt. Heb je
// internet?", and "{} is niet goed binnengekomen: ..." for a size or SHA-1 that does
// not match. On any failure the part file is removed and destination is untouched.
Result<void> mojang_download(std::string_view url, const std::filesystem::path& destination, DownloadNoise noise,
                             const DownloadCheck& check = {});

// The version list and the description of the supported version, fetched into the
// folder as "manifest.json" and "version.json".
Result<MojangVersion> mojang_version_json(const std::filesystem::path& folder,
                                          DownloadNoise noise = DownloadNoise::Errors);

// Asset objects, 60 to a curl run. Entries whose hash is not 40 hexadecimal digits
// are skipped; every object that arrives is kept only when its SHA-1 is its hash.
// Returns how many objects are now in place.
size_t setup_download_with_curl(const std::vector<AssetDownload>& entries,
                                DownloadNoise noise = DownloadNoise::Errors);

// Whether children of the data preparation run without a console window: when the
// launcher runs the program (ZARN_DATA present, whatever its value).
bool hide_child_windows();
