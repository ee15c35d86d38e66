// The stand-in official server for the singleplayer tests: tests/tools/FakeServer.java
// compiled with the system's JDK into "server-26.3.jar" in a data folder of its own,
// and a stand-in "java" first on PATH that answers the version probe as Java 25 and
// hands everything else to the system's Java. Set up once per test program and gone
// with it; the jar itself is compiled once per build tree and source (javac and jar
// cost seconds of JVM start-up, and each of the server tests is a process of its own).
// Also used by the singleplayer bench, so it needs no test framework.
#pragma once

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>
#include <optional>
#include <random>
#include <string>
#include <vector>

#include "platform/process.h"
#include "support/scoped_env.h"
#include "support/test_paths.h"

class FakeServerRoot {
public:
    // The folder holding "bin" and "data", or none without a JDK.
    static const std::optional<std::filesystem::path>& get() {
        static FakeServerRoot built;
        return built.root_;
    }

private:
    FakeServerRoot() {
        namespace fs = std::filesystem;
        const std::optional<std::string> javac = find_program("javac");
        if (!javac) return;
        const fs::path root = fs::temp_directory_path() / ("zarn-fake-server-" + std::to_string(std::random_device{}()));
        for (const char* dir : {"classes", "bin", "data"}) fs::create_directories(root / dir);
        made_ = root;
        const fs::path jdk_bin = fs::canonical(*javac).parent_path();
        const std::optional<fs::path> jar = built_jar(jdk_bin, root);
        std::error_code failed;
        if (!jar || !fs::copy_file(*jar, root / "data" / "server-26.3.jar", failed)) return;
        std::ofstream(root / "bin" / "java", std::ios::binary)
            << "#!/bin/sh\nif [ \"$1\" = -version ]; then\n"
               "  echo 'openjdk version \"25.0.1\" 2025-10-21' >&2\n  exit 0\nfi\n"
               "exec '" + (jdk_bin / "java").string() + "' \"$@\"\n";
        fs::permissions(root / "bin" / "java", fs::perms::owner_all);
        root_ = root;
    }
    // The jar for this source and JDK in the build tree, compiled in `scratch` when it
    // is not there yet. Test programs that run side by side may both compile it; each
    // renames its own finished file into place, so none reads a half-written jar.
    static std::optional<std::filesystem::path> built_jar(const std::filesystem::path& jdk_bin,
                                                          const std::filesystem::path& scratch) {
        namespace fs = std::filesystem;
        const std::string source = test_source_dir() + "/tests/tools/FakeServer.java";
        std::ifstream in(source, std::ios::binary);
        const std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
        if (text.empty()) return std::nullopt;
        const size_t key = std::hash<std::string>{}(jdk_bin.string() + '\n' + text);
        const fs::path jar = fs::path(test_binary_dir()) / ("fake-server-" + std::to_string(key) + ".jar");
        if (fs::exists(jar)) return jar;
        const fs::path fresh = scratch / "server.jar";
        const std::string build = "'" + (jdk_bin / "javac").string() + "' -d '" + (scratch / "classes").string() +
                                  "' '" + source + "' && '" + (jdk_bin / "jar").string() + "' cfe '" + fresh.string() +
                                  "' FakeServer -C '" + (scratch / "classes").string() + "' .";
        if (std::system(build.c_str()) != 0) return std::nullopt;
        // The copy lands beside the jar first: a rename within one folder is atomic.
        const fs::path partial = jar.string() + "." + scratch.filename().string();
        std::error_code failed;
        fs::copy_file(fresh, partial, fs::copy_options::overwrite_existing, failed);
        if (!failed) fs::rename(partial, jar, failed);
        if (failed) {
            fs::remove(partial, failed);
            return fresh;
        }
        return jar;
    }
    ~FakeServerRoot() {
        std::error_code ignored;
        if (made_) std::filesystem::remove_all(*made_, ignored);
    }
    std::optional<std::filesystem::path> made_;
    std::optional<std::filesystem::path> root_;
};

// For one test: the data folder, PATH and HOME on the stand-in, its failure mode and
// relay and player cleared, and the EULA accepted; all put back afterwards.
class FakeServerEnv {
public:
    explicit FakeServerEnv(const std::filesystem::path& root) {
        for (const char* name : {"ZARN_DATA", "PATH", "HOME", "FAKE_SERVER_MODE", "FAKE_SERVER_RELAY", "FAKE_SERVER_PLAYER"})
            env_.emplace_back(name);
        (void)env_set("ZARN_DATA", (root / "data").string());
        (void)env_set("PATH", (root / "bin").string() + ":/usr/bin:/bin");
        (void)env_set("HOME", root.string());
        (void)env_unset("FAKE_SERVER_MODE");
        (void)env_unset("FAKE_SERVER_RELAY");
        (void)env_unset("FAKE_SERVER_PLAYER");
        std::filesystem::create_directories(root / "data" / "singleplayer");
        std::ofstream(root / "data" / "singleplayer" / "eula.txt", std::ios::binary) << "eula=true\n";
    }

private:
    std::vector<EnvGuard> env_;
};
