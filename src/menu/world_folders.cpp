/*
 * Finds the folders worlds are kept in, turns a folder's subfolders into world entries, reads the
 * EULA consent and deletes a world. The menu calls the scan once per saves folder, and the
 * resulting entry, with its saves folder and folder name, is what deletion later builds its path
 * from. Deletion checks that path against the disk again, since it may have changed after the
 * scan.
 */
#include "menu/world_folders.h"

#include "base/terminal_text.h"
#include "base/utf8.h"
#include "foundation/folders.h"
#include "menu/level_dat.h"
#include "platform/files.h"

namespace {

constexpr const char* kNotAWorld = "dit is geen wereldmap";

}  // namespace

std::filesystem::path saves_dir() { return path_make_absolute(data_dir()) / "saves"; }

std::filesystem::path singleplayer_dir() { return path_make_absolute(data_dir()) / "singleplayer"; }

std::optional<std::filesystem::path> launcher_saves_dir() {
    const UserHomeDirs homes = user_home_dirs();
    if (!homes.app_data) return std::nullopt;
    return path_from_utf8(*homes.app_data) / ".minecraft" / "saves";
}

bool eula_text_accepts(std::string_view text) {
    // One matching line is enough, and a later "eula=false" does not undo it. "#eula=true" and
    // "eula = true" do not match.
    while (!text.empty()) {
        const size_t end = text.find('\n');
        std::string_view line = text.substr(0, end);
        if (trim_white_space(line) == "eula=true") return true;
        // The last line may lack a newline. Without this break npos + 1 would wrap to 0, nothing
        // would be removed and the loop would not end.
        if (end == std::string_view::npos) break;
        text.remove_prefix(end + 1);
    }
    return false;
}

bool eula_accepted() {
    Result<std::string> text = file_read_all(singleplayer_dir() / "eula.txt");
    // Text that is not UTF-8 cannot hold the consent line in any form the server reads.
    return text && text_is_utf8(*text) && eula_text_accepts(*text);
}

void list_worlds(std::vector<WorldEntry>& worlds, const std::filesystem::path& worlds_folder, bool from_launcher,
                 std::vector<std::string>* log_lines) {
    std::optional<std::vector<std::filesystem::path>> folders = fs_list_subdirs(worlds_folder);
    if (!folders) return;
    for (const std::filesystem::path& folder : *folders) {
        // A folder that gives no entry is skipped without stopping the scan.
        std::optional<WorldEntry> entry = read_level_dat(worlds_folder, path_to_utf8(folder.filename()), from_launcher);
        if (entry) {
            worlds.push_back(std::move(*entry));
            continue;
        }
        // Something else under the name (a FIFO, a device): refused unread, and said.
        const std::filesystem::path level_dat = folder / "level.dat";
        if (log_lines && path_exists(level_dat) && !is_file(level_dat))
            log_lines->push_back("Wereld overgeslagen: " + path_to_utf8(level_dat) + " is geen gewoon bestand");
    }
}

Result<void> world_delete(const WorldEntry& world) {
    const std::string& name = world.folder;
    // The name must be a single path component, or the joined path below could name the saves
    // folder itself or something outside it.
    if (name.empty() || name == "." || name == ".." || name.find_first_of("/\\") != std::string::npos) {
        return other_error(kNotAWorld);
    }
    const std::filesystem::path folder = world.saves_folder / path_from_utf8(name);
    if (!is_file(folder / "level.dat")) return other_error(kNotAWorld);
    // A link stands for a world kept elsewhere: removing it must not empty that folder.
    if (path_is_link(folder)) {
        // Handled before the comparison of real paths, where a link would resolve to its target
        // and be refused when that lies elsewhere.
        Result<void> removed = path_remove_all(folder);
        if (!removed) return removed.error();
        return {};
    }
    Result<std::filesystem::path> real_folder = path_real(folder);
    Result<std::filesystem::path> real_parent = path_real(world.saves_folder);
    // Both sides are resolved, so a saves folder that is itself reached through a link still
    // matches. A path that cannot be resolved is refused as well.
    if (!real_folder || !real_parent || real_folder->parent_path() != *real_parent) return other_error(kNotAWorld);
    return path_remove_all(folder);
}
