/*
 * Runs a Minecraft server as a child process for one world and ends it again. Starting gathers
 * Java, the jar, the world and the ports, writes the settings, launches the process and leaves its
 * output and supervision to detached threads. The returned LocalServer shares the process and its
 * flags with the watching thread and gets news through an event channel. Stopping goes in steps:
 * "stop" on the console first, a kill when time runs out. Dropping the object goes through both
 * before it releases its share.
 */
#include "singleplayer/local_server.h"

#include <thread>
#include <utility>

#include "foundation/folders.h"
#include "foundation/math.h"
#include "foundation/md5.h"
#include "gamedata/java_runtime.h"
#include "gamedata/mojang.h"
#include "menu/world_folders.h"
#include "platform/clock.h"
#include "platform/file_lock.h"
#include "platform/files.h"
#include "platform/private_files.h"
#include "singleplayer/stale_server.h"
#include "singleplayer/world_folder_name.h"

namespace {

// Counted from the stop request by callers that poll; the blocking wait of a drop has its own
// limit below, counted from when that wait begins.
constexpr uint64_t kKillAfterStopMillis = 60'000;
constexpr uint64_t kDropWaitSeconds = 45;
constexpr uint32_t kStopPollMillis = 50;

// The server runs in another working directory, so the paths handed to it must not depend on the
// client's.
std::filesystem::path absolute_data_dir() { return path_make_absolute(data_dir()); }

Result<void> create_dirs(const std::filesystem::path& path) {
    std::error_code error;
    std::filesystem::create_directories(path, error);
    if (error) return other_error(error.message() + " (os error " + std::to_string(error.value()) + ")");
    return {};
}

Result<std::filesystem::path> java_program() {
    if (std::optional<JavaRuntime> found = java_find_runtime(user_home_dirs())) return found->exe;
    const std::filesystem::path scratch = absolute_data_dir() / "tmp-java";
    Result<JavaRuntime> downloaded = java_download_runtime(scratch, std::nullopt, progress_to_stdout());
    // Removed before the result is looked at, so a failed download is cleaned up as well.
    path_remove_quietly(scratch);
    if (!downloaded) return other_error(java_missing_error(downloaded.error().message));
    return downloaded->exe;
}

Result<std::filesystem::path> server_jar() {
    const std::filesystem::path data = absolute_data_dir();
    const std::filesystem::path jar = data / ("server-" + std::string(kServerVersion) + ".jar");
    std::error_code error;
    // symlink_status does not follow links, so a symbolic link with this name does not count as
    // the jar. A missing file just has another type, which is why the error code is not examined.
    if (std::filesystem::is_regular_file(std::filesystem::symlink_status(jar, error))) return jar;
    const std::filesystem::path scratch = data / "tmp-server";
    TRY(create_dirs(scratch));
    Result<MojangVersion> version = mojang_version_json(scratch);
    if (!version) return std::move(version).error();
    const std::filesystem::path part = data / ("server-" + std::string(kServerVersion) + ".jar.part");
    // Downloaded under a ".part" name and renamed only after success, so an interrupted download
    // is not taken for the finished jar on the next run.
    TRY(mojang_download(version->server.url, part, DownloadNoise::Errors, {version->server.sha1, version->server.size}));
    path_remove_quietly(scratch);
    TRY(file_rename(part, jar));
    return jar;
}

// An existing world takes precedence over creation options. For a new world this only fills in an
// entry and makes sure the saves folder exists; the world's own folder is not created here.
Result<WorldEntry> chosen_world(const std::optional<WorldEntry>& world, const std::optional<WorldCreateOptions>& create) {
    if (world) {
        if (world->data_version > kHighestDataVersion)
            return other_error("deze wereld is van een nieuwere Minecraft (" + world->version + ") dan Zarn (" +
                               std::string(kServerVersion) + ")");
        return world_entry_clone(*world);
    }
    if (!create) return other_error("geen wereld gekozen");
    const std::filesystem::path saves = saves_dir();
    TRY(create_dirs(saves));
    WorldEntry entry;
    entry.saves_folder = saves;
    entry.folder = world_folder_name(saves, create->name);
    entry.name = entry.folder;
    entry.difficulty = create->difficulty;
    entry.version = std::string(kServerVersion);
    entry.last_played = 0;
    // Mode 1 becomes game type 1 and every other mode 0. Mode 2 is told apart by the hardcore flag
    // below.
    entry.game_type = create->game_mode == 1 ? 1 : 0;
    entry.data_version = kHighestDataVersion;
    entry.hardcore = create->game_mode == 2;
    entry.cheats = create->cheats;
    entry.from_launcher = false;
    return entry;
}

// The watching thread holds the same SharedChild, so the process is touched only under its mutex.
void terminate(SharedChild& child) {
    std::lock_guard lock(child.mutex);
    (void)process_kill(child.process);
}

// An object without flags, such as a default-constructed or moved-from one, counts as exited, so
// the waits and kills pass it by.
bool has_exited(const LocalServer& server) { return !server.flags || server.flags->exited.load(); }

// Only the first call has an effect, so repeated requests cannot push back the kill deadline. The
// flag is set before the command is written, so the request is already visible when the server
// reacts to it.
void write_stop_once(LocalServer& server) {
    if (server.stop_requested_at) return;
    server.stop_requested_at = server.clock.now_millis();
    if (server.flags) server.flags->stop_requested.store(true);
    if (server.console.is_open()) (void)server.console.write_all("stop\n");
}

}  // namespace

LocalServerClock local_server_system_clock() { return {clock_monotonic_millis, clock_sleep_millis}; }

LocalServer::LocalServer(LocalServer&&) noexcept = default;

LocalServer& LocalServer::operator=(LocalServer&& other) noexcept {
    if (this != &other) {
        // The server held so far is ended before its members are overwritten. This can block for
        // as long as a drop does.
        local_server_drop(*this);
        world = std::move(other.world);
        console = std::move(other.console);
        events = std::move(other.events);
        // A moved-from std::optional still holds a value, so the exchange is what clears the
        // source's stop time.
        stop_requested_at = std::exchange(other.stop_requested_at, std::nullopt);
        child = std::move(other.child);
        flags = std::move(other.flags);
        port = other.port;
        clock = std::move(other.clock);
    }
    return *this;
}

LocalServer::~LocalServer() { local_server_drop(*this); }

std::vector<std::string> local_server_arguments(const std::filesystem::path& jar, const WorldEntry& world,
                                                uint16_t game_port, bool bonus_chest) {
    // Options before -jar go to the Java virtual machine, those after the jar to the server. The
    // universe is the saves folder and the world a folder inside it, so the server opens the world
    // where it already lies.
    std::vector<std::string> args = {"-Xms512M",   "-Xmx2G",  "-XX:+UseG1GC",
                                     "-Dfile.encoding=UTF-8", "-jar",   path_to_utf8(jar),
                                     "--nogui",    "--universe", path_to_utf8(world.saves_folder),
                                     "--world",    world.folder, "--port",
                                     std::to_string(game_port)};
    if (bonus_chest) args.push_back("--bonusChest");
    return args;
}

bool session_lock_held(const std::filesystem::path& world_path) {
    return file_locked_by_other(world_path / "session.lock");
}

Result<LocalServer> local_server_start(const std::optional<WorldEntry>& world,
                                       const std::optional<WorldCreateOptions>& create,
                                       const std::string& player_name, uint32_t render_distance) {
    // Checked first, so that nothing is downloaded or written before the EULA is accepted.
    if (!eula_accepted()) return other_error("de EULA van Minecraft is nog niet geaccepteerd");
    Result<std::filesystem::path> java = java_program();
    if (!java) return std::move(java).error();
    Result<std::filesystem::path> jar = server_jar();
    if (!jar) return std::move(jar).error();
    const std::filesystem::path folder = singleplayer_dir();
    TRY(create_dirs(folder));
    Result<WorldEntry> chosen = chosen_world(world, create);
    if (!chosen) return std::move(chosen).error();
    WorldEntry entry = std::move(chosen).value();
    const std::filesystem::path world_path = world_folder_path(entry);
    if (session_lock_held(world_path)) {
        // A server left from an earlier run is asked to let go, then ended.
        (void)stale_server_shutdown(world_path, folder, *jar);
        // The shutdown's own result is ignored; whether the lock is free now decides if the start
        // goes on.
        if (session_lock_held(world_path))
            return other_error(
                "Deze wereld is al open in een ander programma (bijvoorbeeld Minecraft). Sluit hem daar eerst.");
    }

    Result<std::pair<uint16_t, uint16_t>> ports = free_local_port_pair();
    if (!ports) return std::move(ports).error();
    const auto [game_port, rcon_port] = *ports;
    // Made anew for each start. The pid file further down records it too, next to the process id
    // and the RCON port.
    const std::string password = random_hex_id(32);
    // Both files hold the RCON password, which lets anyone run commands on the server:
    // only this user may read them.
    TRY(file_replace_private(folder / "server.properties", folder / "server.properties.tmp",
                             write_server_properties(game_port, entry, create, render_distance,
                                                     RconSettings{rcon_port, password}),
                             Flush::No));
    TRY(file_replace_private(folder / "ops.json", folder / "ops.json.tmp", ops_json_text(entry, player_name),
                             Flush::No));

    ProcessOptions options;
    options.program = path_to_utf8(*java);
    options.args = local_server_arguments(*jar, entry, game_port, create && create->bonus_chest);
    // Standard input carries the stop command; the two outputs each feed a reader thread below.
    options.stdin_mode = options.stdout_mode = options.stderr_mode = StdioMode::Pipe;
    options.window = ConsoleWindow::Hidden;
    // The server looks for server.properties and ops.json in its working directory, so both had to
    // be written to this folder before the launch.
    options.working_dir = path_to_utf8(folder);
    Result<ChildProcess> started = process_start(options);
    if (!started) return other_error(java_start_error(started.error().message));
    ChildProcess process = std::move(started).value();

    (void)file_replace_private(folder / "server.pid", folder / "server.pid.tmp",
                               std::to_string(process.id) + "\n" + std::to_string(rcon_port) + "\n" + password +
                                   "\n" + path_to_utf8(world_path) + "\n",
                               Flush::No);

    auto [line_sender, line_receiver] = server_line_channel();
    std::thread(server_output_reader, std::move(process.stdout_pipe), line_sender).detach();
    std::thread(server_output_reader, std::move(process.stderr_pipe), line_sender).detach();
    // The readers have their own copies of the sender; giving up this one leaves the line channel
    // to them alone.
    line_sender.reset();

    LocalServer server;
    server.world = entry;
    // Taken out before the process moves into the shared child below; the output pipes have
    // already gone to the readers.
    server.console = std::move(process.stdin_pipe);
    server.child = std::make_shared<SharedChild>();
    server.child->process = std::move(process);
    server.flags = std::make_shared<LocalServerFlags>();
    server.port = game_port;
    auto [event_sender, event_receiver] = channel_new<LocalServerEvent>();
    // Sent before the watching thread receives the sender, so this is the first event a caller
    // sees.
    event_sender.send({LocalServerEvent::Kind::Progress, "Server starten...", 0});
    server.events = std::move(event_receiver);
    // A detached thread can outlive the LocalServer, so it gets its own shared references to the
    // child and flags instead of a reference to the local object.
    std::thread(local_server_watch,
                WatchSetup{server.child, server.flags, std::move(line_receiver), std::move(event_sender), game_port,
                           folder / "server.pid", entry, player_uuid_words(offline_player_uuid(player_name))})
        .detach();
    return server;
}

bool local_server_exited(const LocalServer& server) { return has_exited(server); }

// Takes what is waiting now; the list is empty when there is no news.
std::vector<LocalServerEvent> local_server_poll_events(LocalServer& server) {
    std::vector<LocalServerEvent> out;
    while (std::optional<LocalServerEvent> event = server.events.poll()) out.push_back(std::move(*event));
    return out;
}

void local_server_request_stop(LocalServer& server) { write_stop_once(server); }

// Does nothing until a stop has been requested, and does not wait. With a request at 10,000 ms,
// the first call after 70,000 ms kills the process; one at exactly 70,000 does not.
void local_server_kill_if_overdue(LocalServer& server) {
    if (!server.stop_requested_at || has_exited(server) || !server.child) return;
    if (server.clock.now_millis() - *server.stop_requested_at > kKillAfterStopMillis) terminate(*server.child);
}

// Blocks the caller until the server has exited or the time is up. The time counts from this call,
// even if the stop was requested earlier, and in whole seconds: with a limit of 45, 44,999 ms
// still waits and 45,000 ends the loop.
void local_server_stop_wait(LocalServer& server, uint64_t seconds) {
    write_stop_once(server);
    const uint64_t start = server.clock.now_millis();
    while (!has_exited(server)) {
        if ((server.clock.now_millis() - start) / 1000 >= seconds) break;
        server.clock.sleep_millis(kStopPollMillis);
    }
    // The loop ends on an exit or on a timeout; only a server that is still running is killed.
    if (!has_exited(server) && server.child) terminate(*server.child);
}

// The child pointer tells whether there is anything left to end, so a second drop, or one of a
// moved-from object, returns at once. Child and flags are released last because the wait and the
// kill need them.
void local_server_drop(LocalServer& server) {
    if (!server.child) return;
    if (!has_exited(server)) local_server_stop_wait(server, kDropWaitSeconds);
    server.console.close();
    server.events.close();
    server.child.reset();
    server.flags.reset();
}
