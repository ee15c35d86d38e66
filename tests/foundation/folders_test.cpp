/*
 * Checks how the data folder, the user's folders and the update address follow from environment
 * variables, and tests a few path and text helpers. Each table row sets its variables through an
 * EnvScope that lives for one pass of the loop, so the function under test has to be called while
 * it exists. Rows use std::nullopt for a variable that is not set, which several functions treat
 * differently from an empty one.
 */
#include "foundation/folders.h"

#include <gtest/gtest.h>

#include "platform/env.h"
#include "support/platform_skip.h"

namespace {

// Sets (or, with nothing, removes) variables for one test and puts them back after.
class EnvScope {
public:
    ~EnvScope() {
        // Goes backwards so that the oldest value is put back last. If a name was set twice, the
        // first saved entry holds the value from before the test.
        for (auto it = saved_.rbegin(); it != saved_.rend(); ++it) {
            if (it->second) (void)env_set(it->first, *it->second);
            else (void)env_unset(it->first);
        }
    }
    void set(const std::string& name, const std::optional<std::string>& value) {
        // Saved before the change, so the destructor can still restore the variable if the
        // assertion below fails.
        saved_.emplace_back(name, env_get(name));
        if (value) ASSERT_TRUE(env_set(name, *value).ok());
        else ASSERT_TRUE(env_unset(name).ok());
    }

private:
    // An empty optional records that the variable did not exist, so it is removed again rather
    // than set to "".
    std::vector<std::pair<std::string, std::optional<std::string>>> saved_;
};

using Opt = std::optional<std::string>;

}  // namespace

TEST(Folders, DataDirHonoursZarnData) {
    const std::pair<Opt, std::string> cases[] = {
        {std::nullopt, "tovi-data"},
        {"", "tovi-data"},
        {"/srv/zarn data", "/srv/zarn data"},
        {"rel/../data", "rel/../data"},  // kept as written, relative and all
        {"\xFF\xFE", "tovi-data"},       // not UTF-8: as if not set
    };
    for (const auto& [value, expected] : cases) {
        EnvScope env;
        env.set("ZARN_DATA", value);
        EXPECT_EQ(data_dir().string(), expected) << value.value_or("<unset>");
    }
}

TEST(Folders, UserHomeDirsFallBackInOrder) {
    struct Case {
        Opt appdata, home, localappdata, xdg_data;
        Opt app_data, local_app_data;
    };
    // app_data is APPDATA, else HOME. local_app_data is LOCALAPPDATA, else XDG_DATA_HOME, else
    // HOME with "/.local/share". An empty XDG_DATA_HOME is passed over, while an empty APPDATA or
    // LOCALAPPDATA is used as it is. When nothing is set, both results are absent.
    const Case cases[] = {
        {"C:\\Users\\a\\AppData\\Roaming", "/home/a", "C:\\Users\\a\\AppData\\Local", "/x",
         "C:\\Users\\a\\AppData\\Roaming", "C:\\Users\\a\\AppData\\Local"},
        {std::nullopt, "/home/a", std::nullopt, std::nullopt, "/home/a", "/home/a/.local/share"},
        {std::nullopt, "/home/a", std::nullopt, "/data/xdg", "/home/a", "/data/xdg"},
        {std::nullopt, "/home/a", std::nullopt, "", "/home/a", "/home/a/.local/share"},
        {"", "/home/a", "", std::nullopt, "", ""},  // empty counts as set
        {std::nullopt, std::nullopt, std::nullopt, std::nullopt, std::nullopt, std::nullopt},
        {"\xC3\x28", "/home/a", std::nullopt, std::nullopt, "/home/a", "/home/a/.local/share"},
    };
    for (const auto& c : cases) {
        EnvScope env;
        // All four are set or removed in each case, so that values from the machine running the
        // test cannot leak in.
        env.set("APPDATA", c.appdata);
        env.set("HOME", c.home);
        env.set("LOCALAPPDATA", c.localappdata);
        env.set("XDG_DATA_HOME", c.xdg_data);
        const UserHomeDirs dirs = user_home_dirs();
        EXPECT_EQ(dirs.app_data, c.app_data);
        EXPECT_EQ(dirs.local_app_data, c.local_app_data);
    }
}

TEST(Folders, VendorBaseUrlCleansOrFallsBack) {
    const std::string builtin(kVendorBaseUrl);
    // Outer white space goes first and then the trailing slashes, as the slashes in the third row
    // are not at the end until then. Only the letters "http" at the start are required, so "http/"
    // becomes "http" and is accepted.
    const std::pair<Opt, std::string> cases[] = {
        {std::nullopt, builtin},
        {"", builtin},
        {"  https://updates.example.nl///  \n", "https://updates.example.nl"},
        {"http://127.0.0.1:8080/", "http://127.0.0.1:8080"},
        {"ftp://updates.example.nl", builtin},
        {"HTTPS://updates.example.nl", builtin},  // the letters must be lower case
        {"htt", builtin},
        {"http", "http"},
        {"http/", "http"},
        {"   /// ", builtin},
    };
    for (const auto& [value, expected] : cases) {
        EnvScope env;
        env.set("ZARN_UPDATE_URL", value);
        EXPECT_EQ(vendor_base_url(), expected) << value.value_or("<unset>");
    }
    EXPECT_TRUE(builtin.starts_with("https://"));
    EXPECT_FALSE(builtin.ends_with("/"));
}

TEST(Folders, PathMakeAbsolute) {
    ZARN_SKIP_ON_WINDOWS("uses Linux paths");
    const auto here = std::filesystem::current_path();
    EXPECT_EQ(path_make_absolute("/etc/../x"), std::filesystem::path("/etc/../x"));
    EXPECT_EQ(path_make_absolute("tovi-data"), here / "tovi-data");
    // Paths compare part by part without being resolved, so this really checks that "." and ".."
    // are kept.
    EXPECT_EQ(path_make_absolute("./a/../b"), here / "./a/../b");
}

TEST(Folders, ReplaceTabsAndNewlines) {
    // Each character is replaced by itself, so "\r\n" becomes two spaces and the length stays the
    // same.
    EXPECT_EQ(replace_tabs_and_newlines("a\tb\r\nc\nd"), "a b  c d");
    // Bytes outside ASCII pass through unchanged, even 0xFF, which is not valid UTF-8.
    EXPECT_EQ(replace_tabs_and_newlines("zo\xC3\xAB \xFF"), "zo\xC3\xAB \xFF");
    EXPECT_EQ(replace_tabs_and_newlines(""), "");
}

TEST(Folders, ErrorBoxWithoutAWindowSystemPrintsTheMessage) {
    ZARN_SKIP_ON_WINDOWS("Windows shows a message box instead of printing on standard error");
    testing::internal::CaptureStderr();
    show_error_box("De launcher kon niet starten:\n\npoort bezet");
    // One line feed is added at the end, and those inside the message stay.
    EXPECT_EQ(testing::internal::GetCapturedStderr(), "De launcher kon niet starten:\n\npoort bezet\n");
}
