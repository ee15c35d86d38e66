// The title menu's state: the current screen, the saved servers with the latest ping
// of each, the singleplayer worlds, the selections and scroll positions, and the
// splash line. One record, owned by the game thread for the whole run; the frame loop
// feeds it input, drains the ping results into it every frame, draws it, and carries
// out the requests its actions hand back. Ping threads own nothing of it: they only
// send over its channel.
#pragma once

#include <cstdint>
#include <filesystem>
#include <optional>
#include <span>
#include <string>
#include <unordered_map>
#include <vector>

#include "base/channel.h"
#include "menu/menu_screen.h"
#include "menu/server_list.h"
#include "menu/server_ping.h"
#include "menu/world_entry.h"
#include "ui/text_editor.h"

inline constexpr const char* kDefaultSplash = "Zarn!";
// A click on world row i is remembered as row i + this, apart from server rows.
inline constexpr uint64_t kWorldClickRowBase = 10000;

struct TitleMenu {
    // Made, moved and freed in this library, once, not inline in every file of the game.
    TitleMenu() noexcept;
    TitleMenu(TitleMenu&&) noexcept;
    TitleMenu& operator=(TitleMenu&&) noexcept;
    ~TitleMenu();

    std::optional<MenuRequest> pending_start;  // a world start waiting for the EULA
    std::optional<size_t> server_selection;
    std::optional<size_t> world_selection;
    ChannelReceiver<PingMessage> ping_receiver;
    PingWorkers ping_workers;  // holds the sending end
    std::filesystem::path servers_path;
    MenuScreen screen{MenuScreen::Title{}};
    uint64_t created_at_nanos = 0;  // monotonic: the animations are timed from it
    std::unordered_map<std::string, PingState> pings;  // by address
    std::vector<ServerListEntry> servers;              // in file order
    std::string splash;
    std::vector<WorldEntry> worlds;  // empty until the first load
    uint64_t last_click_row = 0;
    std::optional<uint64_t> last_click_at_nanos;
    size_t server_scroll = 0;
    size_t world_scroll = 0;
    bool click_sound = false;  // the frame loop plays the click and clears it
    uint8_t gui_scale = 0;     // the option the screens' scale rule reads (0 automatic)
    // The focused text field's caret, which field it belongs to (title_field_key) and
    // the text the editor left there: a caret left from another field, or from a text
    // changed since by other means, is not used.
    TextCaret field_caret;
    uint32_t field_caret_key = 0;
    std::string field_caret_text;

    // Where the worlds are listed from: the own saves folder, and the Minecraft
    // launcher's when there is one (listed only while it is a folder).
    std::filesystem::path own_saves;
    std::optional<std::filesystem::path> launcher_saves;

    // The server file could not be used when it was read: it is moved aside before
    // the first save, so the player's servers are never written over.
    bool servers_file_damaged = false;
    // One line for the server list's screen while a damaged file is kept: the file's
    // name, and after the first save the name it was put aside under. Empty otherwise.
    std::string servers_notice;
    // Elements of the file that are not servers, written back after them; when they
    // stood between servers the old file is copied aside before the first save.
    JsonArray servers_kept;
    bool servers_file_reordered = false;
    // One line for the player under the title's buttons: a settings file that could
    // not be read (and is kept), say. Empty: nothing shown.
    std::string settings_notice;
    // Lines for the game's log, taken by the frame loop.
    std::vector<std::string> log_lines;
};

// The splash of this run: a candidate chosen by `micros_since_1970`, the candidates
// being the lines that are not blank and wholly ASCII, trimmed; "Zarn!" without any.
std::string choose_splash(std::span<const std::string> lines, uint64_t micros_since_1970);

// Reads the server list, chooses the splash from the system clock and sets every
// other field to its start (the Title screen, nothing selected, no pings, no worlds).
// `pinger` pings one address on a ping thread; by default a real status ping.
TitleMenu title_menu_new(std::span<const std::string> splash_lines, const std::filesystem::path& servers_path,
                         ServerPinger pinger = {});

// Switching to the server list from another screen restarts every ping first.
void title_menu_set_screen(TitleMenu& menu, MenuScreen screen);

// Adds a request to the game's queue; here, so that the queue's growth over every kind
// of request is compiled once.
void menu_request_queue(std::vector<MenuRequest>& queue, MenuRequest&& request);

// The current screen is a Message about a world (its title holds "wereld", "Wereld",
// "EULA" or "Verwijderen"), so Back returns to the world list.
bool title_menu_message_is_world(const TitleMenu& menu);

// Rebuilds the world list (own worlds, then the launcher's, newest first) and keeps
// the selection on the same world wherever it moved.
void worlds_list_load(TitleMenu& menu);

// Forgets every ping state and pings every saved address again.
void server_list_refresh_pings(TitleMenu& menu);
// Marks the address Pending and queues its ping.
void server_ping_start(TitleMenu& menu, const std::string& address);
// Takes every waiting ping result without blocking; true when any arrived.
bool server_pings_drain(TitleMenu& menu);

// Writes the server list. A damaged file read at start is first moved aside (and
// logged); when that fails nothing is written. Failures go to the log only.
void title_menu_save_servers(TitleMenu& menu);
