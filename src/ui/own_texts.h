// The interface's own texts (menus, mod menu, addon names and settings, minimap page,
// dragon-fight texts) in English and Dutch, from two built-in files of "key = text"
// lines, and the process-wide language state that picks one of them. Minecraft's own
// texts are a separate table (foundation/lang.h).
#pragma once

#include <string>
#include <string_view>
#include <unordered_map>

// Keys and texts are slices of the built-in files, or of the text that was parsed.
using OwnTextMap = std::unordered_map<std::string_view, std::string_view>;

struct LanguageInfo {
    std::string_view code;
    std::string_view display_name;
    std::string_view own_texts;  // the built-in file
};

inline constexpr size_t kLanguageCount = 2;
extern const LanguageInfo kLanguages[kLanguageCount];

// Fills the map from "key = text" lines: both sides trimmed, split at the first equals
// sign; blank lines, comment lines and lines without an equals sign skipped; a later
// key replaces an earlier one. The map points into the text.
void lang_parse_key_value_text(OwnTextMap& map, std::string_view text);

OwnTextMap lang_parse_embedded_english();

struct LanguageState {
    std::string code;  // "en_us" or "nl_nl"
    OwnTextMap own_texts;
    OwnTextMap english_texts;
};

// English, both maps from the English file.
LanguageState lang_state_init();

// The state for a `language` option: "nl_nl" is Dutch, anything else English.
LanguageState lang_state_for_option(std::string_view option);

// Makes the option's language the process-wide one, replacing any earlier one (also
// the English that the first own_text sets), and tells the connection's client
// information which language is in use. Returns the state it replaced, or null when
// none was set, for lang_restore_language.
const LanguageState* lang_install_language(std::string_view option);

// Puts back a state that an install returned (or lang_installed_state gave); null
// leaves none set, so the next reader sets English again. The selected code follows.
void lang_restore_language(const LanguageState* previous);

// The state in use, or null when this process has set none yet (by an install or by
// first use). Never sets one itself.
const LanguageState* lang_installed_state();

// The process-wide state, set to English on first use when nothing installed one.
const LanguageState& lang_state();

// The key's text in the language in use, else in English, else the default (returned
// as given, so it must outlive the result).
std::string_view own_text(std::string_view key, std::string_view default_text);
std::string_view own_text_in(const LanguageState& state, std::string_view key, std::string_view default_text);

std::string_view language_display_name(std::string_view code);
std::string_view language_next_code(std::string_view code);
