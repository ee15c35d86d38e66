/*
 * Fills the game's data folder in four stages: locate the client jar, obtain Java, put the server
 * jar in tmp, then run that jar's data generator and write its lists. setup_run starts this
 * through setup_client_files, then fetches the mob shapes and the language file, and finally loads
 * the block table as a last test of the result. The stages share two values: a ClientJar, whose
 * path stage 3 fills in when nothing was found, and an optional MojangVersion, which stage 2 may
 * already have fetched for stage 3. tmp holds the intermediate files of one run.
 */
#include "gamedata/setup.h"

#include <vector>

#include "base/utf8.h"
#include "foundation/folders.h"
#include "foundation/json_file.h"
#include "gamedata/game_files_search.h"
#include "gamedata/entity_models_setup.h"
#include "gamedata/game_version.h"
#include "gamedata/generated_lists.h"
#include "gamedata/java_runtime.h"
#include "gamedata/mojang.h"
#include "platform/env.h"
#include "platform/files.h"
#include "platform/process.h"

namespace fs = std::filesystem;

namespace {

// How many of the generator's last output lines an error message quotes.
constexpr size_t kGeneratorLines = 15;
const std::string kIndent = "      ";
const std::string kVersion(kGameVersion);

// While download is true, path stays empty until stage_jars sets it.
struct ClientJar {
    fs::path path;
    bool download = false;
};

// The finished lists, held in memory between run_generator and write_data_files so that nothing is
// written until all three exist.
struct GeneratedTexts {
    std::string blocks;
    std::string items;
    std::string entities;
};

// An explicit argument wins over the search. If that file does not exist the stage fails rather
// than falling back to a download; only an unsuccessful search sets download.
Result<ClientJar> stage_client_jar(const std::optional<std::string>& argument, const UserHomeDirs& homes,
                                   const ProgressOut& out) {
    out("[1/4] Minecraft zoeken ...\n");
    ClientJar jar;
    if (argument) {
        // Stored absolute: the game reads "client-jar.txt" from another folder.
        jar.path = path_make_absolute(path_from_utf8(*argument));
    } else if (auto found = find_client_jar(homes)) {
        jar.path = *found;
    } else {
        out(kIndent + "Minecraft " + kVersion + " niet gevonden; die download ik zo bij Mojang.\n");
        jar.download = true;
        return jar;
    }
    if (!is_file(jar.path)) return other_error(path_to_utf8(jar.path) + " bestaat niet");
    out(kIndent + path_to_utf8(jar.path) + "\n");
    return jar;
}

void print_java(const JavaRuntime& java, const ProgressOut& out) {
    out(kIndent + "Java " + std::to_string(java.major) + ": " + path_to_utf8(java.exe) + "\n");
}

// Fills version only when no Java was found and the description could be fetched; otherwise it
// stays empty and stage_jars fetches it.
Result<JavaRuntime> stage_java(const UserHomeDirs& homes, const fs::path& tmp,
                               std::optional<MojangVersion>& version, const ProgressOut& out) {
    out("[2/4] Java zoeken ...\n");
    if (auto found = java_find_runtime(homes)) {
        print_java(*found, out);
        return *found;
    }
    out(kIndent + "Geen Java " + std::to_string(kJavaMajorRequired) + " gevonden; die haal ik bij Mojang (eenmalig).\n");
    std::optional<std::string> component;
    // A failed fetch is not fatal here: java_download_runtime is then called without a component
    // name, and stage_jars tries the fetch again.
    if (auto fetched = mojang_version_json(tmp)) {
        // name points into fetched's description, so it is copied before fetched is moved from
        // below.
        if (const std::string* name = json_index(json_index(fetched->description, "javaVersion"), "component").as_string())
            component = *name;
        version = std::move(fetched).value();
    }
    Result<JavaRuntime> java = java_download_runtime(tmp, component, out);
    if (!java) return other_error(java_missing_error(java.error().message));
    print_java(*java, out);
    return std::move(java).value();
}

Result<void> stage_jars(const fs::path& data, const fs::path& tmp, ClientJar& jar,
                        std::optional<MojangVersion>& known_version, const ProgressOut& out) {
    out("[3/4] Server-jar van Minecraft " + kVersion + " downloaden bij Mojang ...\n");
    // Reuses the description from the Java stage when there is one, which saves fetching both
    // documents twice.
    if (!known_version) known_version = TRY(mojang_version_json(tmp));
    const MojangVersion& version = *known_version;
    const DownloadCheck server_check{version.server.sha1, version.server.size};
    // write_data_files moves the server jar here at the end of a successful run, so the next run
    // can copy it instead of downloading. It is copied, not moved, so it survives if this run
    // fails later.
    const fs::path kept = data / ("server-" + kVersion + ".jar");
    const fs::path server = tmp / "server.jar";
    // The kept jar is run as the generator: it counts only while it is still the jar
    // that the version description names.
    if (!file_matches(kept, server_check) || !file_copy_replace(kept, server))
        TRY(mojang_download(version.server.url, server, DownloadNoise::Progress, server_check));
    // A client jar that the user named or the search found is used as it is; the rest concerns
    // only the downloaded one.
    if (!jar.download) return {};

    out(kIndent + "En de client-jar (texturen en modellen) van Minecraft " + kVersion + " ...\n");
    fs::path folder = data;
    // The path ends up in "client-jar.txt", which is read from another folder, so a relative data
    // folder is first joined to the current one.
    if (folder.is_relative()) folder = path_from_utf8(TRY(current_dir())) / data;
    jar.path = folder / ("client-" + kVersion + ".jar");
    const DownloadCheck client_check{version.client.sha1, version.client.size};
    // A good jar from an earlier run is kept rather than fetched again over itself.
    if (!file_matches(jar.path, client_check)) TRY(mojang_download(version.client.url, jar.path, DownloadNoise::Progress, client_check));
    return {};
}

Result<GeneratedTexts> run_generator(const JavaRuntime& java, const fs::path& tmp) {
    ProcessOptions options;
    options.program = path_to_utf8(java.exe);
    // The property makes the bundled jar start the data generator's main class instead of the game
    // server; --reports asks for the JSON reports read below.
    options.args = {"-DbundlerMainClass=net.minecraft.data.Main", "-jar", "server.jar", "--reports"};
    options.working_dir = path_to_utf8(tmp);
    // With no standard input the child cannot sit waiting for a typed answer.
    options.stdin_mode = StdioMode::Null;
    options.stdout_mode = StdioMode::Pipe;
    options.stderr_mode = StdioMode::Pipe;
    options.window = hide_child_windows() ? ConsoleWindow::Hidden : ConsoleWindow::Shared;
    auto child = process_start(options);
    if (!child) return other_error(java_start_error(child.error().message));
    CommunicateLimits limits;
    // 30 * 60 * 1000 is 1,800,000 milliseconds, or half an hour.
    limits.timeout_millis = 30 * 60 * 1000;
    limits.max_stdout = 64u << 20;
    limits.max_stderr = 1u << 20;
    const ProcessOutput output = TRY(process_communicate(*child, "", limits));
    // Taken before the checks because both error messages below quote it.
    const std::string lines = last_output_lines(output.out, output.err, kGeneratorLines);
    const fs::path reports = tmp / "generated" / "reports";
    // Reports of a generator that failed are not trusted, even when it left some.
    if (output.end != CommunicateEnd::Exited || output.exit_code != 0)
        return other_error("de data-generator is mislukt (code " + std::to_string(output.exit_code) +
                           "). Laatste regels:\n" + lines);
    // An exit code of 0 alone is not enough: the block report must really be there before it is
    // parsed.
    if (!is_file(reports / "blocks.json"))
        return other_error("de data-generator heeft geen blokkenlijst gemaakt. Laatste regels:\n" + lines);
    GeneratedTexts texts;
    texts.blocks = TRY(setup_write_block_list(TRY(json_read_file(reports / "blocks.json"))));
    const JsonValue registries = TRY(json_read_file(reports / "registries.json"));
    texts.items = TRY(registries_read_ids(registries, "minecraft:item"));
    texts.entities = TRY(registries_read_ids(registries, "minecraft:entity_type"));
    return texts;
}

// Has to run before setup_client_files clears tmp, since the server jar is moved out of it. That
// move may fail without failing the run: a missing kept jar only costs a later download.
Result<void> write_data_files(const fs::path& data, const fs::path& tmp, const GeneratedTexts& texts,
                              const fs::path& jar) {
    // Every list is made before the first is written, so a failed run never leaves
    // new lists beside old ones.
    TRY(file_write_replace(data / "items.txt", texts.items));
    TRY(file_write_replace(data / "entities.txt", texts.entities));
    (void)file_rename(tmp / "server.jar", data / ("server-" + kVersion + ".jar"));
    TRY(file_write_replace(data / "blocks.txt", texts.blocks));
    TRY(file_write_replace(data / "client-jar.txt", path_to_utf8(jar)));
    return {};
}

}  // namespace

// Error output follows standard output, so it is favoured when lines are dropped. With count 2,
// "a\nb\n" and "c" form the lines a, b, c and give "b\nc".
std::string last_output_lines(std::string_view out, std::string_view err, size_t count) {
    // The views in lines point into this string, so it must live until they are joined.
    const std::string text = utf8_lossy(out) + utf8_lossy(err);
    std::vector<std::string_view> lines;
    std::string_view rest = text;
    while (!rest.empty()) {
        const size_t end = rest.find('\n');
        std::string_view line = rest.substr(0, end);
        // A carriage return goes only when a newline followed it; on an unfinished last line it
        // stays.
        if (end != std::string_view::npos && line.ends_with('\r')) line.remove_suffix(1);
        lines.push_back(line);
        if (end == std::string_view::npos) break;
        // After a final newline rest is empty and the loop ends, so no blank last line takes up
        // one of the count places.
        rest.remove_prefix(end + 1);
    }
    std::string joined;
    // The comparison comes before the subtraction because size_t would wrap: 20 lines with count
    // 15 start at 5, while 3 lines start at 0.
    for (size_t i = lines.size() > count ? lines.size() - count : 0; i < lines.size(); ++i) {
        joined += lines[i];
        if (i + 1 < lines.size()) joined += '\n';
    }
    return joined;
}

namespace {

// A stage that fails returns at once and leaves tmp behind; the next run clears it at the start.
Result<void> setup_client_files(const std::optional<std::string>& jar_argument, const SetupContext& context,
                                const UserHomeDirs& homes, const fs::path& data) {
    const ProgressOut& out = context.out;
    const fs::path tmp = data / "tmp";
    // Reports left by an earlier run must never pass for this run's.
    if (auto cleared = path_remove_all(tmp); !cleared)
        return other_error("kan de map " + path_to_utf8(tmp) + " niet leegmaken: " + cleared.error().message);
    if (auto made = dir_create_all(tmp); !made)
        return other_error("kan de map " + path_to_utf8(tmp) + " niet maken: " + made.error().message);

    ClientJar jar = TRY(stage_client_jar(jar_argument, homes, out));
    std::optional<MojangVersion> version;
    const JavaRuntime java = TRY(stage_java(homes, tmp, version, out));
    // From here on jar.path is set in either case, which write_data_files below depends on.
    TRY(stage_jars(data, tmp, jar, version, out));

    out("[4/4] Lijsten van blokken en voorwerpen maken (dit duurt ongeveer een halve minuut) ...\n");
    const GeneratedTexts texts = TRY(run_generator(java, tmp));
    TRY(write_data_files(data, tmp, texts, jar.path));
    (void)path_remove_all(tmp);
    return {};
}

}  // namespace

Result<void> setup_run(const std::optional<std::string>& jar_argument, const SetupContext& context) {
    const ProgressOut& out = context.out;
    const UserHomeDirs homes = user_home_dirs();
    const fs::path data = data_dir();
    const Result<void> client_files = setup_client_files(jar_argument, context, homes, data);

    // The mobs' shapes need none of the client files: they are fetched even when those
    // failed, and that failure is reported first.
    Result<void> shapes = dir_create_all(data);
    if (shapes) {
        const GeometryFacts facts = geometry_facts_in_use();
        // A value in the environment replaces the default source that follows from the facts.
        const std::string source = env_get(kEntityGeometryEnv).value_or(geometry_default_source(facts));
        if (auto models = setup_entity_models(data, source, facts, out); !models)
            shapes = other_error("vormen van mobs niet opgehaald (het spel toont eenvoudige vormen): " +
                                 models.error().message);
    }
    // When both parts failed only this error is returned; the shapes' error is dropped.
    if (!client_files) return client_files.error();

    // A missing language file is only reported, not treated as a failure.
    if (auto language = setup_fetch_language_file(homes, data))
        out(kIndent + "Taal: Nederlands (" + path_to_utf8(*language) + ")\n");
    else
        out(kIndent + "Taal: geen Nederlands gevonden; Engels uit de jar\n");

    // Comes before the shapes' error is returned, so a table that does not load is reported ahead
    // of missing shapes, and the closing lines appear only when both succeeded.
    const std::string summary = TRY(context.load_block_table(data));
    if (!shapes) return shapes.error();
    out("\nKlaar. " + summary + "\n");
    out("Start nu het spel met: scripts/run.sh play <serveradres> <naam>\n");
    return {};
}
