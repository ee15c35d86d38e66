/*
 * Builds the menu record and carries out the actions that touch its worlds, servers and pings.
 * Server addresses go out through the ping workers, answers come back over a channel, and the
 * drain turns them into states keyed by address, so the record itself changes on the caller's
 * thread. A world load rebuilds the list from disk, while a save writes the server list held in
 * memory. The record has to come from title_menu_new, which connects both ends of the channel and
 * sets the paths the other functions use.
 */
#include "menu/title_menu.h"

#include <algorithm>

#include "base/terminal_text.h"
#include "menu/world_folders.h"
#include "platform/clock.h"
#include "platform/files.h"

namespace {

// The cast matters where char is signed: byte 0xE9 would read as -23 there and pass the
// comparison. Empty text counts as ASCII.
bool is_ascii(std::string_view text) {
    return std::all_of(text.begin(), text.end(), [](char c) { return static_cast<unsigned char>(c) < 0x80; });
}

// A case-sensitive substring search, hence both spellings of "wereld"; it also matches inside a
// longer word such as "wereldmap". Rewording a message title can therefore change what
// title_menu_message_is_world answers.
bool title_mentions_world(std::string_view title) {
    for (std::string_view word : {"wereld", "Wereld", "EULA", "Verwijderen"}) {
        if (title.find(word) != std::string_view::npos) return true;
    }
    return false;
}

}  // namespace

TitleMenu::TitleMenu() noexcept = default;
TitleMenu::TitleMenu(TitleMenu&&) noexcept = default;
TitleMenu& TitleMenu::operator=(TitleMenu&&) noexcept = default;
TitleMenu::~TitleMenu() = default;

std::string choose_splash(std::span<const std::string> lines, uint64_t micros_since_1970) {
    // These views point into `lines`, which outlives them; the chosen one is copied on return.
    std::vector<std::string_view> candidates;
    for (const std::string& line : lines) {
        if (!trim_white_space(line).empty() && is_ascii(line)) candidates.push_back(trim_white_space(line));
    }
    if (candidates.empty()) return kDefaultSplash;
    // The remainder is a valid index because the list is not empty here. With the lines " Hoi ",
    // "" and "Bouw!" the candidates are "Hoi" and "Bouw!", and 7 microseconds give 7 % 2 = 1, so
    // "Bouw!".
    return std::string(candidates[micros_since_1970 % candidates.size()]);
}

TitleMenu title_menu_new(std::span<const std::string> splash_lines, const std::filesystem::path& servers_path,
                         ServerPinger pinger) {
    TitleMenu menu;
    menu.servers_path = servers_path;
    ServerListRead read = server_list_load(servers_path);
    menu.servers = std::move(read.entries);
    menu.servers_kept = std::move(read.kept);
    menu.servers_file_reordered = read.reordered;
    if (read.damaged) {
        menu.servers_file_damaged = true;
        menu.servers_notice = path_to_utf8(servers_path.filename()) + " onleesbaar; het blijft bewaard";
        menu.log_lines.push_back(path_to_utf8(servers_path) + " kan niet worden gelezen (" + read.reason +
                                 "); de lijst begint leeg en het bestand wordt bewaard");
    }
    if (!pinger) {
        pinger = [](const std::string& address) { return server_ping_address(address, kServerPingTimeoutSeconds); };
    }
    auto [sender, receiver] = channel_new<PingMessage>();
    menu.ping_receiver = std::move(receiver);
    menu.ping_workers = PingWorkers(std::move(sender), std::move(pinger));
    // Nanoseconds divided by 1000 are the microseconds choose_splash takes.
    menu.splash = choose_splash(splash_lines, clock_unix_nanos() / 1000);
    menu.created_at_nanos = clock_monotonic_nanos();
    menu.own_saves = saves_dir();
    menu.launcher_saves = launcher_saves_dir();
    return menu;
}

void title_menu_set_screen(TitleMenu& menu, MenuScreen screen) {
    // Compared before the assignment below replaces the old screen. Setting Multiplayer while it
    // is already shown leaves the running pings alone.
    if (screen.is<MenuScreen::Multiplayer>() && !menu.screen.is<MenuScreen::Multiplayer>()) {
        server_list_refresh_pings(menu);
    }
    menu.screen = std::move(screen);
    // Resets the key so that a caret left by a field of the previous screen is not taken for one
    // of the new screen.
    menu.field_caret_key = 0;
}

void menu_request_queue(std::vector<MenuRequest>& queue, MenuRequest&& request) {
    queue.push_back(std::move(request));
}

bool title_menu_message_is_world(const TitleMenu& menu) {
    const MenuScreen::Message* message = menu.screen.get<MenuScreen::Message>();
    return message && title_mentions_world(message->title);
}

void worlds_list_load(TitleMenu& menu) {
    // The selection is an index, which means nothing after a reload, so the world is remembered by
    // value. Both parts are needed: the two saves folders may each hold a folder of the same name.
    std::optional<std::pair<std::filesystem::path, std::string>> selected;
    if (menu.world_selection && *menu.world_selection < menu.worlds.size()) {
        const WorldEntry& world = menu.worlds[*menu.world_selection];
        selected.emplace(world.saves_folder, world.folder);
    }
    std::vector<WorldEntry> worlds;
    list_worlds(worlds, menu.own_saves, false, &menu.log_lines);
    // Tested at each load, so a launcher folder that appears during the run is picked up by the
    // next one.
    if (menu.launcher_saves && is_dir(*menu.launcher_saves))
        list_worlds(worlds, *menu.launcher_saves, true, &menu.log_lines);
    // Stable, so worlds with equal times keep the order they were listed in, own worlds before the
    // launcher's.
    std::stable_sort(worlds.begin(), worlds.end(),
                     [](const WorldEntry& a, const WorldEntry& b) { return a.last_played > b.last_played; });
    menu.worlds = std::move(worlds);
    // Stays empty when the selected world is no longer on disk.
    menu.world_selection.reset();
    if (selected) {
        for (size_t i = 0; i < menu.worlds.size(); ++i) {
            if (menu.worlds[i].saves_folder == selected->first && menu.worlds[i].folder == selected->second) {
                menu.world_selection = i;
                break;
            }
        }
    }
    // Keeps the scroll on an existing row: 9 with four worlds becomes 3. The empty case is apart
    // because size() - 1 would wrap to the largest size_t and leave the old scroll standing.
    menu.world_scroll = std::min(menu.world_scroll, menu.worlds.empty() ? 0 : menu.worlds.size() - 1);
}

void server_list_refresh_pings(TitleMenu& menu) {
    menu.pings.clear();
    // Pings still waiting for a thread belong to the old round; the new one queues them again.
    menu.ping_workers.drop_waiting();
    // Entries that share an address share its state: one ping serves them all.
    for (const ServerListEntry& entry : menu.servers) {
        // server_ping_start enters the address in `pings` at once, which is what makes this test
        // skip a second entry with the same address.
        if (!menu.pings.contains(entry.address)) server_ping_start(menu, entry.address);
    }
}

void server_ping_start(TitleMenu& menu, const std::string& address) {
    menu.pings.insert_or_assign(address, PingState{PingState::Pending{clock_monotonic_nanos()}});
    menu.ping_workers.submit(address);
}

bool server_pings_drain(TitleMenu& menu) {
    bool arrived = false;
    // Loops until the channel has nothing waiting, so several answers can be handled in one call.
    while (std::optional<PingMessage> message = menu.ping_receiver.poll()) {
        arrived = true;
        // A late answer of an earlier round may land on a newer Pending: the row is
        // only a display, and the next refresh puts it right.
        menu.pings.insert_or_assign(message->address, message->result
                                                          ? PingState{PingState::Done{std::move(*message->result)}}
                                                          : PingState{PingState::Failed{}});
    }
    return arrived;
}

void title_menu_save_servers(TitleMenu& menu) {
    if (menu.servers_file_damaged) {
        Result<std::filesystem::path> aside = server_list_move_aside(menu.servers_path);
        // A failed move stops the save only while the file still exists; if it is gone, there is
        // nothing left to overwrite.
        if (!aside && path_exists(menu.servers_path)) {
            menu.log_lines.push_back("Serverlijst niet opgeslagen: " + path_to_utf8(menu.servers_path) +
                                     " kan niet opzij worden gezet (" + aside.error().message + ")");
            return;
        }
        if (aside) {
            menu.log_lines.push_back("Onleesbare serverlijst bewaard als " + path_to_utf8(*aside));
            menu.servers_notice = "Oude lijst bewaard als " + path_to_utf8(aside->filename());
        }
        // Cleared only past the return above, so a failed move is tried again at the next save.
        menu.servers_file_damaged = false;
    }
    if (menu.servers_file_reordered) {
        // The elements that are not servers go after them: the file as it was is kept.
        Result<std::filesystem::path> copy = server_list_copy_aside(menu.servers_path);
        if (!copy) {
            menu.log_lines.push_back("Serverlijst niet opgeslagen: " + path_to_utf8(menu.servers_path) +
                                     " kan niet worden bewaard (" + copy.error().message + ")");
            return;
        }
        menu.log_lines.push_back("Serverlijst: onbekende elementen komen achteraan; het oude bestand is bewaard als " +
                                 path_to_utf8(*copy));
        // Cleared before the write: the copy exists by now, and a failed write need not make
        // another one.
        menu.servers_file_reordered = false;
    }
    Result<void> saved = server_list_save(menu.servers_path, menu.servers, menu.servers_kept);
    if (!saved) menu.log_lines.push_back("Serverlijst niet opgeslagen: " + saved.error().message);
}
