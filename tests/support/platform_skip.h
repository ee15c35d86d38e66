// Tests that start Linux programs as reference peers (python3, openssl, node,
// ImageMagick, pngcheck, date) cannot run in the Windows test program: under Wine a
// Windows process cannot start a Linux one. Such tests skip themselves there and say
// why, so the run still lists them instead of leaving them out in silence.
#pragma once

#include <gtest/gtest.h>

#include <filesystem>

#include "support/test_paths.h"

#ifndef ZARN_TEST_ON_WINDOWS
#define ZARN_TEST_ON_WINDOWS 0
#endif

inline bool running_on_windows() { return ZARN_TEST_ON_WINDOWS != 0; }

// Only at the top level of a test body (or a fixture's SetUp): GTEST_SKIP returns from
// the function it stands in, so inside a helper the test would go on running. The
// message names the test because the brief output prints only the file and line.
#define ZARN_SKIP_ON_WINDOWS(reason)                                                                        \
    do {                                                                                                    \
        if (running_on_windows()) {                                                                         \
            const ::testing::TestInfo* zarn_test = ::testing::UnitTest::GetInstance()->current_test_info(); \
            GTEST_SKIP() << zarn_test->test_suite_name() << "." << zarn_test->name()                        \
                         << " not runnable under Wine/Windows: " << (reason);                               \
        }                                                                                                   \
    } while (0)

// The npm reference peers (tests/peers) are installed by `npm ci` in that folder;
// tests that run them skip, with the way to install them, when they are not there.
inline bool npm_peers_installed() {
    return std::filesystem::exists(test_source_path("/tests/peers/node_modules/minecraft-protocol"));
}

#define ZARN_SKIP_WITHOUT_NPM_PEERS()                                                          \
    do {                                                                                       \
        if (!npm_peers_installed())                                                            \
            GTEST_SKIP() << "tests/peers/node_modules is missing; run `npm ci` in tests/peers"; \
    } while (0)
