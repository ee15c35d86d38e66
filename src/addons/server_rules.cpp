/*
 * Answers what a server has switched off and words it for the log, the notice and the rules page.
 * server_rules_disabled_set turns the received names into a set, and the other functions read that
 * set without changing it. Names the client does not know stay in the set, but the labels and the
 * page's count pass over them.
 */
#include "addons/server_rules.h"

#include <algorithm>

#include "addons/addon_catalogue.h"
#include "base/lower_case.h"
#include "base/terminal_text.h"

// The order decides the order of labels in the notice after the priority names. A name added here
// needs kKnownFeatureCount raised as well.
const std::string_view kKnownFeatures[kKnownFeatureCount] = {
    "minimap",    "worldmap",  "waypoints",    "radar_players", "radar_mobs",   "radar_items", "cave",        "hud",
    "zoom",       "fullbright", "freelook",    "crosshair",     "outline",      "motionblur",  "itemphysics", "togglesprint",
    "togglesneak", "durability", "autoreplace", "screenshots",  "chat",         "autogg",      "profiles"};

const std::string_view kRulesPageFeatures[kRulesPageRowCount] = {
    "minimap", "worldmap", "waypoints", "radar_players", "radar_mobs", "radar_items", "cave", "fullbright", "freelook",
    "zoom"};

namespace {

struct FeatureLabel {
    std::string_view name;
    std::string_view label;
};

// Covers the ten rows of the rules page; other names get their label from the later steps of
// server_feature_label.
constexpr FeatureLabel kFeatureLabels[] = {
    {"minimap", "Minimap"},       {"worldmap", "Wereldkaart"},          {"waypoints", "Waypoints"},
    {"radar_players", "Spelers op de radar"}, {"radar_mobs", "Mobs op de radar"}, {"radar_items", "Items op de radar"},
    {"cave", "Grotweergave"},     {"fullbright", "Fullbright"},         {"freelook", "Vrij rondkijken"},
    {"zoom", "Zoom"}};

// The notice sentence names at most three features, so these come first to be among those spelled
// out.
constexpr std::string_view kNoticePriority[] = {"fullbright", "freelook", "zoom", "minimap"};

bool is_known_feature(std::string_view name) {
    return std::find(std::begin(kKnownFeatures), std::end(kKnownFeatures), name) != std::end(kKnownFeatures);
}

}  // namespace

// Lower-casing here is what lets later lookups compare exactly: " Zoom " and "zoom" end as one
// entry.
ServerRules server_rules_disabled_set(const std::vector<std::string>& names) {
    ServerRules rules;
    for (const std::string& name : names) {
        std::string lower = lower_case_text(trim_white_space(name));
        if (!lower.empty()) rules.disabled.insert(std::move(lower));
    }
    return rules;
}

// `name` must already be trimmed and lower-case, since it is compared as it stands. The early
// return spares building a string when nothing is disabled.
bool server_rules_blocks(const ServerRules& rules, std::string_view name) {
    if (rules.disabled.empty()) return false;
    return rules.disabled.contains(std::string(name));
}

// An index without a catalogue entry counts as not blocked.
bool server_rules_blocks_addon(const ServerRules& rules, uint8_t addon_index) {
    const AddonInfo* info = addon_info_of_index(addon_index);
    return info && server_rules_blocks(rules, info->id);
}

// Tries the table first, then the one special case, then the add-on catalogue, and finally returns
// the name itself, so the result is never missing.
std::string server_feature_label(std::string_view name) {
    for (const FeatureLabel& pair : kFeatureLabels)
        if (pair.name == name) return std::string(pair.label);
    if (name == "autoreplace") return "Vervangen bij bijna kapot";
    if (const AddonInfo* info = addon_info_of_id(name)) return std::string(info->name);
    return std::string(name);
}

// Works on the list as received, not on the set, so duplicates and unknown names show up in the
// log.
std::string server_rules_log_line(const std::vector<std::string>& names) {
    std::string line = "Zarn-plugin: uit op deze server: ";
    if (names.empty()) return line + "niets";
    for (size_t i = 0; i < names.size(); ++i) {
        if (i) line += ", ";
        line += terminal_safe_text(names[i]);
    }
    return line;
}

// Counts the whole set, including names the client does not know.
std::string server_rules_notice_title(const ServerRules& rules) {
    if (rules.disabled.size() == 1) return "Deze server beperkt 1 functie";
    return "Deze server beperkt " + std::to_string(rules.disabled.size()) + " functies";
}

// Two passes: the priority names in their own order, then the remaining known names. The set has
// no order of its own, so walking the fixed arrays keeps the result stable.
std::vector<std::string> server_rules_notice_labels(const ServerRules& rules) {
    std::vector<std::string> labels;
    for (std::string_view name : kNoticePriority)
        if (server_rules_blocks(rules, name)) labels.push_back(server_feature_label(name));
    for (std::string_view name : kKnownFeatures) {
        if (std::find(std::begin(kNoticePriority), std::end(kNoticePriority), name) != std::end(kNoticePriority)) continue;
        if (server_rules_blocks(rules, name)) labels.push_back(server_feature_label(name));
    }
    return labels;
}

// Up to three labels are spelled out; from four on, two are named and the rest counted, so five
// give "A, B en nog 3 andere". The verb is singular for exactly one label.
std::string server_rules_notice_sentence(const ServerRules& rules) {
    const std::vector<std::string> labels = server_rules_notice_labels(rules);
    if (labels.empty()) return "Alles mag hier.";
    std::string text;
    switch (labels.size()) {
        case 1: text = labels[0]; break;
        case 2: text = labels[0] + " en " + labels[1]; break;
        case 3: text = labels[0] + ", " + labels[1] + " en " + labels[2]; break;
        default:
            text = labels[0] + ", " + labels[1] + " en nog " + std::to_string(labels.size() - 2) + " andere";
            break;
    }
    text += labels.size() == 1 ? " staat" : " staan";
    text += " hier uit. Rechter Shift voor details.";
    return text;
}

// The smaller of two ramps: it rises during the first quarter second, stays at 1, and falls during
// the last quarter. At 0.1 s and at 5.9 s it is 0.4; outside 0 to 6 s the clamp holds it at 0.
float server_rules_notice_presence(double seconds) {
    const double a = std::min(4 * seconds, 4 * (kNoticeSeconds - seconds));
    return static_cast<float>(std::clamp(a, 0.0, 1.0));
}

bool server_rules_notice_visible(const ServerRules& rules, double seconds) {
    // A NaN age shows nothing rather than a panel stuck half-way.
    return !rules.disabled.empty() && seconds <= kNoticeSeconds && seconds == seconds;
}

// Unknown names are skipped, so the count is at most 13: the 23 known names less the 10 with a
// row.
size_t server_rules_other_count(const ServerRules& rules) {
    size_t count = 0;
    for (const std::string& name : rules.disabled) {
        if (!is_known_feature(name)) continue;
        const bool has_row = std::find(std::begin(kRulesPageFeatures), std::end(kRulesPageFeatures), name) !=
                             std::end(kRulesPageFeatures);
        if (!has_row) ++count;
    }
    return count;
}

// A local world wins over any host. The default port 25565 is left out, so "example" with port
// 25566 becomes "example:25566".
std::string server_rules_server_text(std::string_view local_world, std::string_view host, uint16_t port) {
    if (!local_world.empty()) return "Singleplayer: " + std::string(local_world);
    if (host.empty()) return "Niet verbonden";
    if (port == 25565) return std::string(host);
    return std::string(host) + ":" + std::to_string(port);
}
