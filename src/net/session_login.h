// The login stage of a server connection: handshake, login start, the key exchange
// with the Mojang session join for servers in online mode, compression, and the
// server's acceptance. It ends in the configuration phase, with the client
// information and our brand already sent, or with the server's reason for refusing.
//
// The account comes from the environment the launcher sets (ZARN_ACCESS_TOKEN and
// ZARN_PLAYER_UUID). The access token is a secret: it goes to the session service in
// the request body on curl's standard input and is never printed, logged or put in
// an error text.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <string_view>

#include "base/error.h"
#include "foundation/packet_reader.h"
#include "net/conn.h"
#include "net/packet_ids.h"
#include "net/session_events.h"
#include "net/session_shared.h"

struct LoginStageResult;  // session.h

inline constexpr size_t kLoginDisconnectReasonMax = 0x40000;
inline constexpr size_t kLoginServerIdMax = 20;
inline constexpr size_t kLoginKeyBytesMax = 0x10000;
inline constexpr size_t kLoginNameMax = 64;
inline constexpr size_t kCookieIdentifierMax = 32767;

inline constexpr const char* kDefaultSessionServiceUrl = "https://sessionserver.mojang.com";
inline constexpr const char* kSessionJoinPath = "/session/minecraft/join";
inline constexpr const char* kClientBrand = "rodoredave";

inline constexpr const char* kPlayerNameMessage =
    "een spelersnaam is 1 tot 16 letters, cijfers of underscores";
inline constexpr const char* kNeedsMicrosoftAccountMessage =
    "deze server controleert Microsoft-accounts (online-modus). Log in de launcher in met je "
    "Microsoft-account";
inline constexpr const char* kSessionExpiredMessage =
    "je Minecraft-sessie is verlopen; start het spel opnieuw vanuit de launcher";

// 1 to 16 bytes, each an ASCII letter, digit or '_'.
bool player_name_is_valid(std::string_view name);

struct SessionCredentials {
    Uuid uuid;
    std::string access_token;  // trimmed of white space; never printed
};

// The account of the launcher's environment, or nothing when the token is missing
// or blank, or the UUID is not 32 hexadecimal digits once its dashes are gone.
std::optional<SessionCredentials> session_env_credentials();

// The session service's address without a trailing '/': ZARN_SESSION_URL when set
// and not blank, else the Mojang service.
std::string session_service_url();

// The join request's body: accessToken, selectedProfile (32 lower-case hex digits)
// and serverId, compact and in key order.
std::string session_join_body(const SessionCredentials& credentials, std::string_view server_hash);

// Tells the session service that this account joins the server with this hash.
// Errors are of kind Other.
Result<void> mojang_session_join(const SessionCredentials& credentials, std::string_view server_hash);

Error session_error_needs_microsoft_account();
Error io_error_from_string(std::string text);

// The encryption request's fields as received.
struct EncryptionRequest {
    std::string server_id;
    std::vector<uint8_t> public_key;  // DER
    std::vector<uint8_t> verify_token;
    bool authenticate = true;  // also when the flag byte is absent
};

Result<EncryptionRequest> read_encryption_request(std::span<const uint8_t> body);

std::vector<uint8_t> build_handshake(std::string_view host, uint16_t port);
std::vector<uint8_t> build_login_start(std::string_view name, const Uuid& uuid);

enum class LoginEndKind { LoggedIn, Disconnected };

struct LoginEnd {
    LoginEndKind kind = LoginEndKind::LoggedIn;
    std::string reason;  // Disconnected: plain text
};

// Handshake, login start and the login loop on an open connection, up to the
// acknowledgement of login success (which is reported as LoggedIn). When one of our
// writes fails because the server has refused us and closed, the end is that
// refusal's reason, not the broken write.
Result<LoginEnd> session_login_on(Connection& connection, std::string_view host, uint16_t port,
                                  std::string_view name, SessionHandler& handler);

// What precedes the first configuration run: the client information (with the
// settings as they are now) and our brand.
Result<void> send_configuration_greeting(ConnWriter& writer, const ClientSettings& settings);

// The whole login stage: checks the name, connects, logs in and sends the greeting.
// From the connect on, every read must end within `deadline`; the connection comes
// back with the deadline still running, for the configuration after it. `connected`,
// when given, sees the connection's writer as soon as the socket is open, so an owner
// can shut the socket down while the login still waits on the server.
Result<LoginStageResult> session_login_stage(
    const std::string& host, uint16_t port, const std::string& name, SessionHandler& handler,
    const ClientSettings& settings, std::chrono::milliseconds deadline = kSessionSetupDeadline,
    const std::function<void(const std::shared_ptr<ConnWriter>&)>& connected = nullptr);
