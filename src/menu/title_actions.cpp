/*
 * Carries out the menu's action codes: `title_menu_action` picks the helper, which changes the
 * menu and may return one request for the frame loop. Starting a world, whether opened, upgraded
 * or new, ends in `worlds_start_local_server`. Without consent to the EULA that function parks the
 * request in `pending_start`, where `accept_eula` picks it up again and `cancel` drops it.
 * Selections and prompts hold plain list indices that can outlive a change of the list, so they
 * are checked against its size before use.
 */
#include "menu/title_actions.h"

#include "base/terminal_text.h"
#include "menu/create_world.h"
#include "menu/world_folders.h"
#include "platform/app_browser.h"
#include "platform/files.h"

namespace {

using S = MenuScreen;

constexpr uint64_t kDoubleClickNanos = 399'999'999;
constexpr const char* kDefaultServerName = "Minecraft-server";

// Replaces the screen, and with it the form a pointer from `menu.screen.get` refers to. Callers
// copy what they need out of a form before they call this.
void show(TitleMenu& menu, MenuScreen::Value screen) {
    menu.screen = MenuScreen{std::move(screen)};
    menu.field_caret_key = 0;  // a new form's fields start with the caret at their end
}

void show_message(TitleMenu& menu, std::string title, std::string text) {
    show(menu, S::Message{std::move(title), std::move(text)});
}

// Null without a selection and for an index past the end, such as 2 in a list of two servers.
const ServerListEntry* selected_server(const TitleMenu& menu) {
    if (!menu.server_selection || *menu.server_selection >= menu.servers.size()) return nullptr;
    return &menu.servers[*menu.server_selection];
}

// On the direct-connect form the typed address counts, even when a server is still selected in the
// list. With neither a form nor a selection nothing happens.
std::optional<MenuRequest> connect(TitleMenu& menu) {
    std::string address;
    if (const S::DirectConnect* direct = menu.screen.get<S::DirectConnect>()) {
        address = std::string(trim_white_space(direct->address));
    } else if (const ServerListEntry* entry = selected_server(menu)) {
        address = entry->address;
    } else {
        return std::nullopt;
    }
    // The screen gets a copy of the address first, because the request then takes the string
    // itself.
    show(menu, S::Connecting{address});
    return MenuRequest{MenuRequest::Connect{std::move(address)}};
}

void back(TitleMenu& menu) {
    if (menu.screen.is<S::Multiplayer>() || menu.screen.is<S::WorldSelect>()) {
        show(menu, S::Title{});
    } else if (title_menu_message_is_world(menu)) {
        // The list is read again before it is shown, so that it matches the folders after the
        // failed action.
        worlds_list_load(menu);
        show(menu, S::WorldSelect{});
    } else {
        title_menu_set_screen(menu, MenuScreen{S::Multiplayer{}});
    }
}

void save_server(TitleMenu& menu) {
    S::EditServer* form = menu.screen.get<S::EditServer>();
    if (!form) return;
    ServerListEntry entry;
    entry.name = std::string(trim_white_space(form->name));
    // A blank name gets the default one, so the row has something to show.
    if (entry.name.empty()) entry.name = kDefaultServerName;
    entry.address = std::string(trim_white_space(form->address));
    // Copied out because `entry` is moved into the list below, and the ping at the end still needs
    // the address.
    const std::string address = entry.address;
    // An edit replaces its entry in place and leaves the selection alone. A new server, or an
    // index that no longer exists, is added at the end and selected.
    if (form->index && *form->index < menu.servers.size()) {
        menu.servers[*form->index] = std::move(entry);
    } else {
        menu.servers.push_back(std::move(entry));
        menu.server_selection = menu.servers.size() - 1;
    }
    title_menu_save_servers(menu);
    show(menu, S::Multiplayer{});
    server_ping_start(menu, address);
}

std::optional<MenuRequest> cancel(TitleMenu& menu) {
    if (menu.screen.is<S::CreateWorld>() || menu.screen.is<S::DeleteWorld>() || menu.screen.is<S::UpgradeWorld>()) {
        show(menu, S::WorldSelect{});
    } else if (menu.screen.is<S::Eula>()) {
        // Drops the parked start, so that a later consent cannot open a world the player gave up
        // on.
        menu.pending_start.reset();
        show(menu, S::WorldSelect{});
    } else if (menu.screen.is<S::Progress>()) {
        // The progress screen stays, with a new text, while the frame loop is asked to stop the
        // local server.
        show(menu, S::Progress{"Wereld opslaan", "Server stoppen..."});
        return MenuRequest{MenuRequest::StopLocalServer{}};
    } else if (menu.screen.is<S::Connecting>()) {
        show(menu, S::Multiplayer{});
        return MenuRequest{MenuRequest::CancelConnect{}};
    } else {
        show(menu, S::Multiplayer{});
    }
    return std::nullopt;
}

// Records the click and tells whether it completes a double click on the same row.
bool note_list_click(TitleMenu& menu, uint64_t row, uint64_t now_nanos) {
    // A time before the last click is ruled out first, since the unsigned subtraction would wrap.
    // The limit itself still counts: 399,999,999 ns apart is a double click, 400,000,000 is not.
    const bool twice = menu.last_click_at_nanos && menu.last_click_row == row &&
                       now_nanos >= *menu.last_click_at_nanos &&
                       now_nanos - *menu.last_click_at_nanos <= kDoubleClickNanos;
    menu.last_click_row = row;
    // Stored after a completed double click too, so a quick third click on the row counts as
    // another one.
    menu.last_click_at_nanos = now_nanos;
    return twice;
}

std::optional<MenuRequest> click_server(TitleMenu& menu, uint64_t index, uint64_t now_nanos) {
    const bool twice = note_list_click(menu, index, now_nanos);
    // Has to come before `connect`, which takes the address from the selection.
    menu.server_selection = static_cast<size_t>(index);
    return twice ? connect(menu) : std::nullopt;
}

std::optional<MenuRequest> click_world(TitleMenu& menu, uint64_t index, uint64_t now_nanos) {
    // The offset keeps world rows apart from server rows: a click on server 0 and then one on
    // world 0 must not add up to a double click.
    const bool twice = note_list_click(menu, index + kWorldClickRowBase, now_nanos);
    menu.world_selection = static_cast<size_t>(index);
    if (!twice) return std::nullopt;
    menu.click_sound = true;
    return worlds_open_world(menu, static_cast<size_t>(index));
}

// Serves two buttons. From the world list it opens the prompt for the selected world; on the
// prompt it does the deleting. A failure shows the message and leaves both list and selection as
// they were.
void delete_world(TitleMenu& menu) {
    if (const S::DeleteWorld* prompt = menu.screen.get<S::DeleteWorld>()) {
        if (prompt->index < menu.worlds.size()) {
            Result<void> removed = world_delete(menu.worlds[prompt->index]);
            if (!removed) {
                show_message(menu, "Verwijderen mislukt", removed.error().message);
                return;
            }
        }
        // The index belongs to the list as it was before the deletion; after the reload it could
        // point to another world.
        menu.world_selection.reset();
        worlds_list_load(menu);
        show(menu, S::WorldSelect{});
    } else if (menu.world_selection) {
        show(menu, S::DeleteWorld{*menu.world_selection});
    }
}

// Opens the saves folder that holds the selected world, or the client's own one when no world is
// selected.
void open_worlds_folder(const TitleMenu& menu) {
    std::filesystem::path folder = menu.own_saves;
    if (menu.world_selection && *menu.world_selection < menu.worlds.size()) {
        folder = menu.worlds[*menu.world_selection].saves_folder;
    }
    // Neither failure has anywhere useful to go: the folder may exist already, and a
    // desktop without an opener simply shows nothing.
    (void)dir_create_all(folder);
    (void)shell_open(path_to_utf8(folder));
}

Result<void> write_eula_consent() {
    const std::filesystem::path folder = singleplayer_dir();
    if (Result<void> made = dir_create_all(folder); !made) return made;
    return file_write_replace(folder / "eula.txt", std::string("# Geaccepteerd door de speler in Zarn (") +
                                                       kMinecraftEulaLink + ")\neula=true\n");
}

std::optional<MenuRequest> accept_eula(TitleMenu& menu) {
    // The consent is written before the parked start goes on, because `worlds_start_local_server`
    // tests for it again. If the write fails, the request stays parked.
    if (Result<void> written = write_eula_consent(); !written) {
        show_message(menu, "Kan de EULA niet opslaan", written.error().message);
        return std::nullopt;
    }
    std::optional<MenuRequest> parked = std::move(menu.pending_start);
    // Moving from an optional leaves it filled with a moved-from value, so it has to be emptied
    // explicitly.
    menu.pending_start.reset();
    if (!parked) return std::nullopt;
    return worlds_start_local_server(menu, std::move(*parked));
}

// The answer to the upgrade prompt; `backup` is true for action 31 and false for 32. Nothing
// happens away from the prompt or when its world is no longer listed.
std::optional<MenuRequest> open_upgraded(TitleMenu& menu, bool backup) {
    const S::UpgradeWorld* prompt = menu.screen.get<S::UpgradeWorld>();
    if (!prompt || prompt->index >= menu.worlds.size()) return std::nullopt;
    return worlds_start_local_server(menu, MenuRequest{MenuRequest::OpenWorld{menu.worlds[prompt->index], backup}});
}

std::optional<MenuRequest> create_world_action(TitleMenu& menu, uint64_t action) {
    S::CreateWorld* form = menu.screen.get<S::CreateWorld>();
    if (!form) return std::nullopt;
    if (action == 22) {
        // The settings are taken from the form before the start replaces the screen that holds it.
        return worlds_start_local_server(menu, MenuRequest{MenuRequest::CreateWorld{create_world_settings(*form)}});
    }
    create_world_act(*form, action);
    return std::nullopt;
}

}  // namespace

std::optional<MenuRequest> title_menu_action(TitleMenu& menu, uint64_t action, uint64_t argument,
                                             uint64_t now_nanos) {
    switch (action) {
        case 0:
            worlds_list_load(menu);
            // The first world is selected when there is one and nothing was selected, after the
            // reload so that the test sees the new list.
            if (!menu.world_selection && !menu.worlds.empty()) menu.world_selection = 0;
            show(menu, S::WorldSelect{});
            return std::nullopt;
        case 1: title_menu_set_screen(menu, MenuScreen{S::Multiplayer{}}); return std::nullopt;
        case 2: return MenuRequest{MenuRequest::Options{}};
        case 3: return MenuRequest{MenuRequest::Quit{}};
        case 4: return connect(menu);
        case 5: show(menu, S::DirectConnect{}); return std::nullopt;
        // No index marks a new server. The name is already filled in, so the focus starts on the
        // address (1); editing in case 7 starts on the name (0).
        case 6: show(menu, S::EditServer{std::nullopt, kDefaultServerName, "", 1}); return std::nullopt;
        case 7:
            if (const ServerListEntry* entry = selected_server(menu)) {
                show(menu, S::EditServer{menu.server_selection, entry->name, entry->address, 0});
            }
            return std::nullopt;
        case 8:
            if (selected_server(menu)) {
                menu.servers.erase(menu.servers.begin() + static_cast<std::ptrdiff_t>(*menu.server_selection));
                // The index would now stand for the server that moved up into the gap.
                menu.server_selection.reset();
                title_menu_save_servers(menu);
            }
            return std::nullopt;
        case 9: server_list_refresh_pings(menu); return std::nullopt;
        case 10: back(menu); return std::nullopt;
        case 11: save_server(menu); return std::nullopt;
        case 12: return cancel(menu);
        case 13:
            // This code is shared by two forms. `create_world_action` does nothing unless the
            // create-world form is open, so at most one of the two reacts.
            if (S::EditServer* form = menu.screen.get<S::EditServer>()) form->focus = 0;
            return create_world_action(menu, action);
        case 14:
            if (S::EditServer* form = menu.screen.get<S::EditServer>()) form->focus = 1;
            return std::nullopt;
        case 15: return click_server(menu, argument, now_nanos);
        case 16: return click_world(menu, argument, now_nanos);
        case 17:
            if (menu.world_selection) return worlds_open_world(menu, *menu.world_selection);
            return std::nullopt;
        case 18: show(menu, create_world_form(menu.worlds)); return std::nullopt;
        case 19: delete_world(menu); return std::nullopt;
        case 20: open_worlds_folder(menu); return std::nullopt;
        case 21: worlds_list_load(menu); return std::nullopt;
        case 30: return accept_eula(menu);
        case 31: return open_upgraded(menu, true);
        case 32: return open_upgraded(menu, false);
        default:
            // 22 to 29, and every code past the named ones, belong to the create-world form.
            if (action >= 22) return create_world_action(menu, action);
            return std::nullopt;
    }
}

std::optional<MenuRequest> worlds_open_world(TitleMenu& menu, size_t index) {
    if (index >= menu.worlds.size()) return std::nullopt;
    const WorldEntry& world = menu.worlds[index];
    // With 5023 as the own version, 5024 is refused here, 5023 starts at once and 5022 gets the
    // upgrade prompt below.
    if (world.data_version > kOwnWorldDataVersion) {
        show_message(menu, "Kan de wereld niet openen",
                     "Deze wereld is van Minecraft " + world.version + "; Zarn speelt " + kOwnGameVersion + ".");
        return std::nullopt;
    }
    // Opening the same world again while its prompt is up counts as the answer, and starts it
    // without a backup.
    const S::UpgradeWorld* prompt = menu.screen.get<S::UpgradeWorld>();
    if (world.data_version == kOwnWorldDataVersion || (prompt && prompt->index == index)) {
        return worlds_start_local_server(menu, MenuRequest{MenuRequest::OpenWorld{world, false}});
    }
    show(menu, S::UpgradeWorld{index});
    return std::nullopt;
}

std::optional<MenuRequest> worlds_start_local_server(TitleMenu& menu, MenuRequest start) {
    if (eula_accepted()) {
        show(menu, S::Progress{"Wereld laden", "Server starten..."});
        return start;
    }
    // There is room for one parked start; a newer one replaces it.
    menu.pending_start = std::move(start);
    show(menu, S::Eula{});
    return std::nullopt;
}
