// One HTTPS request to an outside service, run as a child process of the curl
// program: the client holds no TLS or HTTP code of its own for these services.
//
// Secrets never reach curl's command line, where any local user could read them:
// the authorisation header and the request body travel on curl's standard input as
// configuration lines ("-K -"), quoted so that no byte of a token or body can end
// its line or start another option.
#pragma once

#include <cstdint>
#include <filesystem>
#include <optional>
#include <span>
#include <string>
#include <string_view>

#include "base/error.h"
#include "platform/process.h"

// A request that reached a server. Every status (4xx and 5xx too) is a result; the
// caller decides what it means.
struct CurlResult {
    uint16_t status = 0;  // never 0
    std::string body;     // bytes that are not valid UTF-8 are replaced by U+FFFD
};

struct CurlLimits {
    uint32_t connect_timeout_seconds = 10;  // to open the connection, TLS included
    uint32_t max_time_seconds = 30;         // the whole transfer
    size_t max_response_bytes = 64u << 20;  // a larger body fails the request
};

// Runs method (the HTTP verb) on url and blocks until curl has ended. Only https
// addresses are allowed, and plain http to a loopback address (127.x.x.x, [::1],
// localhost); blanks, control characters and backslashes are refused. Fails with a
// Dutch text when curl cannot be started ("kon curl niet starten ({os text})"), when
// no status arrives ("geen verbinding met {host}: {curl_failure_reason}"), when curl
// reports a failed transfer although a status arrived (a body cut short, a time-out), when
// the response passes max_response_bytes, or when the body holds a NUL byte or is too
// large for one configuration line (64 KiB once quoted).
Result<CurlResult> curl_request(std::string_view method, std::string_view url,
                                const std::optional<std::string>& content_type,
                                const std::optional<std::string>& bearer_token,
                                const std::optional<std::string>& body, const CurlLimits& limits = {});

// What a curl exit code means, in Dutch and with the code, for the messages people
// read: "de servernaam is niet gevonden (curl-foutcode 6)". curl's own English line
// never reaches a message; it goes to the error log below.
std::string curl_failure_reason(int exit_code);

// Where curl's own standard-error lines go ("curl: (6) Could not resolve host: …"):
// a log file, never the console or a screen. Without a log they are dropped. Set once
// at start, before any request runs.
using CurlErrorLog = void (*)(std::string_view line);
void curl_set_error_log(CurlErrorLog log);

// The host part of an address as error texts show it: the text between its second
// and third '/' (host and port), or the whole address when it has fewer than two.
std::string curl_url_host(std::string_view url);

// value quoted for a curl configuration file: inside double quotes, with backslash,
// double quote, line feed, carriage return and tab written as \\ \" \n \r \t.
std::string curl_config_quote(std::string_view value);

// One file of a download run: curl writes the address's body to the destination.
struct CurlFile {
    std::string url;
    std::filesystem::path destination;
};

struct CurlDownloadOptions {
    bool progress = false;      // curl's progress bar on this program's standard error
    bool create_dirs = false;   // curl makes the destinations' missing folders
    uint32_t retries = 0;       // curl's own retries of a transient failure
    uint32_t connect_timeout_seconds = 20;
    uint32_t max_time_seconds = 1800;  // the whole run
    uint64_t max_file_bytes = 0;       // 0: no cap; else curl refuses a larger file
    ConsoleWindow window = ConsoleWindow::Shared;
    bool silent = false;  // curl's standard output and error go to the null device
};

// Fetches every file in one curl run and returns curl's exit code (0 when every file
// arrived; curl_failure_reason says what it means). Standard output is inherited (or
// silenced); curl's error lines go to the error log only, and its progress bar, when
// asked for, to this program's standard error. Only https addresses, also
// after redirects; an address with blanks, control characters or backslashes, or
// any other scheme, is refused before curl starts ("alleen https-adressen zijn
// toegestaan: {host}"). A curl that cannot be started fails with
// "kon curl niet starten ({os text})". The caller checks what arrived: curl may
// leave a partly written destination behind.
Result<int> curl_download_files(std::span<const CurlFile> files, const CurlDownloadOptions& options);
