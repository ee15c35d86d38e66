/*
 * Writes and removes a desktop entry on the desktop or in the user's applications folder. The
 * location is worked out anew on each call from HOME, the XDG variables and user-dirs.dirs, so
 * removal meets the created file only while those stay the same. Creating escapes the paths,
 * replaces the file and makes it executable. Removing first looks for the mark line that creating
 * wrote.
 */
#include "platform/shortcuts.h"

#include <string>
#include <string_view>

#include "platform/env.h"
#include "platform/files.h"

namespace {

// The line that marks an entry as ours, so removal never takes someone else's file.
constexpr std::string_view kMark = "X-Zarn-Client=true";
constexpr std::string_view kFileName = "zarn-client.desktop";

// The other folders fall back to one below this, so without an absolute HOME shortcut_path has no
// answer for either place.
std::optional<std::filesystem::path> home() {
    const std::optional<std::string> text = env_get("HOME");
    if (!text || text->empty() || text->front() != '/') return std::nullopt;
    return path_from_utf8(*text);
}

std::filesystem::path config_dir(const std::filesystem::path& home_dir) {
    const std::optional<std::string> config = env_get("XDG_CONFIG_HOME");
    // A relative value is ignored as if the variable were not set; XDG_DATA_HOME is treated the
    // same way in shortcut_path.
    if (config && !config->empty() && config->front() == '/') return path_from_utf8(*config);
    return home_dir / ".config";
}

// XDG_DESKTOP_DIR of user-dirs.dirs ("$HOME/…" or an absolute path), else ~/Desktop.
std::filesystem::path desktop_dir(const std::filesystem::path& home_dir) {
    // A file that is missing or cannot be read is no error: the default at the end applies.
    const Result<std::string> text = file_read_all(config_dir(home_dir) / "user-dirs.dirs");
    if (text) {
        std::string_view rest = *text;
        while (!rest.empty()) {
            const size_t end = rest.find('\n');
            std::string_view line = rest.substr(0, end);
            // A last line without a line end gives npos: substr then takes all that remains, and
            // the empty rest ends the loop.
            rest = end == std::string_view::npos ? std::string_view() : rest.substr(end + 1);
            constexpr std::string_view kKey = "XDG_DESKTOP_DIR=\"";
            if (!line.starts_with(kKey) || !line.ends_with('"')) continue;
            // Drops the key and the closing quote: XDG_DESKTOP_DIR="$HOME/Bureau" leaves
            // $HOME/Bureau, and without its first 6 characters that is Bureau below the home
            // folder. The first usable line decides.
            std::string_view value = line.substr(kKey.size(), line.size() - kKey.size() - 1);
            // Escapes are not undone here, so a value that holds one is passed over.
            if (value.find('\\') != std::string_view::npos) continue;
            if (value.starts_with("$HOME/")) return home_dir / path_from_utf8(value.substr(6));
            if (value.starts_with('/')) return path_from_utf8(value);
        }
    }
    return home_dir / "Desktop";
}

// A value of a desktop entry: backslashes and line ends escaped.
std::string entry_value(std::string_view text) {
    std::string out;
    for (char c : text) {
        if (c == '\\') out += "\\\\";
        else if (c == '\n') out += "\\n";
        else if (c == '\r') out += "\\r";
        else if (c == '\t') out += "\\t";
        else out += c;
    }
    return out;
}

// One argument of an Exec line: always quoted, with the characters that the quoting
// rule names escaped, and '%' doubled so it is no field code.
std::string exec_argument(std::string_view text) {
    std::string out = "\"";
    for (char c : text) {
        if (c == '"' || c == '`' || c == '$' || c == '\\') out += '\\';
        // The second '%' comes from the line below: "50%" is written as "50%%".
        if (c == '%') out += '%';
        out += c;
    }
    out += '"';
    return out;
}

bool has_control(std::string_view text) {
    // The bytes must be unsigned: as signed values the UTF-8 bytes from 0x80 up would be negative
    // and count as control characters.
    for (unsigned char c : text) {
        if (c < 0x20 || c == 0x7f) return true;
    }
    return false;
}

}  // namespace

std::optional<std::filesystem::path> shortcut_path(ShortcutPlace place) {
    const std::optional<std::filesystem::path> home_dir = home();
    if (!home_dir) return std::nullopt;
    if (place == ShortcutPlace::Desktop) return desktop_dir(*home_dir) / kFileName;
    const std::optional<std::string> data = env_get("XDG_DATA_HOME");
    const std::filesystem::path data_dir =
        data && !data->empty() && data->front() == '/' ? path_from_utf8(*data) : *home_dir / ".local" / "share";
    return data_dir / "applications" / kFileName;
}

Result<void> shortcut_create(ShortcutPlace place, const ShortcutTarget& target) {
    const std::optional<std::filesystem::path> path = shortcut_path(place);
    if (!path) return other_error("de map voor snelkoppelingen is onbekend");
    const std::string program = path_to_utf8(target.program);
    // The Exec line has no escape for line ends: such a path cannot be started from it.
    if (has_control(program)) return other_error("het programmapad bevat een regeleinde");
    if (Result<void> made = dir_create_all(path->parent_path()); !made) return made;
    std::string text = "[Desktop Entry]\nType=Application\nVersion=1.0\nName=Zarn Client\n";
    text += "Comment=Zarn Client\n";
    // Two layers, in this order because a reader undoes the value escapes first and the quoting
    // second. The path /opt/a$b becomes "/opt/a\$b" by the quoting and "/opt/a\\$b" in the file.
    text += "Exec=" + entry_value(exec_argument(program)) + "\n";
    text += "Path=" + entry_value(path_to_utf8(target.folder)) + "\n";
    text += "Icon=" + entry_value(path_to_utf8(target.icon)) + "\n";
    text += "Terminal=false\nCategories=Game;\n";
    // shortcut_remove looks for the mark as a whole line with a line end on both sides, so it
    // needs the "\n" here and cannot be the first line.
    text += std::string(kMark) + "\n";
    if (Result<void> written = file_write_replace(*path, text); !written) return written;
    // Desktops start only entries that may be run.
    return file_set_executable(*path);
}

void shortcut_remove(ShortcutPlace place) {
    const std::optional<std::filesystem::path> path = shortcut_path(place);
    if (!path || !is_file(*path)) return;
    // Only the first 64 KiB are searched; an entry that cannot be read or has no mark there stays.
    const Result<std::string> text = file_read_prefix(*path, 64 * 1024);
    if (!text || text->find("\n" + std::string(kMark) + "\n") == std::string::npos) return;
    path_remove_quietly(*path);
}

Result<void> shortcut_pin_taskbar() { return other_error("vastzetten op de taakbalk kan hier niet"); }
