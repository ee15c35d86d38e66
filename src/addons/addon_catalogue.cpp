/*
 * Holds the fixed table of addons and turns a player's on/off choices into a set of addon indices,
 * into settings text and back. Loading starts from the defaults and lays the file's lines over
 * them, while saving writes the whole catalogue out again. The set records only the player's wish;
 * addon_is_active combines it with the table's availability flag and the server's rules. Display
 * texts are looked up by keys built from the addon's id, with the table's Dutch text as fallback.
 */
#include "addons/addon_catalogue.h"

#include <string>

#include "addons/key_value_lines.h"
#include "addons/server_rules.h"
#include "base/utf8.h"
#include "foundation/settings_file.h"
#include "platform/file_write.h"
#include "platform/files.h"
#include "ui/own_texts.h"

// Row position and the last field, the index, are separate numberings: outline sits in row 8 but
// has index 13, so kRowOfIndex[13] is 8. Moving or inserting a row means updating kRowOfIndex too.
// The three flags are, in order, available, has_settings and default_on.
const std::array<AddonInfo, kAddonCount> kAddonCatalogue = {{
    {"minimap", "Minimap", "Kaart", "Radar, grotweergave, mobs en items", 0xF002, true, true, true, 0},
    {"worldmap", "Wereldkaart", "Kaart", "Alles wat je verkend hebt, op M", 0xF003, true, false, true, 1},
    {"waypoints", "Waypoints", "Kaart", "B: plek onthouden, met afstand in beeld", 0xF004, true, true, true, 2},
    {"hud", "HUD", "HUD", "Fps, effecten, harnas en meer", 0xF005, true, true, true, 3},
    {"zoom", "Zoom", "Beeld", "Inzoomen met C, verder met het wiel", 0xF006, true, false, true, 4},
    {"fullbright", "Fullbright", "Beeld", "Alles helder, ook in grotten", 0xF007, true, false, false, 5},
    {"freelook", "Vrij rondkijken", "Beeld", "Camera om je heen draaien met Alt", 0xF008, true, false, true, 6},
    {"crosshair", "Crosshair", "Beeld", "Vorm, kleur en grootte van het vizier", 0xF009, true, true, false, 7},
    {"outline", "Blokrand en treffers", "Beeld", "Kleur van de blokrand en treffers, minder schudden", 0xF005, true,
     true, false, 13},
    {"motionblur", "Motion blur", "Beeld", "Vloeiend vervagen als je draait", 0xF008, true, true, false, 14},
    {"hits", "Treffers", "Beeld", "Zien dat je raakt en geraakt wordt, zoals in Minecraft", 0xF009, true, true, true,
     18},
    {"dragonfight", "Drakengevecht", "Beeld", "Schokken, een lucht die meedoet en je tijd tegen de draak", 0xF017,
     true, true, true, 19},
    {"itemphysics", "Itemfysica", "Beeld", "Voorwerpen vallen plat op de grond", 0xF017, true, false, false, 15},
    {"togglesprint", "Toggle sprint", "Gemak", "Ctrl één keer: blijven sprinten", 0xF00A, true, false, false, 8},
    {"togglesneak", "Toggle sneak", "Gemak", "Shift één keer: blijven sluipen", 0xF00A, true, false, false, 12},
    {"durability", "Bijna kapot", "Gemak", "Waarschuwing, en vervangen uit je inventory", 0xF00F, true, true, false,
     16},
    {"screenshots", "Screenshots", "Gemak", "F2, daarna bekijken en kopiëren", 0xF00B, true, true, true, 9},
    {"profiles", "Profielen", "Gemak", "Andere instellingen per server", 0xF00C, false, false, false, 10},
    {"chat", "Chat-extra's", "Chat", "Tijden, dubbele berichten samen, kopiëren", 0xF00D, true, true, false, 11},
    {"autogg", "Auto-GG", "Chat", "Zegt gg als een potje afgelopen is", 0xF00D, true, true, false, 17},
}};

namespace {

// Catalogue row by addon index.
constexpr std::array<uint8_t, kAddonCount> kRowOfIndex = {0, 1, 2, 3, 4, 5, 6, 7, 13, 16,
                                                          17, 18, 14, 8, 9, 12, 15, 19, 10, 11};

}  // namespace

const AddonInfo* addon_info_of_index(uint8_t index) {
    // This check keeps the read of kRowOfIndex in bounds, as a uint8_t can hold values up to 255.
    if (index >= kAddonCount) return nullptr;
    return &kAddonCatalogue[kRowOfIndex[index]];
}

// The comparison is case-sensitive and uses the id, not the display name: "hud" is found, "HUD" is
// not. The pointer leads into the static table, so callers never free it.
const AddonInfo* addon_info_of_id(std::string_view id) {
    for (const AddonInfo& info : kAddonCatalogue)
        if (info.id == id) return &info;
    return nullptr;
}

AddonSet addons_default_set() {
    AddonSet set;
    for (const AddonInfo& info : kAddonCatalogue)
        if (info.default_on) set.enabled.insert(info.index);
    return set;
}

AddonSet addons_parse_text(std::string_view text) {
    AddonSet set = addons_default_set();
    // Only the exact text "true" switches on, so "zoom=1" turns zoom off although it is on by
    // default. An addon the text doesn't mention keeps its default.
    for (const auto& [key, value] : key_value_lines(text))
        if (const AddonInfo* info = addon_info_of_id(key)) addons_set_enabled(set, info->index, value == "true");
    return set;
}

std::string addons_file_text(const AddonSet& set) {
    std::string text;
    for (const AddonInfo& info : kAddonCatalogue) {
        text += info.id;
        // Addons that are off get a line too: without "zoom=false", the next load would start from
        // the defaults and switch zoom back on.
        text += addons_is_enabled(set, info.index) ? "=true\n" : "=false\n";
    }
    return text;
}

AddonSet addons_load(const std::string& path) {
    if (!path_exists(path_from_utf8(path))) return addons_default_set();
    const std::string text = settings_file_read(path_from_utf8(path));
    return text.empty() ? addons_default_set() : addons_parse_text(text);
}

Result<void> addons_save(const AddonSet& set, const std::string& path) {
    return settings_file_write(path_from_utf8(path), addons_file_text(set));
}

void addons_set_enabled(AddonSet& set, uint8_t index, bool enabled) {
    // Both branches can be repeated harmlessly, since inserting a present index or erasing an
    // absent one changes nothing. The index isn't checked against the catalogue here.
    if (enabled) {
        set.enabled.insert(index);
    } else {
        set.enabled.erase(index);
    }
}

bool addons_is_enabled(const AddonSet& set, uint8_t index) { return set.enabled.contains(index); }

bool addon_is_active(const AddonSet& set, uint8_t index, const ServerRules& rules) {
    const AddonInfo* info = addon_info_of_index(index);
    // The null test must come first, as info is dereferenced after it. With "profiles=true" in the
    // file, profiles is in the set yet stays inactive, because its row is marked unavailable.
    return info && info->available && addons_is_enabled(set, index) && !server_rules_blocks(rules, info->id);
}

namespace {

// Own-text keys are built per call; the texts live in the language tables or the catalogue.
std::string_view addon_text(const AddonInfo& info, std::string_view suffix, std::string_view fallback) {
    // For zoom and ".name" this builds "addon.zoom.name".
    std::string key = "addon.";
    key += info.id;
    key += suffix;
    return own_text(key, fallback);
}

}  // namespace

std::string_view addon_name(const AddonInfo& info) { return addon_text(info, ".name", info.name); }
std::string_view addon_description(const AddonInfo& info) { return addon_text(info, ".desc", info.description); }

std::string_view addon_category_label(std::string_view category) {
    if (category == "Alle") return own_text("category.all", category);
    if (category == "Kaart") return own_text("category.map", category);
    if (category == "HUD") return own_text("category.hud", category);
    if (category == "Beeld") return own_text("category.view", category);
    if (category == "Gemak") return own_text("category.convenience", category);
    // Every category not matched above, "Chat" included, ends here. The category passed in is also
    // the fallback, so its characters should outlive the returned view.
    return own_text("category.chat", category);
}
