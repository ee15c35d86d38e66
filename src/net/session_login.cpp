/*
 * Takes a connection from the handshake to the start of the configuration phase.
 * session_login_stage checks the name, connects and passes the open connection to
 * session_login_on; the loop behind that answers packets by id until the server accepts or
 * refuses. Order on the wire matters: encryption starts right after the key response has gone out
 * in clear, and compression only once the server announces it. Failed steps return early through
 * TRY, and a disconnect the server had already sent then replaces the error of a broken write. The
 * other functions build and parse packet bodies, read the account from the environment and
 * register the join with the session service.
 */
#include "net/session_login.h"

#include <utility>

#include "net/protocol_version.h"
#include "foundation/crypto.h"
#include "foundation/curl.h"
#include "foundation/json.h"
#include "platform/env.h"
#include "net/packet_buffer.h"
#include "net/session.h"
#include "net/session_config.h"
#include "base/terminal_text.h"
#include "net/text_component.h"

namespace {

// Last field of the handshake: 2 asks the server to continue with login, where 1 would ask for its
// status.
constexpr int32_t kHandshakeNextLogin = 2;

// Gives the value of one digit in either case, so 'b' and 'B' both give 11; other characters give
// nothing, which lets the caller refuse the whole text.
std::optional<uint8_t> hex_digit(char c) {
    if (c >= '0' && c <= '9') return static_cast<uint8_t>(c - '0');
    if (c >= 'a' && c <= 'f') return static_cast<uint8_t>(c - 'a' + 10);
    if (c >= 'A' && c <= 'F') return static_cast<uint8_t>(c - 'A' + 10);
    return std::nullopt;
}

std::optional<Uuid> parse_uuid_hex(std::string_view text) {
    std::string digits = uuid_strip_dashes(text);
    if (digits.size() != 32) return std::nullopt;
    Uuid uuid;
    for (size_t i = 0; i < 32; ++i) {
        std::optional<uint8_t> digit = hex_digit(digits[i]);
        if (!digit) return std::nullopt;
        // Digits 0 to 15 fill most and 16 to 31 fill least, highest digit first. Sixteen shifts of
        // 4 bits fill exactly 64, so no digit is pushed out again.
        uint64_t& half = i < 16 ? uuid.most : uuid.least;
        half = (half << 4) | *digit;
    }
    return uuid;
}

std::string uuid_hex(const Uuid& uuid) {
    static constexpr char kDigits[] = "0123456789abcdef";
    std::string out(32, '0');
    for (int i = 0; i < 16; ++i) {
        // The highest four bits come first: i = 0 shifts by 60 and i = 15 by 0. Each half yields
        // 16 digits with leading zeros kept, so the text is always 32 long.
        out[static_cast<size_t>(i)] = kDigits[(uuid.most >> (60 - 4 * i)) & 0xF];
        out[static_cast<size_t>(16 + i)] = kDigits[(uuid.least >> (60 - 4 * i)) & 0xF];
    }
    return out;
}

// Errors of the key exchange travel as Other, whatever the crypto layer called them.
template <class T>
Result<T> as_other(Result<T> result) {
    // A success passes through untouched; of a failure only the message survives.
    if (result) return result;
    return io_error_from_string(std::move(result).error().message);
}

std::string disconnect_reason_text(const std::string& raw) {
    Result<JsonValue> component = json_parse(raw);
    // A reason that is not valid JSON is shown as it came, so the user still gets to read
    // something.
    if (!component) return raw;
    return text_component_to_plain(component.value());
}

Result<void> answer_encryption_request(Connection& connection, std::span<const uint8_t> body,
                                       const std::optional<SessionCredentials>& credentials) {
    EncryptionRequest request = TRY(read_encryption_request(body));
    // Stops before a secret is made or anything is sent. A server that encrypts without
    // authenticating passes this test and needs no account.
    if (request.authenticate && !credentials) return session_error_needs_microsoft_account();

    // The length must stay 16: the fixed-size span taken from this vector below covers exactly
    // that many bytes.
    std::vector<uint8_t> secret = TRY(as_other(random_bytes(16)));
    RsaPublicKey key = TRY(as_other(der_parse_public_key(request.public_key)));

    // The join comes before the response, because the server asks the session service about this
    // player once it has the response. The hash ties the join to this server id, secret and public
    // key.
    if (request.authenticate) {
        std::string hash = minecraft_server_hash(request.server_id, secret, request.public_key);
        TRY(mojang_session_join(*credentials, hash));
    }

    std::vector<uint8_t> encrypted_secret = TRY(as_other(rsa_encrypt_pkcs1(key, secret)));
    std::vector<uint8_t> encrypted_token = TRY(as_other(rsa_encrypt_pkcs1(key, request.verify_token)));
    // Each encrypted block is preceded by its own length, the secret first and then the token.
    PacketBuffer response;
    packet_write_varint(response, static_cast<uint32_t>(encrypted_secret.size()));
    packet_write_bytes(response, encrypted_secret);
    packet_write_varint(response, static_cast<uint32_t>(encrypted_token.size()));
    packet_write_bytes(response, encrypted_token);
    TRY(send_packet(*connection.writer, kLoginSbEncryptionResponse, response));

    // The response had to leave unencrypted, since the server learns the secret from it. From here
    // on both directions use the same 16 bytes, and this happens before the login loop reads its
    // next packet.
    std::span<const uint8_t, 16> secret_key(secret.data(), 16);
    conn_set_read_cipher(connection, secret_key);
    conn_enable_write_encryption(*connection.writer, secret_key);
    return {};
}

}  // namespace

std::optional<SessionCredentials> session_env_credentials() {
    std::optional<std::string> token = env_get("ZARN_ACCESS_TOKEN");
    if (!token) return std::nullopt;
    // A token pasted with a line break would be sent with it and refused by the
    // service; white space is never part of a token.
    std::string trimmed(trim_white_space(*token));
    if (trimmed.empty()) return std::nullopt;
    // A token without a usable UUID counts as no account at all. That is not an error here: login
    // goes on and fails only if the server asks for authentication.
    std::optional<std::string> uuid_text = env_get("ZARN_PLAYER_UUID");
    if (!uuid_text) return std::nullopt;
    std::optional<Uuid> uuid = parse_uuid_hex(*uuid_text);
    if (!uuid) return std::nullopt;
    return SessionCredentials{*uuid, std::move(trimmed)};
}

std::string session_service_url() {
    std::optional<std::string> value = env_get("ZARN_SESSION_URL");
    // The view points into value, which therefore has to live until the copy at the end is made.
    std::string_view url = value ? trim_white_space(*value) : std::string_view();
    while (!url.empty() && url.back() == '/') url.remove_suffix(1);
    // Also reached when the variable held nothing but slashes: "//" is stripped to nothing and the
    // default applies.
    if (url.empty()) return kDefaultSessionServiceUrl;
    return std::string(url);
}

std::string session_join_body(const SessionCredentials& credentials, std::string_view server_hash) {
    JsonObject object;
    object.insert_or_assign("accessToken", JsonValue(credentials.access_token));
    object.insert_or_assign("selectedProfile", JsonValue(uuid_hex(credentials.uuid)));
    object.insert_or_assign("serverId", JsonValue(server_hash));
    std::string body;
    json_write(JsonValue(std::move(object)), body);
    return body;
}

Result<void> mojang_session_join(const SessionCredentials& credentials, std::string_view server_hash) {
    std::string url = session_service_url() + kSessionJoinPath;
    Result<CurlResult> response = curl_request("POST", url, std::string("application/json"),
                                               std::nullopt, session_join_body(credentials, server_hash));
    // Covers requests that gave no response at all; a refusal by the service arrives as a response
    // and is judged by its status below.
    if (!response) return io_error_from_string(std::move(response).error().message);
    uint16_t status = response->status;
    if (status == 200 || status == 204) return {};
    if (status == 401 || status == 403) return io_error_from_string(kSessionExpiredMessage);
    std::string message = "onbekende fout";
    // errorMessage is preferred over error. The general text stays when the body is not JSON or
    // neither field is a string.
    if (Result<JsonValue> json = json_parse(response->body)) {
        if (const std::string* text = json.value()["errorMessage"].as_string()) {
            message = *text;
        } else if (const std::string* error = json.value()["error"].as_string()) {
            message = *error;
        }
    }
    return io_error_from_string("de sessieserver van Mojang weigerde (" + std::to_string(status) +
                                "): " + message);
}

Error session_error_needs_microsoft_account() { return other_error(kNeedsMicrosoftAccountMessage); }

// Despite its name this makes the same kind of error as other_error; callers use it to pass on
// only a message.
Error io_error_from_string(std::string text) { return other_error(std::move(text)); }

Result<EncryptionRequest> read_encryption_request(std::span<const uint8_t> body) {
    PacketReader reader = packet_reader(body);
    EncryptionRequest request;
    request.server_id = TRY(packet_read_string(reader, kLoginServerIdMax));
    // Both lengths are read against kLoginKeyBytesMax before their bytes are taken, so a server
    // cannot announce a block of arbitrary size.
    size_t key_length = TRY(packet_read_count(reader, kLoginKeyBytesMax));
    std::span<const uint8_t> key = TRY(packet_read_bytes(reader, key_length));
    // Copied, so the request owns its bytes and does not depend on the packet body staying alive.
    request.public_key.assign(key.begin(), key.end());
    size_t token_length = TRY(packet_read_count(reader, kLoginKeyBytesMax));
    std::span<const uint8_t> token = TRY(packet_read_bytes(reader, token_length));
    request.verify_token.assign(token.begin(), token.end());
    // Older servers end the packet here; they always authenticate.
    request.authenticate = reader.remaining == 0 || TRY(packet_read_u8(reader)) != 0;
    return request;
}

std::vector<uint8_t> build_handshake(std::string_view host, uint16_t port) {
    PacketBuffer body;
    packet_write_varint(body, kProtocolVersion);
    packet_write_string(body, host);
    packet_write_u16(body, port);
    packet_write_varint(body, kHandshakeNextLogin);
    // bytes is a member, so a plain return would copy it; the move hands the buffer over.
    return std::move(body.bytes);
}

std::vector<uint8_t> build_login_start(std::string_view name, const Uuid& uuid) {
    PacketBuffer body;
    packet_write_string(body, name);
    packet_write_uuid(body, uuid);
    return std::move(body.bytes);
}

namespace {

// The refusal of a server that wrote its login disconnect and closed, read after one
// of our answers met the closed connection.
std::optional<std::string> login_reason_sent_before(Connection& connection) {
    // Only a failed send leads to the search. After any other failure, such as a packet that does
    // not decode, the caller keeps the original error.
    if (!connection.writer->send_failed.load()) return std::nullopt;
    std::optional<ReceivedPacket> packet = conn_find_sent_disconnect(connection, kLoginCbDisconnect);
    if (!packet) return std::nullopt;
    PacketReader reader = packet_reader(packet->body);
    Result<std::string> raw = packet_read_string(reader, kLoginDisconnectReasonMax);
    if (!raw) return std::nullopt;
    return disconnect_reason_text(raw.value());
}

// `configuring` turns true once the server's login success is read: what it sends
// after that belongs to the configuration phase, with that phase's packet ids.
Result<LoginEnd> login_exchange(Connection& connection, std::string_view host, uint16_t port,
                                std::string_view name, SessionHandler& handler, bool& configuring) {
    ConnWriter& writer = *connection.writer;
    TRY(conn_send_packet(writer, kHandshakeSbIntention, build_handshake(host, port)));
    // Read once for the whole exchange, so the UUID in the login start and the account used for
    // the session join are the same.
    std::optional<SessionCredentials> credentials = session_env_credentials();
    // Without an account the UUID is a default one; the name alone then says who is joining.
    TRY(conn_send_packet(writer, kLoginSbStart,
                         build_login_start(name, credentials ? credentials->uuid : Uuid{})));

    while (true) {
        ReceivedPacket packet = TRY(conn_read_packet(connection));
        PacketReader reader = packet_reader(packet.body);
        // The loop imposes no order on the server's packets: encryption, compression and plugin
        // requests are answered whenever they come, and only success, a disconnect or an error
        // ends it.
        switch (packet.id) {
            case kLoginCbDisconnect: {
                std::string raw = TRY(packet_read_string(reader, kLoginDisconnectReasonMax));
                // A refusal is a successful result of kind Disconnected, not an error, so
                // session_login_on passes it on without a further search.
                return LoginEnd{LoginEndKind::Disconnected, disconnect_reason_text(raw)};
            }
            case kLoginCbEncryptionRequest:
                TRY(answer_encryption_request(connection, packet.body, credentials));
                break;
            case kLoginCbSuccess: {
                Uuid uuid = TRY(packet_read_uuid(reader));
                std::string confirmed_name = TRY(packet_read_string(reader, kLoginNameMax));
                // What the server sends after its login success belongs to the
                // configuration phase, also when our acknowledgement cannot go out.
                configuring = true;
                TRY(conn_send_packet(writer, kLoginSbAcknowledged, {}));
                // Reported only after the acknowledgement went out; if that write fails, the
                // handler never hears of a login.
                handler.on_event(SessionEvent::LoggedIn{uuid, std::move(confirmed_name)});
                return LoginEnd{};
            }
            case kLoginCbSetCompression: {
                int32_t threshold = TRY(packet_read_varint(reader));
                // Only the sign of the threshold is used: 0 and 256 both switch compression on in
                // both directions, while -1 leaves it as it was.
                if (threshold >= 0) {
                    conn_enable_read_compression(connection);
                    conn_enable_write_compression(writer);
                }
                break;
            }
            case kLoginCbPluginRequest: {
                int32_t message_id = TRY(packet_read_varint(reader));
                PacketBuffer answer;
                // The id is echoed so the server can match answer and request. The cast keeps the
                // bits of a negative id: -1 is written as 0xFFFFFFFF, five bytes.
                packet_write_varint(answer, static_cast<uint32_t>(message_id));
                packet_write_u8(answer, 0);  // not understood
                TRY(send_packet(writer, kLoginSbPluginResponse, answer));
                break;
            }
            case kLoginCbCookieRequest:
                TRY(reply_cookie_absent(writer, kLoginSbCookieResponse, reader));
                break;
            // Packets with other ids are skipped and the loop reads on.
            default:
                break;
        }
    }
}

}  // namespace

Result<LoginEnd> session_login_on(Connection& connection, std::string_view host, uint16_t port,
                                  std::string_view name, SessionHandler& handler) {
    // Filled in by reference, so it still tells the phase after an error return. The phase decides
    // which disconnect id to look for, as login and configuration number theirs separately.
    bool configuring = false;
    Result<LoginEnd> end = login_exchange(connection, host, port, name, handler, configuring);
    if (end) return end;
    // A full server or a closed whitelist refuses with a disconnect and closes at once;
    // an answer we were still writing then breaks, and the user must read the reason.
    std::optional<std::string> reason = configuring
                                            ? session_reason_sent_before(connection, kConfigCbDisconnect)
                                            : login_reason_sent_before(connection);
    if (reason) return LoginEnd{LoginEndKind::Disconnected, std::move(*reason)};
    // No reason was found, so the original error stands.
    return end;
}

Result<void> send_configuration_greeting(ConnWriter& writer, const ClientSettings& settings) {
    TRY(conn_send_packet(writer, kConfigSbClientInformation,
                         build_client_information(settings.view_distance.load())));
    PacketBuffer brand;
    // The plugin message is the channel name followed by its content, here the brand as a string
    // of its own.
    packet_write_string(brand, "minecraft:brand");
    packet_write_string(brand, kClientBrand);
    return conn_send_packet(writer, kConfigSbPluginMessage, brand.bytes);
}

Result<LoginStageResult> session_login_stage(const std::string& host, uint16_t port,
                                             const std::string& name, SessionHandler& handler,
                                             const ClientSettings& settings,
                                             std::chrono::milliseconds deadline,
                                             const std::function<void(const std::shared_ptr<ConnWriter>&)>& connected) {
    // Tested before connecting, so a bad name never opens a socket.
    if (!player_name_is_valid(name)) return other_error(kPlayerNameMessage);
    Connection connection = TRY(conn_connect(host, port));
    if (connected) connected(connection.writer);
    conn_set_deadline(connection, deadline);
    LoginEnd end = TRY(session_login_on(connection, host, port, name, handler));
    if (end.kind == LoginEndKind::Disconnected) {
        // The connection is not handed over here; the caller recognises a refusal by
        // disconnect_reason being set.
        LoginStageResult result;
        result.disconnect_reason = std::move(end.reason);
        return result;
    }
    LoginStageResult result;
    // The server may already have refused us in the configuration phase, which makes this write
    // fail. Its reason then becomes the result; without one the write error is returned.
    if (Result<void> greeted = send_configuration_greeting(*connection.writer, settings); !greeted) {
        std::optional<std::string> reason = session_reason_sent_before(connection, kConfigCbDisconnect);
        if (!reason) return std::move(greeted).error();
        result.disconnect_reason = std::move(*reason);
        return result;
    }
    // Handed over only once the greeting is out; on the earlier returns the local connection ends
    // with this function.
    result.connection = std::move(connection);
    return result;
}

bool player_name_is_valid(std::string_view name) {
    if (name.empty() || name.size() > 16) return false;
    for (char c : name) {
        // The ranges are plain ASCII and independent of the locale. The bytes of an accented
        // letter in UTF-8 match none of them, so such a name is refused.
        bool ok = (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '_';
        if (!ok) return false;
    }
    return true;
}
