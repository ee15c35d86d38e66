// The client log: what an entry looks like, and that the file holds one run.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <sstream>

#include "client/game_log.h"
#include "support/file_text.h"
#include "support/put_back.h"

namespace {
namespace game_log_test {

TEST(GameLog, EntriesAreOneSafeLineWithoutFormattingCodes) {
    // Some literals are split after an escape because a hex escape takes in every hex digit that
    // follows: unsplit, \xA7 and the a of aGroen would read as one number. The l of lvet is no hex
    // digit, so that one needs no split. Expected: a section sign goes together with the character
    // after it, a newline becomes a space, and the lone byte FF becomes U+FFFD.
    const std::pair<std::string, std::string> cases[] = {
        {"\xC2\xA7" "aGroen \xC2\xA7lvet", "Groen vet"},
        {"reden\nmet regels", "reden met regels"},
        {"terminal \x1B]0;titel\x07 weg", "terminal ]0;titel weg"},
        {"c1 \xC2\x9B" "31m", "c1 31m"},
        {"kapot \xFF", "kapot \xEF\xBF\xBD"},
        {"tab\tblijft", "tab\tblijft"},
    };
    for (const auto& [text, entry] : cases) EXPECT_EQ(game_log_entry(text), entry) << text;
}

TEST(GameLog, RedirectsTakeEffectInOrderAndPutBack) {
    std::string first, second;
    GameLogTarget before = game_log_redirect({"", [&](std::string_view text) { first += text; }});
    game_log_line("een");
    // Each redirect returns the target it replaced, so to_first holds the sink that fills first,
    // and handing it back sends drie there again. The targets capture local strings by reference,
    // so before must be back in place when the test ends.
    GameLogTarget to_first = game_log_redirect({"", [&](std::string_view text) { second += text; }});
    game_log_line("twee");
    (void)game_log_redirect(std::move(to_first));
    game_log_line("drie");
    (void)game_log_redirect(std::move(before));
    EXPECT_EQ(first, "een\ndrie\n");
    EXPECT_EQ(second, "twee\n");
}

TEST(GameLog, FileHoldsOnlyThisRunAndSurvivesAnUnwritableFile) {
    const auto folder = std::filesystem::temp_directory_path() /
                        ("zarn-log-" + std::to_string(::testing::UnitTest::GetInstance()->random_seed()));
    std::filesystem::create_directories(folder);
    const auto path = folder / kGameLogFileName;
    std::string printed;
    // The redirect runs while the capture is initialised, so the new target is active from this
    // statement on. The lambda is mutable because it moves the captured old target out.
    const PutBack log{[before = game_log_redirect({path.string(), [&](std::string_view text) { printed += text; }})]() mutable {
        game_log_redirect(std::move(before));
    }};

    // The temporary stream closes at the end of this statement, so the old line is on disk before
    // the log starts.
    std::ofstream(path) << "vorige run\n";
    game_log_start();
    game_log_line("\xC2\xA7" "cEen");
    log_append_line("\xC2\xA7" "cTwee");
    // Only the line from game_log_line loses its formatting code and is printed; log_append_line
    // puts its text in the file as given.
    EXPECT_EQ(file_text(path), "Een\n\xC2\xA7" "cTwee\n");
    EXPECT_EQ(printed, "Een\n");

    // A folder where the file should be: nothing can be written, the line is still printed.
    std::filesystem::remove(path);
    std::filesystem::create_directory(path);
    game_log_line("drie");
    EXPECT_EQ(printed, "Een\ndrie\n");
    game_log_start();  // a failed delete is ignored too

    std::filesystem::remove_all(folder);
}

}  // namespace game_log_test
}  // namespace
