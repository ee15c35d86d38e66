/*
 * Creates and edits client profiles, each of which has an entry in the launcher's store and an
 * options file in a folder named after its id. Posted JSON is checked first, then the options file
 * is written, and the store is saved last. Presets are turned into concrete options at the moment
 * of writing, so the file holds plain values while the profile remembers the preset's name.
 * Reading falls back to parsing an empty text, which lets callers go on without a file.
 */
#include "launcher/clients.h"

#include <cmath>

#include "base/terminal_text.h"
#include "foundation/math.h"
#include "platform/files.h"
#include "platform/private_files.h"

namespace {

constexpr std::string_view kDefaultColor = "#C6F35E";
constexpr std::string_view kNoFolder = "deze client heeft geen eigen map";

bool valid_color(const JsonValue& body) {
    const std::string* color = json_index(body, "color").as_string();
    return color && color->size() == 7 && color->front() == '#';
}

std::string trimmed_member(const JsonValue& body, std::string_view key) {
    return std::string(trim_white_space(json_get_str(body, key)));
}

std::filesystem::path settings_path(const std::filesystem::path& folder) { return folder / kOptionsFileName; }

// The result of creating the folder is ignored because the write that follows fails, and reports
// it, if the folder is not there.
Result<void> write_options(const std::filesystem::path& folder, const GameOptions& options) {
    (void)dir_create_private(folder);
    return file_write_replace(settings_path(folder), options_to_text(options));
}

GameOptions read_options(const std::optional<std::filesystem::path>& folder) {
    if (!folder) return options_parse("");
    Result<std::string> text = file_read_all(settings_path(*folder));
    return options_parse(text ? *text : std::string());
}

// A number posted for a setting, cut toward zero into a signed 64-bit value.
int64_t setting_integer(double value) {
    // NaN has to go first: it fails both comparisons below, and casting it to an integer is
    // undefined.
    if (std::isnan(value)) return 0;
    // As a double this constant rounds up to 2^63, the first value that no longer fits, hence >=
    // and not >. Values in range lose their fraction: 2.9 gives 2 and -2.9 gives -2.
    if (value >= 9223372036854775807.0) return INT64_MAX;
    if (value <= -9223372036854775808.0) return INT64_MIN;
    return static_cast<int64_t>(value);
}

// What "auto" stands for on this computer, once the probe has told.
std::optional<std::string_view> recommended_for(const LauncherState& state) {
    if (!state.hardware) return std::nullopt;
    return recommended_preset(*state.hardware);
}

}  // namespace

// "custom", which launcher_save_client_settings stores, is not among these, so posting it back to
// launcher_update_client leaves preset and file alone.
bool is_preset_name(std::string_view preset) {
    return preset == "fps" || preset == "auto" || preset == "light" || preset == "quality" || preset == "balanced";
}

GameOptions settings_apply_preset(std::string_view preset, std::optional<std::string_view> recommended) {
    // Resolved before the branches, so "auto" with "light" recommended ends at render distance 8,
    // and without a recommendation at 16.
    if (preset == "auto") preset = recommended.value_or("balanced");
    GameOptions options = game_options_default();
    if (preset == "fps") {
        options.render_distance = 12;
        options.smooth_light = false;
    } else if (preset == "quality") {
        options.render_distance = 24;
        options.smooth_light = true;
    } else if (preset == "light") {
        options.render_distance = 8;
        options.smooth_light = false;
    } else {
        options.render_distance = 16;
        options.smooth_light = true;
    }
    return options;
}

std::optional<std::filesystem::path> client_folder(const LauncherState& state, std::string_view id) {
    if (id.empty() || id.size() > 64) return std::nullopt;
    for (char c : id) {
        const bool plain = (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '_' ||
                           c == '-';
        if (!plain) return std::nullopt;
    }
    return state.clients_dir / std::string(id);
}

// The checks come before anything touches the disk, and the profile joins the store only once its
// folder and options file exist. A failure on the way therefore leaves no profile without a file.
Result<void> launcher_create_client(LauncherState& state, const JsonValue& body) {
    const std::string name = trimmed_member(body, "name");
    if (name.empty()) return other_error("Geef je client een naam");
    const std::string* version = json_index(body, "version").as_string();
    // A version that is absent or not a string is accepted, and the profile gets the launcher's
    // own version further down. The loader is treated the same way.
    if (version && *version != kLauncherGameVersion)
        return other_error("Minecraft " + *version + " wordt nog niet ondersteund");
    const std::string* loader = json_index(body, "loader").as_string();
    if (loader && *loader != "zarn") return other_error("Deze soort client komt later");
    const std::string* preset_member = json_index(body, "preset").as_string();
    // An unknown preset becomes "auto" instead of an error. The profile keeps that word, while the
    // file gets the values it stands for now.
    const std::string preset = preset_member && is_preset_name(*preset_member) ? *preset_member : "auto";
    // The dereference relies on valid_color having found a string under the same key.
    const std::string color = valid_color(body) ? *json_index(body, "color").as_string() : std::string(kDefaultColor);

    ClientProfile client;
    client.id = random_hex_id(10);
    const std::filesystem::path folder = state.clients_dir / client.id;
    if (Result<void> made = dir_create_private(folder); !made)
        return other_error("kan de map niet maken: " + made.error().message);
    const GameOptions options = settings_apply_preset(preset, recommended_for(state));
    TRY(file_write_replace(settings_path(folder), options_to_text(options)));

    client.name = name;
    client.version = std::string(kLauncherGameVersion);
    client.loader = "zarn";
    client.preset = preset;
    client.color = color;
    client.server = state.store.servers.empty() ? "" : state.store.servers.front().address;
    client.created = unix_seconds_now();
    // Taken before the move below empties the profile; the new client becomes the selected one.
    state.store.selected_client = client.id;
    state.store.clients.push_back(std::move(client));
    launcher_save(state);
    return {};
}

// Each member is optional: an empty name, a colour that fails the check or an unknown preset
// leaves the old value standing.
Result<void> launcher_update_client(LauncherState& state, const JsonValue& body) {
    const std::string id = json_get_str(body, "id");
    ClientProfile* client = store_find_client(state.store.clients, id);
    if (!client) return other_error("client bestaat niet");
    if (std::string name = trimmed_member(body, "name"); !name.empty()) client->name = std::move(name);
    if (valid_color(body)) client->color = *json_index(body, "color").as_string();
    const std::string* preset = json_index(body, "preset").as_string();
    if (preset && is_preset_name(*preset)) {
        client->preset = *preset;
        const std::optional<std::filesystem::path> folder = client_folder(state, id);
        if (!folder) return other_error(std::string(kNoFolder));
        GameOptions options = settings_apply_preset(*preset, recommended_for(state));
        // Read before the file is replaced, to carry over the four personal settings below. The
        // rest returns to the defaults plus the preset: a file with fov 90 and render distance 20
        // that gets "light" ends with fov 90 and render distance 8.
        const GameOptions current = read_options(folder);
        options.fov = current.fov;
        options.sensitivity = current.sensitivity;
        options.invert_mouse = current.invert_mouse;
        options.gui_scale = current.gui_scale;
        TRY(write_options(*folder, options));
    }
    launcher_save(state);
    return {};
}

Result<void> launcher_save_client_settings(LauncherState& state, const JsonValue& body) {
    const std::string id = json_get_str(body, "id");
    ClientProfile* client = store_find_client(state.store.clients, id);
    if (!client) return other_error("client bestaat niet");
    const JsonObject* settings = json_index(body, "settings").as_object();
    if (!settings) return other_error("geen instellingen");
    const std::optional<std::filesystem::path> folder = client_folder(state, id);
    if (!folder) return other_error(std::string(kNoFolder));
    std::string extra;
    for (const JsonMember& member : *settings) {
        // A key holding a line end or '=' could smuggle a second setting into the file.
        if (member.key.find_first_of("\r\n=") != std::string::npos) continue;
        // The condition asks whether the member is a boolean, not whether it is true, so false is
        // written as well. Texts, nulls, lists and objects match neither branch and are skipped.
        if (const std::optional<bool> flag = member.value.as_bool()) {
            extra += member.key + "=" + (*flag ? "true" : "false") + "\n";
        } else if (const std::optional<double> number = member.value.as_number()) {
            extra += member.key + "=" + std::to_string(setting_integer(*number)) + "\n";
        }
    }
    // Merges as text: the posted lines follow the current ones, so {"fov": 80.7} adds "fov=80" at
    // the end. This relies on options_parse letting a later line win and on options_to_text ending
    // with a line end. Settings that were not posted keep their current value.
    const GameOptions merged = options_parse(options_to_text(read_options(folder)) + extra);
    TRY(write_options(*folder, merged));
    // Set only after the write succeeded, since the file may no longer match the preset named
    // before.
    client->preset = "custom";
    launcher_save(state);
    return {};
}

// Does not look the id up in the store; an id that client_folder refuses gives the same result as
// a missing file.
GameOptions client_options(const LauncherState& state, std::string_view id) {
    return read_options(client_folder(state, id));
}

// launcher_save_client_settings copies posted keys unchanged into the options text, so a key
// renamed here must still be one that options_parse knows if it is to be posted back.
JsonValue client_settings_json(const GameOptions& o) {
    JsonObject out;
    out.insert_or_assign("fov", JsonValue(o.fov));
    out.insert_or_assign("render_distance", JsonValue(o.render_distance));
    out.insert_or_assign("fps_limit", JsonValue(o.fps_limit));
    out.insert_or_assign("vsync", JsonValue(o.vsync));
    out.insert_or_assign("smooth_light", JsonValue(o.smooth_light));
    out.insert_or_assign("fullscreen", JsonValue(o.fullscreen));
    out.insert_or_assign("gui_scale", JsonValue(o.gui_scale));
    out.insert_or_assign("sensitivity", JsonValue(o.sensitivity));
    out.insert_or_assign("invert_mouse", JsonValue(o.invert_mouse));
    out.insert_or_assign("show_stats", JsonValue(o.show_stats));
    return JsonValue(std::move(out));
}
