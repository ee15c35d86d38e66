// The folders of an installation and the rules that keep the installer and the
// uninstaller to what is Zarn's own: an install goes only into a missing or empty
// folder or an existing installation; an uninstall removes only the files an install
// makes and the entries the launcher makes, and a folder only once it is empty.
#pragma once

#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

#include "base/error.h"

inline constexpr std::string_view kInstallRecordName = "install.json";

// LOCALAPPDATA + "Programs" + "Zarn Client" when LOCALAPPDATA is set, else the
// launcher's home folder + "Programs" + "Zarn Client". Creates nothing.
std::filesystem::path installer_dir();
// The folder of the program file; installer_dir() when that is unknown.
std::filesystem::path program_folder(const std::optional<std::filesystem::path>& program_file);

// Whether the folder holds "install.json" as a plain file: an installation.
bool is_installation(const std::filesystem::path& folder);

// The folder an install may use: missing, empty, or an installation. Otherwise (a
// folder with other things in it, a file) the refusal to show.
Result<void> install_folder_allowed(const std::filesystem::path& folder);

// The "version" of the folder's "install.json" (byte-order marks skipped); nothing
// when it cannot be read or has none.
std::optional<std::string> installed_version(const std::filesystem::path& folder);
// The "source" of the folder's "install.json": the source folder a developer's copy
// runs from; nothing when it cannot be read or has none.
std::optional<std::string> installed_source(const std::filesystem::path& folder);
// The update server's address: ZARN_UPDATE_URL, else the "update_url" that the
// program's "install.json" records; trimmed and without trailing '/'.
std::optional<std::string> update_base_url(const std::filesystem::path& program_file);

// The names an install writes into its folder, "install.json" left out.
std::vector<std::string> installed_file_names();

// Removes the files an install made in the installation folder, leaving the running
// program file and "install.json". Nothing is touched in a folder that is no
// installation; false then.
bool remove_install_files(const std::filesystem::path& folder, const std::filesystem::path& running_program);

// Removes the launcher's own entries from the home folder ("launcher.json" and its
// leftovers, "clients", "data", "zarn-account.json"); "local" is left to the late
// removal. Returns the entries that stay and are not Zarn's.
std::vector<std::filesystem::path> remove_launcher_entries(const std::filesystem::path& home,
                                                           const std::filesystem::path& local,
                                                           const std::filesystem::path& program_dir);

// The last removal, once the program has ended or is about to: the known entries of
// the local folder and then the folder when empty; in an installation folder the
// program file and "install.json" and then the folder when empty, and the
// "Programs" folder above it when that is the home folder's own and empty; in the
// full mode the home folder when empty.
void remove_after_end(const std::filesystem::path& program_dir, const std::filesystem::path& program_file,
                      const std::filesystem::path& local, const std::optional<std::filesystem::path>& home);

// Removes an empty folder; anything else stays.
void remove_if_empty(const std::filesystem::path& folder);
