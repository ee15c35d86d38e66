// The setup tests' world: a fixture built once per test program by
// tests/tools/setup_fixture.py (fake java and curl, a HOME with an installation, the
// expected lists), a fresh scratch folder per test, and the program run in it with a
// clean environment.
#pragma once

#include <gtest/gtest.h>
#include <stdlib.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <map>
#include <sstream>
#include <string>
#include <vector>

#include "platform/process.h"
#include "support/scoped_env.h"
#include "support/reference_run.h"
#include "support/test_paths.h"

namespace setup_test {

namespace fs = std::filesystem;

inline std::string read_text(const fs::path& path) {
    std::ifstream in(path, std::ios::binary);
    std::stringstream s;
    s << in.rdbuf();
    return s.str();
}

inline void write_text(const fs::path& path, std::string_view text) {
    fs::create_directories(path.parent_path());
    std::ofstream(path, std::ios::binary) << text;
}

// Built once for every version of the fixture tools: ctest runs each test in a
// process of its own, several at a time, so each builds under a name of its own and
// the first to finish gives the fixture its shared name.
inline const fs::path& fixture_root() {
    static const fs::path root = [] {
        std::string tools;
        for (const char* name : {"setup_fixture.py", "fake_java.py", "fake_curl.py"})
            tools += read_text(fs::path(test_source_path("/tests/tools")) / name);
        // The fixture holds the reports expanded from these.
        for (const char* name : {"blocks.tsv", "registries.tsv"})
            tools += read_text(fs::path(test_source_path("/tests/gamedata/fixtures/reports26")) / name);
        const fs::path out = fs::path(test_binary_dir()) / ("setup_fixture-" + std::to_string(std::hash<std::string>{}(tools)));
        if (fs::exists(out)) return out;
        const fs::path mine = out.string() + "." + std::to_string(getpid());
        const ReferenceRun run =
            reference_run("python3 " + test_source_path("/tests/tools/setup_fixture.py") + " base '" + mine.string() + "' 2>&1");
        EXPECT_EQ(run.status, 0) << run.output;
        std::error_code ec;
        fs::rename(mine, out, ec);
        if (ec) fs::remove_all(mine, ec);
        return out;
    }();
    return root;
}

inline fs::path make_scratch(const std::string& name) {
    const fs::path dir = fs::path(test_binary_dir()) / "setup_runs" / name;
    fs::remove_all(dir);
    fs::create_directories(dir);
    return dir;
}

// Mojang's services as the fake curl serves them, with one mutation or none.
inline fs::path make_services(const fs::path& scratch, const std::string& mutation = "") {
    const fs::path serve = scratch / "serve";
    // The interpreter itself, not a version manager's wrapper: this runs once a case.
    static const std::string python = read_text(fixture_root() / "python.txt");
    const ReferenceRun run = reference_run("'" + python + "' -S " + test_source_path("/tests/tools/setup_fixture.py") + " serve '" +
                                           serve.string() + "' " + mutation + " 2>&1");
    EXPECT_EQ(run.status, 0) << run.output;
    return serve;
}

struct ProgramRun {
    int exit_code = -1;
    std::string out;
    std::string err;
};

// One program run in scratch with only the variables given (and none of the
// caller's), as a user with that HOME, PATH and data folder would run it.
struct ProgramEnv {
    fs::path scratch;
    fs::path home;
    fs::path data;
    fs::path path;  // the one folder on PATH
    std::map<std::string, std::string> extra;
};

inline ProgramRun run_program(const ProgramEnv& env, const std::vector<std::string>& args) {
    ProcessOptions options;
    options.program = "/usr/bin/env";
    options.args = {"-i",
                    "HOME=" + env.home.string(),
                    "XDG_DATA_HOME=" + (env.home / ".local" / "share").string(),
                    "PATH=" + env.path.string(),
                    "ZARN_DATA=" + env.data.string(),
                    "FAKE_CURL_ROOT=" + (env.scratch / "serve").string(),
                    "FAKE_CURL_LOG=" + (env.scratch / "curl.log").string(),
                    "FAKE_JAVA_LOG=" + (env.scratch / "java.log").string(),
                    "FAKE_REPORTS=" + (fixture_root() / "reports").string(),
                    // The mobs' shapes from the fixture's own geometry file and manifest.
                    "ZARN_ENTITY_GEOMETRY=" + (fixture_root() / "geometry").string(),
                    "ZARN_ENTITY_GEOMETRY_MANIFEST=" + (fixture_root() / "geometry-manifest.txt").string()};
    for (const auto& [key, value] : env.extra) options.args.push_back(key + "=" + value);
    options.args.push_back(test_binary_path("/zarn"));
    options.args.insert(options.args.end(), args.begin(), args.end());
    options.stdin_mode = StdioMode::Null;
    options.stdout_mode = StdioMode::Pipe;
    options.stderr_mode = StdioMode::Pipe;
    options.working_dir = env.scratch.string();
    ProgramRun run;
    auto child = process_start(options);
    EXPECT_TRUE(child.ok());
    if (!child.ok()) return run;
    auto output = process_communicate(*child, "");
    EXPECT_TRUE(output.ok());
    if (!output.ok()) return run;
    run.exit_code = output->exit_code;
    run.out = output->out;
    run.err = output->err;
    return run;
}

// The argument lists of the fake curl's runs, one line of JSON each.
inline std::vector<std::string> curl_runs(const fs::path& scratch) {
    std::vector<std::string> runs;
    std::istringstream lines(read_text(scratch / "curl.log"));
    for (std::string line; std::getline(lines, line);) runs.push_back(line);
    return runs;
}

// Every file below folder whose name ends in ".part" (a download or write cut short).
inline std::vector<std::string> part_files(const fs::path& folder) {
    std::vector<std::string> found;
    if (!fs::exists(folder)) return found;
    for (const auto& entry : fs::recursive_directory_iterator(folder)) {
        const std::string name = entry.path().filename().string();
        if (name.size() >= 5 && name.ends_with(".part")) found.push_back(entry.path().string());
    }
    return found;
}

}  // namespace setup_test
