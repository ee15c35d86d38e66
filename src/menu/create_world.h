// The create-world form: how it opens, its buttons, what its switches change and the
// request its create button hands on. It lives only in the title menu's screen and
// writes nothing to disk; singleplayer makes the world.
#pragma once

#include <span>
#include <string>
#include <vector>

#include "menu/menu_screen.h"
#include "menu/title_layout.h"
#include "menu/world_entry.h"

// A fresh form whose name ("Nieuwe wereld", else "Nieuwe wereld (n)") no listed world has.
MenuScreen::CreateWorld create_world_form(std::span<const WorldEntry> worlds);

std::string game_mode_text(uint8_t game_mode);
std::string difficulty_text(const std::string& difficulty);
std::string world_type_text(const std::string& world_type);
// The line under the form that says what the chosen mode means.
std::string game_mode_description(uint8_t game_mode);

std::vector<MenuButton> create_world_buttons(const MenuScreen::CreateWorld& form, const MenuUnits& u);

// Codes 13 and 23 to 29 on the form (every unnamed code from 23 up focuses the seed).
void create_world_act(MenuScreen::CreateWorld& form, uint64_t action);

// What the create button hands on: a blank name becomes "Nieuwe wereld", Hardcore
// drops cheats; everything else exactly as typed.
NewWorldSettings create_world_settings(const MenuScreen::CreateWorld& form);
