/*
 * Takes a Microsoft access token through the Xbox Live, XSTS and Minecraft services to a Minecraft
 * access token and profile, and reads the replies of Microsoft's device-code sign-in. Sending is
 * kept apart from reading: the request helpers hand back status and body, and the readers turn
 * that pair into a value or a Dutch message for the user, without any network access. In the login
 * chain each request needs a value from the reply before it, so the order is fixed and the first
 * failure ends it. Service addresses come from the environment, with public defaults.
 */
#include "launcher/ms_services.h"

#include <cmath>

#include "base/terminal_text.h"
#include "foundation/curl.h"
#include "launcher/ascii_text.h"
#include "platform/env.h"

namespace {

constexpr std::string_view kXboxSiteName = "user.auth.xboxlive.com";
// A relying party names the service a token is meant for: the first token is for Xbox's own
// sign-in, the second, from XSTS, for the Minecraft services.
constexpr std::string_view kXboxRelyingParty = "http://auth.xboxlive.com";
constexpr std::string_view kMinecraftRelyingParty = "rp://api.minecraftservices.com/";
constexpr std::string_view kXboxWebsite = "xbox.com";
constexpr std::string_view kMinecraftWebsite = "minecraft.net";
constexpr std::string_view kJsonContent = "application/json";

// Trailing slashes go because callers append paths that start with one. A value of only spaces or
// slashes ends up empty and gives the fallback, just like an unset variable.
std::string service_url(std::string_view variable, std::string_view fallback) {
    const std::optional<std::string> value = env_get(variable);
    if (value) {
        std::string_view trimmed = trim_white_space(*value);
        while (trimmed.ends_with('/')) trimmed.remove_suffix(1);
        if (!trimmed.empty()) return std::string(trimmed);
    }
    return std::string(fallback);
}

JsonValue object_from(std::vector<JsonMember> members) { return JsonValue(JsonObject::from_members(std::move(members))); }

// A value that is not a string becomes empty text; readers that must reject a missing member use
// as_string and test the pointer instead.
std::string string_member(const JsonValue& value, std::string_view key) {
    return std::string(json_index(value, key).string_or(""));
}

// A reply member read as whole seconds: negatives count as 0, other kinds give the
// fallback.
uint64_t seconds_member(const JsonValue& reply, std::string_view key, uint64_t fallback) {
    const std::optional<double> n = json_index(reply, key).as_number();
    // NaN needs its own test: it would fail the comparison below and reach the cast, which is
    // undefined for it.
    if (!n || std::isnan(*n)) return fallback;
    if (*n <= 0) return 0;
    // A year is longer than any wait the services ask for; it also keeps the cast defined.
    constexpr double kMost = 365.0 * 24 * 3600;
    // The cast drops fractions, so 2.9 becomes 2, and anything above 31,536,000 is cut to that.
    return static_cast<uint64_t>(std::min(*n, kMost));
}

std::string first_line(std::string_view text) {
    const size_t end = text.find_first_of("\r\n");
    // Without a line break, end is npos and substr returns the whole text.
    return std::string(text.substr(0, end));
}

std::string code_message(std::string_view what, uint16_t status) {
    return std::string(what) + " (code " + std::to_string(status) + ")";
}

// For replies that must be JSON: a parse failure becomes the caller's error, where json_or_null
// would hide it.
Result<JsonValue> parsed(std::string_view body) {
    Result<JsonValue> value = json_parse(body);
    if (!value) return other_error(value.error().message);
    return value;
}

// Any HTTP status that comes back with a reply is passed on for the readers to judge; only a
// failed request is an error here. The content type goes along only when there is a body, so the
// profile GET sends neither.
Result<std::pair<uint16_t, std::string>> json_request(std::string_view method, const std::string& url,
                                                      const std::optional<std::string>& bearer,
                                                      const std::optional<JsonValue>& body) {
    std::optional<std::string> content;
    std::optional<std::string> text;
    if (body) {
        content = std::string(kJsonContent);
        text = json_to_string(*body);
    }
    Result<CurlResult> reply = curl_request(method, url, content, bearer, text);
    if (!reply) return std::move(reply).error();
    return std::pair{reply->status, std::move(reply->body)};
}

}  // namespace

MsServiceUrls ms_service_urls() {
    // The values fill the struct by position, so their order must follow its fields. The
    // environment is read again on each call.
    return {service_url("ZARN_MS_URL", "https://login.microsoftonline.com"),
            service_url("ZARN_XBOX_URL", "https://user.auth.xboxlive.com"),
            service_url("ZARN_XSTS_URL", "https://xsts.auth.xboxlive.com"),
            service_url("ZARN_MINECRAFT_URL", "https://api.minecraftservices.com")};
}

// A variable holding only white space counts as not set.
std::optional<std::string> ms_client_id() {
    const std::optional<std::string> value = env_get("ZARN_MS_CLIENT_ID");
    if (!value) return std::nullopt;
    const std::string_view trimmed = trim_white_space(*value);
    if (trimmed.empty()) return std::nullopt;
    return std::string(trimmed);
}

std::string form_url_encode(std::string_view text) {
    static constexpr char kDigits[] = "0123456789ABCDEF";
    std::string out;
    out.reserve(text.size());
    for (const char c : text) {
        // Through unsigned char, bytes above 127 stay positive; a negative value would give a
        // negative index into the digits. UTF-8 "é" is the bytes C3 A9 and becomes "%C3%A9", and a
        // space becomes "%20", not "+".
        const auto byte = static_cast<unsigned char>(c);
        const bool kept = (byte >= '0' && byte <= '9') || (byte >= 'A' && byte <= 'Z') || (byte >= 'a' && byte <= 'z') ||
                          byte == '-' || byte == '.' || byte == '_' || byte == '~';
        if (kept) {
            out += c;
        } else {
            out += '%';
            out += kDigits[byte >> 4];
            out += kDigits[byte & 15];
        }
    }
    return out;
}

std::string form_body(const std::vector<std::pair<std::string, std::string>>& pairs) {
    std::string out;
    for (const auto& [key, value] : pairs) {
        // The text is empty only before the first pair, since each pair adds at least its "=". The
        // pairs {"a", "x y"} and {"b", "1"} give "a=x%20y&b=1".
        if (!out.empty()) out += '&';
        out += form_url_encode(key);
        out += '=';
        out += form_url_encode(value);
    }
    return out;
}

// Known codes get a text that tells the user what to do. Others show the first line of the
// service's description, or else the code itself, and a reply with neither gives "onbekende fout".
std::string oauth_error_message(const JsonValue& reply) {
    const JsonValue& error = json_index(reply, "error");
    const std::string code(error.string_or(""));
    if (code == "invalid_grant") return "de inlog is verlopen; log opnieuw in";
    if (code == "expired_token") return "de code is verlopen; probeer het opnieuw";
    if (code == "invalid_client" || code == "unauthorized_client")
        return "Microsoft kent deze Client ID niet, of 'Allow public client flows' staat uit (zie MICROSOFT.md)";
    if (code == "authorization_declined") return "je hebt het inloggen geweigerd";
    const std::string* description = json_index(reply, "error_description").as_string();
    std::string line = first_line(description ? *description : code);
    if (line.empty()) line = "onbekende fout";
    return "Microsoft: " + line;
}

// For replies that may be something other than JSON, such as a proxy's error page: null lets the
// reader go on to its general message instead of stopping at a parse error.
JsonValue json_or_null(std::string_view body) { return json_parse(body).value_or(JsonValue()); }

Result<DeviceCode> read_device_code_reply(uint16_t status, std::string_view body) {
    const JsonValue reply = json_or_null(body);
    if (status != 200) return other_error(oauth_error_message(reply));
    DeviceCode code;
    code.device_code = string_member(reply, "device_code");
    code.user_code = string_member(reply, "user_code");
    const std::string* uri = json_index(reply, "verification_uri").as_string();
    code.verification_uri = uri ? *uri : std::string(kDefaultDeviceLoginPage);
    // Five seconds is the polling interval the device-code standard prescribes when the reply
    // names none; the lifetime below falls back to 15 minutes.
    code.interval_seconds = seconds_member(reply, "interval", 5);
    code.expires_in_seconds = seconds_member(reply, "expires_in", 900);
    return code;
}

// Has three outcomes: tokens on status 200, pending while the user has not finished, and an error
// that ends the sign-in. Pending is a successful result, so callers must check that flag before
// using the tokens.
Result<TokenPoll> read_token_poll_reply(uint16_t status, std::string_view body) {
    const JsonValue reply = json_or_null(body);
    TokenPoll poll;
    if (status == 200) {
        poll.access_token = string_member(reply, "access_token");
        poll.refresh_token = string_member(reply, "refresh_token");
        return poll;
    }
    const std::string error = string_member(reply, "error");
    if (error == "authorization_pending" || error == "slow_down") {
        poll.pending = true;
        return poll;
    }
    return other_error(oauth_error_message(reply));
}

Result<XboxToken> read_xbox_reply(uint16_t status, std::string_view body) {
    if (status != 200) return other_error(code_message("Xbox Live weigerde de inlog", status));
    const JsonValue reply = TRY(parsed(body));
    const std::string* token = json_index(reply, "Token").as_string();
    if (!token) return other_error("Xbox Live gaf geen token");
    // The hash sits in the first entry of the "xui" list and is required, because the Minecraft
    // login sends it together with the XSTS token.
    const std::string* hash = json_index(json_index(reply, "DisplayClaims"), "xui")[0]["uhs"].as_string();
    if (!hash) return other_error("Xbox Live gaf geen user hash");
    return XboxToken{*token, *hash};
}

Result<std::string> read_xsts_reply(uint16_t status, std::string_view body) {
    // Parsed leniently because a refusal is read as well: its XErr number explains the reason, and
    // without one the status code is reported.
    const JsonValue reply = json_or_null(body);
    if (status == 200) {
        const std::string* token = json_index(reply, "Token").as_string();
        if (!token) return other_error("XSTS gaf geen token");
        return *token;
    }
    const std::optional<double> xerr = json_index(reply, "XErr").as_number();
    if (xerr) {
        // These codes exceed a signed 32-bit integer, but a double holds whole numbers up to 2^53
        // exactly, so comparing with == is reliable.
        if (*xerr == 2148916233.0)
            return other_error("dit Microsoft-account heeft nog geen Xbox-profiel; maak er een op " +
                               std::string(kXboxWebsite));
        if (*xerr == 2148916235.0) return other_error("Xbox Live is niet beschikbaar in jouw land");
        if (*xerr == 2148916236.0 || *xerr == 2148916237.0)
            return other_error("dit account moet eerst geverifieerd worden op " + std::string(kXboxWebsite) +
                               " (Zuid-Korea)");
        if (*xerr == 2148916238.0)
            return other_error("dit is een kinderaccount; een volwassene moet het toevoegen aan een Microsoft-gezin");
    }
    return other_error(code_message("XSTS weigerde de inlog", status));
}

Result<std::string> read_minecraft_login_reply(uint16_t status, std::string_view body) {
    if (status != 200) {
        // Searches the raw body, so this refusal is recognised whether or not the reply is valid
        // JSON.
        if (body.find("Invalid app registration") != std::string_view::npos)
            return other_error(
                "Mojang heeft deze Client ID nog niet goedgekeurd (\"Invalid app registration\"). Zie MICROSOFT.md, "
                "stap B.");
        return other_error(code_message("Minecraft weigerde de inlog", status));
    }
    const JsonValue reply = TRY(parsed(body));
    const std::string* token = json_index(reply, "access_token").as_string();
    if (!token) return other_error("Minecraft gaf geen sleutel");
    return *token;
}

Result<MinecraftProfile> read_profile_reply(uint16_t status, std::string_view body) {
    // Here 404 is an answer about the account rather than a fault of the service, so it is tested
    // before the other statuses.
    if (status == 404)
        return other_error("dit account heeft geen Minecraft: Java Edition (of nog geen naam gekozen op " +
                           std::string(kMinecraftWebsite) + ")");
    if (status != 200) return other_error(code_message("kon het Minecraft-profiel niet ophalen", status));
    const JsonValue reply = TRY(parsed(body));
    const std::string* name = json_index(reply, "name").as_string();
    if (!name) return other_error("profiel zonder naam");
    const std::string* id = json_index(reply, "id").as_string();
    // Dashes are dropped, so the 36-character form and the bare 32 digits are both accepted. A
    // missing id leaves this empty and fails the length check below.
    std::string digits;
    if (id) {
        for (const char c : *id)
            if (c != '-') digits += c;
    }
    MinecraftProfile profile;
    profile.name = *name;
    if (digits.size() != 32) return other_error("profiel zonder geldige UUID");
    for (size_t i = 0; i < 16; ++i) {
        const int high = ascii_hex_digit(digits[2 * i]);
        const int low = ascii_hex_digit(digits[2 * i + 1]);
        if (high < 0 || low < 0) return other_error("profiel zonder geldige UUID");
        // Two hex digits make one byte: "4f" gives 4 * 16 + 15 = 79.
        profile.id[i] = static_cast<uint8_t>(high * 16 + low);
    }
    return profile;
}

// The reverse of the parsing in read_profile_reply: 32 lowercase digits without dashes, where a
// byte of 10 gives "0a" so the length stays fixed.
std::string profile_id_text(const std::array<uint8_t, 16>& id) {
    static constexpr char kDigits[] = "0123456789abcdef";
    std::string out;
    for (const uint8_t byte : id) {
        out += kDigits[byte >> 4];
        out += kDigits[byte & 15];
    }
    return out;
}

Result<MinecraftLogin> xbox_minecraft_login(std::string_view microsoft_access_token) {
    const MsServiceUrls urls = ms_service_urls();
    const JsonValue xbox_body = object_from(
        {{"Properties", object_from({{"AuthMethod", JsonValue("RPS")},
                                     {"SiteName", JsonValue(kXboxSiteName)},
                                     {"RpsTicket", JsonValue("d=" + std::string(microsoft_access_token))}})},
         {"RelyingParty", JsonValue(kXboxRelyingParty)},
         {"TokenType", JsonValue("JWT")}});
    const auto xbox_reply = TRY(json_request("POST", urls.xbox + "/user/authenticate", std::nullopt, xbox_body));
    const XboxToken xbox = TRY(read_xbox_reply(xbox_reply.first, xbox_reply.second));

    // The Xbox token from the first reply goes in as the only user token; XSTS exchanges it for
    // one that the Minecraft services accept.
    const JsonValue xsts_body = object_from(
        {{"Properties", object_from({{"SandboxId", JsonValue("RETAIL")},
                                     {"UserTokens", JsonValue(JsonArray{JsonValue(xbox.token)})}})},
         {"RelyingParty", JsonValue(kMinecraftRelyingParty)},
         {"TokenType", JsonValue("JWT")}});
    const auto xsts_reply = TRY(json_request("POST", urls.xsts + "/xsts/authorize", std::nullopt, xsts_body));
    const std::string xsts = TRY(read_xsts_reply(xsts_reply.first, xsts_reply.second));

    // Combines both earlier replies: the user hash from Xbox Live and the token from XSTS,
    // separated by a semicolon.
    const JsonValue login_body =
        object_from({{"identityToken", JsonValue("XBL3.0 x=" + xbox.user_hash + ";" + xsts)}});
    const auto login_reply =
        TRY(json_request("POST", urls.minecraft + "/authentication/login_with_xbox", std::nullopt, login_body));
    // Not const, so that it can be moved into the result once it has served as the bearer for the
    // profile request.
    std::string access = TRY(read_minecraft_login_reply(login_reply.first, login_reply.second));

    const auto profile_reply = TRY(json_request("GET", urls.minecraft + "/minecraft/profile", access, std::nullopt));
    MinecraftProfile profile = TRY(read_profile_reply(profile_reply.first, profile_reply.second));
    return MinecraftLogin{std::move(profile), std::move(access)};
}

// The path must begin with "/", since the base address has its trailing slashes removed. Status
// and body come back unread, in the form the device-code and token-poll readers take.
Result<std::pair<uint16_t, std::string>> ms_post_form(std::string_view path,
                                                      const std::vector<std::pair<std::string, std::string>>& form) {
    const std::string url = ms_service_urls().microsoft + std::string(path);
    Result<CurlResult> reply =
        curl_request("POST", url, std::string("application/x-www-form-urlencoded"), std::nullopt, form_body(form));
    if (!reply) return std::move(reply).error();
    return std::pair{reply->status, std::move(reply->body)};
}
