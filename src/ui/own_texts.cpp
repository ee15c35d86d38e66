#include "ui/own_texts.h"

#include <atomic>
#include <memory>
#include <mutex>

#include "foundation/lang.h"

namespace {

constexpr std::string_view kEnglishTexts =
#include "data/own_texts_en_us.inc"
    ;
constexpr std::string_view kDutchTexts =
#include "data/own_texts_nl_nl.inc"
    ;

std::string_view trim(std::string_view s) {
    const auto blank = [](char c) { return c == ' ' || c == '\t' || c == '\r' || c == '\n' || c == '\f' || c == '\v'; };
    while (!s.empty() && blank(s.front())) s.remove_prefix(1);
    while (!s.empty() && blank(s.back())) s.remove_suffix(1);
    return s;
}

}  // namespace

const LanguageInfo kLanguages[kLanguageCount] = {
    {"en_us", "English", kEnglishTexts},
    {"nl_nl", "Nederlands", kDutchTexts},
};

void lang_parse_key_value_text(OwnTextMap& map, std::string_view text) {
    size_t start = 0;
    while (start <= text.size()) {
        size_t end = text.find('\n', start);
        if (end == std::string_view::npos) end = text.size();
        const std::string_view line = trim(text.substr(start, end - start));
        start = end + 1;
        if (line.empty() || line.front() == '#') continue;
        const size_t eq = line.find('=');
        if (eq == std::string_view::npos) continue;
        map.insert_or_assign(trim(line.substr(0, eq)), trim(line.substr(eq + 1)));
    }
}

OwnTextMap lang_parse_embedded_english() {
    OwnTextMap map;
    lang_parse_key_value_text(map, kEnglishTexts);
    return map;
}

LanguageState lang_state_init() {
    return LanguageState{"en_us", lang_parse_embedded_english(), lang_parse_embedded_english()};
}

LanguageState lang_state_for_option(std::string_view option) {
    LanguageState state = lang_state_init();
    if (option == "nl_nl") {
        state.code = "nl_nl";
        state.own_texts.clear();
        lang_parse_key_value_text(state.own_texts, kDutchTexts);
    }
    return state;
}

namespace {

// Set once, then only read: readers after the store need no lock.
std::mutex g_install_mutex;
std::atomic<const LanguageState*> g_state{nullptr};

bool install(LanguageState state) {
    std::lock_guard lock(g_install_mutex);
    if (g_state.load(std::memory_order_acquire)) return false;
    lang_set_selected_code(state.code);
    g_state.store(new LanguageState(std::move(state)), std::memory_order_release);  // lives until the process ends
    return true;
}

}  // namespace

bool lang_install_language(std::string_view option) { return install(lang_state_for_option(option)); }

bool lang_is_installed() { return g_state.load(std::memory_order_acquire) != nullptr; }

const LanguageState& lang_state() {
    if (const LanguageState* state = g_state.load(std::memory_order_acquire)) return *state;
    install(lang_state_init());
    return *g_state.load(std::memory_order_acquire);
}

std::string_view own_text_in(const LanguageState& state, std::string_view key, std::string_view default_text) {
    if (auto found = state.own_texts.find(key); found != state.own_texts.end()) return found->second;
    if (auto found = state.english_texts.find(key); found != state.english_texts.end()) return found->second;
    return default_text;
}

std::string_view own_text(std::string_view key, std::string_view default_text) {
    return own_text_in(lang_state(), key, default_text);
}

std::string_view language_display_name(std::string_view code) {
    for (const LanguageInfo& info : kLanguages)
        if (info.code == code) return info.display_name;
    return "English";
}

std::string_view language_next_code(std::string_view code) { return code == "en_us" ? "nl_nl" : code == "nl_nl" ? "en_us" : "nl_nl"; }
