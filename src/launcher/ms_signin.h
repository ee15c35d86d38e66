// Adding a Microsoft account with the device-code sign-in: the page shows a short code,
// the user types it in on Microsoft's page, and a background thread asks Microsoft
// until the sign-in is finished, then runs the Xbox and Minecraft chain and stores the
// account. Its refresh token is kept only in protected form; the game start renews the
// sign-in from it each time.
#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <string_view>

#include "base/error.h"
#include "launcher/ms_services.h"
#include "launcher/state.h"

inline constexpr std::string_view kMsCodeExpired = "De code is verlopen. Probeer het opnieuw.";

// The clock a sign-in thread waits on. Tests hand in one that only pretends to wait.
struct MsSigninClock {
    std::function<LauncherClock::time_point()> now;
    std::function<void(LauncherClock::duration)> sleep;
};
// Sign-ins started after this call use the given clock; an empty one restores the
// real clock.
void ms_signin_use_clock(MsSigninClock clock);

// "/api/ms/start" under the lock: begins a sign-in unless one is already under way.
Result<void> ms_start_signin(LauncherState& state);
// "/api/ms/cancel": the sign-in record goes; its thread ends at its next look.
void ms_cancel_signin(LauncherState& state);
// "/api/ms/open": opens the address where the code is typed in, when a sign-in shows.
void ms_open_signin_page(const LauncherState& state);

// Replaces the message and state of the sign-in with this serial; nothing when that
// sign-in has been cancelled or replaced meanwhile.
void ms_signin_update(LauncherShared& shared, uint64_t serial, std::string message, std::string_view state_text);

// How many sign-in threads have not ended yet (a thread ends soon after its sign-in is
// cancelled); the launcher's tests wait for 0 before they let go of a state.
size_t ms_signin_threads_running();

// The body of a sign-in thread.
void ms_signin_thread(std::string client_id, LauncherHandle shared, uint64_t serial, MsSigninClock clock);

// Renews a stored Microsoft account's sign-in from its protected refresh token (the
// caller holds the lock). On success the account has the current profile name and
// the refresh token to use next time, and the store is saved; on failure nothing
// changes.
Result<MinecraftLogin> ms_refresh_login(LauncherState& state, std::string_view account_id);
