// Everything the player changes in the title menu goes through one action function:
// buttons carry an action code and an argument, and the click, key, character and
// wheel handlers feed the same function. An action changes the menu and may hand the
// frame loop one request. `now_nanos` is the monotonic time of the input, which tells
// a double click from two single ones.
#pragma once

#include <cstdint>
#include <optional>

#include "menu/title_menu.h"

// The public short link of the Minecraft EULA: shown on the consent screen and written
// into "eula.txt" beside the consent.
inline constexpr const char* kMinecraftEulaLink = "https://aka.ms/MinecraftEULA";
// The world data version this game plays; newer worlds never open, older ones ask first.
inline constexpr int32_t kOwnWorldDataVersion = 5023;
inline constexpr const char* kOwnGameVersion = "26.3";

std::optional<MenuRequest> title_menu_action(TitleMenu& menu, uint64_t action, uint64_t argument,
                                             uint64_t now_nanos);

// Opens a listed world by its data version: newer worlds are refused, older ones ask
// about a backup first, this version's start (through the EULA gate).
std::optional<MenuRequest> worlds_open_world(TitleMenu& menu, size_t index);

// Every world start passes here: with the EULA accepted the start goes to the frame
// loop under a progress screen, else it waits on the consent screen.
std::optional<MenuRequest> worlds_start_local_server(TitleMenu& menu, MenuRequest start);
