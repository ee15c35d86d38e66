#include "foundation/lang.h"

#include <memory>
#include <mutex>

namespace {

// A table, once handed out, is never changed: installing a new one swaps the
// pointer, and a lookup still running on the old table keeps it alive.
struct LanguageState {
    std::mutex mutex;
    std::string selected_code = "en_us";
    std::shared_ptr<const LangTable> minecraft_table;
};

LanguageState& language_state() {
    static LanguageState state;
    return state;
}

}  // namespace

std::string lang_selected_code() {
    LanguageState& state = language_state();
    std::lock_guard lock(state.mutex);
    return state.selected_code;
}

std::string lang_set_selected_code(std::string code) {
    LanguageState& state = language_state();
    std::lock_guard lock(state.mutex);
    state.selected_code.swap(code);
    return code;
}

std::shared_ptr<const LangTable> lang_put_minecraft_table(std::shared_ptr<const LangTable> table) {
    LanguageState& state = language_state();
    std::lock_guard lock(state.mutex);
    state.minecraft_table.swap(table);
    // The old table goes to the caller; when dropped there, it is released outside the lock.
    return table;
}

std::shared_ptr<const LangTable> lang_install_minecraft_table(LangTable table) {
    return lang_put_minecraft_table(std::make_shared<const LangTable>(std::move(table)));
}

void lang_remove_minecraft_table() { (void)lang_put_minecraft_table(nullptr); }

std::optional<std::string> lang_lookup(std::string_view key) {
    std::shared_ptr<const LangTable> table;
    {
        LanguageState& state = language_state();
        std::lock_guard lock(state.mutex);
        table = state.minecraft_table;
    }
    if (!table) return std::nullopt;
    auto found = table->find(key);
    if (found == table->end()) return std::nullopt;
    return found->second;
}
