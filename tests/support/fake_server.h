// The stand-in official server for the singleplayer tests: tests/tools/FakeServer.java
// compiled with the system's JDK into "server-26.3.jar" in a data folder of its own,
// and a stand-in "java" first on PATH that answers the version probe as Java 25 and
// hands everything else to the system's Java. Built once per test program; gone
// with it. Also used by the singleplayer bench, so it needs no test framework.
#pragma once

#include <cstdlib>
#include <filesystem>
#include <fstream>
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
        const std::string source = test_source_dir() + "/tests/tools/FakeServer.java";
        const std::string build = "'" + (jdk_bin / "javac").string() + "' -d '" + (root / "classes").string() + "' '" +
                                  source + "' && '" + (jdk_bin / "jar").string() + "' cfe '" +
                                  (root / "data" / "server-26.3.jar").string() + "' FakeServer -C '" +
                                  (root / "classes").string() + "' .";
        if (std::system(build.c_str()) != 0) return;
        std::ofstream(root / "bin" / "java", std::ios::binary)
            << "#!/bin/sh\nif [ \"$1\" = -version ]; then\n"
               "  echo 'openjdk version \"25.0.1\" 2025-10-21' >&2\n  exit 0\nfi\n"
               "exec '" + (jdk_bin / "java").string() + "' \"$@\"\n";
        fs::permissions(root / "bin" / "java", fs::perms::owner_all);
        root_ = root;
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
