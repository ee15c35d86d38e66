// The outside services behind a Microsoft sign-in: Microsoft's OAuth endpoints, Xbox
// Live, XSTS and the Minecraft services. The readers of their replies are pure
// functions of status and body, so every reply a service can send is checked in one
// place and turned into one Dutch message; the requests themselves run through the
// curl runner (foundation/curl.h), which allows only https and loopback http.
#pragma once

#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "base/error.h"
#include "foundation/json.h"

// The addresses of the services: each host comes from its environment variable when
// that is set and not blank (tests point them at a local stand-in), else the real one.
struct MsServiceUrls {
    std::string microsoft;  // ZARN_MS_URL
    std::string xbox;       // ZARN_XBOX_URL
    std::string xsts;       // ZARN_XSTS_URL
    std::string minecraft;  // ZARN_MINECRAFT_URL
};
MsServiceUrls ms_service_urls();

// Where a user types a device code when the device-code reply names no address.
inline constexpr std::string_view kDefaultDeviceLoginPage = "https://www.microsoft.com/link";
inline constexpr std::string_view kMsScope = "XboxLive.signin offline_access";
inline constexpr std::string_view kMsNoClientId =
    "Inloggen met Microsoft is nog niet ingesteld (de Client ID ontbreekt, zie MICROSOFT.md)";

// ZARN_MS_CLIENT_ID with white space trimmed, read anew each time; nothing when it is
// missing or blank.
std::optional<std::string> ms_client_id();

// Keeps 0-9, A-Z, a-z and "-._~"; every other byte becomes %XX (upper-case digits).
std::string form_url_encode(std::string_view text);
// "key=value&key=value" in the given order, both halves encoded.
std::string form_body(const std::vector<std::pair<std::string, std::string>>& pairs);

// The Dutch message for a failed OAuth reply (its "error" and "error_description").
std::string oauth_error_message(const JsonValue& reply);

// A reply body as JSON, or JSON null when it is not JSON at all.
JsonValue json_or_null(std::string_view body);

struct DeviceCode {
    std::string device_code;
    std::string user_code;
    std::string verification_uri;
    uint64_t interval_seconds = 5;
    uint64_t expires_in_seconds = 900;
};
Result<DeviceCode> read_device_code_reply(uint16_t status, std::string_view body);

// One answer of the token endpoint while a device code waits.
struct TokenPoll {
    bool pending = false;  // "authorization_pending" or "slow_down": ask again later
    std::string access_token;
    std::string refresh_token;
};
Result<TokenPoll> read_token_poll_reply(uint16_t status, std::string_view body);

struct XboxToken {
    std::string token;
    std::string user_hash;
};
Result<XboxToken> read_xbox_reply(uint16_t status, std::string_view body);
Result<std::string> read_xsts_reply(uint16_t status, std::string_view body);
Result<std::string> read_minecraft_login_reply(uint16_t status, std::string_view body);

struct MinecraftProfile {
    std::array<uint8_t, 16> id{};
    std::string name;
};
Result<MinecraftProfile> read_profile_reply(uint16_t status, std::string_view body);

// 32 lower-case hexadecimal digits, as the launcher stores and passes profile ids.
std::string profile_id_text(const std::array<uint8_t, 16>& id);

struct MinecraftLogin {
    MinecraftProfile profile;
    std::string access_token;
};
// Xbox Live, XSTS, Minecraft login and profile, in that order; the first step that
// fails ends it with its message. Touches no launcher state.
Result<MinecraftLogin> xbox_minecraft_login(std::string_view microsoft_access_token);

// POSTs a form to the Microsoft endpoint with the given path.
Result<std::pair<uint16_t, std::string>> ms_post_form(std::string_view path,
                                                      const std::vector<std::pair<std::string, std::string>>& form);
