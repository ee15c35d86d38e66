// The launcher keeping its own program file up to date from the update server. A
// background check remembers the newest offer; "/api/update" downloads it, checks it
// and swaps it in, then starts the new program and ends this one.
//
// Only a checked file replaces the program: the offer must name its SHA-256 and an
// https address, and its version must be newer than the running one. The digest
// guards against a damaged or swapped download from the server's own address; it
// cannot guard against a server that offers a bad file with a matching digest.
#pragma once

#include <cstdint>
#include <filesystem>
#include <functional>
#include <string>
#include <string_view>

#include "base/error.h"
#include "foundation/curl.h"
#include "launcher/state.h"

// True only when version is strictly newer than the running program's version:
// the numbers in both texts compared in order, a longer list winning a tie.
bool version_is_newer(std::string_view version);

// The update server's reply to "{base}/api/latest" as an offer, or the Dutch reason
// it is none: no answer, no JSON, no version, no valid SHA-256, no https address.
// A relative "url" is joined to the base address.
Result<UpdateOffer> read_update_reply(uint16_t status, std::string_view body, std::string_view base);
Result<UpdateOffer> update_query_latest(std::string_view base);

// How an update's program file is fetched: one silent curl run without a window, at
// most 10 minutes and 1 GiB.
CurlDownloadOptions update_download_options();

// Downloads the offer to destination and checks its SHA-256; on any failure the
// destination is removed.
Result<void> download_verified(const UpdateOffer& offer, const std::filesystem::path& destination);

// Moves the program file aside (its name with the extension "old.exe") and copies the
// new file into its place. When the copy fails the old program is moved back.
Result<void> self_replace_exe(const std::filesystem::path& program, const std::filesystem::path& fresh);

// The install's file work: the offer downloaded into a private folder beside the
// program, checked, and swapped in with self_replace_exe. The folder is gone
// afterwards, whatever the outcome.
Result<void> update_fetch_and_swap(const std::filesystem::path& program, const UpdateOffer& offer);

// Sets "version" in the "install.json" beside the program and in the system's list
// of installed programs; a copy without a readable record is left alone.
void installer_record_version(const std::filesystem::path& program, std::string_view version);

// Starts a check of the update server unless none is known or one already runs. The
// caller holds the lock.
void update_check_start(LauncherState& state);

// "/api/update" under the lock: starts the install of the remembered offer.
Result<void> launcher_update(LauncherState& state);

// Starts the program file (just replaced) as a new launcher and ends this one; when it
// cannot be started this launcher keeps running and posts a notice naming version.
// The caller holds the lock.
void launcher_restart(LauncherState& state, std::string_view version);

// Runs body on a detached thread that update_threads_running() counts.
void run_update_thread(std::function<void()> body);

// How the launcher ends once the new program runs; tests record the call instead.
// An empty function restores the real end of the process.
void update_use_exit(std::function<void(int)> exit);
// Update threads (checks and installs) that have not finished.
size_t update_threads_running();
