/*
 * Tests the three decisions behind the automatic reply: whether a chat line ends a match, which
 * text to answer with, and whether enough time has passed since the last answer. They are separate
 * functions with no shared state; the caller hands in the line, the settings or the times.
 */
#include "addons/autogg.h"

#include <gtest/gtest.h>

TEST(AutoGg, MatchEndsAreToldFromChatLines) {
    // Some literals are split after \xA7 because a hex escape swallows following hex digits, and
    // "a", "6" and "7" are such digits.
    const std::pair<const char*, bool> cases[] = {
        {"\xC2\xA7" "aSteve heeft gewonnen!", true},
        {"WINNER: Team Blauw", true},
        {"Game Over!", true},
        {"\xC2\xA7" "6\xC2\xA7lVICTORY!", true},
        {"Het spel is voorbij, WINNAAR: Rood", true},
        {"<Steve> we won the game", false},  // a player's own line
        {"\xC2\xA7" "7<Steve> gg, you won", false},
        {"", false},
        {"Steve joined the game", false},
        {"game over", false},  // without the "!"
    };
    for (const auto& [line, ended] : cases) EXPECT_EQ(autogg_detect_match_end(line), ended) << line;
}

TEST(AutoGg, TheReplyFollowsTheSettingHeldToItsChoices) {
    // The value is rounded, halves up, and held to 0 to 2: 5 gives the last reply and -1 the
    // first.
    const std::pair<float, const char*> cases[] = {{0, "gg"}, {1, "GG"}, {2, "gg wp"}, {5, "gg wp"}, {-1, "gg"},
                                                   {0.5f, "GG"}};
    for (const auto& [value, reply] : cases) {
        AddonSettings settings;
        settings["autogg.message"] = value;  // as a hand-edited map may hold it, unclamped
        EXPECT_EQ(autogg_reply_text(settings), reply) << value;
    }
    EXPECT_EQ(autogg_reply_text({}), "gg");
}

TEST(AutoGg, RepliesAreSpacedFifteenSeconds) {
    constexpr uint64_t kSecond = 1'000'000'000ull;
    EXPECT_TRUE(autogg_may_reply(std::nullopt, 0));
    const uint64_t sent = 500 * kSecond;
    EXPECT_FALSE(autogg_may_reply(sent, sent + 10 * kSecond));
    // One nanosecond short of 15 seconds is still refused; exactly 15 is allowed.
    EXPECT_FALSE(autogg_may_reply(sent, sent + 15 * kSecond - 1));
    EXPECT_TRUE(autogg_may_reply(sent, sent + 15 * kSecond));
}
