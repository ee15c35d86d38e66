/*
 * Turns environment variables into folder paths and a service address, falling back step by step
 * when one is missing or unusable, and adds small independent helpers for paths, messages and text
 * fields.
 */
#include "foundation/folders.h"

#include "platform/env.h"
#include "platform/error_box.h"

UserHomeDirs user_home_dirs() {
    UserHomeDirs dirs;
    dirs.app_data = env_get("APPDATA");
    if (!dirs.app_data) dirs.app_data = env_get("HOME");
    dirs.local_app_data = env_get("LOCALAPPDATA");
    if (!dirs.local_app_data) {
        auto xdg = env_get("XDG_DATA_HOME");
        if (xdg && !xdg->empty()) {
            dirs.local_app_data = std::move(xdg);
        } else if (auto home = env_get("HOME"); home && !home->empty()) {
            // An empty HOME is skipped, because appending to it would name "/.local/share" at the
            // filesystem root.
            dirs.local_app_data = *home + "/.local/share";
        }
    }
    return dirs;
}

std::filesystem::path data_dir() {
    auto value = env_get("ZARN_DATA");
    if (value && !value->empty()) return std::filesystem::path(*value);
    return std::filesystem::path("tovi-data");
}

std::filesystem::path path_make_absolute(const std::filesystem::path& path) {
    if (path.is_absolute()) return path;
    auto here = current_dir();
    if (!here.ok()) return path;
    return std::filesystem::path(here.value()) / path;
}

std::string vendor_base_url() {
    auto value = env_get("ZARN_UPDATE_URL");
    if (!value) return std::string(kVendorBaseUrl);
    std::string_view text = *value;
    // Spelled out rather than left to std::isspace, which follows the locale and must not be given
    // negative chars.
    const auto is_blank = [](char c) { return c == ' ' || c == '\t' || c == '\n' || c == '\r' || c == '\f' || c == '\v'; };
    while (!text.empty() && is_blank(text.front())) text.remove_prefix(1);
    while (!text.empty() && is_blank(text.back())) text.remove_suffix(1);
    while (!text.empty() && text.back() == '/') text.remove_suffix(1);
    if (text.size() < 4 || !text.starts_with("http")) return std::string(kVendorBaseUrl);
    return std::string(text);
}

void show_error_box(std::string_view message) { platform_error_box("Zarn Client", message); }

std::string replace_tabs_and_newlines(std::string_view text) {
    std::string out(text);
    // One byte replaces one byte, so the length stays the same and CR LF gives two spaces.
    for (char& c : out)
        if (c == '\t' || c == '\n' || c == '\r') c = ' ';
    return out;
}
