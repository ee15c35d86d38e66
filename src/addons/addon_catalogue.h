// The twenty built-in addons and which of them the player switched on. Every addon
// behaviour in the game asks addon_is_active with its addon index before it runs; the
// index is stable (files of later addons and the server's list rely on it), while the
// catalogue order is the mod menu's card order and the order of "zarn-addons.txt".
#pragma once

#include <array>
#include <cstdint>
#include <string>
#include <string_view>
#include <unordered_set>

#include "base/error.h"

struct ServerRules;

// Addon indices, for the callers that ask about one addon.
namespace addon_index {
inline constexpr uint8_t kMinimap = 0, kWorldmap = 1, kWaypoints = 2, kHud = 3, kZoom = 4, kFullbright = 5,
                         kFreelook = 6, kCrosshair = 7, kToggleSprint = 8, kScreenshots = 9, kProfiles = 10,
                         kChat = 11, kToggleSneak = 12, kOutline = 13, kMotionBlur = 14, kItemPhysics = 15,
                         kDurability = 16, kAutoGg = 17, kHits = 18, kDragonFight = 19;
}

inline constexpr size_t kAddonCount = 20;

struct AddonInfo {
    std::string_view id;           // the file key, the translation key part, the server's feature name
    std::string_view name;         // Dutch, the translation's fallback
    std::string_view category;     // "Kaart", "HUD", "Beeld", "Gemak" or "Chat"
    std::string_view description;  // Dutch, the translation's fallback
    uint32_t icon = 0;             // code point of the UI icon face
    bool available = false;        // false: shown, but never on
    bool has_settings = false;     // the card has a settings gear
    bool default_on = false;
    uint8_t index = 0;
};

// In catalogue order.
extern const std::array<AddonInfo, kAddonCount> kAddonCatalogue;

// The entry of an addon index; null for an index of 20 or more.
const AddonInfo* addon_info_of_index(uint8_t index);
// The entry whose id is exactly the text; null for none.
const AddonInfo* addon_info_of_id(std::string_view id);

// The addon indices the player switched on. Membership alone: whether the addon is
// available or allowed by the server is addon_is_active's question.
struct AddonSet {
    std::unordered_set<uint8_t> enabled;
};

inline constexpr std::string_view kAddonsFileName = "zarn-addons.txt";

AddonSet addons_default_set();
// The set a file's text gives: the defaults, changed line by line ("id=true" switches
// on, any other value off; unknown keys and lines without "=" are skipped).
AddonSet addons_parse_text(std::string_view text);
// Twenty "id=true|false" lines in catalogue order.
std::string addons_file_text(const AddonSet& set);

// Never fails: a missing, unreadable or non-UTF-8 file gives the defaults.
AddonSet addons_load(const std::string& path = std::string(kAddonsFileName));
// Replaces the file whole through a temporary file, so a crash mid-write keeps the old one.
Result<void> addons_save(const AddonSet& set, const std::string& path = std::string(kAddonsFileName));

void addons_set_enabled(AddonSet& set, uint8_t index, bool enabled);
bool addons_is_enabled(const AddonSet& set, uint8_t index);

// The one question before any addon behaviour: switched on, available in this build,
// and not switched off by the server.
bool addon_is_active(const AddonSet& set, uint8_t index, const ServerRules& rules);

// Translated texts (own texts, falling back to the Dutch of the catalogue).
std::string_view addon_name(const AddonInfo& info);
std::string_view addon_description(const AddonInfo& info);
std::string_view addon_category_label(std::string_view category);
