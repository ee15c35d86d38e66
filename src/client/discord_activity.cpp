/*
 * Builds the activity text for the current scene and wraps it in the JSON commands Discord
 * expects. A track kept by the caller between builds decides whether the running time goes on or
 * starts again. The handshake payload is separate from the activity command and depends only on
 * the application id.
 */
#include "client/discord_activity.h"

#include "base/utf8.h"
#include "client/discord_product.h"
#include "foundation/json.h"

namespace {

constexpr const char* kGameModeNames[] = {"Survival", "Creative", "Adventure", "Spectator"};

// Discord refuses a one-character line, so such a text is not sent at all.
bool long_enough(std::string_view text) {
    // Counts characters, not bytes, and stops at two: "é" takes two bytes but counts as one, so it
    // is refused.
    size_t characters = 0;
    for (size_t i = 0; i < text.size() && characters < 2; i += utf8_char_length(text, i)) ++characters;
    return characters >= 2;
}

JsonValue activity_object(const DiscordActivity& activity) {
    JsonObject assets;
    assets.insert_or_assign("large_image", "zarn-logo-1024");
    assets.insert_or_assign("large_text", "Zarn Client");
    JsonObject button;
    button.insert_or_assign("label", "Zarn downloaden");
    button.insert_or_assign("url", kDiscordDownloadUrl);
    JsonObject timestamps;
    timestamps.insert_or_assign("start", activity.start);
    JsonObject object;
    object.insert_or_assign("assets", std::move(assets));
    object.insert_or_assign("buttons", JsonArray{JsonValue(std::move(button))});
    // A short text leaves its key out altogether instead of sending an empty string.
    if (long_enough(activity.details)) object.insert_or_assign("details", activity.details);
    if (long_enough(activity.state)) object.insert_or_assign("state", activity.state);
    object.insert_or_assign("timestamps", std::move(timestamps));
    return object;
}

}  // namespace

std::string discord_server_text(std::string_view host, uint16_t port) {
    std::string text = "Speelt op ";
    if (host.empty()) return text;
    text += host;
    if (port != 25565) text += ":" + std::to_string(port);
    return text;
}

DiscordActivity discord_activity_build(const DiscordScene& scene, DiscordActivityTrack& track, uint64_t now_unix) {
    DiscordActivity activity;
    if (scene.in_world) {
        activity.details = scene.local_server ? std::string("Singleplayer") : discord_server_text(scene.host, scene.port);
        // A mode of 4 or more has no name; the state then stays empty and is left out of the
        // payload.
        if (scene.game_mode < 4) activity.state = kGameModeNames[scene.game_mode];
    } else {
        activity.details = "In het hoofdmenu";
    }
    // Only the details are compared. A fresh track has empty details, so the first build sets the
    // start time, and going to the menu and back restarts it each time.
    if (activity.details != track.details) {
        track.details = activity.details;
        track.start = now_unix;
    }
    activity.start = track.start;
    return activity;
}

std::string discord_handshake_payload(std::string_view application_id) {
    JsonObject object;
    object.insert_or_assign("client_id", application_id);
    object.insert_or_assign("v", 1);
    return json_to_string(object);
}

std::string discord_set_activity_payload(uint64_t nonce, const std::optional<DiscordActivity>& activity,
                                         uint32_t pid) {
    JsonObject args;
    // A null activity is still sent, because it is how Discord is told to clear what it shows.
    args.insert_or_assign("activity", activity ? activity_object(*activity) : JsonValue(nullptr));
    args.insert_or_assign("pid", pid);
    JsonObject command;
    command.insert_or_assign("args", std::move(args));
    command.insert_or_assign("cmd", "SET_ACTIVITY");
    // The number is sent as text, so 7 becomes "7".
    command.insert_or_assign("nonce", std::to_string(nonce));
    return json_to_string(command);
}
