/*
 * Carries out a world start on a detached worker thread and hands the result back over a channel.
 * The request is moved into the worker and only the receiving end stays with the caller, so the
 * two threads share no state that needs a lock. run_launch goes through the slow steps in a fixed
 * order, and its outcome is then either polled for or waited for. A channel that closes without an
 * outcome reads as a failed start.
 */
#include "singleplayer/local_server_launch.h"

#include <thread>
#include <utility>

#include "singleplayer/world_backup.h"

namespace {

constexpr uint64_t kPreviousStopSeconds = 60;

LocalServerLaunchOutcome run_launch(LocalServerLaunchRequest request) {
    LocalServerLaunchOutcome outcome;
    // The earlier server goes first because it may still be saving the very world that is backed
    // up and opened below.
    if (request.previous) {
        local_server_stop_wait(*request.previous, kPreviousStopSeconds);
        local_server_drop(*request.previous);
        request.previous.reset();
    }
    if (request.backup && request.world) {
        Result<WorldBackup> backup = world_backup(*request.world);
        if (!backup) {
            // A failed backup ends the launch here, before a server can change the world the
            // player wanted copied.
            outcome.server = std::move(backup).error();
            return outcome;
        }
        outcome.skipped_in_backup = std::move(backup->skipped);
    }
    outcome.server =
        local_server_start(request.world, request.create, request.player_name, request.render_distance);
    return outcome;
}

LocalServerLaunchOutcome lost_worker() {
    LocalServerLaunchOutcome outcome;
    outcome.server = other_error("de wereld is niet gestart");
    return outcome;
}

}  // namespace

LocalServerLaunch::LocalServerLaunch() noexcept = default;
LocalServerLaunch::LocalServerLaunch(LocalServerLaunch&&) noexcept = default;
LocalServerLaunch& LocalServerLaunch::operator=(LocalServerLaunch&&) noexcept = default;
LocalServerLaunch::~LocalServerLaunch() = default;

LocalServerLaunch local_server_launch(LocalServerLaunchRequest request) {
    auto [sender, receiver] = channel_new<LocalServerLaunchOutcome>();
    // Detached: the outcome travels through the channel, and a game that has gone
    // closes its end, so a server started after all is stopped by its handle's drop.
    std::thread([request = std::move(request), sender = std::move(sender)]() mutable {
        sender.send(run_launch(std::move(request)));
    }).detach();
    LocalServerLaunch launch;
    launch.outcome = std::move(receiver);
    return launch;
}

std::optional<LocalServerLaunchOutcome> local_server_launch_poll(LocalServerLaunch& launch) {
    std::variant<LocalServerLaunchOutcome, ChannelEmpty> taken = launch.outcome.try_receive();
    if (auto* outcome = std::get_if<LocalServerLaunchOutcome>(&taken)) return std::move(*outcome);
    // Closed differs from empty: the worker is gone and nothing more can come. Stop polling after
    // the first outcome, since a later call can find the channel closed and report a failure.
    if (std::get<ChannelEmpty>(taken) == ChannelEmpty::Closed) return lost_worker();
    return std::nullopt;
}

LocalServerLaunchOutcome local_server_launch_wait(LocalServerLaunch& launch) {
    if (std::optional<LocalServerLaunchOutcome> outcome = launch.outcome.receive()) return std::move(*outcome);
    return lost_worker();
}
