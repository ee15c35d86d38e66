// Offline accounts and the choice of the active one. The caller holds the state lock.
#pragma once

#include <string>
#include <string_view>

#include "base/error.h"
#include "foundation/json.h"
#include "launcher/state.h"

inline constexpr std::string_view kBadPlayerName = "Een naam heeft 3 tot 16 tekens: letters, cijfers of _";

// Signs in with a player name ({"name": text}): selects the account of that name
// (ASCII case ignored) or adds an offline one; the first sign-in also makes the first
// client.
Result<void> launcher_offline_login(LauncherState& state, const JsonValue& body);
// The first client profile ("Zarn" for this game version) when the store has none, so
// that a first sign-in leaves something to play.
Result<void> launcher_make_first_client(LauncherState& state);
Result<void> launcher_select_account(LauncherState& state, std::string_view id);
void launcher_deselect_account(LauncherState& state);
void launcher_logout(LauncherState& state, std::string_view id);
