/*
 * Adds entries to the stored server list and reports the live status of one address. Both parse
 * the address first, so a malformed one is neither saved nor contacted. Adding works on the locked
 * state and saves it; the ping uses no state and may wait on the network.
 */
#include "launcher/servers.h"

#include "base/terminal_text.h"
#include "foundation/math.h"
#include "launcher/ascii_text.h"
#include "net/ping.h"

Result<void> launcher_add_server(LauncherState& state, const JsonValue& body) {
    const std::string address(trim_white_space(json_get_str(body, "address")));
    // Parsed only as a check; the trimmed text itself is stored.
    if (Result<ServerAddress> parsed = parse_server_address(address); !parsed)
        return other_error("Ongeldig adres: " + parsed.error().message);
    std::string name(trim_white_space(json_get_str(body, "name")));
    if (name.empty()) name = address;
    for (const ServerEntry& entry : state.store.servers) {
        if (ascii_equal_ignoring_case(entry.address, address)) return other_error("Deze server staat er al in");
    }
    state.store.servers.push_back(ServerEntry{random_hex_id(10), std::move(name), address});
    launcher_save(state);
    return {};
}

HttpResponse launcher_server_ping(std::string_view address) {
    Result<ServerAddress> parsed = parse_server_address(address);
    if (!parsed) return http_error_response(400, "ongeldig adres");
    Result<ServerStatus> status = server_status_ping(parsed->host, parsed->port, 3);
    JsonObject out;
    if (!status) {
        // A server that does not answer is a result, not a request error: the reply holds "online"
        // as false and no other fields.
        out.insert_or_assign("online", JsonValue(false));
        return http_json_response(JsonValue(std::move(out)));
    }
    // The cast drops fractions: 12.9 ms is shown as 12.
    const auto millis = std::chrono::duration_cast<std::chrono::milliseconds>(status->latency).count();
    out.insert_or_assign("online", JsonValue(true));
    out.insert_or_assign("motd", JsonValue(trim_white_space(status->description_text)));
    out.insert_or_assign("players", JsonValue(status->players_online));
    out.insert_or_assign("max", JsonValue(status->players_max));
    out.insert_or_assign("ping", JsonValue(millis));
    out.insert_or_assign("version", JsonValue(status->version_name));
    out.insert_or_assign("compatible", JsonValue(status->protocol_version == kProtocolVersion));
    return http_json_response(JsonValue(std::move(out)));
}
