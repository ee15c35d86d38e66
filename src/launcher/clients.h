// Client profiles: creating them, changing name, colour and preset, and reading and
// writing their options file. The caller holds the state lock.
#pragma once

#include <filesystem>
#include <optional>
#include <string>
#include <string_view>

#include "base/error.h"
#include "foundation/json.h"
#include "launcher/state.h"
#include "menu/options.h"

// The client's folder below the clients folder, only for an id that is one plain
// name (ASCII letters, digits, '_' and '-', at most 64 of them). Any other id (empty,
// ".", "..", a separator, a drive, a NUL) would name the clients folder itself or a
// place outside it, and has no folder.
std::optional<std::filesystem::path> client_folder(const LauncherState& state, std::string_view id);

Result<void> launcher_create_client(LauncherState& state, const JsonValue& body);
Result<void> launcher_update_client(LauncherState& state, const JsonValue& body);
Result<void> launcher_save_client_settings(LauncherState& state, const JsonValue& body);

// The options of the client's file (defaults when it is missing or unreadable).
GameOptions client_options(const LauncherState& state, std::string_view id);
JsonValue client_settings_json(const GameOptions& options);

// The default options with the preset's render distance and smooth lighting. "auto"
// takes the recommended preset when one is known, else "balanced", as does any
// unknown text.
GameOptions settings_apply_preset(std::string_view preset, std::optional<std::string_view> recommended);
bool is_preset_name(std::string_view preset);
