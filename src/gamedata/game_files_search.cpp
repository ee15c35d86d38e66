/*
 * Looks through the game's folders on this computer for the client jar of the wanted version and
 * for the Dutch language file. For the jar, folders with purely numeric version names become a
 * sorted list of candidates, from which the one equal to kGameVersion is taken. For the language
 * file, each asset store's indexes are tried from the highest name down, and the hash found there
 * leads to the object that is copied into the data folder. Places that are absent or unreadable
 * are passed over, and finding nothing gives an empty result, not an error.
 */
#include "gamedata/game_files_search.h"

#include <algorithm>
#include <charconv>

#include "foundation/json.h"
#include "gamedata/game_version.h"
#include "gamedata/mojang.h"
#include "platform/files.h"
#include "platform/game_dirs.h"

namespace fs = std::filesystem;

namespace {

std::string jar_name(ClientJarNaming naming, const std::string& version) {
    switch (naming) {
        case ClientJarNaming::Plain: return version + ".jar";
        case ClientJarNaming::ClientPrefix: return "client-" + version + ".jar";
        case ClientJarNaming::MinecraftInfix: return "minecraft-" + version + "-client.jar";
    }
    return version + ".jar";
}

// Component by component, each compared as text.
bool path_less(const fs::path& a, const fs::path& b) {
    return std::lexicographical_compare(a.begin(), a.end(), b.begin(), b.end(),
                                        [](const fs::path& x, const fs::path& y) { return x.native() < y.native(); });
}

bool is_digit(char c) { return c >= '0' && c <= '9'; }

}  // namespace

// "1.21.4" gives {1, 21, 4}. Names with anything but digits between the dots, such as "1.21-pre1",
// give nothing, and so do "", "1." and "1..2" with their empty parts.
std::optional<std::vector<uint32_t>> version_folder_numbers(std::string_view name) {
    std::vector<uint32_t> numbers;
    size_t start = 0;
    while (true) {
        const size_t end = name.find('.', start);
        std::string_view part = name.substr(start, end == std::string_view::npos ? std::string_view::npos : end - start);
        if (part.empty() || !std::all_of(part.begin(), part.end(), is_digit)) return std::nullopt;
        uint32_t value = 0;
        auto [stop, ec] = std::from_chars(part.data(), part.data() + part.size(), value);
        // Digits alone can still be too large: 4294967296 does not fit 32 bits and makes the whole
        // name invalid.
        if (ec != std::errc() || stop != part.data() + part.size()) return std::nullopt;
        numbers.push_back(value);
        if (end == std::string_view::npos) return numbers;
        start = end + 1;
    }
}

std::vector<ClientJarCandidate> client_jar_candidates(const UserHomeDirs& homes) {
    std::vector<ClientJarCandidate> candidates;
    for (const ClientJarPlace& place : client_jar_places(homes.app_data, homes.local_app_data)) {
        // A folder that can't be listed counts as empty, so a launcher that isn't installed simply
        // adds no candidates.
        for (const fs::path& folder : fs_list_subdirs(place.versions).value_or(std::vector<fs::path>{})) {
            const std::string name = path_to_utf8(folder.filename());
            auto numbers = version_folder_numbers(name);
            if (!numbers) continue;
            // The jar is named after its folder: "1.21.4" with ClientPrefix asks for
            // "client-1.21.4.jar".
            fs::path jar = folder / path_from_utf8(jar_name(place.naming, name));
            if (is_file(jar)) candidates.push_back({std::move(*numbers), std::move(jar)});
        }
    }
    std::sort(candidates.begin(), candidates.end(), [](const ClientJarCandidate& a, const ClientJarCandidate& b) {
        // Compares number by number, so 1.9 comes before 1.21, which text order would reverse. The
        // path only breaks ties, which keeps the order fixed when several places hold the same
        // version.
        if (a.version != b.version) return a.version < b.version;
        return path_less(a.jar, b.jar);
    });
    return candidates;
}

std::optional<fs::path> find_client_jar(const UserHomeDirs& homes) {
    // The numbers have to agree in count too: {1, 21} is not {1, 21, 0}. Of several jars of this
    // version the one with the lowest path wins.
    const auto wanted = version_folder_numbers(kGameVersion);
    for (const ClientJarCandidate& candidate : client_jar_candidates(homes))
        if (candidate.version == wanted) return candidate.jar;
    return std::nullopt;
}

// Orders runs of digits by value and all else by byte, so "5.json" comes before "17.json".
bool asset_index_name_less(std::string_view a, std::string_view b) {
    size_t i = 0, j = 0;
    while (i < a.size() && j < b.size()) {
        if (is_digit(a[i]) && is_digit(b[j])) {
            size_t i_end = i, j_end = j;
            while (i_end < a.size() && is_digit(a[i_end])) ++i_end;
            while (j_end < b.size() && is_digit(b[j_end])) ++j_end;
            // Leading zeros do not change a number's value.
            std::string_view x = a.substr(i, i_end - i), y = b.substr(j, j_end - j);
            while (x.size() > 1 && x.front() == '0') x.remove_prefix(1);
            while (y.size() > 1 && y.front() == '0') y.remove_prefix(1);
            // Without leading zeros the longer run is the larger number, and runs of equal length
            // compare as text. Nothing is converted, so a run of any length can't overflow.
            if (x.size() != y.size()) return x.size() < y.size();
            if (x != y) return x < y;
            i = i_end;
            j = j_end;
        } else {
            // Compared unsigned, so bytes above 127 come after ASCII whether or not char is
            // signed.
            if (a[i] != b[j]) return static_cast<unsigned char>(a[i]) < static_cast<unsigned char>(b[j]);
            ++i;
            ++j;
        }
    }
    if ((a.size() - i) != (b.size() - j)) return a.size() - i < b.size() - j;
    // Reached by names that differ only in leading zeros, such as "01" and "1". Text order
    // separates them, so only identical names count as equal.
    return a < b;
}

std::optional<fs::path> setup_fetch_language_file(const UserHomeDirs& homes, const fs::path& data_folder) {
    if (!homes.app_data) return std::nullopt;
    const std::string key = "minecraft/lang/nl_nl.json";
    for (const fs::path& store : asset_store_places(homes.app_data, homes.local_app_data)) {
        std::vector<fs::path> indexes = fs_list_entries(store / "indexes");
        std::sort(indexes.begin(), indexes.end(), [](const fs::path& a, const fs::path& b) {
            return asset_index_name_less(path_to_utf8(a.filename()), path_to_utf8(b.filename()));
        });
        // Walks the ascending list backwards: 24, 17, 5. An index that fails at any step gives way
        // to the next lower one, and after the last of them the next store is tried.
        for (auto it = indexes.rbegin(); it != indexes.rend(); ++it) {
            auto text = file_read_all(*it);
            if (!text) continue;
            auto index = json_parse(*text);
            if (!index) continue;
            const std::string* hash = json_index(json_index(json_index(*index, "objects"), key), "hash").as_string();
            // The hash becomes a path: only a real SHA-1 may, so "../" can never
            // reach another file, and the object must be the one the hash names.
            if (!hash || !is_sha1_hex(*hash)) continue;
            // An object lies in a folder named after the first two characters of its hash:
            // "ab12..." is found under "ab".
            const fs::path object = store / "objects" / path_from_utf8(hash->substr(0, 2)) / path_from_utf8(*hash);
            if (!file_matches(object, {*hash, std::nullopt})) continue;
            // Returns the place in the store the text came from, not the copy. If copying fails,
            // the search goes on.
            if (file_copy_replace(object, data_folder / "lang.json")) return object;
        }
    }
    return std::nullopt;
}

fs::path assets_dir(std::string_view relative) { return data_dir() / "assets" / path_from_utf8(relative); }
