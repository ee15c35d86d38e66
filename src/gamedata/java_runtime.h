// Finding a Java runtime that runs the game's server (version 25 or newer) on this
// computer, or downloading Mojang's own runtime into the data folder.
#pragma once

#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>

#include "base/error.h"
#include "foundation/folders.h"
#include "gamedata/progress.h"

struct JavaRuntime {
    uint32_t major = 0;
    // Always an absolute path: a runtime found on PATH is kept by the full name of the
    // program that answered the version probe, so the program probed is the one run.
    std::filesystem::path exe;
};

inline constexpr std::string_view kDefaultJavaComponent = "java-runtime-epsilon";
inline constexpr std::string_view kJavaCompleteMarker = ".zarn-compleet";
inline constexpr std::string_view kJavaRuntimeListPath =
    "v1/products/java-runtime/2ec0cc96c44e5a76b9c8b7c39df7210883d12871/all.json";

// The major version of a Java version text ("25" -> 25, "21.0.7" -> 21,
// "1.8.0_392" -> 8), or nothing.
std::optional<uint32_t> java_major_version(std::string_view version);
// The version of a runtime's "release" text: the first JAVA_VERSION= line only.
std::optional<uint32_t> java_release_version(std::string_view release_text);
// The version in the output of "java -version": the first quoted text.
std::optional<uint32_t> java_probe_version(std::string_view output);

// The own runtime folder: the data folder made absolute, "runtime",
// "java-runtime-epsilon".
std::filesystem::path java_runtime_dir();

// The runtime of the own folder when it is marked complete and usable.
std::optional<JavaRuntime> java_runtime_complete();

// The newest runtime of the own folder, the launchers' runtime folders and the
// "java" on PATH, when it is version 25 or newer.
std::optional<JavaRuntime> java_find_runtime(const UserHomeDirs& homes);

// Downloads the component (the default one when not given) from Mojang's runtime
// service into the own runtime folder, checking each file's size and SHA-1. The two
// lists are left in the scratch folder. On failure the own runtime folder is as it
// was before and no half-downloaded runtime is left anywhere.
Result<JavaRuntime> java_download_runtime(const std::filesystem::path& scratch,
                                          const std::optional<std::string>& component, const ProgressOut& out);

// The message for a machine without a usable Java where the download failed too: the
// missing Java first, since that is what the player can act on, and then why it
// could not be fetched (that text holds an address and curl's reason).
std::string java_missing_error(std::string_view fetch_error);

// "kon Java niet starten: {}".
std::string java_start_error(std::string_view os_error);
