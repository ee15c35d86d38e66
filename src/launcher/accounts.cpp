/*
 * Changes the launcher's account list and the choice of the active account, both held in
 * LauncherState, and then writes the store to disk. The choice is an id rather than a pointer or
 * position, so the list can grow and shrink under it. A sign-in also asks for a first client,
 * which is built as a JSON body and goes through the same checks as a posted one.
 */
#include "launcher/accounts.h"

#include "base/terminal_text.h"
#include "foundation/math.h"
#include "launcher/ascii_text.h"
#include "launcher/clients.h"

// Falls back to the first account when the active id matches none, so null means an empty list.
// account_deselected is not looked at here. The pointer leads into the vector and does not outlast
// a change to it.
const Account* effective_account(const LauncherStore& store) {
    for (const Account& a : store.accounts) {
        if (a.id == store.active_account) return &a;
    }
    return store.accounts.empty() ? nullptr : &store.accounts.front();
}

void launcher_save(const LauncherState& state) { store_save(state.store, state.store_path); }

Result<void> launcher_offline_login(LauncherState& state, const JsonValue& body) {
    const std::string name(trim_white_space(json_get_str(body, "name")));
    if (!valid_player_name(name)) return other_error(std::string(kBadPlayerName));
    const Account* known = nullptr;
    for (const Account& a : state.store.accounts) {
        if (ascii_equal_ignoring_case(a.name, name)) {
            known = &a;
            break;
        }
    }
    if (known) {
        state.store.active_account = known->id;
    } else {
        Account account{random_hex_id(12), name, "offline", "", ""};
        // The id is read here because the next line moves the account away.
        state.store.active_account = account.id;
        state.store.accounts.push_back(std::move(account));
    }
    state.account_deselected = false;
    TRY(launcher_make_first_client(state));
    launcher_save(state);
    return {};
}

Result<void> launcher_make_first_client(LauncherState& state) {
    if (!state.store.clients.empty()) return {};
    JsonObject first;
    first.insert_or_assign("name", JsonValue("Zarn"));
    first.insert_or_assign("version", JsonValue(kLauncherGameVersion));
    first.insert_or_assign("preset", JsonValue("auto"));
    first.insert_or_assign("color", JsonValue("#C6F35E"));
    return launcher_create_client(state, JsonValue(std::move(first)));
}

Result<void> launcher_select_account(LauncherState& state, std::string_view id) {
    for (const Account& a : state.store.accounts) {
        if (a.id == id) {
            state.store.active_account = a.id;
            state.account_deselected = false;
            launcher_save(state);
            return {};
        }
    }
    return other_error("account bestaat niet");
}

void launcher_deselect_account(LauncherState& state) {
    state.store.active_account.clear();
    state.account_deselected = true;
    launcher_save(state);
}

void launcher_logout(LauncherState& state, std::string_view id) {
    // A copy, since id may view the text of the very account being removed, and it is compared
    // again after that.
    const std::string removed(id);
    store_remove_account(state.store.accounts, removed);
    if (state.store.active_account == removed) {
        state.store.active_account = state.store.accounts.empty() ? "" : state.store.accounts.front().id;
    }
    launcher_save(state);
}
