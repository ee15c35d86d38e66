/*
 * Passes requests straight to launcher_route and checks who gets in, what the page and its policy
 * hold, and what each route changes. A reply is first checked for its status and its error, after
 * which the tests look at the store in memory, at the saved store or at the files of a client.
 * Some tests put entries into the state directly, to reach cases that the routes would not make.
 * The fixture's helpers build and send the requests, and its state is the one the router works on.
 */
#include <gtest/gtest.h>

#include <fstream>

#include "foundation/sha.h"
#include "launcher/clients.h"
#include "launcher/handover.h"
#include "launcher/page.h"
#include "launcher/secret.h"
#include "launcher_fixture.h"
#include "menu/options.h"
#include "platform/files.h"
#include "support/scoped_env.h"

namespace {

using Routes = LauncherFolder;

TEST_F(Routes, HostAndTokenGuardEveryRequest) {
    struct Case {
        const char* name;
        std::vector<std::pair<std::string, std::string>> headers;
        std::string target;
        uint16_t status;
        const char* error;
    };
    const std::string token = state().token;
    const std::vector<Case> cases = {
        {"no Host", {{"X-Zarn-Token", token}}, "/api/state", 403, "verkeerd adres"},
        {"localhost", {{"Host", "localhost:4242"}, {"X-Zarn-Token", token}}, "/api/state", 403, "verkeerd adres"},
        {"host name", {{"Host", "zarnbox:4242"}, {"X-Zarn-Token", token}}, "/api/state", 403, "verkeerd adres"},
        {"other port", {{"Host", "127.0.0.1:4243"}, {"X-Zarn-Token", token}}, "/api/state", 403, "verkeerd adres"},
        {"no port", {{"Host", "127.0.0.1"}, {"X-Zarn-Token", token}}, "/api/state", 403, "verkeerd adres"},
        {"page for a foreign Host", {{"Host", "evil.example:4242"}}, "/?t=" + token, 403, "verkeerd adres"},
        {"no token", {{"Host", "127.0.0.1:4242"}}, "/api/state", 403, "geen toegang"},
        {"wrong token", {{"Host", "127.0.0.1:4242"}, {"X-Zarn-Token", token.substr(1) + "0"}}, "/api/state", 403,
         "geen toegang"},
        {"token prefix", {{"Host", "127.0.0.1:4242"}, {"X-Zarn-Token", token.substr(0, 31)}}, "/api/state", 403,
         "geen toegang"},
        {"lower-case header name", {{"host", "127.0.0.1:4242"}, {"x-zarn-token", token}}, "/api/state", 200, ""},
        {"page without t", {{"Host", "127.0.0.1:4242"}}, "/", 403, "geen toegang"},
        {"page with a wrong t", {{"Host", "127.0.0.1:4242"}}, "/?t=abc", 403, "geen toegang"},
        {"other short path", {{"Host", "127.0.0.1:4242"}}, "/x", 404, "niet gevonden"},
        {"path outside /api/", {{"Host", "127.0.0.1:4242"}, {"X-Zarn-Token", token}}, "/apix/state", 404,
         "niet gevonden"},
    };
    for (const Case& c : cases) {
        HttpRequest r = request("GET", c.target);
        // Replaces the headers that request() made, so a case sends exactly what it lists.
        r.headers = c.headers;
        const HttpResponse reply = launcher_route(shared_, r).response;
        EXPECT_EQ(reply.status, c.status) << c.name;
        // An empty text marks the case that is let in, which has no error to compare.
        if (*c.error) {
            EXPECT_EQ(error_of(reply), c.error) << c.name;
        }
    }
}

// A second start proves that it knows the token without sending it, and only the
// launcher's answer carries the launcher's proof back.
TEST_F(Routes, FocusByProofOfTheTokenAnsweredWithTheLaunchersProof) {
    // A proof is made from the token, the nonce and the name of a side. The sides "start" and
    // "launcher" give different proofs, so sending back what came in proves nothing.
    const std::string token = state().token;
    const std::string nonce = "00112233445566778899aabbccddeeff";
    struct Case {
        const char* name;
        std::string path;
        std::string nonce;
        std::string proof;
        uint16_t status;
    };
    // The proofs for the short and the upper-case nonce are correct for those nonces, so the
    // refusal is about the nonce's form: 32 lower-case hex digits pass. The last case shows that a
    // good proof does not replace the token on another route.
    const std::vector<Case> cases = {
        {"proof", "/api/focus", nonce, focus_proof(token, nonce, "start"), 200},
        {"the launcher's side of the proof", "/api/focus", nonce, focus_proof(token, nonce, "launcher"), 403},
        {"proof of another token", "/api/focus", nonce, focus_proof(std::string(32, '0'), nonce, "start"), 403},
        {"short nonce", "/api/focus", "abc", focus_proof(token, "abc", "start"), 403},
        {"upper-case nonce", "/api/focus", "00112233445566778899AABBCCDDEEFF",
         focus_proof(token, "00112233445566778899AABBCCDDEEFF", "start"), 403},
        {"proof opens focus only", "/api/state", nonce, focus_proof(token, nonce, "start"), 403},
    };
    for (const Case& c : cases) {
        HttpRequest r = request("GET", c.path);
        // No token header is sent, so the proof alone has to open the route.
        r.headers = {{"Host", "127.0.0.1:4242"}, {"X-Zarn-Nonce", c.nonce}, {"X-Zarn-Proof", c.proof}};
        const HttpResponse reply = launcher_route(shared_, r).response;
        EXPECT_EQ(reply.status, c.status) << c.name;
        // Checks the answer from the other side too: a refusal must not carry anything that the
        // second start would accept.
        EXPECT_EQ(focus_reply_proves(http_response_text(reply), token, c.nonce), c.status == 200) << c.name;
    }
    // Answers that a second start must not take for the launcher's.
    const std::string good = "HTTP/1.1 200 OK\r\nX-Zarn-Proof: " + focus_proof(token, nonce, "launcher") + "\r\n\r\n{}";
    EXPECT_TRUE(focus_reply_proves(good, token, nonce));
    EXPECT_FALSE(focus_reply_proves(good, token, std::string(32, '1')));
    // Without the empty line that ends the headers the answer is incomplete, and it is refused
    // although the proof is in it.
    EXPECT_FALSE(focus_reply_proves(good.substr(0, good.find("\r\n\r\n")), token, nonce));
    EXPECT_FALSE(focus_reply_proves("HTTP/1.1 200 OK\r\nContent-Length: 2\r\n\r\n{}", token, nonce));
    // "HTTP/1.1 200 OK" is 15 characters long, so this swaps the status line and keeps the right
    // proof behind it: the status counts too.
    EXPECT_FALSE(focus_reply_proves("HTTP/1.1 403 Forbidden" + good.substr(15), token, nonce));
}

// The page and an unchanged state document go out from one buffer each; a change
// makes a new document.
TEST_F(Routes, PageAndStateAreSharedBuffersUntilAChange) {
    const auto page = launcher_route(shared_, request("GET", "/?t=" + state().token)).response;
    // Compares addresses and not texts: the reply points at the page held in the state, so no copy
    // is made per request.
    EXPECT_EQ(page.shared_body.get(), &state().page->html);
    const auto first = launcher_route(shared_, request("GET", "/api/state")).response.shared_body;
    const auto again = launcher_route(shared_, request("GET", "/api/state")).response.shared_body;
    // Two missing buffers would compare as equal below, so the first must be shown to exist.
    ASSERT_TRUE(first);
    EXPECT_EQ(first, again);
    // The reply to a change is itself the new state document, and the next GET hands out that same
    // buffer.
    const auto changed =
        launcher_route(shared_, request("POST", "/api/server/add", R"({"address":"mc.example"})")).response.shared_body;
    ASSERT_TRUE(changed);
    EXPECT_NE(changed, first);
    EXPECT_NE(changed->find("mc.example"), std::string::npos);
    EXPECT_EQ(launcher_route(shared_, request("GET", "/api/state")).response.shared_body, changed);
}

TEST_F(Routes, PageCarriesTheTokenAndAPolicyForItsOneScript) {
    const HttpResponse page = send("GET", "/?t=" + state().token);
    ASSERT_EQ(page.status, 200);
    EXPECT_EQ(page.content_type, "text/html; charset=utf-8");
    // The placeholder in the page's source must have been replaced; the next check looks for the
    // real token in its place.
    EXPECT_EQ(page.body.find("__ZARN_TOKEN__"), std::string::npos);
    EXPECT_NE(page.body.find("const TOKEN = \"" + state().token + "\""), std::string::npos);
    ASSERT_EQ(page.extra_headers.size(), 1u);
    const std::string& policy = page.extra_headers[0].second;
    EXPECT_NE(policy.find("connect-src 'self'"), std::string::npos);
    EXPECT_NE(policy.find("default-src 'none'"), std::string::npos);
    // The hash in the policy is the hash of the script the page really holds.
    const size_t open = page.body.find("<script>") + 8;
    const std::string script = page.body.substr(open, page.body.find("</script>") - open);
    const std::string hex = sha256_digest(std::span(reinterpret_cast<const uint8_t*>(script.data()), script.size()));
    // A policy names a script by the base64 form of the raw digest, while sha256_digest gives hex,
    // so the digest is turned back into bytes first.
    const auto digest = hex_decode(hex).value();
    EXPECT_NE(policy.find("'sha256-" + base64_encode(std::string(digest.begin(), digest.end())) + "'"),
              std::string::npos);
    // The policy holds the hash of one script, and the search goes on after its closing tag to
    // show that no other follows.
    EXPECT_EQ(page.body.find("<script", page.body.find("</script>")), std::string::npos) << "a second script";
    // The page is served for GET alone, even with the right token.
    EXPECT_EQ(send("POST", "/?t=" + state().token).status, 404);
}

TEST(PagePolicy, ImagesComeOnlyFromTheVendorsPlainOrigin) {
    // What is kept is the scheme, the host and the port; a path is dropped. A semicolon, comma,
    // blank or quote would have a meaning of its own inside the policy, so an address with one
    // gives no origin at all, and neither does another scheme or an empty host.
    const std::pair<const char*, std::optional<std::string>> origins[] = {
        {"https://zarn.example/api", "https://zarn.example"},
        {"http://127.0.0.1:8080", "http://127.0.0.1:8080"},
        {"https://[::1]:9/x", "https://[::1]:9"},
        {"https://x.example; script-src *", std::nullopt},
        {"https://x.example,*", std::nullopt},
        {"https://'self'", std::nullopt},
        {"ftp://x.example", std::nullopt},
        {"https://", std::nullopt},
    };
    for (const auto& [url, origin] : origins) EXPECT_EQ(vendor_image_origin(url), origin) << url;
    {
        // The block limits this override to its own check, before the second address is set.
        // launcher_page reads the variable when it is called.
        auto vendor = env_override("ZARN_UPDATE_URL", "https://kast.example/");
        EXPECT_NE(launcher_page("t").policy.find("img-src 'self' data: https://kast.example;"), std::string::npos)
            << launcher_page("t").policy;
    }
    auto hostile = env_override("ZARN_UPDATE_URL", "https://x.example; img-src *");
    const std::string policy = launcher_page("t").policy;
    // With an address that gives no origin, the list of image sources ends after data:, and
    // nothing of the address reaches the policy.
    EXPECT_NE(policy.find("img-src 'self' data:;"), std::string::npos) << policy;
    EXPECT_EQ(policy.find("x.example"), std::string::npos) << policy;
}

// Routes match on the exact path and on the method in capitals. A known path with the wrong method
// gets the same 404 as an unknown one.
TEST_F(Routes, UnknownRoutesAndAnUpdateWithoutASource) {
    for (const auto& [method, path] : std::vector<std::pair<std::string, std::string>>{
             {"GET", "/api/state/"}, {"DELETE", "/api/state"}, {"POST", "/api/state"}, {"GET", "/api/play"},
             {"get", "/api/state"}, {"GET", "/api/"}}) {
        const HttpResponse r = send(method, path);
        EXPECT_EQ(r.status, 404) << method << " " << path;
        EXPECT_EQ(error_of(r), "onbekend verzoek") << method << " " << path;
    }
    EXPECT_EQ(send("GET", "/api/server/ping?address=host:notaport").status, 400);
    EXPECT_EQ(error_of(send("POST", "/api/update", "{}")), "Geen updateserver of bronmap bekend (installeer opnieuw)");
}

TEST_F(Routes, UninstallNeedsAnInstallation) {
    // Neither an empty path nor a program in a plain folder counts as an installation.
    for (const std::filesystem::path& exe : {std::filesystem::path(), root_ / "zarn"}) {
        state().exe_path = exe;
        const HttpResponse r = send("POST", "/api/uninstall", "{}");
        EXPECT_EQ(r.status, 400);
        // The two escapes are the UTF-8 bytes of one letter. The n behind them is no hex digit, so
        // the second escape ends there.
        EXPECT_EQ(error_of(r), "Deze Zarn is niet ge\xc3\xafnstalleerd (hij draait vanuit de bronmap)");
    }
    // A refused uninstall must leave the launcher's local folder, where the lock lies, as it was.
    EXPECT_TRUE(std::filesystem::exists(state().lock_path.parent_path())) << "the launcher goes on";
}

TEST_F(Routes, OfflineLoginChecksTheNameAndMakesTheFirstClientOnce) {
    // The first two names have 2 and 17 characters, just outside the range; "Abc" and the
    // 16-letter name further down lie just inside it.
    for (const char* name : {"ab", "abcdefghijklmnopq", "na\xc3\xafve", "a-b", "", "   "}) {
        const HttpResponse r = send("POST", "/api/login", json_to_string(JsonValue(JsonObject::from_members({{"name", name}}))));
        EXPECT_EQ(r.status, 400) << name;
        EXPECT_EQ(error_of(r), "Een naam heeft 3 tot 16 tekens: letters, cijfers of _") << name;
    }
    // A number where a text is expected is refused like a bad name, and no account is made.
    EXPECT_EQ(send("POST", "/api/login", "{\"name\":7}").status, 400);
    EXPECT_TRUE(state().store.accounts.empty());

    // The blanks around the name are cut off before it is checked and stored.
    JsonValue doc = post_ok("/api/login", R"({"name":"  steve  "})");
    EXPECT_EQ(json_index(json_index(doc, "account"), "name").string_or(""), "steve");
    ASSERT_EQ(state().store.clients.size(), 1u);
    // A copy, so the values checked here do not depend on what later requests do to the list.
    const ClientProfile first = state().store.clients[0];
    EXPECT_EQ(first.name, "Zarn");
    EXPECT_EQ(first.version, "26.3");
    EXPECT_EQ(first.preset, "auto");
    EXPECT_EQ(first.color, "#C6F35E");
    EXPECT_EQ(state().store.selected_client, first.id);
    // The first client gets its settings file at once, with the view distance that belongs to its
    // preset.
    EXPECT_EQ(options_load_from((state().clients_dir / first.id / "zarn-settings.txt").string()).render_distance, 16u);

    // The same name in other letter case selects that account and makes nothing new.
    post_ok("/api/login", R"({"name":"Abc"})");
    doc = post_ok("/api/login", R"({"name":"STEVE"})");
    // "steve" and "Abc" make two accounts. "STEVE" found the first one, whose own spelling is
    // kept.
    EXPECT_EQ(state().store.accounts.size(), 2u);
    EXPECT_EQ(state().store.clients.size(), 1u);
    EXPECT_EQ(json_index(json_index(doc, "account"), "name").string_or(""), "steve");
    post_ok("/api/login", R"({"name":"abcdefghijklmnop"})");
    // Reads the file back and compares it whole, so a login that changes memory without saving
    // fails here.
    EXPECT_EQ(store_load(state().store_path), state().store);
}

TEST_F(Routes, AccountSelectDeselectAndLogout) {
    for (const char* name : {"Alice", "Bob_2", "Carol"}) post_ok("/api/login", std::string("{\"name\":\"") + name + "\"}");
    const auto id = [&](size_t i) { return state().store.accounts[i].id; };
    // The ids are copied before any logout, because removing an account moves the others to new
    // places in the list.
    const std::string alice = id(0), bob = id(1), carol = id(2);
    EXPECT_EQ(error_of(send("POST", "/api/account/select", R"({"id":"nope"})")), "account bestaat niet");
    post_ok("/api/account/select", "{\"id\":\"" + bob + "\"}");

    // Deselect: the page sees no account (its sign-in view) while the accounts stay.
    JsonValue doc = post_ok("/api/account/deselect", "{}");
    EXPECT_TRUE(json_index(doc, "account").is_null());
    EXPECT_EQ(json_index(doc, "accounts").as_array()->size(), 3u);
    // The store still has an account to play with: deselecting changes what the page is shown and
    // does not remove the choice from the store.
    ASSERT_NE(effective_account(state().store), nullptr);
    doc = post_ok("/api/account/select", "{\"id\":\"" + carol + "\"}");
    EXPECT_EQ(json_index(json_index(doc, "account"), "id").string_or(""), carol);

    post_ok("/api/logout", "{\"id\":\"" + bob + "\"}");
    EXPECT_EQ(state().store.active_account, carol) << "a logout of another account keeps the active one";
    post_ok("/api/logout", "{\"id\":\"" + carol + "\"}");
    // When the active account leaves, the first one that is left takes over; after the last one
    // the active id is empty.
    EXPECT_EQ(state().store.active_account, alice);
    doc = post_ok("/api/logout", "{\"id\":\"" + alice + "\"}");
    EXPECT_EQ(state().store.active_account, "");
    EXPECT_TRUE(json_index(doc, "account").is_null());
}

TEST_F(Routes, CreateClientRulesTable) {
    // Added first, so that there is a server for the new clients to take over as their own.
    post_ok("/api/server/add", R"({"address":"mc.example:25570"})");
    struct Case {
        const char* body;
        const char* error;
        const char* preset;
        const char* color;
    };
    // Missing or unknown presets become "auto"; "custom" cannot be asked for here. A colour must
    // start with # and have seven characters: "#12345" is too short and "1234567" lacks the #, so
    // both get the default, while "#zzzzzz" is kept. A version that is not a text is ignored.
    for (const Case& c : {
             Case{R"({"name":"   "})", "Geef je client een naam", "", ""},
             Case{R"({"name":"A","version":"26.2"})", "Minecraft 26.2 wordt nog niet ondersteund", "", ""},
             Case{R"({"name":"A","loader":"fabric"})", "Deze soort client komt later", "", ""},
             Case{R"({"name":" Only "})", "", "auto", "#C6F35E"},
             Case{R"({"name":"A","preset":"custom","color":"#12345"})", "", "auto", "#C6F35E"},
             Case{R"({"name":"A","preset":"quality","color":"#zzzzzz","version":7})", "", "quality", "#zzzzzz"},
             Case{R"({"name":"A","color":"1234567"})", "", "auto", "#C6F35E"},
         }) {
        const size_t before = state().store.clients.size();
        const HttpResponse r = send("POST", "/api/client/create", c.body);
        if (*c.error) {
            EXPECT_EQ(error_of(r), c.error) << c.body;
            // A refusal must leave no half-made client in the store.
            EXPECT_EQ(state().store.clients.size(), before);
            continue;
        }
        ASSERT_EQ(r.status, 200) << c.body << r.body;
        const ClientProfile& made = state().store.clients.back();
        EXPECT_EQ(made.preset, c.preset) << c.body;
        EXPECT_EQ(made.color, c.color) << c.body;
        EXPECT_EQ(made.server, "mc.example:25570");
        EXPECT_EQ(state().store.selected_client, made.id);
    }
    EXPECT_EQ(state().store.clients.front().name, "Only");
    // Only the accepted creations made folders.
    EXPECT_EQ(fs_list_entries(state().clients_dir).size(), 4u);
}

TEST_F(Routes, PresetAndSettingsEditTheOptionsFile) {
    post_ok("/api/client/create", R"({"name":"A"})");
    const std::string id = state().store.clients[0].id;
    const std::string file = (state().clients_dir / id / "zarn-settings.txt").string();
    // Changes three options by hand, to see which of them outlive a preset.
    GameOptions tuned = options_load_from(file);
    tuned.fov = 90;
    tuned.volume = 10;
    tuned.gui_scale = 3;
    options_save_to(file, tuned);

    // Sends a preset together with a blank name. The preset is applied and the name stays "A", so
    // the one does not hinder the other.
    post_ok("/api/client/update", "{\"id\":\"" + id + "\",\"preset\":\"quality\",\"name\":\"   \"}");
    GameOptions o = options_load_from(file);
    EXPECT_EQ(o.render_distance, 24u);
    EXPECT_TRUE(o.smooth_light);
    // The angle of view and the size of the interface are the player's own and stay, while the
    // volume goes back from 10 to 100.
    EXPECT_EQ(o.fov, 90u);
    EXPECT_EQ(o.gui_scale, 3);
    EXPECT_EQ(o.volume, 100u);
    EXPECT_EQ(state().store.clients[0].name, "A");

    // One request mixes values that are taken over with ones that are not: 95.7 becomes 95, vsync
    // is set, and the language and the odd key change nothing.
    post_ok("/api/client/settings",
            "{\"id\":\"" + id + "\",\"settings\":{\"fov\":95.7,\"vsync\":true,\"language\":\"nl_nl\","
            "\"render_distance\\nfov\":2}}");
    o = options_load_from(file);
    EXPECT_EQ(o.fov, 95u);
    EXPECT_TRUE(o.vsync);
    EXPECT_EQ(o.language, "en_us");
    EXPECT_EQ(o.render_distance, 24u) << "a key with a line end must not set another option";
    // After a change by hand the client no longer follows "quality".
    EXPECT_EQ(state().store.clients[0].preset, "custom");
    post_ok("/api/client/settings", "{\"id\":\"" + id + "\",\"settings\":{\"fov\":500}}");
    // A value above the range is brought down to its limit, so 500 becomes 110.
    EXPECT_EQ(options_load_from(file).fov, 110u);

    EXPECT_EQ(error_of(send("POST", "/api/client/settings", "{\"id\":\"" + id + "\"}")), "geen instellingen");
    EXPECT_EQ(error_of(send("POST", "/api/client/update", R"({"id":"nope"})")), "client bestaat niet");
    const HttpResponse missing = send("GET", "/api/client/settings?id=nope");
    EXPECT_EQ(missing.status, 404);
    EXPECT_EQ(error_of(missing), "client bestaat niet");
    // A client without a settings file answers with the default options and not with an error.
    std::filesystem::remove(file);
    const JsonValue defaults = json_parse(send("GET", "/api/client/settings?id=" + id).body).value();
    EXPECT_EQ(defaults, client_settings_json(game_options_default()));
}

TEST_F(Routes, ClientIdsThatAreNotOneNameTouchNothingOutsideTheirFolder) {
    const std::filesystem::path victim = root_ / "victim";
    std::filesystem::create_directories(victim);
    // Marker files lie in a folder beside home, in another client's folder and in home itself. A
    // deletion that goes too far takes at least one of them along.
    std::ofstream(victim / "keep.txt") << "x";
    std::filesystem::create_directories(state().clients_dir / "other");
    std::ofstream(state().clients_dir / "other" / "keep.txt") << "x";
    std::ofstream(root_ / "home" / "keep.txt") << "x";
    // An empty id or "." would mean the clients folder itself, ".." the folder above it, and
    // "other/.." leads back to it. The length 3 keeps the zero byte, which would otherwise end the
    // text after "a".
    const std::vector<std::string> ids = {"", ".", "..", "../victim", "../../victim", victim.string(),
                                          "C:\\x", std::string("a\0b", 3), "other/..", "/tmp/x"};
    for (const std::string& id : ids) {
        ClientProfile bad;
        bad.id = id;
        // Put into the store directly, as a damaged or edited store file could hold such an id.
        state().store.clients.push_back(bad);
        // Built by the JSON writer, because a backslash or a zero byte needs escaping.
        const std::string body = json_to_string(JsonValue(JsonObject::from_members({{"id", id}})));
        EXPECT_EQ(send("POST", "/api/client/folder", body).status, 400) << id;
        EXPECT_EQ(send("POST", "/api/client/settings", json_to_string(JsonValue(JsonObject::from_members(
                                                            {{"id", id}, {"settings", JsonObject()}})))).status,
                  400)
            << id;
        // Deleting still succeeds, so such an entry can be got rid of, but it takes the entry out
        // of the store and leaves the disk alone.
        post_ok("/api/client/delete", body);
        EXPECT_EQ(store_find_client(state().store.clients, id), nullptr) << id;
        EXPECT_TRUE(std::filesystem::exists(victim / "keep.txt")) << id;
        EXPECT_TRUE(std::filesystem::exists(state().clients_dir / "other" / "keep.txt")) << id;
        EXPECT_TRUE(std::filesystem::exists(root_ / "home" / "keep.txt")) << id;
    }
    // Joining a folder with an absolute path gives the absolute path alone, so "/tmp/x" would
    // otherwise have received the settings file.
    EXPECT_FALSE(std::filesystem::exists("/tmp/x/zarn-settings.txt"));
}

TEST_F(Routes, DeleteRemovesTheFolderAndSelectTakesAnyId) {
    post_ok("/api/client/create", R"({"name":"A"})");
    const std::string id = state().store.clients[0].id;
    ASSERT_TRUE(std::filesystem::exists(state().clients_dir / id));
    // Selecting does not check whether the client exists; the id is stored as it came.
    post_ok("/api/client/select", R"({"id":"nobody"})");
    EXPECT_EQ(state().store.selected_client, "nobody");
    // The client goes from the store and its folder from the disk.
    post_ok("/api/client/delete", "{\"id\":\"" + id + "\"}");
    EXPECT_FALSE(std::filesystem::exists(state().clients_dir / id));
    EXPECT_TRUE(state().store.clients.empty());
}

TEST_F(Routes, ServerListAndSettings) {
    post_ok("/api/server/add", R"({"address":"  Play.Example  "})");
    // Without a name, the trimmed address serves as the name and keeps its capitals.
    EXPECT_EQ(state().store.servers[0].name, "Play.Example");
    EXPECT_EQ(state().store.servers[0].address, "Play.Example");
    // Addresses are compared without regard to letter case. The same host with a port written
    // behind it counts as another server, as the next request shows.
    EXPECT_EQ(error_of(send("POST", "/api/server/add", R"({"address":"play.example"})")), "Deze server staat er al in");
    post_ok("/api/server/add", R"({"address":"play.example:25565","name":"Twee"})");
    EXPECT_EQ(error_of(send("POST", "/api/server/add", R"({"address":""})")),
              "Ongeldig adres: geen serveradres opgegeven");
    EXPECT_TRUE(error_of(send("POST", "/api/server/add", R"({"address":"h:x"})")).starts_with("Ongeldig adres: "));
    post_ok("/api/server/delete", "{\"id\":\"" + state().store.servers[0].id + "\"}");
    EXPECT_EQ(state().store.servers.size(), 1u);

    post_ok("/api/settings", R"({"close_on_launch":true})");
    EXPECT_TRUE(state().store.close_on_launch);
    // A text in place of a boolean gives no error, and the setting is still on afterwards, in
    // memory and in the saved store.
    post_ok("/api/settings", R"({"close_on_launch":"yes"})");
    EXPECT_TRUE(state().store.close_on_launch);
    EXPECT_TRUE(store_load(state().store_path).close_on_launch);
}

TEST_F(Routes, StateDocumentOfAFreshLauncher) {
    const JsonValue doc = json_parse(send("GET", "/api/state").body).value();
    ASSERT_TRUE(doc.is_object());
    // Counts the members at the top, so adding or removing one means changing this number as well.
    EXPECT_EQ(doc.as_object()->size(), 18u);
    for (const char* key : {"account", "hardware", "task", "game", "ms"}) EXPECT_TRUE(json_index(doc, key).is_null()) << key;
    EXPECT_EQ(json_index(doc, "version").string_or(""), "0.40.2");
    EXPECT_EQ(json_index(doc, "loaders").as_array()->size(), 5u);
    EXPECT_EQ(json_index(doc, "versions").as_array()->size(), 4u);
    // The fallback is true, so a document without this member fails the check instead of passing
    // by accident.
    EXPECT_FALSE(json_index(json_index(doc, "update"), "installed").bool_or(true));
}

TEST_F(Routes, EffectiveAccountFallsBackToTheFirst) {
    // Set directly, so that the active id can name an account that does not exist. The page must
    // then be shown the same first account that a game would be started with.
    state().store.accounts = {{"a", "Alice", "offline", "", ""}, {"b", "Bobby", "offline", "", ""}};
    state().store.active_account = "gone";
    const JsonValue doc = json_parse(send("GET", "/api/state").body).value();
    EXPECT_EQ(json_index(json_index(doc, "account"), "id").string_or(""), "a");
}

}  // namespace
