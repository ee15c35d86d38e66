/*
 * Checks step by step whether the data folder can be used and returns the first problem as a Dutch
 * message, or nothing. The playable check covers the block list's version line, the entity and
 * item lists and the client jar; the full check runs it first and looks at the entity models only
 * when it passes.
 */
#include "gamedata/check_data.h"

#include "base/utf8.h"
#include "foundation/folders.h"
#include "gamedata/entity_models_setup.h"
#include "gamedata/game_version.h"
#include "gamedata/block_list.h"
#include "platform/files.h"

namespace fs = std::filesystem;

namespace {

// The header is short; a first line longer than this is of another format anyway,
// and only this much of it is shown.
constexpr size_t kFirstLineLimit = 4096;

}  // namespace

std::optional<std::string> check_data_folder(const fs::path& folder) {
    if (std::optional<std::string> reason = check_playable_data_folder(folder)) return reason;
    return entity_models_check(folder, geometry_facts_in_use());
}

std::optional<std::string> check_playable_data_folder(const fs::path& folder) {
    const fs::path blocks = folder / "blocks.txt";
    if (is_dir(blocks)) return "nog geen blokkenlijst";
    auto start = file_read_prefix(blocks, kFirstLineLimit);
    if (!start) return "nog geen blokkenlijst";
    std::string_view line = *start;
    // Without a line break in the prefix, all of it is compared with the header. A '\r' before the
    // break is dropped, so a list with Windows line endings passes too.
    if (const size_t end = line.find('\n'); end != std::string_view::npos) line = line.substr(0, end);
    if (line.ends_with('\r')) line.remove_suffix(1);
    if (line != block_list_header(kGameVersion)) return "blokkenlijst is van een andere versie (" + utf8_lossy(line) + ")";
    if (!is_file(folder / "entities.txt")) return "nog geen lijst van entity-soorten";
    if (!is_file(folder / "items.txt")) return "nog geen lijst van voorwerpen";
    if (is_dir(folder / "client-jar.txt")) return "client-jar.txt ontbreekt";
    auto jar_text = file_read_all(folder / "client-jar.txt");
    if (!jar_text) return "client-jar.txt ontbreekt";
    const std::string jar = client_jar_path_parse(utf8_lossy(*jar_text));
    const fs::path jar_path = path_from_utf8(jar);
    if (jar.empty() || !path_exists(jar_path)) return "de Minecraft-jar is weg: " + jar;
    // Only the file name is searched, so a version in a parent folder's name does not count.
    if (path_to_utf8(jar_path.filename()).find(kGameVersion) == std::string::npos)
        return "de texturen zijn niet van Minecraft " + std::string(kGameVersion);
    return std::nullopt;
}

std::optional<std::string> setup_check_data() { return check_data_folder(data_dir()); }
