// The options file: how each line sets its field, the fixed written form, and a save
// that never leaves a half-written file behind.
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <string>
#include <utility>
#include <vector>

#include "foundation/settings_file.h"
#include "menu/options.h"

namespace {

// Runs option text through options_parse and options_to_text, first in memory and then through
// real files in a folder made for each test. Parsing starts from the defaults and takes the lines
// in order, so a later line wins and a bad one affects at most its own field. The file tests also
// read the log lines and the player's notices, which settings_file collects in shared queues.
// Taking them empties the queue, so a test drains what earlier steps left before it counts.
struct ParseCase {
    const char* text;
    std::function<bool(const GameOptions&)> holds;
    const char* what;
};

// Numbers outside a range are moved to its nearest end, but text that is no number is treated by
// field. The field of view, the distance, the frame limit and the sensitivity keep their earlier
// value, while the GUI scale, the brightness and the volume fall back to their defaults.
TEST(Options, LinesSetTheirFields) {
    // 4294967295 still fits 32 bits and is lowered to 32, while 4294967296 does not, counts as bad
    // and leaves the default of 12. A frame limit that is not one of the steps becomes 0, as 61
    // does. A switch is on only for the exact word true.
    const ParseCase cases[] = {
        {"", [](const GameOptions& o) { return o == game_options_default(); }, "empty file"},
        {"no equals here\nnor here", [](const GameOptions& o) { return o == game_options_default(); }, "no '='"},
        {"fov=5", [](const GameOptions& o) { return o.fov == 30; }, "fov raised"},
        {"fov=500", [](const GameOptions& o) { return o.fov == 110; }, "fov lowered"},
        {"fov=90\nfov=9x", [](const GameOptions& o) { return o.fov == 90; }, "bad fov keeps the earlier"},
        {"render_distance=1\n", [](const GameOptions& o) { return o.render_distance == 2; }, "distance raised"},
        {"render_distance=4294967296", [](const GameOptions& o) { return o.render_distance == 12; }, "past u32"},
        {"render_distance=4294967295", [](const GameOptions& o) { return o.render_distance == 32; }, "u32 max"},
        {"fps_limit=61", [](const GameOptions& o) { return o.fps_limit == 0; }, "not a step"},
        {"fps_limit=144", [](const GameOptions& o) { return o.fps_limit == 144; }, "a step"},
        {"fps_limit=+60", [](const GameOptions& o) { return o.fps_limit == 60; }, "plus sign"},
        {"fps_limit=144\nfps_limit=-1", [](const GameOptions& o) { return o.fps_limit == 144; }, "minus keeps"},
        {"fps_limit=+", [](const GameOptions& o) { return o.fps_limit == 0; }, "plus alone"},
        {"sensitivity=0", [](const GameOptions& o) { return o.sensitivity == 1; }, "sensitivity 0"},
        {"sensitivity=50\nsensitivity=", [](const GameOptions& o) { return o.sensitivity == 50; }, "empty keeps"},
        {"sensitivity=999", [](const GameOptions& o) { return o.sensitivity == 200; }, "sensitivity cap"},
        {"gui_scale=9", [](const GameOptions& o) { return o.gui_scale == 6; }, "gui cap"},
        {"gui_scale=3\ngui_scale=abc", [](const GameOptions& o) { return o.gui_scale == 0; }, "bad gui gives 0"},
        {"brightness=70\nbrightness=x", [](const GameOptions& o) { return o.brightness == 50; }, "bad brightness"},
        {"volume=40\nvolume=x", [](const GameOptions& o) { return o.volume == 100; }, "bad volume"},
        {"music=250", [](const GameOptions& o) { return o.music == 100; }, "music cap"},
        {"clouds=TRUE", [](const GameOptions& o) { return !o.clouds; }, "switch in capitals"},
        {"vsync=1\nbobbing=yes", [](const GameOptions& o) { return !o.vsync && !o.bobbing; }, "only true is true"},
        {" \tvsync \t=  true \r\n", [](const GameOptions& o) { return o.vsync; }, "white space and CR"},
        {"dxgi=true\r", [](const GameOptions& o) { return o.dxgi; }, "CR on the last line"},
        {"language=de_de", [](const GameOptions& o) { return o.language == "en_us"; }, "unknown language"},
        {"language=  nl_nl ", [](const GameOptions& o) { return o.language == "nl_nl"; }, "nl_nl trimmed"},
        {"Fov=90\nsound_master=5\nsound_music=5\nsound_=5",
         [](const GameOptions& o) { return o == game_options_default(); }, "unknown keys"},
        {"sound_ui=7\nsound_record=x", [](const GameOptions& o) { return o.sound[8] == 7 && o.sound[0] == 100; },
         "sound categories"},
        {"language=nl_nl=x", [](const GameOptions& o) { return o.language == "en_us"; }, "second '=' stays in value"},
        {"show_stats=true=", [](const GameOptions& o) { return !o.show_stats; }, "value 'true='"},
        {"fov\xC2\xA0=\xE3\x80\x80" "80", [](const GameOptions& o) { return o.fov == 80; }, "Unicode white space"},
    };
    // Every case gets a fresh record, so earlier lines matter only within one text.
    for (const ParseCase& c : cases) EXPECT_TRUE(c.holds(options_parse(c.text))) << c.what;
}

TEST(Options, DefaultTextIsTheFixedTwentyEightLines) {
    // The whole text is compared, so a changed order or default shows as well. Nineteen lines of
    // settings come first, then nine sound categories, and no key lines, since no key differs from
    // its default.
    EXPECT_EQ(options_to_text(game_options_default()),
              "fov=70\nrender_distance=12\nfps_limit=0\nvsync=false\nsmooth_light=false\nfullscreen=false\n"
              "gui_scale=0\nsensitivity=100\ninvert_mouse=false\nshow_stats=false\ndxgi=false\nbrightness=50\n"
              "clouds=true\nvolume=100\nmusic=100\nbobbing=true\nauto_jump=false\ndiscord=true\nlanguage=en_us\n"
              "sound_record=100\nsound_weather=100\nsound_block=100\nsound_hostile=100\nsound_neutral=100\n"
              "sound_player=100\nsound_ambient=100\nsound_voice=100\nsound_ui=100\n");
}

// The values are almost all different from the defaults, so a field missing from the writer or the
// reader comes back changed and fails the comparison. They also have to be inside their ranges, or
// reading would correct them.
TEST(Options, WrittenThenReadGivesTheSameRecord) {
    GameOptions o;
    o.fov = 110;
    o.render_distance = 2;
    o.fps_limit = 1000;
    o.vsync = o.smooth_light = o.fullscreen = o.invert_mouse = o.show_stats = o.dxgi = o.auto_jump = true;
    o.clouds = o.bobbing = o.discord = false;
    o.gui_scale = 6;
    o.sensitivity = 1;
    o.brightness = 0;
    o.volume = 0;
    o.music = 33;
    o.language = "nl_nl";
    // Nine different numbers, so two swapped categories would be noticed.
    o.sound = {0, 1, 2, 3, 4, 5, 6, 7, 100};
    o.keys.key_of[size_t(KeyAction::Forward)] = 38;  // the arrow keys
    o.keys.key_of[size_t(KeyAction::Hotbar9)] = 48;
    EXPECT_EQ(options_parse(options_to_text(o)), o);
}

TEST(Options, KeyBindingsAreWrittenOnlyWhenChangedAndReadOnlyWhenUsable) {
    GameOptions o;
    o.keys.key_of[size_t(KeyAction::Drop)] = 46;
    const std::string text = options_to_text(o);
    // The one changed key follows the last fixed line directly, and nothing comes after it.
    EXPECT_TRUE(text.ends_with("sound_ui=100\nkey_drop=46\n")) << text;
    struct Case {
        const char* line;
        KeyAction action;
        uint8_t key;
    };
    // A key has to be a number from 1 to 255 under an exact name; otherwise the action keeps its
    // default, which is 32 for Jump. Spaces around the name and a plus sign are allowed, as for
    // the other settings.
    const Case cases[] = {
        {"key_jump=86", KeyAction::Jump, 86},
        {" key_hotbar_1 = +48 ", KeyAction::Hotbar1, 48},
        {"key_jump=0", KeyAction::Jump, 32},       // no key
        {"key_jump=256", KeyAction::Jump, 32},     // beyond what a window reports
        {"key_jump=V", KeyAction::Jump, 32},
        {"key_Jump=86", KeyAction::Jump, 32},      // names are exact
        {"key_escape=86", KeyAction::Jump, 32},    // not bindable
    };
    for (const Case& c : cases) {
        const GameOptions read = options_parse(c.line);
        EXPECT_EQ(read.keys.key_of[size_t(c.action)], c.key) << c.line;
        // A refused key line must not disturb any other setting.
        EXPECT_EQ(read.fov, 70u) << c.line;
    }
    // The game's lookup: every default key does its action, a rebound key its new one.
    GameOptions rebound = options_parse("key_drop=46\nkey_chat=81\n");
    // The bindings go from action to key, and this table turns them round: the index is the key
    // code and the entry is the action. Key 84 ends up without an action, and 87 still moves
    // forward because no line touched it.
    const std::array<KeyAction, 256> actions = key_bindings_actions(rebound.keys);
    EXPECT_EQ(actions[46], KeyAction::Drop);
    EXPECT_EQ(actions[81], KeyAction::Chat);
    EXPECT_EQ(actions[84], KeyAction::None);
    EXPECT_EQ(actions[87], KeyAction::Forward);
}

// Gives each test its own empty folder and the path of an options file in it that does not exist
// yet.
class OptionsFile : public ::testing::Test {
protected:
    void SetUp() override {
        // The test's name is part of the folder's name, so tests running side by side do not share
        // files.
        folder_ = std::filesystem::temp_directory_path() /
                  ("zarn-options-" + std::to_string(::testing::UnitTest::GetInstance()->random_seed()) + "-" +
                   ::testing::UnitTest::GetInstance()->current_test_info()->name());
        // A run that was broken off may have left the folder behind, and its files would spoil the
        // tests that count what is in it.
        std::filesystem::remove_all(folder_);
        std::filesystem::create_directories(folder_);
        path_ = (folder_ / kOptionsFileName).string();
    }
    // Removing a folder that is already gone is no error, which the failed save's test relies on.
    void TearDown() override { std::filesystem::remove_all(folder_); }
    // The stream is a temporary, so the file is written and closed before the next statement reads
    // it.
    void write(const std::string& bytes) { std::ofstream(path_, std::ios::binary) << bytes; }

    std::filesystem::path folder_;
    std::string path_;
};

TEST_F(OptionsFile, MissingGivesTheDefaultsAndABadLineCostsOnlyItself) {
    (void)settings_file_take_log_lines();
    EXPECT_EQ(options_load_from(path_), game_options_default());
    // A missing file is normal on a first start and is not logged.
    EXPECT_TRUE(settings_file_take_log_lines().empty());
    // A comment written by an editor in Latin-1: the settings around it all hold.
    write("# instellingen van Andr\xe9\nfov=90\nrender_distance=20\nlanguage=\xff\nvsync=true\nlanguage=nl_nl");
    const GameOptions read = options_load_from(path_);
    EXPECT_EQ(read.fov, 90u);
    EXPECT_EQ(read.render_distance, 20u);
    EXPECT_TRUE(read.vsync);
    EXPECT_EQ(read.language, "nl_nl");
    const std::vector<std::string> log = settings_file_take_log_lines();
    ASSERT_EQ(log.size(), 1u);
    // Both bad lines are named in a single log line instead of one each.
    EXPECT_NE(log[0].find("regel 1, 4 "), std::string::npos) << log[0];
    // Damage to single lines goes to the log only; the player is not bothered with it.
    EXPECT_TRUE(settings_file_take_notices().empty());
}

#ifndef _WIN32
// A settings file that cannot be read at all (a FIFO nobody writes, a folder, a file
// far too large): the defaults, at once, a word to the player, and the thing itself
// moved aside before the first save can replace it.
TEST_F(OptionsFile, AnUnreadableFileIsKeptAndTheFirstSaveGoesBesideIt) {
    // Each entry puts a different obstacle at the options path. The folder is emptied between
    // them, so every round starts without the file that the previous one moved aside.
    const std::pair<const char*, std::function<void(const std::string&)>> cases[] = {
        {"fifo", [](const std::string& path) { ASSERT_EQ(std::system(("mkfifo '" + path + "'").c_str()), 0); }},
        {"map", [](const std::string& path) { std::filesystem::create_directory(path); }},
        {"te groot", [](const std::string& path) {
             // The seven bytes of the first line push the size past the limit. That line is valid,
             // so getting the defaults back instead of 90 shows that no part of the file was used.
             std::ofstream(path, std::ios::binary) << "fov=90\n" << std::string(kSettingsFileMaxBytes, '#');
         }},
    };
    for (const auto& [what, make] : cases) {
        SCOPED_TRACE(what);
        std::filesystem::remove_all(folder_);
        std::filesystem::create_directories(folder_);
        (void)settings_file_take_log_lines();
        (void)settings_file_take_notices();
        make(path_);
        // Opening a FIFO for reading normally waits for a writer, and there is none here, so a
        // plain open would hang the test at this call.
        EXPECT_EQ(options_load_from(path_), game_options_default());
        const std::vector<std::string> notices = settings_file_take_notices();
        ASSERT_EQ(notices.size(), 1u);
        EXPECT_NE(notices[0].find(kOptionsFileName), std::string::npos) << notices[0];
        // Read again (the game reads the options more than once): no second notice.
        EXPECT_EQ(options_load_from(path_), game_options_default());
        EXPECT_TRUE(settings_file_take_notices().empty());

        GameOptions changed = game_options_default();
        changed.fov = 100;
        options_save_to(path_, changed);
        // The save has to put a normal file at the path, which then reads back as usual.
        EXPECT_EQ(options_load_from(path_).fov, 100u);
        // Counts the names with the .kapot- mark: exactly one proves that the old thing was kept,
        // and kept only once.
        size_t aside = 0;
        for (const auto& entry : std::filesystem::directory_iterator(folder_))
            aside += entry.path().filename().string().starts_with(std::string(kOptionsFileName) + ".kapot-");
        EXPECT_EQ(aside, 1u);
        const std::vector<std::string> log = settings_file_take_log_lines();
        // The queue was drained at the start of the round, so both lines belong to this case. The
        // second tells where the old thing went.
        ASSERT_EQ(log.size(), 2u);
        EXPECT_NE(log[1].find(".kapot-"), std::string::npos) << log[1];
    }
}
#endif

TEST_F(OptionsFile, SaveReplacesTheWholeFileAndLeavesNoTemporary) {
    // The unknown key is dropped on reading, so the save writes the file without it.
    write("fov=90\nsome_old_key=1\n");
    GameOptions o = options_load_from(path_);
    o.render_distance = 20;
    options_save_to(path_, o);
    std::ifstream file(path_, std::ios::binary);
    std::stringstream text;
    text << file.rdbuf();
    // Comparing every byte shows that nothing of the old text remains.
    EXPECT_EQ(text.str(), options_to_text(o));
    // One entry means that only the options file itself is left in the folder.
    EXPECT_EQ(std::distance(std::filesystem::directory_iterator(folder_), std::filesystem::directory_iterator()), 1);
}

TEST_F(OptionsFile, AFailedSaveIsSilent) {
    // The folder is gone: nothing can be written, and nothing is reported.
    std::filesystem::remove_all(folder_);
    options_save_to(path_, game_options_default());
    // The save does not create the missing folder either, and the call returns normally.
    EXPECT_FALSE(std::filesystem::exists(path_));
}

}  // namespace
