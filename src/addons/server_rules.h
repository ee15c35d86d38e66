// What a server running the Zarn plugin switches off, sent on "zarn:features": a set
// of trimmed, lower-cased feature names. A later list replaces an earlier one whole; a
// server without the plugin sends nothing and everything is allowed. The player's own
// switches and settings are never changed by it: they only stop taking effect.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <unordered_set>
#include <vector>

struct ServerRules {
    std::unordered_set<std::string> disabled;

    friend bool operator==(const ServerRules&, const ServerRules&) = default;
};

// The feature names the client knows, in the order of the notice and the rules page.
inline constexpr size_t kKnownFeatureCount = 23;
extern const std::string_view kKnownFeatures[kKnownFeatureCount];
// The first ten: the rows of the rules page.
inline constexpr size_t kRulesPageRowCount = 10;
extern const std::string_view kRulesPageFeatures[kRulesPageRowCount];

// Trimmed and lower-cased; empty names dropped, duplicates collapse.
ServerRules server_rules_disabled_set(const std::vector<std::string>& names);
bool server_rules_blocks(const ServerRules& rules, std::string_view name);
bool server_rules_blocks_addon(const ServerRules& rules, uint8_t addon_index);
// The Dutch label of a feature name; an unknown name is its own label.
std::string server_feature_label(std::string_view name);

// The log line for an arriving list, names joined as they came but passed through the
// terminal filter, since they are the server's text.
std::string server_rules_log_line(const std::vector<std::string>& names);

// The notice's texts.
std::string server_rules_notice_title(const ServerRules& rules);
// Labels of the known names in the set: fullbright, freelook, zoom and minimap first.
std::vector<std::string> server_rules_notice_labels(const ServerRules& rules);
std::string server_rules_notice_sentence(const ServerRules& rules);
// How far (0..1) the notice has slid in, e seconds after the list arrived.
float server_rules_notice_presence(double seconds);
inline constexpr double kNoticeSeconds = 6.0;
// Whether the notice shows at all.
bool server_rules_notice_visible(const ServerRules& rules, double seconds);
// The number of known names in the set that the rules page has no row for.
size_t server_rules_other_count(const ServerRules& rules);
// The server text of the mod menu and the rules page.
std::string server_rules_server_text(std::string_view local_world, std::string_view host, uint16_t port);
