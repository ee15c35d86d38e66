// The stand-in program that the launcher's tests give it to start (see
// launcher_standin.cpp): built beside the test program.
#pragma once

#include <chrono>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <thread>

#include <gtest/gtest.h>

#include "platform/console.h"
#include "platform/files.h"

inline std::filesystem::path standin_path() {
    const std::filesystem::path self = path_from_utf8(console_program_path().value_or(""));
    return self.parent_path() / (ZARN_TEST_ON_WINDOWS ? "zarn_launcher_standin.exe" : "zarn_launcher_standin");
}

// The stand-in's record of one start in that folder, once it has written it.
inline std::string standin_record(const std::filesystem::path& folder) {
    using namespace std::chrono_literals;
    const std::filesystem::path file = folder / "standin-record.txt";
    const auto deadline = std::chrono::steady_clock::now() + 180s;
    while (!std::filesystem::exists(file)) {
        if (std::chrono::steady_clock::now() > deadline) {
            ADD_FAILURE() << "no record in " << folder;
            return {};
        }
        std::this_thread::sleep_for(10ms);
    }
    std::ifstream in(file, std::ios::binary);
    std::stringstream text;
    text << in.rdbuf();
    return text.str();
}
