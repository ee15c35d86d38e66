/*
 * Takes a device-code sign-in from its first request to a stored account, and later renews such an
 * account. ms_start_signin, called under the lock, puts a record with a fresh serial in the state
 * and starts a detached thread; ms_signin_thread fetches the code, waits in wait_for_tokens and
 * sends the access token through the Xbox and Minecraft chain to store_microsoft_account. The
 * thread makes its requests without the lock and takes it between them to look or write. The
 * serial ties it to its record: after a cancel or restart, updates with the old serial do nothing.
 * ms_refresh_login runs wholly under its caller's lock.
 */
#include "launcher/ms_signin.h"

#include <algorithm>
#include <atomic>
#include <mutex>
#include <thread>

#include "foundation/math.h"
#include "launcher/accounts.h"
#include "launcher/app_window.h"
#include "launcher/secret.h"

namespace {

constexpr std::string_view kDeviceCodePath = "/consumers/oauth2/v2.0/devicecode";
constexpr std::string_view kTokenPath = "/consumers/oauth2/v2.0/token";
// Microsoft asks for no more than one poll in its interval; asking faster than every
// two seconds only earns "slow_down" answers.
constexpr std::chrono::seconds kShortestPollWait{2};

// Goes up before a thread is started and down after its body has returned, so there is no moment
// at which a started sign-in is not yet counted.
std::atomic<size_t> g_threads_running{0};

// The mutex is separate from the launcher's lock: ms_signin_use_clock can be called without a
// launcher state at hand.
struct ClockSlot {
    std::mutex mutex;
    MsSigninClock clock;
};

// Never destroyed: a sign-in thread may still read it while the process ends.
ClockSlot& clock_slot() {
    static ClockSlot* slot = new ClockSlot;
    return *slot;
}

// Hands out a copy, so a running sign-in keeps the clock it began with. Each half is filled in by
// itself: a clock with just its own sleep still gets the real now.
MsSigninClock current_clock() {
    std::lock_guard lock(clock_slot().mutex);
    MsSigninClock clock = clock_slot().clock;
    if (!clock.now) clock.now = [] { return LauncherClock::now(); };
    if (!clock.sleep) clock.sleep = [](LauncherClock::duration wait) { std::this_thread::sleep_for(wait); };
    return clock;
}

// The serial is compared as well as the record's presence: after a cancel and a new start there is
// a record again, but it belongs to another thread.
bool signin_owned(const LauncherState& state, uint64_t serial) { return state.ms && state.ms->serial == serial; }

// A record in any other state, such as "error" or "done", counts as finished and may be replaced
// by a new sign-in.
bool signin_running(const LauncherState& state) {
    return state.ms && (state.ms->state == "starting" || state.ms->state == "waiting" || state.ms->state == "checking");
}

// The account of this Minecraft profile gets the new name and token, else a new one is
// added; either way it becomes the active account.
void store_microsoft_account(LauncherState& state, const MinecraftProfile& profile, std::string_view refresh_token) {
    const std::string uuid = profile_id_text(profile.id);
    std::string protected_token = protect_secret(refresh_token);
    Account* account = nullptr;
    for (Account& a : state.store.accounts) {
        // Matched on the profile id, not the name, so a player who was renamed at Minecraft keeps
        // the same account here.
        if (a.kind == "microsoft" && a.uuid == uuid) {
            account = &a;
            break;
        }
    }
    if (account) {
        account->name = profile.name;
        account->refresh = std::move(protected_token);
    } else {
        state.store.accounts.push_back(Account{random_hex_id(12), profile.name, "microsoft", uuid, std::move(protected_token)});
        // Taken after push_back, which may move the whole vector; from here on the pointer is
        // valid on both paths.
        account = &state.store.accounts.back();
    }
    state.store.active_account = account->id;
    state.account_deselected = false;
    (void)launcher_make_first_client(state);
    launcher_save(state);
    launcher_notice_owned(state, "ok", "Ingelogd als " + profile.name);
}

// Whether the sign-in with this serial still shows; a thread whose sign-in went ends.
bool still_wanted(LauncherShared& shared, uint64_t serial) {
    std::lock_guard lock(shared.mutex);
    return signin_owned(shared.state, serial);
}

// Rounds down, so 1.9 seconds gives 1. A negative time gives 0, since the cast to unsigned would
// turn it into a huge number and the code would count as expired at once.
uint64_t whole_seconds(LauncherClock::duration elapsed) {
    if (elapsed.count() < 0) return 0;
    return static_cast<uint64_t>(std::chrono::duration_cast<std::chrono::seconds>(elapsed).count());
}

// Asks the token endpoint until the user has finished; the Microsoft tokens, or the
// message the sign-in ends with. Nothing when the sign-in went away meanwhile.
std::optional<Result<TokenPoll>> wait_for_tokens(const std::string& client_id, const DeviceCode& code,
                                                 LauncherShared& shared, uint64_t serial, const MsSigninClock& clock) {
    const LauncherClock::time_point start = clock.now();
    // The longer of the two waits: an interval of 1 becomes 2 seconds, an interval of 5 stays 5.
    const auto wait = std::max<LauncherClock::duration>(kShortestPollWait, std::chrono::seconds(code.interval_seconds));
    for (;;) {
        // Waits before the first request too, as the user still has to type the code in. A cancel
        // during the wait is noticed when it ends, before another request goes out.
        clock.sleep(wait);
        if (!still_wanted(shared, serial)) return std::nullopt;
        // With 900 seconds allowed, a look after 900.9 seconds still asks, because the time is
        // rounded down; one after 901 ends the sign-in.
        if (whole_seconds(clock.now() - start) > code.expires_in_seconds)
            return Result<TokenPoll>(other_error(std::string(kMsCodeExpired)));
        const auto reply = ms_post_form(kTokenPath, {{"grant_type", "urn:ietf:params:oauth:grant-type:device_code"},
                                                     {"client_id", client_id},
                                                     {"device_code", code.device_code}});
        if (!reply) return Result<TokenPoll>(reply.error());
        Result<TokenPoll> poll = read_token_poll_reply(reply->first, reply->second);
        // Both a refusal and finished tokens end the loop; a pending answer goes round again.
        if (!poll || !poll->pending) return poll;
    }
}

}  // namespace

void ms_signin_use_clock(MsSigninClock clock) {
    std::lock_guard lock(clock_slot().mutex);
    clock_slot().clock = std::move(clock);
}

Result<void> ms_start_signin(LauncherState& state) {
    std::optional<std::string> client_id = ms_client_id();
    if (!client_id) return other_error(std::string(kMsNoClientId));
    // A second start while one is under way succeeds and changes nothing, so the code already on
    // show stays valid.
    if (signin_running(state)) return {};
    LauncherHandle shared = state.self.lock();
    if (!shared) return other_error("launcher niet klaar");
    // Counts on from the last sign-in even if that was cancelled: when thread 1 is still asleep
    // and a new sign-in gets 2, thread 1 finds that 1 no longer matches and ends.
    const uint64_t serial = ++state.ms_serial;
    state.ms = MsSignin{"starting", "", "", "", serial};
    launcher_state_changed(state);
    ++g_threads_running;
    // The clock is copied here, on the calling thread, so a later ms_signin_use_clock does not
    // reach this sign-in. The thread is detached and holds its own handle on the shared state.
    std::thread([id = std::move(*client_id), handle = std::move(shared), serial, clock = current_clock()]() mutable {
        // The handle is moved into the call and so is let go before the count drops; a test that
        // has seen 0 can release the state without this thread still holding it.
        ms_signin_thread(std::move(id), std::move(handle), serial, std::move(clock));
        --g_threads_running;
    }).detach();
    return {};
}

size_t ms_signin_threads_running() { return g_threads_running.load(); }

void ms_cancel_signin(LauncherState& state) {
    // The serial counter is left alone; setting it back would let an old thread match a later
    // sign-in.
    state.ms.reset();
    launcher_state_changed(state);
}

void ms_open_signin_page(const LauncherState& state) {
    if (!state.ms) return;
    // The address is empty until the device-code reply has arrived, so the default page also
    // serves a click that comes early.
    open_https_url(state.ms->uri.empty() ? kDefaultDeviceLoginPage : std::string_view(state.ms->uri));
}

void ms_signin_update(LauncherShared& shared, uint64_t serial, std::string message, std::string_view state_text) {
    std::lock_guard lock(shared.mutex);
    LauncherState& state = shared.state;
    if (!signin_owned(state, serial)) return;
    state.ms->message = std::move(message);
    state.ms->state = std::string(state_text);
    launcher_state_changed(state);
}

void ms_signin_thread(std::string client_id, LauncherHandle shared, uint64_t serial, MsSigninClock clock) {
    // Takes the lock through ms_signin_update, so it is called where this thread does not hold it.
    const auto fail = [&](const Error& error) { ms_signin_update(*shared, serial, error.message, "error"); };
    const auto reply = ms_post_form(kDeviceCodePath, {{"client_id", client_id}, {"scope", std::string(kMsScope)}});
    if (!reply) return fail(reply.error());
    const Result<DeviceCode> code = read_device_code_reply(reply->first, reply->second);
    if (!code) return fail(code.error());
    {
        // Held for this block alone: wait_for_tokens locks the same mutex at each look, and the
        // page must stay usable while the user types.
        std::lock_guard lock(shared->mutex);
        LauncherState& state = shared->state;
        if (!signin_owned(state, serial)) return;
        state.ms->code = code->user_code;
        state.ms->uri = code->verification_uri;
        state.ms->state = "waiting";
        launcher_state_changed(state);
    }
    const std::optional<Result<TokenPoll>> tokens = wait_for_tokens(client_id, *code, *shared, serial, clock);
    // Empty means the sign-in was cancelled or replaced, so there is no record left to show a
    // message in; a failure with a message is the next case.
    if (!tokens) return;
    if (!*tokens) return fail(tokens->error());
    ms_signin_update(*shared, serial, "", "checking");
    const Result<MinecraftLogin> login = xbox_minecraft_login((*tokens)->access_token);
    if (!login) return fail(login.error());
    std::lock_guard lock(shared->mutex);
    LauncherState& state = shared->state;
    // The account is stored even when the sign-in was cancelled this late: the user
    // has finished at Microsoft, and the token would otherwise be lost.
    store_microsoft_account(state, login->profile, (*tokens)->refresh_token);
    if (signin_owned(state, serial)) state.ms->state = "done";
    launcher_state_changed(state);
}

Result<MinecraftLogin> ms_refresh_login(LauncherState& state, std::string_view account_id) {
    const std::optional<std::string> client_id = ms_client_id();
    if (!client_id) return other_error("Inloggen met Microsoft is niet ingesteld in deze versie van Zarn");
    // Looks at the id alone; launcher_play checks that the account is a Microsoft one before it
    // calls this.
    const auto found = std::find_if(state.store.accounts.begin(), state.store.accounts.end(),
                                    [&](const Account& a) { return a.id == account_id; });
    if (found == state.store.accounts.end()) return other_error("account bestaat niet");
    const std::optional<std::string> stored = unprotect_secret(found->refresh);
    if (!stored) return other_error("Log opnieuw in met Microsoft (de opgeslagen inlog is niet leesbaar)");
    const auto reply = ms_post_form(kTokenPath, {{"grant_type", "refresh_token"},
                                                 {"client_id", *client_id},
                                                 {"refresh_token", *stored},
                                                 {"scope", std::string(kMsScope)}});
    if (!reply) return other_error("Log opnieuw in met Microsoft: " + reply.error().message);
    // Read before the status is checked, because a refusal carries its reason in the same JSON
    // form.
    const JsonValue tokens = json_or_null(reply->second);
    if (reply->first != 200) return other_error("Log opnieuw in met Microsoft: " + oauth_error_message(tokens));
    const std::string access(json_index(tokens, "access_token").string_or(""));
    const std::string* renewed = json_index(tokens, "refresh_token").as_string();
    // A reply may leave out a new refresh token, and then the stored one stays in use.
    const std::string kept = renewed ? *renewed : *stored;
    Result<MinecraftLogin> login = xbox_minecraft_login(access);
    // Nothing in the account has been written up to here, so each failure leaves it as it was.
    if (!login) return login;
    // The chain ran under the caller's lock, so the account is still where it was.
    found->name = login->profile.name;
    found->refresh = protect_secret(kept);
    launcher_save(state);
    launcher_state_changed(state);
    // The access token goes back to the caller alone; the account keeps just the refresh token.
    return login;
}
