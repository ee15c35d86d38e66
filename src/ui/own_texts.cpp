/*
 * Parses built-in text into maps of slices and publishes one language state for the process
 * through an atomic pointer. Writers build the new state first, then take the mutex, store it in a
 * list that keeps it alive and swap the pointer; readers just load the pointer. A lookup tries the
 * state's own language, then its English map, then the caller's default.
 */
#include "ui/own_texts.h"

#include <atomic>
#include <memory>
#include <mutex>
#include <vector>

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
    // A last line without a newline sets end to the text's size, so start becomes size + 1 and the
    // loop ends; empty text makes one pass over an empty line.
    while (start <= text.size()) {
        size_t end = text.find('\n', start);
        if (end == std::string_view::npos) end = text.size();
        const std::string_view line = trim(text.substr(start, end - start));
        start = end + 1;
        if (line.empty() || line.front() == '#') continue;
        const size_t eq = line.find('=');
        if (eq == std::string_view::npos) continue;
        // "a = b = c" gives the key "a" and the text "b = c", since just the first equals sign
        // splits.
        map.insert_or_assign(trim(line.substr(0, eq)), trim(line.substr(eq + 1)));
    }
}

OwnTextMap lang_parse_embedded_english() {
    OwnTextMap map;
    lang_parse_key_value_text(map, kEnglishTexts);
    return map;
}

LanguageState lang_state_init() {
    // English is parsed twice so that a caller can replace own_texts and still have the fallback
    // map.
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

// Readers take the state without a lock and keep references into it, so a state once
// set is never freed: a replacement adds one. The game sets one or two, tests a few.
std::mutex g_install_mutex;
std::vector<std::unique_ptr<const LanguageState>> g_kept;  // under g_install_mutex
std::atomic<const LanguageState*> g_state{nullptr};

// The caller holds g_install_mutex.
const LanguageState* put(const LanguageState* state) {
    // Both changes happen under the mutex, so two competing writers can't leave the selected code
    // of one beside the state of the other.
    lang_set_selected_code(state ? state->code : "en_us");
    // The release half makes the finished maps visible to a reader that loads the pointer with
    // acquire.
    return g_state.exchange(state, std::memory_order_acq_rel);
}

const LanguageState* keep(LanguageState state) {
    // Growing the vector moves the owning pointers but not the states, so addresses handed out
    // earlier stay valid.
    g_kept.push_back(std::make_unique<const LanguageState>(std::move(state)));
    return g_kept.back().get();
}

}  // namespace

const LanguageState* lang_install_language(std::string_view option) {
    LanguageState state = lang_state_for_option(option);
    std::lock_guard lock(g_install_mutex);
    return put(keep(std::move(state)));
}

void lang_restore_language(const LanguageState* previous) {
    std::lock_guard lock(g_install_mutex);
    (void)put(previous);
}

const LanguageState* lang_installed_state() { return g_state.load(std::memory_order_acquire); }

const LanguageState& lang_state() {
    if (const LanguageState* state = g_state.load(std::memory_order_acquire)) return *state;
    // Parsed before locking to keep the mutex hold short; if another thread wins, this copy is
    // simply dropped.
    LanguageState english = lang_state_init();
    std::lock_guard lock(g_install_mutex);
    // Another reader may have set it meanwhile; its state stays.
    if (const LanguageState* state = g_state.load(std::memory_order_acquire)) return *state;
    const LanguageState* state = keep(std::move(english));
    (void)put(state);
    return *state;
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

// The two codes alternate, and an unknown code goes to Dutch because it counts as English
// elsewhere.
std::string_view language_next_code(std::string_view code) { return code == "en_us" ? "nl_nl" : code == "nl_nl" ? "en_us" : "nl_nl"; }
