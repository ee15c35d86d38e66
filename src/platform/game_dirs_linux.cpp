/*
 * Builds the lists of folders to search for client jars, assets and Java runtimes on Linux, and
 * names the Java program and the platform key. The folders are joined from the given base texts
 * without looking at the disk, so a caller must expect entries that do not exist. A missing base
 * only drops the entries under it.
 */
#include "platform/game_dirs.h"

#include "platform/files.h"

namespace fs = std::filesystem;

// The Minecraft launcher keeps ".minecraft" in the home folder (the roaming folder
// here); ATLauncher and PrismLauncher keep their data in the freedesktop data folder
// (the local folder).

std::vector<ClientJarPlace> client_jar_places(const std::optional<std::string>& roaming,
                                              const std::optional<std::string>& local) {
    std::vector<ClientJarPlace> places;
    if (roaming) places.push_back({path_from_utf8(*roaming) / ".minecraft" / "versions", ClientJarNaming::Plain});
    if (local) {
        const fs::path base = path_from_utf8(*local);
        // Each entry pairs a folder with its launcher's naming, so version 1.20.1 is found here as
        // 1.20.1/client-1.20.1.jar.
        places.push_back({base / "ATLauncher" / "libraries" / "net" / "minecraft" / "client", ClientJarNaming::ClientPrefix});
        places.push_back({base / "PrismLauncher" / "libraries" / "com" / "mojang" / "minecraft",
                          ClientJarNaming::MinecraftInfix});
    }
    return places;
}

std::vector<fs::path> asset_store_places(const std::optional<std::string>& roaming,
                                         const std::optional<std::string>& local) {
    std::vector<fs::path> places;
    if (roaming) places.push_back(path_from_utf8(*roaming) / ".minecraft" / "assets");
    if (local) {
        places.push_back(path_from_utf8(*local) / "ATLauncher" / "assets");
        places.push_back(path_from_utf8(*local) / "PrismLauncher" / "assets");
    }
    return places;
}

std::vector<fs::path> java_runtime_roots(const std::optional<std::string>& roaming,
                                         const std::optional<std::string>& local) {
    std::vector<fs::path> roots;
    // The order is the search order: ATLauncher's runtimes come before the Minecraft launcher's,
    // the reverse of the asset stores.
    if (local) roots.push_back(path_from_utf8(*local) / "ATLauncher" / "runtimes" / "minecraft");
    if (roaming) roots.push_back(path_from_utf8(*roaming) / ".minecraft" / "runtime");
    return roots;
}

fs::path java_program_in(const fs::path& runtime_top) { return runtime_top / "bin" / "java"; }

std::string_view java_runtime_platform() { return "linux"; }
