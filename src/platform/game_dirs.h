// Where other Minecraft launchers keep game files and Java runtimes on this operating
// system, and how a Java runtime names its program here. Only these folders of other
// launchers are ever looked at; nothing else of their layout is relied on.
//
// The base folders come from the caller (the roaming and local folders of the user,
// either possibly unknown); a place whose base is unknown is left out.
#pragma once

#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

// How a launcher names the client jar of version v inside the folder v.
enum class ClientJarNaming {
    Plain,          // ".minecraft": v/"{v}.jar"
    ClientPrefix,   // ATLauncher: v/"client-{v}.jar"
    MinecraftInfix, // PrismLauncher: v/"minecraft-{v}-client.jar"
};

struct ClientJarPlace {
    std::filesystem::path versions;  // the folder whose subfolders are versions
    ClientJarNaming naming;
};

// The jar folders of the Minecraft launcher, ATLauncher and PrismLauncher.
std::vector<ClientJarPlace> client_jar_places(const std::optional<std::string>& roaming,
                                              const std::optional<std::string>& local);

// The asset stores (folders holding "indexes" and "objects"), in search order.
std::vector<std::filesystem::path> asset_store_places(const std::optional<std::string>& roaming,
                                                      const std::optional<std::string>& local);

// The launchers' Java runtime roots, in search order; a runtime lies three folder
// levels below a root.
std::vector<std::filesystem::path> java_runtime_roots(const std::optional<std::string>& roaming,
                                                      const std::optional<std::string>& local);

// The program of a runtime below its top folder ("bin/java" or "bin\java.exe").
std::filesystem::path java_program_in(const std::filesystem::path& runtime_top);

// The key of this system in Mojang's list of Java runtimes.
std::string_view java_runtime_platform();
