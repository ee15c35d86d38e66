/*
 * Reads and writes settings files so that damaged content neither stops the program nor gets
 * overwritten unseen. A read drops lines that are not UTF-8, and a file that exists but cannot be
 * read yields empty text and is remembered by path. The first write to such a path moves the old
 * file aside before the new text replaces it. Log lines and notices gather in state shared under
 * one mutex until the take functions collect them.
 */
#include "foundation/settings_file.h"

#include <mutex>
#include <set>
#include <utility>

#include "base/utf8.h"
#include "platform/clock.h"
#include "platform/files.h"

namespace {

// Shared by every thread that reads or writes a settings file (the boot thread reads
// the options for their language, the game thread the rest).
struct SettingsFileState {
    std::mutex mutex;
    std::set<std::filesystem::path> unreadable;  // to be moved aside before their first write
    std::set<std::filesystem::path> reported;    // bad lines already logged (a file is read more than once)
    std::vector<std::string> log_lines;
    std::vector<std::string> notices;
};

// A function-local static is built on first use, and the language makes that construction
// thread-safe, so any thread may be first.
SettingsFileState& settings_state() {
    static SettingsFileState state;
    return state;
}

std::string settings_name(const std::filesystem::path& path) { return path_to_utf8(path); }

}  // namespace

// Each line is tested together with its newline, and a bad one disappears whole. With an invalid
// second line of three, the text holds lines one and three and bad_lines holds 2, counted from 1
// as in the original file.
SettingsFileText settings_text_valid_lines(std::string_view bytes) {
    SettingsFileText out;
    out.text.reserve(bytes.size());
    size_t number = 0;
    while (!bytes.empty()) {
        ++number;
        const size_t end = bytes.find('\n');
        // The last line may lack a newline; it then takes all that is left and ends the loop.
        const std::string_view line = bytes.substr(0, end == std::string_view::npos ? bytes.size() : end + 1);
        bytes.remove_prefix(line.size());
        if (text_is_utf8(line)) out.text += line;
        else out.bad_lines.push_back(number);
    }
    return out;
}

std::string settings_file_read(const std::filesystem::path& path) {
    Result<std::string> bytes = file_read_capped(path, kSettingsFileMaxBytes);
    // A file that is not there is normal and gives empty text without a message. A link whose
    // target is missing does count as unreadable, hence the separate link test.
    if (!bytes && !path_exists(path) && !path_is_link(path)) return {};
    SettingsFileState& state = settings_state();
    if (!bytes) {
        std::lock_guard lock(state.mutex);
        // insert tells whether the path is new, so repeated failed reads are reported once.
        if (!state.unreadable.insert(path).second) return {};
        state.log_lines.push_back(settings_name(path) + " kan niet worden gelezen (" + bytes.error().message +
                                  "); de standaardwaarden gelden en het bestand wordt bij de eerste keer opslaan opzij gezet");
        state.notices.push_back(settings_name(path) + " kon niet worden gelezen: standaardinstellingen gebruikt");
        return {};
    }
    SettingsFileText valid = settings_text_valid_lines(*bytes);
    if (!valid.bad_lines.empty()) {
        std::string numbers;
        for (size_t line : valid.bad_lines) numbers += (numbers.empty() ? "" : ", ") + std::to_string(line);
        std::lock_guard lock(state.mutex);
        // Keyed by path alone: after one report, later reads still skip bad lines but log nothing
        // more about them.
        if (state.reported.insert(path).second)
            state.log_lines.push_back(settings_name(path) + ": regel " + numbers +
                                  " is geen UTF-8 en wordt overgeslagen; de andere regels gelden");
    }
    return std::move(valid.text);
}

namespace {

// Appends to the full name, so the extension stays visible. At second 500, label "kapot" gives
// "name.kapot-500", then tries 501 and so on up to 599. Dangling links count as taken.
Result<std::filesystem::path> free_name_beside(const std::filesystem::path& path, std::string_view label) {
    const uint64_t seconds = clock_unix_nanos() / 1'000'000'000;
    for (uint64_t n = seconds; n < seconds + 100; ++n) {
        std::filesystem::path aside = path;
        aside += "." + std::string(label) + "-" + std::to_string(n);
        if (!path_exists(aside) && !path_is_link(aside)) return aside;
    }
    return other_error("geen vrije naam naast " + path_to_utf8(path));
}

}  // namespace

Result<std::filesystem::path> file_move_aside(const std::filesystem::path& path) {
    const std::filesystem::path aside = TRY(free_name_beside(path, "kapot"));
    TRY(file_rename(path, aside));
    return aside;
}

// Unlike file_move_aside, this leaves the original in place.
Result<std::filesystem::path> file_copy_aside(const std::filesystem::path& path, std::string_view label) {
    const std::filesystem::path aside = TRY(free_name_beside(path, label));
    TRY(file_copy_replace(path, aside));
    return aside;
}

Result<void> settings_file_write(const std::filesystem::path& path, std::string_view text) {
    SettingsFileState& state = settings_state();
    {
        // The lock is held through the move, so two writers cannot both try to set the same file
        // aside.
        std::lock_guard lock(state.mutex);
        if (state.unreadable.contains(path)) {
            Result<std::filesystem::path> aside = file_move_aside(path);
            // If the move failed because the file has gone, nothing is left to preserve and the
            // write goes on. If it is still there, the write is refused and the path stays marked,
            // so the next save tries again.
            if (!aside && (path_exists(path) || path_is_link(path))) {
                state.log_lines.push_back(settings_name(path) + " niet opgeslagen: het oude bestand kan niet opzij (" +
                                          aside.error().message + ")");
                return std::move(aside).error();
            }
            if (aside) state.log_lines.push_back("Onleesbaar " + settings_name(path) + " bewaard als " + path_to_utf8(*aside));
            state.unreadable.erase(path);
        }
    }
    return file_write_replace(path, text);
}

// Hands over the gathered lines and leaves the list empty in one step under the lock, so each line
// is delivered once.
std::vector<std::string> settings_file_take_log_lines() {
    SettingsFileState& state = settings_state();
    std::lock_guard lock(state.mutex);
    return std::exchange(state.log_lines, {});
}

std::vector<std::string> settings_file_take_notices() {
    SettingsFileState& state = settings_state();
    std::lock_guard lock(state.mutex);
    return std::exchange(state.notices, {});
}
