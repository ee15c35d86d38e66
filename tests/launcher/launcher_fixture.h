// A launcher state in a fresh folder of its own, for tests that run routes without a
// socket.
#pragma once

#include <gtest/gtest.h>

#include <filesystem>
#include <random>
#include <string>

#include "foundation/json.h"
#include "launcher/http.h"
#include "launcher/page.h"
#include "launcher/router.h"
#include "launcher/state.h"

// Gives route tests a launcher state whose paths all lie in a scratch folder, and passes requests
// to the router without a socket. SetUp fills the state, request() builds a message that carries
// the state's own token, send() routes it, and post_ok() and error_of() read the reply. Tests can
// change the state between requests, since each call works on the same shared object.
class LauncherFolder : public ::testing::Test {
protected:
    void SetUp() override {
        root_ = std::filesystem::temp_directory_path() /
                ("zarn-launcher-" + std::to_string(std::random_device{}()) + "-" +
                 ::testing::UnitTest::GetInstance()->current_test_info()->name());
        std::filesystem::remove_all(root_);
        // Only home/local is made; the store, the clients folder and the game data folder are left
        // absent, as on a first start.
        std::filesystem::create_directories(root_ / "home" / "local");
        LauncherState& s = shared_.state;
        s.store_path = root_ / "home" / "launcher.json";
        s.clients_dir = root_ / "home" / "clients";
        s.game_data_dir = root_ / "home" / "data";
        s.lock_path = root_ / "home" / "local" / "launcher.lock";
        s.local_dir = root_ / "home" / "local";
        s.token = "0123456789abcdef0123456789abcdef";
        // The Host header in request() repeats this port as text, so the two must change together.
        s.port = 4242;
        // Built from the token, so it comes after the token is set.
        s.page = std::make_shared<const LauncherPage>(launcher_page(s.token));
    }
    void TearDown() override { std::filesystem::remove_all(root_); }

    LauncherState& state() { return shared_.state; }

    HttpRequest request(std::string method, std::string target, std::string body = {}) {
        HttpRequest r;
        r.method = std::move(method);
        const HttpTarget split = http_split_target(target);
        r.path = std::string(split.path);
        // Without a question mark in the target, the query keeps its default.
        if (split.query) r.query = parse_query_string(*split.query);
        r.headers = {{"Host", "127.0.0.1:4242"}, {"X-Zarn-Token", shared_.state.token}};
        r.body = std::move(body);
        return r;
    }
    // The reply with a shared body copied into `body`, for reading.
    HttpResponse send(std::string method, std::string target, std::string body = {}) {
        HttpResponse r = launcher_route(shared_, request(std::move(method), std::move(target), std::move(body))).response;
        if (r.shared_body) r.body = *r.shared_body;
        return r;
    }
    // A POST that must succeed; returns the state document.
    JsonValue post_ok(const std::string& path, const std::string& body) {
        const HttpResponse r = send("POST", path, body);
        // A failed check does not stop the test; a body that cannot be parsed gives an empty
        // JsonValue.
        EXPECT_EQ(r.status, 200) << path << " " << body << " -> " << r.body;
        return json_parse(r.body).value_or(JsonValue());
    }
    static std::string error_of(const HttpResponse& r) {
        // A reply without an error text gives an empty string, so a test can compare the result
        // without checking first.
        return json_index(json_parse(r.body).value_or(JsonValue()), "error").string_or("").data();
    }

    std::filesystem::path root_;
    LauncherShared shared_;
};
