/*
 * Finds a Java new enough for the game's server, or fetches one from Mojang. The search takes the
 * own runtime folder, the launchers' runtime folders and the "java" on PATH, and keeps the highest
 * major version. A download goes from the runtime list to a manifest to the files, which are
 * gathered in a ".part" folder, checked, marked complete and then renamed into place. The marker
 * file joins the two halves: java_runtime_complete accepts the own folder only when it is there.
 */
#include "gamedata/java_runtime.h"

#include <charconv>
#include <cstdio>
#include <limits>
#include <vector>

#include "base/utf8.h"
#include "foundation/curl.h"
#include "foundation/json_file.h"
#include "gamedata/game_version.h"
#include "gamedata/mojang.h"
#include "platform/files.h"
#include "platform/game_dirs.h"
#include "platform/process.h"

namespace fs = std::filesystem;

namespace {

// The number of files handed to curl in one run; progress is reported after each run.
constexpr size_t kRuntimeBatch = 40;

// The loop refuses signs and stray characters, and from_chars reports a value beyond 32 bits, so
// "4294967296" gives nothing instead of a wrapped number.
std::optional<uint32_t> parse_digits_u32(std::string_view text) {
    if (text.empty()) return std::nullopt;
    for (char c : text)
        if (c < '0' || c > '9') return std::nullopt;
    uint32_t value = 0;
    auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), value);
    if (ec != std::errc() || end != text.data() + text.size()) return std::nullopt;
    return value;
}

// Returns the text up to the next separator and moves pos past it, or to the end when there is
// none. For "1.8.0_392" the first call gives "1" and pos 2, the second "8" and pos 4. pos must not
// be beyond the end of the text.
std::string_view component_at(std::string_view text, size_t& pos) {
    const size_t end = text.find_first_of("+-._", pos);
    std::string_view part = text.substr(pos, end == std::string_view::npos ? std::string_view::npos : end - pos);
    pos = end == std::string_view::npos ? text.size() : end + 1;
    return part;
}

// Name of a manifest entry usable below the runtime folder: no empty or ".." part
// (so no absolute path and no way out) and no drive letter or stream name.
bool runtime_name_is_safe(std::string_view name) {
    if (name.empty() || name.find(':') != std::string_view::npos) return false;
    size_t start = 0;
    while (true) {
        const size_t end = name.find_first_of("/\\", start);
        std::string_view part = name.substr(start, end == std::string_view::npos ? std::string_view::npos : end - start);
        // Both slashes split, so ".." is found in "a\..\b" as well as in "a/../b". A slash at the
        // start or end, or two in a row, leaves an empty part.
        if (part.empty() || part == "..") return false;
        if (end == std::string_view::npos) return true;
        start = end + 1;
    }
}

// A JSON size as a byte count: fractions dropped, negative values 0, beyond the
// range the largest count, missing 0.
uint64_t json_byte_count(const JsonValue& value) {
    const std::optional<double> number = value.as_number();
    // The negated comparison also stops NaN, which a test for <= 0 would let through to the cast.
    if (!number || !(*number > 0)) return 0;
    // This is 2^64, the first value that no longer fits; casting it or anything larger would be
    // undefined.
    if (*number >= 18446744073709551616.0) return std::numeric_limits<uint64_t>::max();
    return static_cast<uint64_t>(*number);
}

// One file to download, taken from the manifest after its name was accepted. The target lies in
// the folder given to runtime_file_list, which is the staging folder and not the final one.
struct RuntimeFile {
    std::string name;
    std::string url;
    std::string sha1;
    uint64_t size = 0;
    bool executable = false;
    fs::path target;
};

// Learns the version from the "release" text without starting the program, so many folders can be
// looked at quickly. A folder lacking that text, a readable version or the program counts as no
// runtime.
std::optional<JavaRuntime> runtime_at(const fs::path& top) {
    auto release = file_read_all(top / "release");
    if (!release) return std::nullopt;
    auto version = java_release_version(*release);
    if (!version) return std::nullopt;
    const fs::path exe = java_program_in(top);
    if (!is_file(exe)) return std::nullopt;
    return JavaRuntime{*version, exe};
}

// The "java" on PATH and its version, by the program's full path.
std::optional<JavaRuntime> probe_path_java() {
    std::optional<std::string> program = find_program("java");
    if (!program) return std::nullopt;
    ProcessOptions options;
    options.program = *program;
    options.args = {"-version"};
    options.stdin_mode = StdioMode::Null;
    options.stdout_mode = StdioMode::Pipe;
    options.stderr_mode = StdioMode::Pipe;
    options.window = hide_child_windows() ? ConsoleWindow::Hidden : ConsoleWindow::Shared;
    auto child = process_start(options);
    if (!child) return std::nullopt;
    // A "java" that never ends must not hold up the search for ever.
    CommunicateLimits limits;
    limits.timeout_millis = 60'000;
    limits.max_stdout = 64 * 1024;
    auto output = process_communicate(*child, "", limits);
    if (!output || output->end != CommunicateEnd::Exited) return std::nullopt;
    // Java prints its version on the error output, so that text goes first and its quoted version
    // is found before any quote in the other.
    auto version = java_probe_version(utf8_lossy(output->err) + utf8_lossy(output->out));
    if (!version) return std::nullopt;
    return JavaRuntime{*version, path_from_utf8(*program)};
}

// A total of 0 is divided as 1, so a list with only zero sizes shows 0.0% and not a NaN. One byte
// of three gives "33.3%".
std::string percent_text(uint64_t done, uint64_t total) {
    const double share = static_cast<double>(done) * 100.0 / static_cast<double>(total == 0 ? 1 : total);
    char text[32];
    std::snprintf(text, sizeof text, "%.1f%%", share);
    return text;
}

// Turns the manifest's "files" object into the download list and makes its directories on the way.
// Entries of another type are passed over, but one refused name, missing address or malformed
// SHA-1 ends the whole download.
Result<std::vector<RuntimeFile>> runtime_file_list(const JsonObject& files, const fs::path& folder) {
    std::vector<RuntimeFile> list;
    for (const JsonMember& member : files) {
        const std::string& name = member.key;
        // Tested before the type is looked at, because a directory entry is created at once from
        // this name.
        if (!runtime_name_is_safe(name)) return other_error("vreemde bestandsnaam in de Java-lijst: " + name);
        const fs::path target = folder / path_from_utf8(name);
        const std::string* type = json_index(member.value, "type").as_string();
        if (!type) continue;
        if (*type == "directory") {
            TRY(dir_create_all(target));
        } else if (*type == "file") {
            const JsonValue& raw = json_index(json_index(member.value, "downloads"), "raw");
            const std::string* url = json_index(raw, "url").as_string();
            if (!url) return other_error("geen adres voor " + name);
            // A program that is run must be the one Mojang listed, not merely one of
            // the listed length.
            const std::string* sha1 = json_index(raw, "sha1").as_string();
            if (!sha1 || !is_sha1_hex(*sha1)) return other_error("geen sha1 voor " + name);
            list.push_back({name, *url, *sha1, json_byte_count(json_index(raw, "size")),
                            json_index(member.value, "executable").bool_or(false), target});
        }
    }
    return list;
}

// Downloads the list in runs of kRuntimeBatch files: 100 files go as 40, 40 and 20. The progress
// counts the listed sizes of finished batches, not the bytes received.
Result<void> fetch_runtime_files(const std::vector<RuntimeFile>& list, uint64_t total, const ProgressOut& out) {
    uint64_t done = 0;
    for (size_t start = 0; start < list.size(); start += kRuntimeBatch) {
        const size_t end = std::min(list.size(), start + kRuntimeBatch);
        std::vector<CurlFile> batch;
        // One limit serves the whole batch, the largest listed size in it. Starting at 1 keeps the
        // limit above 0 when the batch lists only empty files.
        uint64_t largest = 1;
        for (size_t i = start; i < end; ++i) {
            // Addresses come from the manifest, so each must begin with one of the two Mojang
            // prefixes. The whole batch is tested before curl starts.
            if (!url_has_prefix(list[i].url, {kMojangDataPrefix, kMojangMetaPrefix}))
                return other_error("onverwacht download-adres: " + list[i].url);
            batch.push_back({list[i].url, list[i].target});
            largest = std::max(largest, list[i].size);
        }
        CurlDownloadOptions options;
        options.create_dirs = true;
        options.retries = 3;
        options.max_file_bytes = largest;
        options.window = hide_child_windows() ? ConsoleWindow::Hidden : ConsoleWindow::Shared;
        auto code = curl_download_files(batch, options);
        if (!code) {
            // Told apart by the message text, so a change of that wording would lose the added
            // remark. Other errors pass on as they are.
            if (code.error().message.starts_with("kon curl niet starten"))
                return other_error(code.error().message + ". Curl hoort bij Windows 10 en 11");
            return std::move(code).error();
        }
        if (*code != 0)
            return other_error("downloaden van Java is mislukt: " + curl_failure_reason(*code) + ". Heb je internet?");
        for (size_t i = start; i < end; ++i) done += list[i].size;  // cannot overflow: total did not
        out(percent_text(done, total) + "\n");
    }
    return {};
}

// Fills the staging folder, checks it and puts it in the place of the old folder. The order
// matters: until the old folder is removed, each failure leaves it untouched. Cleaning up the
// staging folder after an error is left to java_download_runtime.
Result<JavaRuntime> download_into(const fs::path& staging, const fs::path& folder, const JsonObject& files,
                                  const std::string& component, const ProgressOut& out) {
    std::vector<RuntimeFile> list = TRY(runtime_file_list(files, staging));
    uint64_t total = 0;
    for (const RuntimeFile& file : list) {
        // Sizes come from the service; their sum must not wrap round to a small number.
        if (file.size > std::numeric_limits<uint64_t>::max() - total)
            return other_error("de Java-lijst van Mojang heeft een onverwachte vorm");
        total += file.size;
    }
    out("      Java " + component + " downloaden bij Mojang (" + std::to_string(list.size()) + " bestanden, " +
        std::to_string(total / 1'000'000) + " MB) ...\n");
    TRY(fetch_runtime_files(list, total, out));
    for (const RuntimeFile& file : list) {
        // The file is read from the staging folder, but the message names its final place, since
        // the staging folder is removed after a failure.
        if (!file_matches(file.target, {file.sha1, file.size}))
            return other_error(path_to_utf8(folder / path_from_utf8(file.name)) +
                               " is niet goed binnengekomen; probeer het opnieuw");
        if (file.executable) TRY(file_set_executable(file.target));
    }
    // Written after the last file has passed, so a folder cut short before this point has no
    // marker and java_runtime_complete refuses it.
    TRY(file_write_replace(staging / kJavaCompleteMarker, component));
    // Only a whole, checked runtime takes the place of the old folder.
    if (auto removed = path_remove_all(folder); !removed)
        return other_error("kan " + path_to_utf8(folder) + " niet vervangen: " + removed.error().message);
    TRY(file_rename(staging, folder));
    // Found again in the way the next start will do it, so the marker, the version text and the
    // program are all tested in their final place.
    auto runtime = java_runtime_complete();
    if (!runtime) return other_error("de Java van Mojang is binnen, maar start niet");
    return *runtime;
}

}  // namespace

// A first part of 1 means the old numbering, where the major version is the second part. "25-ea"
// gives 25, as '-' is a separator too; "1" and "1." give nothing because no second part follows.
std::optional<uint32_t> java_major_version(std::string_view version) {
    size_t pos = 0;
    auto first = parse_digits_u32(component_at(version, pos));
    if (!first) return std::nullopt;
    if (*first != 1) return first;
    if (pos >= version.size()) return std::nullopt;
    return parse_digits_u32(component_at(version, pos));
}

std::optional<uint32_t> java_release_version(std::string_view text) {
    size_t start = 0;
    while (start <= text.size()) {
        const size_t end = text.find('\n', start);
        std::string_view line = text.substr(start, end == std::string_view::npos ? std::string_view::npos : end - start);
        if (line.starts_with("JAVA_VERSION=")) {
            const size_t open = line.find('"');
            if (open == std::string_view::npos) return std::nullopt;
            const size_t close = line.find('"', open + 1);
            // Without a closing quote the rest of the line is tried as the version.
            std::string_view value = line.substr(open + 1, close == std::string_view::npos ? std::string_view::npos
                                                                                            : close - open - 1);
            return java_major_version(value);
        }
        if (end == std::string_view::npos) break;
        start = end + 1;
    }
    return std::nullopt;
}

// An output with openjdk version "21.0.7" gives 21; one without a quote gives nothing.
std::optional<uint32_t> java_probe_version(std::string_view output) {
    const size_t open = output.find('"');
    if (open == std::string_view::npos) return std::nullopt;
    const size_t close = output.find('"', open + 1);
    return java_major_version(
        output.substr(open + 1, close == std::string_view::npos ? std::string_view::npos : close - open - 1));
}

// The exe of a runtime found here is built on this path, so making it absolute keeps
// JavaRuntime::exe absolute.
fs::path java_runtime_dir() { return path_make_absolute(data_dir()) / "runtime" / kDefaultJavaComponent; }

std::optional<JavaRuntime> java_runtime_complete() {
    const fs::path folder = java_runtime_dir();
    if (!is_file(folder / kJavaCompleteMarker)) return std::nullopt;
    return runtime_at(folder);
}

std::optional<JavaRuntime> java_find_runtime(const UserHomeDirs& homes) {
    std::optional<JavaRuntime> best = java_runtime_complete();
    for (const fs::path& root : java_runtime_roots(homes.app_data, homes.local_app_data)) {
        // Runtimes are looked for exactly three folders below each root. A folder that cannot be
        // listed counts as empty, so it does not stop the search.
        for (const fs::path& a : fs_list_subdirs(root).value_or(std::vector<fs::path>{}))
            for (const fs::path& b : fs_list_subdirs(a).value_or(std::vector<fs::path>{}))
                for (const fs::path& c : fs_list_subdirs(b).value_or(std::vector<fs::path>{})) {
                    auto found = runtime_at(c);
                    // Only a higher version replaces the best, so among equals the first found
                    // stays, and the own folder comes before the others.
                    if (found && (!best || found->major > best->major)) best = found;
                }
    }
    // Here an equal version does win: with 25 in the own folder and 25 on PATH, the one on PATH is
    // returned.
    if (auto on_path = probe_path_java(); on_path && (!best || on_path->major >= best->major)) best = on_path;
    // Testing the winner alone is enough: when the highest version is too low, the others are as
    // well.
    if (best && best->major >= kJavaMajorRequired) return best;
    return std::nullopt;
}

Result<JavaRuntime> java_download_runtime(const fs::path& scratch, const std::optional<std::string>& component_arg,
                                          const ProgressOut& out) {
    const std::string component = component_arg.value_or(std::string(kDefaultJavaComponent));
    TRY(dir_create_all(scratch));
    const fs::path list_path = scratch / "java-runtimes.json";
    TRY(mojang_download(std::string(kMojangMetaPrefix) + std::string(kJavaRuntimeListPath), list_path, DownloadNoise::Errors));
    const JsonValue runtimes = TRY(json_read_file(list_path));
    const std::string platform(java_runtime_platform());
    const JsonArray* offers = json_index(json_index(runtimes, platform), component).as_array();
    // Only the first offer is used. A missing offer, manifest or address ends as a null
    // manifest_url, so the one test below covers them and manifest_ref can be used after it.
    const JsonValue* manifest_ref = offers && !offers->empty() ? json_get((*offers)[0], "manifest") : nullptr;
    const std::string* manifest_url = manifest_ref ? json_index(*manifest_ref, "url").as_string() : nullptr;
    if (!manifest_url) return other_error("Mojang heeft geen " + component + " voor " + platform);
    DownloadCheck manifest_check;
    if (const std::string* sha1 = json_index(*manifest_ref, "sha1").as_string()) manifest_check.sha1 = *sha1;
    const fs::path manifest_path = scratch / "java-manifest.json";
    TRY(mojang_download(*manifest_url, manifest_path, DownloadNoise::Errors, manifest_check));
    const JsonValue manifest = TRY(json_read_file(manifest_path));
    const JsonObject* files = json_index(manifest, "files").as_object();
    if (!files) return other_error("de Java-lijst van Mojang heeft een onverwachte vorm");

    // This folder has the same name whatever component was asked for, because
    // java_runtime_complete looks nowhere else.
    const fs::path folder = java_runtime_dir();
    // The runtime is put together under a part name beside its folder and takes the
    // folder's place only when every file is checked.
    fs::path staging = folder;
    // This appends to the last name, giving "java-runtime-epsilon.part" beside the folder; a path
    // inside the folder would be removed along with it before the rename.
    staging += ".part";
    // Remains of a broken-off download are cleared first, so no old file ends up in the new
    // runtime. The folder is made only when that worked, and a failure of either step gives the
    // same message.
    auto cleared = path_remove_all(staging);
    auto made = cleared ? dir_create_all(staging) : cleared;
    if (!made) return other_error("kan " + path_to_utf8(staging) + " niet maken: " + made.error().message);
    auto result = download_into(staging, folder, *files, component, out);
    // A failed removal is ignored, so the caller gets the error of the download itself.
    if (!result) (void)path_remove_all(staging);
    return result;
}

std::string java_missing_error(std::string_view fetch_error) {
    return "Java " + std::to_string(kJavaMajorRequired) +
           " of nieuwer is nodig en staat niet op deze computer; ophalen bij Mojang lukte niet: " +
           std::string(fetch_error);
}

std::string java_start_error(std::string_view os_error) { return "kon Java niet starten: " + std::string(os_error); }
