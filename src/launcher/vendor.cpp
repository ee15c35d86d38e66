/*
 * Connects the launcher to an online service for cosmetics: it signs the active account in and
 * out, equips a cape and builds the state document that the page shows. vendor_route picks the
 * action, which sends its requests through vendor_request and judges replies with
 * vendor_parse_reply. Service tokens live in their own file beside the store, protected and keyed
 * by account id. Reading or changing that file happens under the shared mutex, while requests to
 * this service run without it, so a slow reply does not block the launcher.
 */
#include "launcher/vendor.h"

#include <mutex>

#include "foundation/curl.h"
#include "foundation/folders.h"
#include "launcher/ms_signin.h"
#include "launcher/secret.h"
#include "net/session_login.h"
#include "platform/files.h"
#include "platform/private_files.h"

namespace fs = std::filesystem;

namespace {

std::string vendor_host() { return curl_url_host(vendor_base_url()); }

Error vendor_unexpected_reply() { return other_error("onverwacht antwoord van " + vendor_host()); }

// Fails only when the request itself does. An error status still counts as a reply, and a body
// that is not JSON leaves the reply's body at its default; the caller judges both.
Result<VendorReply> vendor_request(std::string_view method, std::string_view path,
                                   const std::optional<std::string>& token, const std::optional<JsonValue>& body) {
    std::optional<std::string> text;
    if (body) text = json_to_string(*body);
    Result<CurlResult> reply = curl_request(method, vendor_base_url() + std::string(path),
                                            std::string("application/json"), token, text);
    if (!reply) return std::move(reply).error();
    VendorReply out;
    out.status = reply->status;
    if (Result<JsonValue> parsed = json_parse(reply->body)) out.body = std::move(parsed).value();
    return out;
}

// A string member of a sign-in reply that went through vendor_parse_reply.
Result<std::string> reply_text(const Result<VendorReply>& reply, std::string_view member) {
    // Takes the whole Result so that callers can pass a vendor_request straight in; a failed
    // request comes out as its own error.
    if (!reply) return reply.error();
    Result<JsonValue> doc = vendor_parse_reply(reply->status, reply->body);
    if (!doc) return std::move(doc).error();
    const std::string* text = json_index(*doc, member).as_string();
    if (!text) return vendor_unexpected_reply();
    return *text;
}

JsonValue name_body(std::string_view name) {
    JsonObject body;
    body.insert_or_assign("name", JsonValue(std::string(name)));
    return JsonValue(std::move(body));
}

// Returns a copy, which callers can keep using after they release the lock.
std::optional<Account> active_account(const LauncherState& state) {
    const Account* account = effective_account(state.store);
    if (!account) return std::nullopt;
    return *account;
}

// Takes the account id and its token together under one lock. Later steps can then work unlocked
// and still address the account the token belongs to, even if another one becomes active
// meanwhile.
Result<VendorSession> vendor_session(LauncherShared& shared) {
    std::lock_guard lock(shared.mutex);
    const std::optional<Account> account = active_account(shared.state);
    if (!account) return other_error("Log eerst in in de launcher");
    std::optional<std::string> token = vendor_load_account(shared.state.store_path, account->id);
    if (!token) return other_error("Log eerst in bij je Zarn-account");
    return VendorSession{account->id, std::move(*token)};
}

// Takes the mutex itself, so the caller must not hold it. An empty token removes the account's
// entry.
void store_token(LauncherShared& shared, std::string_view account_id, const std::optional<std::string>& token) {
    std::lock_guard lock(shared.mutex);
    vendor_save_account(shared.state.store_path, account_id, token);
}

Result<void> vendor_login(LauncherShared& shared) {
    std::unique_lock lock(shared.mutex);
    const std::optional<Account> account = active_account(shared.state);
    if (!account) return other_error("Log eerst in in de launcher");
    // Each kind other than "microsoft" signs in by name alone, in a single request.
    if (account->kind != "microsoft") {
        // Released before the network request, and because store_token below takes the same mutex.
        lock.unlock();
        Result<std::string> token =
            reply_text(vendor_request("POST", "/api/auth/offline", std::nullopt, name_body(account->name)), "token");
        if (!token) return std::move(token).error();
        store_token(shared, account->id, *token);
        return {};
    }
    // The renewal writes the rotated refresh token into the store, so it runs under
    // the lock like a game start's does.
    Result<MinecraftLogin> login = ms_refresh_login(shared.state, account->id);
    // From here on only local copies are used: the requests may be slow, and store_token needs the
    // mutex free.
    lock.unlock();
    if (!login) return std::move(login).error();
    const std::string& name = login->profile.name;
    Result<std::string> server_id =
        reply_text(vendor_request("POST", "/api/auth/start", std::nullopt, name_body(name)), "serverId");
    if (!server_id) return std::move(server_id).error();
    SessionCredentials credentials;
    // Packs the 16 id bytes into two 64-bit halves, bytes 0 to 7 into most and 8 to 15 into least.
    // Each shift moves earlier bytes up, so the first ends highest: bytes starting 12 34 (hex)
    // give 0x1234 at the top of most.
    for (size_t i = 0; i < 8; ++i) {
        credentials.uuid.most = credentials.uuid.most << 8 | login->profile.id[i];
        credentials.uuid.least = credentials.uuid.least << 8 | login->profile.id[i + 8];
    }
    credentials.access_token = login->access_token;
    // Must come between start and finish: it announces the server id from start to the Mojang
    // session service, and finish then names that same id. The access token goes into the join;
    // finish carries just the name and the server id.
    if (Result<void> joined = mojang_session_join(credentials, *server_id); !joined) return joined;
    JsonObject finish;
    finish.insert_or_assign("name", JsonValue(name));
    finish.insert_or_assign("serverId", JsonValue(*server_id));
    Result<std::string> token =
        reply_text(vendor_request("POST", "/api/auth/finish", std::nullopt, JsonValue(std::move(finish))), "token");
    if (!token) return std::move(token).error();
    store_token(shared, account->id, *token);
    return {};
}

Result<void> vendor_equip(const JsonValue& body, const VendorSession& session) {
    // A missing id, or one that is not a string, is sent as an empty JSON value instead of being
    // refused here.
    const std::string* id = json_index(body, "id").as_string();
    JsonObject request;
    request.insert_or_assign("id", id ? JsonValue(*id) : JsonValue());
    request.insert_or_assign("slot", JsonValue("cape"));
    Result<VendorReply> reply =
        vendor_request("POST", "/api/me/equip", session.vendor_token, JsonValue(std::move(request)));
    if (!reply) return std::move(reply).error();
    if (Result<JsonValue> doc = vendor_parse_reply(reply->status, reply->body); !doc) return std::move(doc).error();
    return {};
}

// Signing out ends with the token gone whatever the service says: a service that is
// down must not keep the account signed in here.
void vendor_logout(LauncherShared& shared, const VendorSession& session) {
    (void)vendor_request("POST", "/api/auth/logout", session.vendor_token, name_body("x"));
    // Uses the id stored in the session, since the active account may have changed during the
    // request.
    store_token(shared, session.account_id, std::nullopt);
}

// After a success the full state is fetched anew, so the page gets the same document as from
// "/api/zarn".
HttpResponse state_or_error(LauncherShared& shared, const Result<void>& outcome) {
    if (!outcome) return http_error_response(400, outcome.error().message);
    return http_json_response(vendor_state(shared));
}

// The account file's object, or nothing when the file exists but is no JSON object.
std::optional<JsonObject> read_account_file(const fs::path& path, bool& missing) {
    Result<std::string> text = file_read_all(path);
    // Separates a file that is not there from one that cannot be read; vendor_save_account moves
    // the latter aside before it writes.
    missing = !text && !path_exists(path);
    if (!text) return std::nullopt;
    Result<JsonValue> root = json_parse(*text);
    if (!root || !root->as_object()) return std::nullopt;
    return *root->as_object();
}

}  // namespace

Result<JsonValue> vendor_parse_reply(uint16_t status, const JsonValue& body) {
    // Only 200 counts as success. Otherwise the service's own "error" text is preferred, and
    // without one the message names the host and the status, ending in "gaf fout 503" for example.
    if (status == 200) return json_clone(body);
    if (const std::string* error = json_index(body, "error").as_string()) return other_error(*error);
    return other_error(vendor_host() + " gaf fout " + std::to_string(status));
}

JsonValue vendor_state(LauncherShared& shared) {
    // Filled under the lock and used after it, so the two requests below run unlocked.
    std::optional<Account> account;
    std::optional<std::string> token;
    {
        std::lock_guard lock(shared.mutex);
        account = active_account(shared.state);
        if (account) token = vendor_load_account(shared.state.store_path, account->id);
    }
    JsonObject doc;
    doc.insert_or_assign("site", JsonValue(vendor_base_url()));
    // Sent without a token, so the catalog can also be shown to someone who is not signed in.
    Result<VendorReply> catalog = vendor_request("GET", "/api/cosmetics/catalog", std::nullopt, std::nullopt);
    Result<JsonValue> catalog_doc = catalog ? vendor_parse_reply(catalog->status, catalog->body)
                                            : Result<JsonValue>(catalog.error());
    // Online means that the catalog arrived and was accepted; a refused request counts as offline,
    // just like a failed one.
    const bool online = catalog_doc.ok();
    doc.insert_or_assign("online", JsonValue(online));
    if (online) doc.insert_or_assign("catalog", std::move(catalog_doc).value());
    else doc.insert_or_assign("error", JsonValue(catalog_doc.error().message));
    JsonValue me;
    if (token) {
        Result<VendorReply> reply = vendor_request("GET", "/api/me", *token, std::nullopt);
        // Filled in only when the catalog came too; otherwise "me" keeps its empty value.
        if (reply && reply->status == 200 && online) me = std::move(reply->body);
        // A 401 means the token is no longer accepted, so it is dropped. Other failures, such as a
        // 500 or no reply, keep it for the next try. The account is present here because a token
        // is loaded only for one.
        if (reply && reply->status == 401) store_token(shared, account->id, std::nullopt);
    }
    doc.insert_or_assign("me", std::move(me));
    doc.insert_or_assign("kind", JsonValue(account ? account->kind : std::string()));
    doc.insert_or_assign("name", JsonValue(account ? account->name : std::string()));
    return JsonValue(std::move(doc));
}

HttpResponse vendor_route(LauncherShared& shared, const HttpRequest& request) {
    // Cuts off the query: "/api/zarn?x=1" becomes "/api/zarn". Without a '?' the whole path is
    // kept.
    const std::string path = request.path.substr(0, request.path.find('?'));
    if (request.method == "GET" && path == "/api/zarn") return http_json_response(vendor_state(shared));
    if (request.method == "POST" && path == "/api/zarn/login") return state_or_error(shared, vendor_login(shared));
    if (request.method == "POST" && (path == "/api/zarn/equip" || path == "/api/zarn/logout")) {
        // Both actions need a stored token, so without one the answer is a 400 and the service is
        // not contacted.
        Result<VendorSession> session = vendor_session(shared);
        if (!session) return http_error_response(400, session.error().message);
        if (path == "/api/zarn/logout") {
            vendor_logout(shared, *session);
            return http_json_response(vendor_state(shared));
        }
        // A body that is not JSON is treated as an empty value, which vendor_equip handles as a
        // missing id.
        Result<JsonValue> body = json_parse(request.body);
        return state_or_error(shared, vendor_equip(body ? *body : JsonValue(), *session));
    }
    return http_error_response(404, "niet gevonden");
}

fs::path vendor_account_path(const fs::path& store_path) { return store_path.parent_path() / kVendorAccountFileName; }

std::optional<std::string> vendor_load_account(const fs::path& store_path, std::string_view account_id) {
    bool missing = false;
    const std::optional<JsonObject> accounts = read_account_file(vendor_account_path(store_path), missing);
    // A missing file, an unreadable one and an account without a text entry all look the same to
    // the caller: not signed in.
    if (!accounts) return std::nullopt;
    const JsonValue* found = accounts->find(account_id);
    if (!found || !found->as_string()) return std::nullopt;
    return unprotect_secret(*found->as_string());
}

// Rewrites the whole file with one entry changed, so the other accounts keep their tokens. Two
// such rewrites at once could lose an entry; store_token holds the mutex around the call.
void vendor_save_account(const fs::path& store_path, std::string_view account_id,
                         const std::optional<std::string>& token) {
    const fs::path path = vendor_account_path(store_path);
    bool missing = false;
    std::optional<JsonObject> accounts = read_account_file(path, missing);
    if (!accounts) {
        // A file that exists but is no JSON object is moved aside, replacing an earlier one set
        // aside. If the move fails nothing is saved, so the unreadable file is not overwritten.
        if (!missing) {
            fs::path aside = path;
            aside += ".onleesbaar";
            path_remove_quietly(aside);
            if (!file_rename(path, aside)) return;
        }
        accounts.emplace();
    }
    // The token is protected before it goes into the document, so its plain text does not reach
    // the disk from here.
    if (token) accounts->insert_or_assign(std::string(account_id), JsonValue(protect_secret(*token)));
    else accounts->erase(account_id);
    // The new text goes through a temporary file beside the target. A failed write is ignored, so
    // the caller is not told that the change did not last.
    fs::path temporary = path;
    temporary += ".tmp";
    (void)file_replace_private(path, temporary, json_to_string(JsonValue(std::move(*accounts))));
}
