/*
 * Turns typed text into a folder name in two steps. world_folder_clean_name works on the text
 * alone, and its empty and device checks come after the trimming, because trimming can leave
 * nothing or lay bare a device name. world_folder_name then tries numbers until the name is not
 * taken. Nothing is reserved on disk, so the answer holds only for the moment of the look.
 */
#include "singleplayer/world_folder_name.h"

#include <array>
#include <system_error>

#include "base/utf8.h"
#include "platform/files.h"

namespace {

bool is_name_white(char c) { return c == ' ' || c == '\t' || c == '\n' || c == '\r' || c == '\f' || c == '\v'; }

std::string_view trim_name_white(std::string_view text) {
    while (!text.empty() && is_name_white(text.front())) text.remove_prefix(1);
    while (!text.empty() && is_name_white(text.back())) text.remove_suffix(1);
    return text;
}

std::string ascii_upper(std::string_view text) {
    std::string out(text);
    for (char& c : out)
        if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 'a' + 'A');
    return out;
}

bool is_device_name(std::string_view name) {
    static constexpr std::array<std::string_view, 4> kPlain = {"CON", "PRN", "AUX", "NUL"};
    const std::string upper = ascii_upper(name);
    for (std::string_view device : kPlain)
        if (upper == device) return true;
    // "com1" to "com9" and "lpt1" to "lpt9" match; "com0" and "com10" stay ordinary names.
    return upper.size() == 4 && (upper.starts_with("COM") || upper.starts_with("LPT")) && upper[3] >= '1' &&
           upper[3] <= '9';
}

}  // namespace

std::string world_folder_clean_name(std::string_view desired) {
    std::string replaced;
    for (size_t pos = 0; pos < desired.size();) {
        const Utf8Char c = utf8_decode(desired, pos);
        const std::string_view bytes = desired.substr(pos, c.length);
        pos += c.length;
        const char32_t cp = c.code_point;
        const bool bad = cp < 32 || (cp >= 127 && cp <= 159) || cp == '<' || cp == '>' || cp == ':' || cp == '"' ||
                         cp == '/' || cp == '\\' || cp == '|' || cp == '?' || cp == '*';
        if (bad) replaced += '_';
        else if (c.valid) replaced += bytes;
        else replaced += kUtf8Replacement;
    }
    std::string_view name = trim_name_white(replaced);
    while (!name.empty() && name.back() == '.') name.remove_suffix(1);
    name = trim_name_white(name);
    if (name.empty()) return "Nieuwe wereld";
    // Windows opens the device for "con.txt" as well as for "con": the part before the
    // first dot decides.
    if (is_device_name(name.substr(0, name.find('.')))) return "_" + std::string(name) + "_";
    return std::string(name);
}

std::string world_folder_name(const std::filesystem::path& worlds_folder, std::string_view desired) {
    const std::string base = world_folder_clean_name(desired);
    // The entry itself is looked at, so a link that leads nowhere also counts as taken. A look
    // that fails counts as free, which lets the loop below end.
    const auto taken = [&](const std::string& name) {
        std::error_code error;
        return std::filesystem::exists(std::filesystem::symlink_status(worlds_folder / path_from_utf8(name), error));
    };
    if (!taken(base)) return base;
    // With "Base" and "Base (1)" taken the result is "Base (2)". The suffix adds no forbidden
    // character, so the name needs no second cleaning.
    for (uint64_t n = 1;; ++n) {
        std::string candidate = base + " (" + std::to_string(n) + ")";
        if (!taken(candidate)) return candidate;
    }
}
