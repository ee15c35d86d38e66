/*
 * Builds the create-world form, changes it and turns it into a request. The form is a plain value
 * held by the caller. create_world_act changes its settings or focus, create_world_buttons reads
 * the same settings for labels and enabled states, and create_world_settings makes the copy that
 * the create button hands on. Hardcore masks the stored difficulty and cheats in the labels, and
 * the cheats again in that copy. The stored choices themselves stay, so they show again once the
 * mode moves on.
 */
#include "menu/create_world.h"

#include <array>
#include <optional>

#include "base/terminal_text.h"

namespace {

constexpr const char* kNewWorldName = "Nieuwe wereld";
constexpr std::array<const char*, 4> kDifficulties = {"peaceful", "easy", "normal", "hard"};
constexpr std::array<const char*, 4> kWorldTypes = {"minecraft:normal", "minecraft:flat", "minecraft:large_biomes",
                                                    "minecraft:amplified"};
constexpr uint8_t kHardcore = 2;

std::optional<size_t> position_in(std::span<const char* const> list, const std::string& text) {
    for (size_t i = 0; i < list.size(); ++i) {
        if (text == list[i]) return i;
    }
    return std::nullopt;
}

// The next entry after `text`; a text outside the list counts as entry `unknown_as`.
std::string next_in(std::span<const char* const> list, const std::string& text, size_t unknown_as) {
    const size_t at = position_in(list, text).value_or(unknown_as);
    // The modulo wraps the last entry to the first: "hard" is entry 3, and (3 + 1) % 4 gives 0,
    // "peaceful".
    return list[(at + 1) % list.size()];
}

bool name_taken(std::span<const WorldEntry> worlds, const std::string& name) {
    for (const WorldEntry& world : worlds) {
        if (world.name == name) return true;
    }
    return false;
}

const char* on_off(bool on) { return on ? "Aan" : "Uit"; }

}  // namespace

MenuScreen::CreateWorld create_world_form(std::span<const WorldEntry> worlds) {
    MenuScreen::CreateWorld form;
    // Numbering starts at 2: with "Nieuwe wereld" and "Nieuwe wereld (2)" listed, the form opens
    // with "Nieuwe wereld (3)". The list is finite, so a free number is found.
    std::string name = kNewWorldName;
    // Each new candidate is checked against the whole list again: the worlds may be in any order.
    for (uint64_t n = 2; name_taken(worlds, name); ++n) name = std::string(kNewWorldName) + " (" + std::to_string(n) + ")";
    form.settings.name = std::move(name);
    form.settings.difficulty = "normal";
    form.settings.world_type = kWorldTypes[0];
    form.settings.structures = true;
    return form;
}

std::string game_mode_text(uint8_t game_mode) {
    switch (game_mode) {
        case 0: return "Survival";
        case 1: return "Creative";
        // Every value from 2 up reads as Hardcore here, while create_world_buttons and
        // create_world_settings test for exactly 2.
        default: return "Hardcore";
    }
}

std::string difficulty_text(const std::string& difficulty) {
    if (difficulty == "peaceful") return "Vredig";
    if (difficulty == "easy") return "Makkelijk";
    if (difficulty == "hard") return "Moeilijk";
    // Covers "normal" and any unknown text, in step with create_world_act, which counts an unknown
    // difficulty as entry 2, "normal".
    return "Normaal";
}

std::string world_type_text(const std::string& world_type) {
    if (world_type == "minecraft:flat") return "Superplat";
    if (world_type == "minecraft:large_biomes") return "Grote biomen";
    if (world_type == "minecraft:amplified") return "Versterkt";
    return "Standaard";
}

std::string game_mode_description(uint8_t game_mode) {
    switch (game_mode) {
        case 0: return "Zoek grondstoffen, bouw, overleef";
        case 1: return "Onbeperkt bouwen, vliegen, geen honger";
        // The escapes are the UTF-8 bytes of "één". A hex escape runs on through following hex
        // digits, so the literal works unsplit only because n is not one.
        default: return "Net als survival, maar \xC3\xA9\xC3\xA9n leven en altijd moeilijk";
    }
}

std::vector<MenuButton> create_world_buttons(const MenuScreen::CreateWorld& form, const MenuUnits& u) {
    const NewWorldSettings& f = form.settings;
    const bool hardcore = f.game_mode == kHardcore;
    const float cx = u.cx;
    // Two columns, each 150 wide, leave a gap of 10 around cx: cx - 155 to cx - 5 and cx + 5 to cx
    // + 155. Each code must match its case in create_world_act; 13 and 29 have no label and move
    // the focus.
    return {
        menu_button(u, 13, "", cx - 100, 52, 200),
        menu_button(u, 23, "Spelmodus: " + game_mode_text(f.game_mode), cx - 155, 84, 150),
        menu_button(u, 24, "Moeilijkheid: " + (hardcore ? std::string("Hardcore") : difficulty_text(f.difficulty)),
                    cx + 5, 84, 150, !hardcore),
        menu_button(u, 25, std::string("Cheats toestaan: ") + on_off(f.cheats && !hardcore), cx - 155, 108, 150,
                    !hardcore),
        menu_button(u, 26, "Wereldtype: " + world_type_text(f.world_type), cx + 5, 108, 150),
        menu_button(u, 27, std::string("Bouwwerken: ") + on_off(f.structures), cx - 155, 132, 150),
        menu_button(u, 28, std::string("Bonuskist: ") + on_off(f.bonus_chest), cx + 5, 132, 150),
        menu_button(u, 29, "", cx - 100, 176, 200),
        menu_button(u, 22, "Nieuwe wereld maken", cx - 155, u.h - 28, 150),
        menu_button(u, 12, "Annuleren", cx + 5, u.h - 28, 150),
    };
}

void create_world_act(MenuScreen::CreateWorld& form, uint64_t action) {
    NewWorldSettings& f = form.settings;
    switch (action) {
        case 13: form.focus = 0; break;
        // The sum is computed as int, so the cast back is needed; 2 goes to 0, Hardcore back to
        // Survival.
        case 23: f.game_mode = static_cast<uint8_t>((f.game_mode + 1) % 3); break;
        case 24: f.difficulty = next_in(kDifficulties, f.difficulty, 2); break;
        // Flips in any mode; during Hardcore the label and the handed-on copy ignore the flag.
        case 25: f.cheats = !f.cheats; break;
        case 26: f.world_type = next_in(kWorldTypes, f.world_type, 0); break;
        case 27: f.structures = !f.structures; break;
        case 28: f.bonus_chest = !f.bonus_chest; break;
        default:
            // Reached by 29 and above; lower codes without a case, such as 12 and 22, leave the
            // form untouched.
            if (action >= 23) form.focus = 1;
            break;
    }
}

NewWorldSettings create_world_settings(const MenuScreen::CreateWorld& form) {
    NewWorldSettings settings = form.settings;
    // Trimming serves only this test: a name with spaces around it is handed on with them.
    if (trim_white_space(settings.name).empty()) settings.name = kNewWorldName;
    if (settings.game_mode == kHardcore) settings.cheats = false;
    return settings;
}
