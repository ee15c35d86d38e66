#include "foundation/curl.h"

#include <atomic>
#include <charconv>
#include <string>
#include <vector>

#include "foundation/formatting_codes.h"
#include "platform/console.h"
#include "platform/files.h"
#include "platform/process.h"

namespace {

constexpr size_t kMaxConfigLine = 64 * 1024;

bool is_blank(char c) { return c == ' ' || c == '\t' || c == '\n' || c == '\r' || c == '\f' || c == '\v'; }

std::string_view trim(std::string_view text) {
    while (!text.empty() && is_blank(text.front())) text.remove_prefix(1);
    while (!text.empty() && is_blank(text.back())) text.remove_suffix(1);
    return text;
}

char ascii_lower(char c) { return (c >= 'A' && c <= 'Z') ? static_cast<char>(c - 'A' + 'a') : c; }

std::string ascii_lower(std::string_view text) {
    std::string out(text);
    for (char& c : out) c = ascii_lower(c);
    return out;
}

// The host name of an address, without scheme, user part or port; IPv6 keeps its
// brackets.
std::string url_host_name(std::string_view url) {
    const size_t scheme_end = url.find("://");
    std::string_view rest = scheme_end == std::string_view::npos ? url : url.substr(scheme_end + 3);
    rest = rest.substr(0, rest.find_first_of("/?#"));
    if (const size_t at = rest.rfind('@'); at != std::string_view::npos) rest.remove_prefix(at + 1);
    if (!rest.empty() && rest.front() == '[') return ascii_lower(rest.substr(0, rest.find(']') + 1));
    return ascii_lower(rest.substr(0, rest.find(':')));
}

bool is_loopback_host(std::string_view host) {
    if (host == "localhost" || host == "[::1]") return true;
    if (!host.starts_with("127.")) return false;
    for (char c : host)
        if (c != '.' && (c < '0' || c > '9')) return false;
    return true;
}

// The curl protocol list for an address, or nothing when it may not be fetched.
// Plain http exists only for test servers on this machine.
std::optional<std::string> allowed_protocols(std::string_view url) {
    const std::string lower = ascii_lower(url.substr(0, 8));
    if (lower.starts_with("https://")) return "=https";
    if (lower.starts_with("http://") && is_loopback_host(url_host_name(url))) return "=http";
    return std::nullopt;
}

// Anything that would end the header line or make a second one.
std::string clean_header_value(std::string_view value) {
    std::string out;
    out.reserve(value.size());
    for (char c : value)
        if (c != '\n' && c != '\r' && c != '"' && c != '\0') out += c;
    return out;
}

// A decimal from 0 to 65535 with at most one leading '+', nothing else.
std::optional<uint16_t> parse_status(std::string_view text) {
    text = trim(text);
    if (text.starts_with('+')) text.remove_prefix(1);
    if (text.empty()) return std::nullopt;
    for (char c : text)
        if (c < '0' || c > '9') return std::nullopt;
    unsigned value = 0;
    auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), value);
    if (ec != std::errc() || end != text.data() + text.size() || value > 65535) return std::nullopt;
    return static_cast<uint16_t>(value);
}

// Blanks, control characters and backslashes have no place in an address, and
// parsers disagree on them; refusing them keeps the host checked here the host curl
// connects to.
bool url_has_odd_bytes(std::string_view url) {
    for (char c : url)
        if (static_cast<unsigned char>(c) <= 0x20 || c == 0x7f || c == '\\') return true;
    return false;
}

std::atomic<CurlErrorLog> g_error_log{nullptr};

// Each non-blank line of curl's standard error to the error log.
void log_curl_lines(std::string_view text) {
    const CurlErrorLog log = g_error_log.load();
    if (!log) return;
    while (!text.empty()) {
        const size_t end = text.find_first_of("\r\n");
        const std::string_view line = trim(text.substr(0, end));
        if (!line.empty()) log(line);
        if (end == std::string_view::npos) break;
        text.remove_prefix(end + 1);
    }
}

// curl's standard error while it downloads: the progress bar goes on to this
// program's standard error when it is wanted, and every line that curl starts with
// its own name (its error lines) goes to the error log instead. The bar redraws
// itself with carriage returns, so a piece ends at either line end.
class DownloadErrorStream {
public:
    explicit DownloadErrorStream(bool progress) : progress_(progress) {}

    void feed(std::string_view bytes) {
        for (char c : bytes) {
            piece_ += c;
            if (c == '\r' || c == '\n') flush();
        }
    }
    void flush() {
        if (piece_.empty()) return;
        if (trim(piece_).starts_with("curl:")) log_curl_lines(piece_);
        else if (progress_) console_write(ConsoleStream::Err, piece_);
        piece_.clear();
    }

private:
    bool progress_;
    std::string piece_;
};

}  // namespace

std::string curl_failure_reason(int exit_code) {
    struct Meaning {
        int code;
        const char* text;
    };
    static constexpr Meaning kMeanings[] = {
        {0, "geen geldig antwoord"},
        {1, "dit soort adres wordt niet ondersteund"},
        {5, "de proxy is niet gevonden"},
        {6, "de servernaam is niet gevonden"},
        {7, "de server neemt niet op"},
        {18, "het antwoord kwam niet helemaal binnen"},
        {22, "de server gaf een foutcode"},
        {23, "het bestand kon niet worden geschreven"},
        {28, "de tijd is verstreken"},
        {35, "de beveiligde verbinding lukte niet"},
        {47, "te vaak doorverwezen"},
        {52, "de server gaf geen antwoord"},
        {55, "de verbinding werd verbroken"},
        {56, "de verbinding werd verbroken"},
        {60, "het certificaat van de server is niet te vertrouwen"},
        {63, "het bestand is groter dan verwacht"},
    };
    std::string text = "onbekende fout";
    for (const Meaning& meaning : kMeanings)
        if (meaning.code == exit_code) text = meaning.text;
    return text + " (curl-foutcode " + std::to_string(exit_code) + ")";
}

void curl_set_error_log(CurlErrorLog log) { g_error_log.store(log); }

std::string curl_url_host(std::string_view url) {
    const size_t first = url.find('/');
    if (first == std::string_view::npos) return std::string(url);
    const size_t second = url.find('/', first + 1);
    if (second == std::string_view::npos) return std::string(url);
    const size_t third = url.find('/', second + 1);
    return std::string(url.substr(second + 1, third == std::string_view::npos ? std::string_view::npos
                                                                               : third - second - 1));
}

std::string curl_config_quote(std::string_view value) {
    std::string out;
    out.reserve(value.size() + 2);
    out += '"';
    for (char c : value) {
        switch (c) {
            case '\\': out += "\\\\"; break;
            case '"': out += "\\\""; break;
            case '\n': out += "\\n"; break;
            case '\r': out += "\\r"; break;
            case '\t': out += "\\t"; break;
            default: out += c;
        }
    }
    out += '"';
    return out;
}

Result<CurlResult> curl_request(std::string_view method, std::string_view url,
                                const std::optional<std::string>& content_type,
                                const std::optional<std::string>& bearer_token,
                                const std::optional<std::string>& body, const CurlLimits& limits) {
    const std::string host = curl_url_host(url);
    if (url_has_odd_bytes(url)) return other_error("ongeldig adres: " + host);
    const auto protocols = allowed_protocols(url);
    if (!protocols) return other_error("alleen https-adressen zijn toegestaan: " + host);
    // A configuration line is a C string to curl: a NUL would cut the body short
    // without any error.
    if (body && body->find('\0') != std::string::npos)
        return other_error("verzoek aan " + host + " bevat een nul-byte");

    ProcessOptions options;
    options.program = "curl";
    options.args = {"-sS",
                    "--max-time", std::to_string(limits.max_time_seconds),
                    "--connect-timeout", std::to_string(limits.connect_timeout_seconds),
                    "--proto", *protocols,
                    "--proto-redir", "=https",
                    "-X", std::string(method),
                    "-w", "\n%{http_code}",
                    "-H", "Accept: application/json"};
    if (content_type) {
        options.args.push_back("-H");
        options.args.push_back("Content-Type: " + clean_header_value(*content_type));
    }
    options.args.push_back("-K");
    options.args.push_back("-");
    options.args.push_back(std::string(url));
    options.stdin_mode = StdioMode::Pipe;
    options.stdout_mode = StdioMode::Pipe;
    options.stderr_mode = StdioMode::Pipe;
    options.window = ConsoleWindow::Hidden;

    // "data-raw", not "data-binary": curl reads a data-binary value that starts with
    // '@' as the name of a local file to upload.
    std::string config;
    if (bearer_token)
        config += "header = " + curl_config_quote("Authorization: Bearer " + clean_header_value(*bearer_token)) + "\n";
    if (body) {
        std::string line = "data-raw = " + curl_config_quote(*body) + "\n";
        // curl stops reading a configuration file at a line of 100 KiB (older
        // releases) with no more than a vague complaint. The requests made here are a
        // few KiB; a body too large for one line is refused rather than put in a
        // temporary file, where a secret would sit on disk.
        if (line.size() > kMaxConfigLine)
            return other_error("verzoek aan " + host + " is te groot (" + std::to_string(body->size()) + " bytes)");
        config += line;
    }

    auto started = process_start(options);
    if (!started.ok()) return other_error("kon curl niet starten (" + started.error().message + ")");
    ChildProcess child = std::move(started).value();

    // curl keeps to its own limits; this one only catches a curl that hangs anyway.
    CommunicateLimits io_limits;
    io_limits.timeout_millis = (uint64_t{limits.max_time_seconds} + 15) * 1000;
    io_limits.max_stdout = limits.max_response_bytes + 16;  // room for the status line
    io_limits.max_stderr = 64 * 1024;
    ProcessOutput output = TRY(process_communicate(child, config, io_limits));

    if (output.end == CommunicateEnd::TimedOut)
        return other_error("geen antwoord van " + host + " binnen " + std::to_string(limits.max_time_seconds) +
                           " seconden");
    if (output.end == CommunicateEnd::OutputTooLarge)
        return other_error("antwoord van " + host + " is groter dan " + std::to_string(limits.max_response_bytes) +
                           " bytes");

    const std::string text = utf8_lossy(output.out);
    const size_t last_newline = text.rfind('\n');
    std::string response_body;
    std::string_view status_text = text;
    if (last_newline != std::string::npos) {
        response_body = text.substr(0, last_newline);
        status_text = std::string_view(text).substr(last_newline + 1);
    }
    // curl's own English line is for the log; the message says the same in Dutch.
    log_curl_lines(utf8_lossy(output.err));
    const auto status = parse_status(status_text);
    if (!status || *status == 0)
        return other_error("geen verbinding met " + host + ": " + curl_failure_reason(output.exit_code));
    // A status alone does not mean the body is whole: curl also prints it when the
    // transfer broke off after the headers (a time-out, a cut connection).
    if (output.exit_code != 0)
        return other_error("verzoek aan " + host + " is mislukt: " + curl_failure_reason(output.exit_code));
    return CurlResult{*status, std::move(response_body)};
}

Result<int> curl_download_files(std::span<const CurlFile> files, const CurlDownloadOptions& options) {
    ProcessOptions run;
    run.program = "curl";
    run.args = {options.progress ? "-fL" : "-fsSL"};
    if (options.progress) run.args.push_back("--progress-bar");
    // Downloads are https from the first request to the last redirect.
    run.args.insert(run.args.end(), {"--proto", "=https", "--proto-redir", "=https",
                                     "--connect-timeout", std::to_string(options.connect_timeout_seconds),
                                     "--max-time", std::to_string(options.max_time_seconds)});
    if (options.max_file_bytes > 0) {
        run.args.push_back("--max-filesize");
        run.args.push_back(std::to_string(options.max_file_bytes));
    }
    if (options.create_dirs) run.args.push_back("--create-dirs");
    if (options.retries > 0) {
        run.args.push_back("--retry");
        run.args.push_back(std::to_string(options.retries));
    }
    for (const CurlFile& file : files) {
        if (url_has_odd_bytes(file.url)) return other_error("ongeldig adres: " + curl_url_host(file.url));
        if (!ascii_lower(std::string_view(file.url).substr(0, 8)).starts_with("https://"))
            return other_error("alleen https-adressen zijn toegestaan: " + curl_url_host(file.url));
        run.args.push_back("-o");
        run.args.push_back(path_to_utf8(file.destination));
        run.args.push_back(file.url);
    }
    run.window = options.window;
    if (options.silent) {
        run.stdout_mode = StdioMode::Null;
        run.stderr_mode = StdioMode::Null;
    } else {
        run.stderr_mode = StdioMode::Pipe;
    }
    auto started = process_start(run);
    if (!started.ok()) return other_error("kon curl niet starten (" + started.error().message + ")");
    ChildProcess child = std::move(started).value();
    if (child.stderr_pipe.is_open()) {
        DownloadErrorStream errors(options.progress);
        uint8_t buffer[4096];
        for (;;) {
            Result<size_t> got = child.stderr_pipe.read(buffer);
            if (!got || *got == 0) break;
            errors.feed(std::string_view(reinterpret_cast<const char*>(buffer), *got));
        }
        errors.flush();
        child.stderr_pipe.close();
    }
    return process_wait(child);
}
