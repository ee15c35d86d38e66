/*
 * Lists where launchers on Windows keep client jars, assets and Java runtimes, as paths joined
 * from the caller's base folders without checking the disk. Client jars and asset stores depend on
 * the roaming folder alone; only the runtime roots also use the local one. The base texts are
 * UTF-8 and pass through path_from_utf8 before anything is joined to them.
 */
#include "platform/game_dirs.h"

#include "platform/files.h"

namespace fs = std::filesystem;

// Every launcher keeps its files in the roaming folder (APPDATA); the Microsoft Store
// launcher keeps its runtimes in its package cache under the local folder.

std::vector<ClientJarPlace> client_jar_places(const std::optional<std::string>& roaming,
                                              const std::optional<std::string>&) {
    std::vector<ClientJarPlace> places;
    // With no roaming folder the list is empty even when the local folder is known, since that
    // parameter is unused here.
    if (!roaming) return places;
    const fs::path base = path_from_utf8(*roaming);
    places.push_back({base / ".minecraft" / "versions", ClientJarNaming::Plain});
    places.push_back({base / "ATLauncher" / "libraries" / "net" / "minecraft" / "client", ClientJarNaming::ClientPrefix});
    places.push_back({base / "PrismLauncher" / "libraries" / "com" / "mojang" / "minecraft",
                      ClientJarNaming::MinecraftInfix});
    return places;
}

std::vector<fs::path> asset_store_places(const std::optional<std::string>& roaming,
                                         const std::optional<std::string>&) {
    std::vector<fs::path> places;
    if (!roaming) return places;
    const fs::path base = path_from_utf8(*roaming);
    places.push_back(base / ".minecraft" / "assets");
    places.push_back(base / "ATLauncher" / "assets");
    places.push_back(base / "PrismLauncher" / "assets");
    return places;
}

std::vector<fs::path> java_runtime_roots(const std::optional<std::string>& roaming,
                                         const std::optional<std::string>& local) {
    std::vector<fs::path> roots;
    if (roaming) {
        roots.push_back(path_from_utf8(*roaming) / "ATLauncher" / "runtimes" / "minecraft");
        roots.push_back(path_from_utf8(*roaming) / ".minecraft" / "runtime");
    }
    // Tested apart from roaming, so with only the local folder known this is the single root; with
    // both known it is searched last.
    if (local)
        roots.push_back(path_from_utf8(*local) / "Packages" / "Microsoft.4297127D64EC6_8wekyb3d8bbwe" / "LocalCache" /
                        "Local" / "runtime");
    return roots;
}

fs::path java_program_in(const fs::path& runtime_top) { return runtime_top / "bin" / "java.exe"; }

std::string_view java_runtime_platform() { return "windows-x64"; }
