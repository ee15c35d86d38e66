/*
 * Runs the Discord status on a thread of its own, fed from the game thread through a channel. The
 * thread alternates between searching, where it takes the first endpoint that opens, shakes hands
 * and sends the pending activity, and being connected, where each message becomes one exchange. A
 * failed step drops the endpoint and leads back to searching after one wait. The pending activity
 * and the nonce live in the thread's body, so both outlast a lost connection.
 */
#include "client/discord_presence.h"

#include <utility>

#include "client/discord_ipc.h"
#include "client/game_log.h"
#include "platform/thread.h"

namespace {

constexpr size_t kThreadStack = 256 * 1024;

// The text comes from another program: made one safe line before it reaches the file.
void log_discord(std::string_view prefix, std::string_view detail, std::string_view suffix = "") {
    log_append_line(game_log_entry(std::string(prefix) + std::string(detail) + std::string(suffix)));
}

Result<void> write_frame(LocalPipe& pipe, uint32_t opcode, std::string_view payload) {
    return local_pipe_write_all(pipe, discord_ipc_write(opcode, payload));
}

Result<DiscordFrame> read_frame(LocalPipe& pipe) {
    return discord_ipc_read([&pipe](std::span<uint8_t> out) { return local_pipe_read_exact(pipe, out); });
}

std::optional<LocalPipe> open_first(const std::vector<std::string>& paths) {
    for (const std::string& path : paths) {
        Result<LocalPipe> pipe = local_pipe_open(path);
        // A path that does not open is passed over without a log line, as that is the normal case
        // while Discord is not running and the search comes back again and again.
        if (pipe) return std::move(pipe).value();
    }
    return std::nullopt;
}

// True when Discord is ready; anything else is logged and the endpoint is dropped.
bool handshake(LocalPipe& pipe, const std::string& application_id) {
    Result<void> written = write_frame(pipe, kDiscordOpHandshake, discord_handshake_payload(application_id));
    if (!written) {
        log_discord("Discord: handdruk mislukt: ", written.error().message);
        return false;
    }
    Result<DiscordFrame> reply = read_frame(pipe);
    if (!reply) {
        log_discord("Discord: handdruk mislukt: ", reply.error().message);
        return false;
    }
    // READY is looked for as plain text anywhere in the payload; the JSON is not parsed. A frame
    // with another opcode is turned down even if it holds the word.
    if (reply->opcode != kDiscordOpFrame || reply->payload.find("READY") == std::string::npos) {
        log_discord("Discord: onverwacht antwoord op de handdruk: ", reply->payload);
        return false;
    }
    log_append_line("Discord: verbonden, status staat aan");
    return true;
}

}  // namespace

DiscordThreadSetup discord_setup_default(std::string application_id) {
    DiscordThreadSetup setup;
    setup.application_id = std::move(application_id);
    for (int i = 0; i < 10; ++i) setup.pipe_paths.push_back(local_pipe_path("discord-ipc-" + std::to_string(i)));
    setup.pid = process_current_id();
    setup.wait = [](ChannelReceiver<DiscordMessage>& receiver, std::chrono::milliseconds timeout) {
        return receiver.receive_for(timeout);
    };
    return setup;
}

DiscordPresence discord_thread_start(std::string application_id) {
    return discord_thread_start_with(discord_setup_default(std::move(application_id)));
}

DiscordPresence discord_thread_start_with(DiscordThreadSetup setup) {
    auto [sender, receiver] = channel_new<DiscordMessage>();
    // std::function needs a copyable body; the receiver travels in a shared holder.
    auto held = std::make_shared<ChannelReceiver<DiscordMessage>>(std::move(receiver));
    (void)thread_start_detached(
        [setup = std::move(setup), held]() mutable { discord_thread_main(std::move(setup), std::move(*held)); },
        kThreadStack);
    // When no thread was made, the closure and `held` are both gone by the end of this function
    // and the receiver with them, which is what makes later sends fail.
    DiscordPresence presence;
    presence.sender = std::move(sender);
    return presence;
}

void discord_activity_update(DiscordPresence& presence, const DiscordMessage& activity) {
    // The outer optional tells "nothing handed over yet" from "handed over: none". So a first call
    // with none goes through as a clear, and a second one stops here.
    if (presence.last_sent && *presence.last_sent == activity) return;
    presence.last_sent = activity;
    (void)presence.sender.send(activity);
}

Result<void> discord_presence_session(uint64_t& nonce, LocalPipe& pipe, const DiscordMessage& activity,
                                      uint32_t pid) {
    // Raised before the write, so the first exchange carries 1 and a failed one uses up its number
    // too.
    ++nonce;
    TRY(write_frame(pipe, kDiscordOpFrame, discord_set_activity_payload(nonce, activity, pid)));
    // Read even though only a refusal matters: an answer left in the endpoint would be taken for
    // the answer to the next activity.
    DiscordFrame reply = TRY(read_frame(pipe));
    if (reply.payload.find("\"evt\":\"ERROR\"") != std::string::npos) {
        log_discord("Discord weigert de status: ", reply.payload);
    }
    return {};
}

void discord_thread_main(DiscordThreadSetup setup, ChannelReceiver<DiscordMessage> receiver) {
    DiscordMessage pending;
    uint64_t nonce = 0;
    for (;;) {
        // Searching: the newest activity waiting wins.
        while (std::optional<DiscordMessage> message = receiver.poll()) pending = std::move(*message);
        std::optional<LocalPipe> pipe = open_first(setup.pipe_paths);
        // Each step runs only if the one before it succeeded. The pending activity is sent right
        // after the handshake, because the game thread does not hand over an unchanged activity a
        // second time.
        bool connected = pipe && handshake(*pipe, setup.application_id) &&
                         discord_presence_session(nonce, *pipe, pending, setup.pid).ok();
        // Connected: every activity that arrives is sent, in order.
        while (connected) {
            auto waited = setup.wait(receiver, kDiscordWait);
            if (auto* closed = std::get_if<ChannelEmpty>(&waited)) {
                // Closed ends the thread; Empty only means the time passed, and the connection
                // stays.
                if (*closed == ChannelEmpty::Closed) return;
                continue;
            }
            // Stored before the exchange, so that an activity whose sending fails is sent again on
            // the next connection.
            pending = std::move(std::get<DiscordMessage>(waited));
            connected = discord_presence_session(nonce, *pipe, pending, setup.pid).ok();
        }
        pipe.reset();
        auto waited = setup.wait(receiver, kDiscordWait);
        // A message cuts the wait short and starts a new search at once. It has already left the
        // channel here, so it must be kept in `pending` or it would be lost.
        if (auto* message = std::get_if<DiscordMessage>(&waited)) {
            pending = std::move(*message);
        } else if (std::get<ChannelEmpty>(waited) == ChannelEmpty::Closed) {
            return;
        }
    }
}
