// The title menu's own rules: the splash line, which messages are about a world, the
// last-played texts and their calendar, and the EULA consent line.
#include <gtest/gtest.h>

#include <chrono>
#include <random>

#include "menu/last_played.h"
#include "menu/title_menu.h"
#include "menu/world_folders.h"
#include "menu_fixture.h"
#include "support/scoped_env.h"

namespace {

// With no usable line the splash falls back to a fixed text, and the second argument picks among
// the usable lines only.
TEST(TitleMenu, SplashIsATrimmedAsciiLine) {
    using Lines = std::vector<std::string>;
    EXPECT_EQ(choose_splash(Lines{}, 7), "Zarn!");
    // Lines with nothing but blanks count as empty; the last one is a UTF-8 no-break space, which
    // is not ASCII either.
    EXPECT_EQ(choose_splash(Lines{"", "  \t", "\xC2\xA0"}, 7), "Zarn!");
    EXPECT_EQ(choose_splash(Lines{"Caf\xC3\xA9!", "\xE2\x9C\x93 ok"}, 7), "Zarn!");
    // Only the first and last lines are usable, the first after trimming. The number wraps around
    // that count of two: 0 gives "een", 1 gives "drie", and 2 gives "een" again.
    const Lines lines = {"  een  ", "", "tw\xC3\xA9\xC3\xA9", "drie"};
    EXPECT_EQ(choose_splash(lines, 0), "een");
    EXPECT_EQ(choose_splash(lines, 1), "drie");
    EXPECT_EQ(choose_splash(lines, 2), "een");
}

// The title alone decides, and case matters: "Wereld laden" is about a world, "WERELD" is not.
TEST(TitleMenu, MessagesAboutAWorldReturnToTheWorldList) {
    const struct {
        const char* title;
        bool world;
    } cases[] = {
        {"Kan de wereld niet openen", true},  {"Kan de EULA niet opslaan", true},
        {"Verwijderen mislukt", true},       {"Wereld laden", true},
        {"Kan geen verbinding maken met de server", false},
        {"Verbinding verbroken", false},     {"WERELD", false},
    };
    TitleMenu menu;
    for (const auto& c : cases) {
        menu.screen = MenuScreen{MenuScreen::Message{c.title, "tekst"}};
        EXPECT_EQ(title_menu_message_is_world(menu), c.world) << c.title;
    }
    // The same title that counts on a message does not count on a progress screen, so the kind of
    // screen is checked too.
    menu.screen = MenuScreen{MenuScreen::Progress{"Wereld laden", ""}};
    EXPECT_FALSE(title_menu_message_is_world(menu));
}

TEST(LastPlayed, TextByElapsedTime) {
    // Times are milliseconds since 1970. The cases sit on both sides of each threshold: one
    // millisecond short of an hour is still 59 minutes. A time in the future reads as just now.
    constexpr uint64_t kNow = 1'800'000'000'000;
    constexpr uint64_t kMinute = 60'000, kHour = 60 * kMinute, kDay = 24 * kHour;
    const struct {
        int64_t last_played;
        const char* text;
    } cases[] = {
        {0, "nog nooit gespeeld"},
        {-5, "nog nooit gespeeld"},
        {static_cast<int64_t>(kNow + kDay), "zojuist"},
        {static_cast<int64_t>(kNow - kMinute + 1), "zojuist"},
        {static_cast<int64_t>(kNow - kMinute), "1 minuut geleden"},
        {static_cast<int64_t>(kNow - 2 * kMinute), "2 minuten geleden"},
        {static_cast<int64_t>(kNow - kHour + 1), "59 minuten geleden"},
        {static_cast<int64_t>(kNow - kHour), "1 uur geleden"},
        {static_cast<int64_t>(kNow - 2 * kHour), "2 uur geleden"},
        {static_cast<int64_t>(kNow - kDay + 1), "23 uur geleden"},
        {static_cast<int64_t>(kNow - kDay), "gisteren"},
        {static_cast<int64_t>(kNow - 2 * kDay), "2 dagen geleden"},
        {static_cast<int64_t>(kNow - 60 * kDay + 1), "59 dagen geleden"},
    };
    for (const auto& c : cases) EXPECT_EQ(last_played_text(c.last_played, kNow), c.text) << c.last_played;
    // From sixty days on, the day of the last game.
    constexpr int64_t kNewYear2024 = 19723 * static_cast<int64_t>(kDay);
    // Exactly sixty days have passed, the first moment that gives a date; the odd millisecond is
    // dropped within its day.
    EXPECT_EQ(last_played_text(kNewYear2024 + 1, kNewYear2024 + 1 + 60 * kDay), "01-01-2024");
    // 2024 is a leap year: January and February take 31 + 29 = 60 days, so 64 days after 1 January
    // is 5 March.
    EXPECT_EQ(last_played_text(kNewYear2024 + 64 * static_cast<int64_t>(kDay), kNow), "05-03-2024");
    // Zero means never played, so 1 is the smallest time that gives a date.
    EXPECT_EQ(last_played_text(1, kNow), "01-01-1970");
}

// The calendar of the standard library's chrono against ours, over a million days
// spread across the whole range chrono's years cover.
TEST(LastPlayed, CivilDatesMatchTheStandardCalendar) {
    using namespace std::chrono;
    EXPECT_EQ(civil_from_days(0), (CivilDate{1970, 1, 1}));
    EXPECT_EQ(civil_from_days(19723), (CivilDate{2024, 1, 1}));
    // The fixed seed draws the same days on every run, so a failure can be repeated.
    std::mt19937_64 random(26);
    std::uniform_int_distribution<int64_t> day(0, 11'000'000);  // up to about the year 32000
    for (int i = 0; i < 1'000'000; ++i) {
        // The first thousand days step evenly by 400, from day 0 to 399,600; the rest are random.
        const int64_t d = i < 1000 ? i * 400 : day(random);
        const year_month_day expected{sys_days{days{d}}};
        const CivilDate date = civil_from_days(static_cast<uint64_t>(d));
        // An assertion, so that a broken calendar stops at its first wrong day instead of
        // reporting up to a million.
        ASSERT_EQ(date, (CivilDate{static_cast<int>(expected.year()), static_cast<unsigned>(expected.month()),
                                   static_cast<unsigned>(expected.day())}))
            << d;
    }
}

// Blanks around the whole line are ignored, those around the equals sign are not, and an earlier
// refusal does not outweigh a later consent.
TEST(Eula, OnlyTheExactLineCounts) {
    const struct {
        const char* text;
        bool accepted;
    } cases[] = {
        {"eula=true", true},
        {"#comment\r\n eula=true \r\n", true},
        {"eula=false\neula=true", true},
        {"EULA=TRUE", false},
        {"eula = true", false},
        {"eula=true1", false},
        {"# eula=true", false},
        {"", false},
    };
    for (const auto& c : cases) EXPECT_EQ(eula_text_accepts(c.text), c.accepted) << c.text;
}

// The folders hang off the game-data folder; the consent is read from its file there.
TEST(Eula, ReadFromTheSingleplayerFolder) {
    MenuScratchDir dir;
    EnvGuard guard("ZARN_DATA");
    ASSERT_TRUE(env_set("ZARN_DATA", dir.path.string()).ok());
    EXPECT_EQ(saves_dir(), dir.path / "saves");
    EXPECT_EQ(singleplayer_dir(), dir.path / "singleplayer");
    // The folder does not exist yet, and a missing file counts as no consent.
    EXPECT_FALSE(eula_accepted());
    std::filesystem::create_directories(singleplayer_dir());
    // The first line alone would be accepted, so this shows that one invalid byte refuses the
    // whole file.
    write_text(singleplayer_dir() / "eula.txt", "eula=true\n\xFF");  // not UTF-8
    EXPECT_FALSE(eula_accepted());
    write_text(singleplayer_dir() / "eula.txt", "#By changing the setting below to TRUE\neula=true\n");
    EXPECT_TRUE(eula_accepted());
}

}  // namespace
