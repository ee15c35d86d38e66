/*
 * Follows a server's output from raw bytes to the events and failure text shown to the player.
 * LineSplitter cuts bytes into lines, and ServerWatch turns lines into progress and readiness
 * events, remembers the latest ones and gives the final verdict once the exit code is known. The
 * last tests join the real parts: reader threads send lines through a bounded channel to a watcher
 * thread, which sends events on. There the order matters, since the test holds the child's lock
 * until the flood has passed through the queue.
 */
#include "singleplayer/server_output.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <thread>

namespace {

using Kind = LocalServerEvent::Kind;

// Returns only the events of this call, while the watch keeps its state between calls. That lets a
// test feed in steps and check each one separately.
std::vector<LocalServerEvent> feed(ServerWatch& watch, std::initializer_list<std::string> lines) {
    std::vector<LocalServerEvent> events;
    for (const std::string& line : lines) watch.on_line(line, events);
    return events;
}

// Holds both the "Done (" part and the help hint. A line with only the first part does not count
// as readiness.
const std::string kDone = "[Server thread/INFO]: Done (0.4s)! For help, type \"help\"";

TEST(ServerWatch, LoadingStagesAndReadinessOnce) {
    ServerWatch watch(4711);
    // Two stages give one event each. The third line lacks the help hint, so it yields nothing and
    // the watch stays unready.
    EXPECT_EQ(feed(watch, {"Preparing level \"w\"", "Upgrading chunks", "Done (0.4s)! no help here"}),
              (std::vector<LocalServerEvent>{{Kind::Progress, "Wereld voorbereiden...", 0},
                                             {Kind::Progress, "Wereld omzetten naar deze versie...", 0}}));
    EXPECT_FALSE(watch.ready());
    // The first ready line gives two events, the second carrying the port passed to the
    // constructor. Its repeat gives none, yet loading stages are still reported afterwards.
    EXPECT_EQ(feed(watch, {kDone, kDone, "Preparing level again"}),
              (std::vector<LocalServerEvent>{{Kind::Progress, "Verbinden met de wereld...", 0},
                                             {Kind::Ready, "", 4711},
                                             {Kind::Progress, "Wereld voorbereiden...", 0}}));
}

TEST(ServerWatch, KeepsBetweenOneAndTwoHundredLines) {
    ServerWatch watch(1);
    std::vector<LocalServerEvent> events;
    for (int i = 1; i <= 200; ++i) watch.on_line(std::to_string(i), events);
    EXPECT_EQ(watch.last_lines().size(), 200u);
    watch.on_line("201", events);
    EXPECT_EQ(watch.last_lines().size(), 101u);
    EXPECT_EQ(watch.last_lines().front(), "101");
    watch.on_line("202", events);
    EXPECT_EQ(watch.last_lines().size(), 102u);
}

TEST(ServerWatch, StoppedOnlyAfterReadinessAndACleanOrAskedEnd) {
    struct Case {
        bool ready;
        std::string last;
        int exit_code;
        bool stop_asked;
        Kind expected;
    };
    // After readiness, exit code 0 is enough in the first row. With another code, a stop must have
    // been asked for and a line about saving seen: "Stopping" with code 1 still fails. Without
    // readiness even a clean exit is a failure.
    const Case cases[] = {
        {true, "Stopping", 0, false, Kind::Stopped},
        {true, "Saving worlds", 1, true, Kind::Stopped},
        {true, "ThreadedAnvilChunkStorage: saved", 137, true, Kind::Stopped},
        // A crash after readiness that prints the save on its way down, with no stop
        // asked for, is a failure.
        {true, "Saving worlds", 1, false, Kind::Failed},
        {true, "Stopping", 1, true, Kind::Failed},
        {false, "Saving worlds", 0, true, Kind::Failed},
    };
    for (const Case& c : cases) {
        ServerWatch watch(1);
        // Readiness must be fed before the last line, as it would arrive from a real server.
        if (c.ready) feed(watch, {kDone});
        feed(watch, {c.last});
        EXPECT_EQ(watch.final_event(c.exit_code, c.stop_asked).kind, c.expected) << c.last << " " << c.exit_code;
    }
}

TEST(ServerFailureText, FirstMatchingRowWins) {
    // The order of the known messages decides, not the order of the lines: in the first case the
    // Java version error comes earlier, but the lock message wins. The last two cases show that
    // the port message matches in either letter case.
    const std::pair<std::deque<std::string>, std::string> cases[] = {
        {{"java.lang.UnsupportedClassVersionError: x", "/w/session.lock: already locked"},
         "Deze wereld is al open in een ander programma (bijvoorbeeld Minecraft). Sluit hem daar eerst."},
        {{"DirectoryLock$LockException"},
         "Deze wereld is al open in een ander programma (bijvoorbeeld Minecraft). Sluit hem daar eerst."},
        {{"Exception: java.lang.UnsupportedClassVersionError: x"},
         "De Java op deze computer is te oud voor deze Minecraft-versie."},
        {{"incompatible version of world"}, "Deze wereld is gemaakt met een Minecraft-versie die Zarn niet kan openen."},
        {{"it must be opened in an older version"}, "Deze wereld is te oud: open hem eerst in een oudere Minecraft-versie."},
        {{"**** FAILED TO BIND TO PORT!"}, "De server kon geen poort openen op je computer."},
        {{"Failed to bind to port 1"}, "De server kon geen poort openen op je computer."},
    };
    for (const auto& [lines, expected] : cases) EXPECT_EQ(server_failure_text(lines), expected) << lines.front();
}

TEST(ServerFailureText, StackTraceShowsLastFourLinesWithoutTabs) {
    const std::deque<std::string> lines = {"one",          "two",      "Exception: boom", "\tat a.b(C.java:1)",
                                           "Caused by: x", "   ",      "\tat d.e(F.java:2)", "last"};
    // Lines starting with a tab and lines of only spaces are passed over before counting. Five
    // remain, so "one" falls off and the last four are shown in their original order.
    EXPECT_EQ(server_failure_text(lines), "De server is gestopt. Laatste regels:\ntwo\nException: boom\nCaused by: x\nlast");
    // This helper returns the newest line first, the reverse of the failure text.
    EXPECT_EQ(server_log_last_lines(lines, 2), (std::vector<std::string>{"last", "Caused by: x"}));
    // With no lines at all the heading still appears, followed by nothing.
    EXPECT_EQ(server_failure_text({}), "De server is gestopt. Laatste regels:\n");
}

TEST(LineSplitter, LinesCarriageReturnsAndBadBytes) {
    LineSplitter splitter;
    std::vector<std::string> lines;
    const auto emit = [&](std::string line) { lines.push_back(std::move(line)); };
    // "a" comes out without its carriage return, while "b" waits for the next feed and is joined
    // with "c".
    splitter.feed("a\r\nb", emit);
    // The bytes FF and FE each become one replacement character, and a bare line ending gives an
    // empty line. The final C3 is only half a character, so it must be held back and not replaced
    // yet.
    splitter.feed("c\nbad \xFF\xFE end\n\r\n\xC3", emit);
    splitter.feed("\xA9", emit);
    // The last line has no line feed, so only finish hands it on.
    splitter.finish(emit);
    EXPECT_EQ(lines, (std::vector<std::string>{"a", "bc", "bad \xEF\xBF\xBD\xEF\xBF\xBD end", "", "\xC3\xA9"}));
}

TEST(LineSplitter, ALineWithoutEndIsHandedOnInPieces) {
    LineSplitter splitter;
    size_t count = 0, longest = 0;
    const auto emit = [&](std::string line) {
        ++count;
        longest = std::max(longest, line.size());
    };
    // Exactly three full pieces come out without a line feed or a call to finish, so an endless
    // line cannot make the buffer grow without limit.
    splitter.feed(std::string(3 * LineSplitter::kMaxLine, 'x'), emit);
    EXPECT_EQ(count, 3u);
    EXPECT_EQ(longest, LineSplitter::kMaxLine);
}

TEST(ServerFailureText, SkippedLinesAreNamedAndLongLinesCut) {
    ServerWatch watch(1);
    // Skipped counts add up, so the two calls show as one line with 1000005.
    watch.on_skipped(1'000'000);
    watch.on_skipped(5);
    // The two-byte character straddles the limit: its first byte would be the last one allowed.
    // The cut falls before it, leaving kShownLineBytes - 1 letters and an ellipsis instead of half
    // a character.
    watch.on_late_line(std::string(kShownLineBytes - 1, 'a') + "\xC3\xA9" + std::string(5000, 'b'));
    watch.on_late_line("laatste");
    const LocalServerEvent event = watch.final_event(1, false);
    ASSERT_EQ(event.kind, Kind::Failed);
    EXPECT_EQ(event.text, "De server is gestopt. Laatste regels:\n\xE2\x80\xA6 1000005 regels overgeslagen\n" +
                              std::string(kShownLineBytes - 1, 'a') + "\xE2\x80\xA6\nlaatste");
}

#ifndef _WIN32
// A stand-in server that floods both its outputs at full speed while the watcher is
// held (the test keeps the child's lock, which the watcher takes once per pass), so
// the whole flood has to pass the queue between readers and watcher.
TEST(LocalServerWatch, TheReadyLineOutlivesAFloodInTheQueue) {
    // A flood right after the ready line must not push it out before the watcher looks.
    auto [sender, receiver] = server_line_channel();
    ASSERT_TRUE(sender.send("[Server thread/INFO]: Done (3.2s)! For help, type \"help\""));
    // Nothing drains the queue while this thread sends, so a send that waited for room would hang
    // here. Each must succeed although ten times the queue's size goes in.
    for (size_t i = 0; i < 10 * kQueuedLines; ++i) ASSERT_TRUE(sender.send("[Server thread/ERROR]: tick mislukt"));
    std::deque<std::string> lines;
    EXPECT_GT(receiver.drain_into(lines), 0u);
    ServerWatch watch(25565);
    std::vector<LocalServerEvent> events;
    for (std::string& line : lines) watch.on_line(std::move(line), events);
    EXPECT_TRUE(watch.ready());
}

TEST(LocalServerWatch, AFloodingServerCostsABoundedQueueAndAShortFailureText) {
    const std::filesystem::path dir = std::filesystem::temp_directory_path() /
                                      ("zarn-flood-" + std::to_string(::testing::UnitTest::GetInstance()->random_seed()));
    std::filesystem::create_directories(dir);
    constexpr int kLines = 1'000'000;
    ProcessOptions options;
    options.program = "/bin/sh";
    // The stack trace floods standard error and closes it before the last line goes to
    // standard output, so the test can read the two pipes one after the other: the last
    // line the watcher sees is the server's own, whatever the threads' order would be.
    options.args = {"-c", "yes '[Server thread/ERROR]: tick mislukt' 2>/dev/null | head -n " + std::to_string(kLines) +
                              " 2>/dev/null & yes '\tat plugin.Tick.run(Tick.java:1)' | head -n " +
                              std::to_string(kLines) + " >&2; exec 2>&-; wait; echo 'laatste woorden'; exit 3"};
    options.stdin_mode = StdioMode::Null;
    options.stdout_mode = options.stderr_mode = StdioMode::Pipe;
    Result<ChildProcess> started = process_start(options);
    // Stops before any thread exists; a failed ASSERT later, with a thread still joinable, would
    // end the whole program.
    ASSERT_TRUE(started.ok()) << started.error().message;
    auto child = std::make_shared<SharedChild>();
    child->process = std::move(started).value();
    auto flags = std::make_shared<LocalServerFlags>();
    auto [line_sender, line_receiver] = server_line_channel();
    auto [event_sender, event_receiver] = channel_new<LocalServerEvent>();
    // Taken before the watcher starts, so it cannot complete a pass until the test lets go.
    std::unique_lock hold(child->mutex);
    std::thread err(server_output_reader, std::move(child->process.stderr_pipe), line_sender);
    // Returns because the script closes standard error before its wait. Otherwise the shell would
    // keep that pipe open while waiting for the standard output flood, which has no reader yet,
    // and both sides would hang.
    err.join();
    std::thread out(server_output_reader, std::move(child->process.stdout_pipe), line_sender);
    // Each reader thread got its own copy of the sender. With the test's copy gone, the last one
    // disappears when the output reader ends, and no sender is left to keep the channel open.
    line_sender.reset();
    WorldEntry world;
    world.saves_folder = dir;
    world.folder = "w";
    std::thread watcher(local_server_watch, WatchSetup{child, flags, std::move(line_receiver), std::move(event_sender),
                                                       1, dir / "server.pid", world, PlayerUuid{}});
    // Joined before the unlock, so all output has been sent while the watcher was held. This
    // relies on sends that do not wait for room in a full queue.
    out.join();
    hold.unlock();
    watcher.join();
    EXPECT_TRUE(flags->exited.load());
    // The watcher has finished by now, so polling until empty collects all its events without
    // waiting.
    std::vector<LocalServerEvent> events;
    while (std::optional<LocalServerEvent> event = event_receiver.poll()) events.push_back(std::move(*event));
    ASSERT_FALSE(events.empty());
    const std::string& text = events.back().text;
    EXPECT_EQ(events.back().kind, Kind::Failed);
    // The watcher saw at most two queues' worth of the flood; the rest was dropped and counted.
    const std::string head = "De server is gestopt. Laatste regels:\n\xE2\x80\xA6 ";
    ASSERT_TRUE(text.starts_with(head)) << text;
    // std::stoull stops at the first character that is not a digit, so the words after the number
    // do no harm.
    const uint64_t skipped = std::stoull(text.substr(head.size()));
    EXPECT_GE(skipped, 2u * kLines - 2 * kQueuedLines);
    // Two floods of 1,000,000 lines make 2,000,000. The final words are one line more and must not
    // be among those dropped.
    EXPECT_LE(skipped, 2u * kLines);
    // The stack-trace lines (TAB first) are passed over; what the server said last stays.
    EXPECT_TRUE(text.ends_with("\nlaatste woorden")) << text;
    // Millions of lines must still end in a message short enough to show.
    EXPECT_LT(text.size(), 300u);
    std::filesystem::remove_all(dir);
}
#endif

}  // namespace

