// Discord rich presence: one detached thread owns the local IPC endpoint, shakes
// hands, sends each new activity and looks for Discord again when the endpoint goes
// away. The game thread only hands activities over a channel, and only changed ones,
// so a slow or silent Discord never holds up a frame. Everything the thread has to
// say goes to the log file alone.
#pragma once

#include <chrono>
#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <variant>
#include <vector>

#include "base/channel.h"
#include "base/error.h"
#include "client/discord_activity.h"
#include "platform/local_pipe.h"

// None clears the presence.
using DiscordMessage = std::optional<DiscordActivity>;

// The game thread's handle. Dropping it closes the channel; the thread ends at its
// next wait, and nothing more is sent.
struct DiscordPresence {
    ChannelSender<DiscordMessage> sender;
    std::optional<DiscordMessage> last_sent;  // nothing until the first hand-over
};

// How long the thread waits between searches for Discord, and while connected.
inline constexpr std::chrono::milliseconds kDiscordWait{15000};

// What the thread needs from outside; tests swap the endpoints and the wait.
struct DiscordThreadSetup {
    std::string application_id;
    std::vector<std::string> pipe_paths;  // tried in order; the first that opens is used
    uint32_t pid = 0;
    // Waits on the channel for up to the given time (Empty: the time passed).
    std::function<std::variant<DiscordMessage, ChannelEmpty>(ChannelReceiver<DiscordMessage>&,
                                                              std::chrono::milliseconds)>
        wait;
};

// The real endpoints "discord-ipc-0" to "discord-ipc-9", this process's id and the
// system clock's wait.
DiscordThreadSetup discord_setup_default(std::string application_id);

// Starts the thread; a thread that cannot be made leaves a handle whose sends fail.
DiscordPresence discord_thread_start(std::string application_id);
DiscordPresence discord_thread_start_with(DiscordThreadSetup setup);

// Hands the activity (none: clear) to the thread unless it is the one last handed.
void discord_activity_update(DiscordPresence& presence, const DiscordMessage& activity);

// The thread's body; returns when the game's handle is gone.
void discord_thread_main(DiscordThreadSetup setup, ChannelReceiver<DiscordMessage> receiver);

// One SET_ACTIVITY exchange with the nonce raised first. Discord's refusal is logged
// and still counts as done; a failed write or read is the error.
Result<void> discord_presence_session(uint64_t& nonce, LocalPipe& pipe, const DiscordMessage& activity,
                                      uint32_t pid);
