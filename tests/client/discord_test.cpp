// Discord rich presence: the activity the game builds, the frames and payloads byte for
// byte, and the presence thread against a fake Discord (tests/tools/fake_discord.py)
// on a Unix socket, with the thread's 15-second wait swapped for a short one.
#include <gtest/gtest.h>

#include <atomic>
#include <filesystem>
#include <fstream>
#include <mutex>
#include <sstream>
#include <thread>

#include "base/utf8.h"
#include "client/discord_activity.h"
#include "client/discord_ipc.h"
#include "client/discord_presence.h"
#include "client/discord_product.h"
#include "client/frame_loop.h"
#include "client/game_process_fixture.h"
#include "client/game_log.h"
#include "platform/clock.h"
#include "platform/random.h"
#include "support/file_text.h"
#include "support/platform_skip.h"
#include "support/scripted_peer.h"
#include "support/x_display.h"
#include "support/x_tools.h"
#include "support/test_paths.h"

namespace {

// The presence thread runs inside the test process in these tests, so the expected commands carry
// this process's id. The whole-game test at the end checks the child's id instead.
const std::string kPid = std::to_string(process_current_id());

std::string button() {
    return std::string(R"("buttons":[{"label":"Zarn downloaden","url":")") + kDiscordDownloadUrl + R"("}])";
}

// The members stand in alphabetical order, as the payload is compared byte for byte.
// `details_and_state` must end with its own comma or be empty, since the timestamps follow it
// directly. The start is a bare number, not a string.
std::string activity_json(std::string_view details_and_state, uint64_t start) {
    return R"({"assets":{"large_image":"zarn-logo-1024","large_text":"Zarn Client"},)" + button() + "," +
           std::string(details_and_state) + R"("timestamps":{"start":)" + std::to_string(start) + "}}";
}

// The activity goes in as raw JSON, so passing "null" yields a JSON null, which is the command
// that clears the status. The pid is a number, while the nonce is quoted.
std::string command_json(uint64_t nonce, const std::string& activity) {
    return R"({"args":{"activity":)" + activity + R"(,"pid":)" + kPid + R"(},"cmd":"SET_ACTIVITY","nonce":")" +
           std::to_string(nonce) + R"("})";
}

TEST(DiscordPayload, HandshakeAndActivityAreSortedCompactJson) {
    EXPECT_EQ(discord_handshake_payload(kDiscordApplicationId),
              std::string(R"({"client_id":")") + kDiscordApplicationId + R"(","v":1})");
    EXPECT_EQ(std::string(kDiscordApplicationId).size(), 19u);
    EXPECT_TRUE(std::string(kDiscordDownloadUrl).starts_with("https://"));

    struct Case {
        DiscordActivity activity;
        std::string members;  // details and state as they appear, each followed by a comma
    };
    // Each row pairs an activity with the members that must survive in the JSON. An empty state is
    // left out with its key, so the first row has details alone.
    const Case cases[] = {
        {{"In het hoofdmenu", "", 1700000000}, R"("details":"In het hoofdmenu",)"},
        {{"Speelt op a.nl", "Creative", 5}, R"("details":"Speelt op a.nl","state":"Creative",)"},
        // One character (counted as code points, not bytes) is left out; two stay.
        {{"x", "\xC3\xA9", 7}, ""},
        {{"\xC3\xA9\xC3\xA9", "ab", 7}, "\"details\":\"\xC3\xA9\xC3\xA9\",\"state\":\"ab\","},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(discord_set_activity_payload(3, c.activity, process_current_id()),
                  command_json(3, activity_json(c.members, c.activity.start)))
            << c.activity.details;
    }
    // A clear still carries the pid and a nonce; only the activity becomes null.
    EXPECT_EQ(discord_set_activity_payload(12, std::nullopt, process_current_id()), command_json(12, "null"));
}

TEST(DiscordActivity, DetailsFollowTheSceneAndANewTextAloneRestartsTheClock) {
    struct Step {
        DiscordScene scene;
        uint64_t now;
        DiscordActivity expected;
    };
    // The rows run in order over one track, so each expected start depends on the rows before it.
    // Port 25565 is not shown and 25566 is; the row with an empty address and port 0 shows no port
    // either. Modes 0 to 3 read Survival, Creative, Adventure and Spectator, and singleplayer
    // hides the address.
    const Step steps[] = {
        {{false, false, "", 0, 0}, 100, {"In het hoofdmenu", "", 100}},
        {{true, false, "mc.example.net", 25565, 0}, 200, {"Speelt op mc.example.net", "Survival", 200}},
        // Only the game mode changes: the start stays.
        {{true, false, "mc.example.net", 25565, 1}, 300, {"Speelt op mc.example.net", "Creative", 200}},
        {{true, false, "127.0.0.1", 25566, 2}, 400, {"Speelt op 127.0.0.1:25566", "Adventure", 400}},
        {{true, true, "127.0.0.1", 25566, 3}, 500, {"Singleplayer", "Spectator", 500}},
        {{true, false, "", 0, 0}, 600, {"Speelt op ", "Survival", 600}},
        {{false, false, "", 0, 0}, 700, {"In het hoofdmenu", "", 700}},
        {{false, false, "", 0, 0}, 800, {"In het hoofdmenu", "", 700}},
    };
    // The track remembers the last text and its start between calls. With a new track for each
    // step the start would be 300 in the third row instead of 200, and 800 in the last instead of
    // 700.
    DiscordActivityTrack track;
    for (const Step& step : steps) {
        EXPECT_EQ(discord_activity_build(step.scene, track, step.now), step.expected) << step.now;
    }
}

TEST(DiscordActivity, OnlyAChangeIsHandedToTheThread) {
    // The test keeps the receiving end itself, with no thread running, so it can count exactly
    // what the updates put on the channel.
    auto [sender, receiver] = channel_new<DiscordMessage>();
    DiscordPresence presence{sender, std::nullopt};
    const DiscordActivity menu{"In het hoofdmenu", "", 1};
    const DiscordActivity menu_later{"In het hoofdmenu", "", 2};
    // Six updates leave four messages. The second menu and the second clear repeat what was handed
    // last and are dropped. A different start alone counts as a change, and after a clear the same
    // activity is handed over again.
    for (const DiscordMessage& message : {DiscordMessage(menu), DiscordMessage(menu), DiscordMessage(menu_later),
                                          DiscordMessage(), DiscordMessage(), DiscordMessage(menu_later)}) {
        discord_activity_update(presence, message);
    }
    std::vector<DiscordMessage> handed;
    while (auto message = receiver.poll()) handed.push_back(*message);
    EXPECT_EQ(handed, (std::vector<DiscordMessage>{menu, menu_later, std::nullopt, menu_later}));

    // A thread that has ended: the send fails without a word.
    receiver.close();
    // The menu differs from the last activity handed over, so this update is not dropped as a
    // repeat and really meets the closed channel.
    discord_activity_update(presence, menu);
}

// Reads frames out of a byte string, as the endpoint would deliver them.
DiscordReadExact reader_over(const std::string& bytes) {
    // The position lives on the heap so that copies of the returned function advance together. The
    // bytes are captured by value, which lets callers pass a temporary string.
    auto at = std::make_shared<size_t>(0);
    return [bytes, at](std::span<uint8_t> out) -> Result<void> {
        // A read is all or nothing: when too few bytes remain it fails without copying any or
        // moving the position.
        if (bytes.size() - *at < out.size()) return unexpected_eof();
        std::copy_n(bytes.data() + *at, out.size(), out.data());
        *at += out.size();
        return {};
    };
}

// Builds the eight-byte frame head: opcode first, then payload length, both with the lowest byte
// first. head(1, 7) gives 01 00 00 00 07 00 00 00.
std::string head(uint32_t opcode, uint32_t length) {
    std::string bytes(8, '\0');
    for (int i = 0; i < 4; ++i) {
        // The cast keeps the low eight bits of the shifted value, so the length 0x100001 becomes
        // 01 00 10 00.
        bytes[i] = static_cast<char>(opcode >> (8 * i));
        bytes[4 + i] = static_cast<char>(length >> (8 * i));
    }
    return bytes;
}

TEST(DiscordIpc, FramesRoundTripAndBadInputIsAnError) {
    const std::vector<uint8_t> written = discord_ipc_write(1, "{\"a\":1}");
    EXPECT_EQ(std::string(written.begin(), written.end()), head(1, 7) + "{\"a\":1}");
    Result<DiscordFrame> back = discord_ipc_read(reader_over(std::string(written.begin(), written.end())));
    ASSERT_TRUE(back);
    EXPECT_EQ(back->opcode, 1u);
    EXPECT_EQ(back->payload, "{\"a\":1}");

    // The largest payload is read; one byte more is refused before it is read.
    Result<DiscordFrame> largest = discord_ipc_read(reader_over(head(1, 0x100000) + std::string(0x100000, 'x')));
    ASSERT_TRUE(largest);
    EXPECT_EQ(largest->payload.size(), 0x100000u);

    struct Bad {
        std::string bytes;
        std::string error;
    };
    // The two oversized heads have no payload behind them. A reader that tried the payload before
    // checking the length would report the end of input, so the message proves the order. The
    // other rows stop inside the payload, inside the head, and before the first byte.
    const Bad bad[] = {
        {head(1, 0x100001), "te groot bericht van Discord"},
        {head(1, 0xFFFFFFFF), "te groot bericht van Discord"},
        {head(1, 10) + "abc", kUnexpectedEofMessage},
        {head(1, 0).substr(0, 5), kUnexpectedEofMessage},
        {"", kUnexpectedEofMessage},
    };
    for (const Bad& b : bad) {
        Result<DiscordFrame> frame = discord_ipc_read(reader_over(b.bytes));
        ASSERT_FALSE(frame) << b.error;
        EXPECT_EQ(frame.error().message, b.error);
    }

    // FF can never occur in UTF-8, and C3 needs a continuation byte that "(" is not. Each becomes
    // one replacement character of three bytes while "(" stays, so six bytes received turn into
    // ten. The length in the head counts the bytes before this replacement.
    Result<DiscordFrame> broken = discord_ipc_read(reader_over(head(1, 6) + "ok\xFF\xC3(!"));
    ASSERT_TRUE(broken);
    EXPECT_EQ(broken->payload, "ok\xEF\xBF\xBD\xEF\xBF\xBD(!");
}

// A folder for the endpoints and the log of one test, the log redirected into it and
// what would have gone to standard output kept.
struct PresenceRig {
    std::filesystem::path folder;
    std::filesystem::path log;
    // Shared with the log callback, which holds its own copy of the pointer and so does not depend
    // on the rig's address.
    std::shared_ptr<std::string> printed = std::make_shared<std::string>();
    std::shared_ptr<std::vector<std::chrono::milliseconds>> waits =
        std::make_shared<std::vector<std::chrono::milliseconds>>();
    // Guards `waits`, which the presence thread appends to while the test reads it.
    std::shared_ptr<std::mutex> waits_mutex = std::make_shared<std::mutex>();
    ChannelSender<DiscordMessage> sender;
    ChannelReceiver<DiscordMessage> receiver;
    std::thread thread;
    GameLogTarget log_before;  // put back when the rig ends

    // The channel exists from here on, so a test can queue messages before it calls start(). Six
    // random bytes give twelve hex digits, which keep the folders of tests running side by side
    // apart.
    PresenceRig() {
        std::tie(sender, receiver) = channel_new<DiscordMessage>();
        uint8_t bytes[6] = {};
        (void)os_random_bytes(bytes);
        std::string name = "zarn-discord-";
        for (uint8_t b : bytes) name += "0123456789abcdef"[b >> 4], name += "0123456789abcdef"[b & 15];
        folder = std::filesystem::temp_directory_path() / name;
        std::filesystem::create_directories(folder);
        log = folder / "tovi.log";
        log_before = game_log_redirect({log.string(), [printed = printed](std::string_view text) { *printed += text; }});
    }
    // The thread must have ended before the log target is put back and the folder removed, or it
    // could still write to either. Removal uses the error-code form so that a failure does not
    // throw from the destructor.
    ~PresenceRig() {
        stop();
        game_log_redirect(std::move(log_before));
        std::error_code ignored;
        std::filesystem::remove_all(folder, ignored);
    }

    std::string path(int i) const { return (folder / ("discord-ipc-" + std::to_string(i))).string(); }

    // The thread over the ten endpoints of the folder; its wait is a short real one,
    // and the time it asked for is recorded. What was sent before reaches the thread
    // as waiting on its channel.
    void start(std::chrono::milliseconds wait = std::chrono::milliseconds(20)) {
        // Only the endpoint paths and the wait are replaced; the rest of the setup stays at its
        // defaults.
        DiscordThreadSetup setup = discord_setup_default(kDiscordApplicationId);
        setup.pipe_paths.clear();
        for (int i = 0; i < 10; ++i) setup.pipe_paths.push_back(path(i));
        setup.wait = [waits = waits, mutex = waits_mutex, wait](ChannelReceiver<DiscordMessage>& receiver,
                                                                 std::chrono::milliseconds asked) {
            {
                // The lock covers the recording alone. Holding it through the receive below would
                // make wait_count() block for as long as the thread waits.
                std::lock_guard lock(*mutex);
                waits->push_back(asked);
            }
            return receiver.receive_for(wait);
        };
        // The receiver moves into the thread, so a rig can be started only once.
        thread = std::thread(discord_thread_main, std::move(setup), std::move(receiver));
    }

    size_t wait_count() {
        std::lock_guard lock(*waits_mutex);
        return waits->size();
    }

    // Drops the game's handle and waits for the thread to notice.
    void stop() {
        // The thread ends when the channel has no sender left. A copy of the sender kept elsewhere
        // would leave the join below waiting. The joinable check lets a test call stop() itself
        // before the destructor does, or never start the thread.
        sender.reset();
        if (thread.joinable()) thread.join();
    }

    // ASSERT_TRUE returns from this function only; after a failed send the test is marked failed
    // but runs on.
    void send(const DiscordMessage& message) { ASSERT_TRUE(sender.send(message)); }
};

struct FakeDiscord {
    ChildProcess child;

    FakeDiscord() = default;
    // Declaring a destructor suppresses the implicit move constructor, and start_fake_discord
    // needs one to return the peer in an optional.
    FakeDiscord(FakeDiscord&&) = default;

    ~FakeDiscord() {
        // An id of -1 means there is no process to end, and a child with a known exit code has
        // already been waited for. A moved-from object must fail this test too, or it would kill
        // the process its new owner holds.
        if (child.id != -1 && !child.exit_code) {
            (void)process_kill(child);
            (void)process_wait(child);
        }
    }

    // The next line the peer printed; empty once it has ended.
    std::string line() {
        // Reading one byte at a time never takes anything beyond the newline, so the next call
        // starts at the next line. The call blocks until a line is complete. A read error counts
        // as the end, and an unfinished last line is returned as it stands.
        std::string text;
        uint8_t byte = 0;
        for (;;) {
            Result<size_t> n = child.stdout_pipe.read(std::span<uint8_t>(&byte, 1));
            if (!n || n.value() == 0 || byte == '\n') return text;
            text += static_cast<char>(byte);
        }
    }

    // Ends the peer at once: its endpoint stops answering, its connection closes.
    void kill() {
        (void)process_kill(child);
        (void)process_wait(child);
    }
};

// Each failure is recorded here and yields an empty optional, so callers need only assert that
// they got a peer.
std::optional<FakeDiscord> start_fake_discord(const std::string& path, const std::string& script) {
    std::optional<std::string> python = find_program("python3");
    if (!python) {
        ADD_FAILURE() << "python3 not found";
        return std::nullopt;
    }
    ProcessOptions options;
    options.program = *python;
    options.args = {test_source_path("/tests/tools/fake_discord.py"), "--path", path, "--script", script,
                    "--seconds", "30"};
    options.stdin_mode = StdioMode::Null;
    options.stdout_mode = StdioMode::Pipe;
    Result<ChildProcess> child = process_start(options);
    if (!child) {
        ADD_FAILURE() << child.error().message;
        return std::nullopt;
    }
    FakeDiscord peer;
    peer.child = std::move(child.value());
    // The first line blocks until the peer reports itself, so the thread does not search before
    // the peer is up. On any other line, `peer` goes out of scope and its destructor ends the
    // child.
    if (peer.line() != "ready") {
        ADD_FAILURE() << "the fake Discord did not start";
        return std::nullopt;
    }
    return peer;
}

// The peer prints what it received as a word, the opcode and the payload. The handshake has opcode
// 0; the commands after it have opcode 1.
const std::string kHandshakeLine =
    std::string("HANDSHAKE 0 {\"client_id\":\"") + kDiscordApplicationId + "\",\"v\":1}";

TEST(DiscordThread, ShakesHandsThenSendsEachActivityInOrderWithRisingNonces) {
    ZARN_SKIP_ON_WINDOWS("the fake Discord is a Linux program on a Unix socket");
    PresenceRig rig;
    // Endpoints 0 to 3 do not exist here, so the thread has to pass over them to reach the fifth
    // name.
    std::optional<FakeDiscord> peer = start_fake_discord(rig.path(4), "ready");
    ASSERT_TRUE(peer);
    // What the game handed before the thread found Discord: only the newest is sent.
    const DiscordActivity menu{"In het hoofdmenu", "", 1700000000};
    const DiscordActivity survival{"Speelt op 127.0.0.1:25566", "Survival", 1700000100};
    const DiscordActivity creative{"Speelt op 127.0.0.1:25566", "Creative", 1700000100};
    // Both messages are queued before the thread starts. The one reading "oud" must never reach
    // the peer, and the menu going out with nonce 1 shows that the skipped message used up no
    // number.
    rig.send(DiscordActivity{"oud", "", 1});
    rig.send(menu);
    rig.start();

    EXPECT_EQ(peer->line(), kHandshakeLine);
    EXPECT_EQ(peer->line(), "FRAME 1 " + command_json(1, activity_json(R"("details":"In het hoofdmenu",)", menu.start)));
    const uint64_t nonce = 1;
    // With the connection up nothing is skipped: these three go out separately with nonces 2, 3
    // and 4, although they were sent back to back.
    rig.send(survival);
    rig.send(creative);
    rig.send(std::nullopt);
    EXPECT_EQ(peer->line(),
              "FRAME 1 " + command_json(nonce + 1, activity_json(
                  R"("details":"Speelt op 127.0.0.1:25566","state":"Survival",)", survival.start)));
    EXPECT_EQ(peer->line(),
              "FRAME 1 " + command_json(nonce + 2, activity_json(
                  R"("details":"Speelt op 127.0.0.1:25566","state":"Creative",)", creative.start)));
    EXPECT_EQ(peer->line(), "FRAME 1 " + command_json(nonce + 3, "null"));

    // Nothing is sent on the way out: the peer only sees the connection close.
    rig.stop();
    EXPECT_EQ(peer->line(), "CLOSED");
    // The comparison is exact, so one connection writes one line and the activities themselves
    // write none.
    EXPECT_EQ(file_text(rig.log), "Discord: verbonden, status staat aan\n");
    EXPECT_EQ(*rig.printed, "");
}

TEST(DiscordThread, AfterDiscordGoesAwayTheNewestActivityFollowsTheNextHandshakeWithTheNextNonce) {
    ZARN_SKIP_ON_WINDOWS("the fake Discord is a Linux program on a Unix socket");
    PresenceRig rig;
    std::optional<FakeDiscord> peer = start_fake_discord(rig.path(0), "drop");
    ASSERT_TRUE(peer);
    rig.send(DiscordActivity{"In het hoofdmenu", "", 9});
    rig.start();
    EXPECT_EQ(peer->line(), kHandshakeLine);
    EXPECT_EQ(peer->line(), "FRAME 1 " + command_json(1, activity_json(R"("details":"In het hoofdmenu",)", 9)));
    // Discord closed after answering. The next activity meets the closed endpoint
    // (its nonce is spent), the thread finds Discord again, shakes hands and sends it.
    rig.send(DiscordActivity{"Singleplayer", "Survival", 10});
    EXPECT_EQ(peer->line(), kHandshakeLine);
    // Nonce 1 was delivered and 2 went to the closed endpoint, so the same activity arrives again
    // under 3. Numbering does not restart with a new connection.
    EXPECT_EQ(peer->line(), "FRAME 1 " + command_json(3, activity_json(
        R"("details":"Singleplayer","state":"Survival",)", 10)));
    rig.stop();
    // One line for each handshake that succeeded; losing the connection in between leaves no line
    // of its own.
    EXPECT_EQ(file_text(rig.log), "Discord: verbonden, status staat aan\nDiscord: verbonden, status staat aan\n");
}

TEST(DiscordThread, ARefusedActivityIsLoggedAndTheConnectionStays) {
    ZARN_SKIP_ON_WINDOWS("the fake Discord is a Linux program on a Unix socket");
    PresenceRig rig;
    std::optional<FakeDiscord> peer = start_fake_discord(rig.path(9), "error");
    ASSERT_TRUE(peer);
    rig.start();
    EXPECT_EQ(peer->line(), kHandshakeLine);
    // Nothing has been handed over yet, and still a command follows the handshake: a clear with
    // nonce 1.
    EXPECT_EQ(peer->line(), "FRAME 1 " + command_json(1, "null"));
    rig.send(DiscordActivity{"In het hoofdmenu", "", 3});
    // The same connection carries the next command: no second handshake.
    EXPECT_EQ(peer->line(), "FRAME 1 " + command_json(2, activity_json(R"("details":"In het hoofdmenu",)", 3)));
    // Joining the thread first makes sure that the refusal of the second command has been read and
    // logged before the file is compared.
    rig.stop();
    EXPECT_EQ(peer->line(), "CLOSED");
    // The text stops just after the quote that opens the nonce, so the check below can append 1 or
    // 2 and the closing characters. The backslashes are part of the logged JSON, as this is a raw
    // string.
    const std::string refusal =
        R"(Discord weigert de status: {"cmd":"SET_ACTIVITY","data":{"code":4000,"message":"child \"activity\" fails"},"evt":"ERROR","nonce":")";
    EXPECT_EQ(file_text(rig.log), "Discord: verbonden, status staat aan\n" + refusal + "1\"}\n" + refusal + "2\"}\n");
    EXPECT_EQ(*rig.printed, "");
}

// Frame heads contain zero bytes, which a command-line argument cannot carry, so raw replies go to
// the peer as hex. The loop variable is unsigned because a negative char would index outside the
// digits.
std::string hex(const std::string& bytes) {
    std::string out;
    for (unsigned char c : bytes) out += "0123456789abcdef"[c >> 4], out += "0123456789abcdef"[c & 15];
    return out;
}

TEST(DiscordThread, ABadHandshakeReplyIsLoggedAndTheSearchStartsAgain) {
    ZARN_SKIP_ON_WINDOWS("the fake Discord is a Linux program on a Unix socket");
    struct Case {
        std::string script;
        std::string log;
    };
    // The raw replies are built by hand. One head promises 40 bytes and brings 14, which ends as a
    // cut-off read. A payload that merely begins with READY is no valid answer, and bytes that are
    // not UTF-8 reach the log as replacement characters.
    const Case cases[] = {
        {"wrong", R"(Discord: onverwacht antwoord op de handdruk: {"cmd":"DISPATCH","evt":"NOPE"})"},
        {"big", "Discord: handdruk mislukt: te groot bericht van Discord"},
        {"raw:" + hex(head(1, 0xFFFFFFFF)), "Discord: handdruk mislukt: te groot bericht van Discord"},
        {"raw:" + hex(head(1, 40) + "{\"evt\":\"READY\""), std::string("Discord: handdruk mislukt: ") + kUnexpectedEofMessage},
        {"raw:" + hex(head(0, 7) + "READY\xFF\xFE"), "Discord: onverwacht antwoord op de handdruk: READY\xEF\xBF\xBD\xEF\xBF\xBD"},
        {"raw:" + hex(head(1, 4) + "\xC0\xAFok"), "Discord: onverwacht antwoord op de handdruk: \xEF\xBF\xBD\xEF\xBF\xBDok"},
    };
    for (const Case& c : cases) {
        // A new rig for each case gives it an empty log and a thread that has not connected
        // before.
        PresenceRig rig;
        std::optional<FakeDiscord> peer = start_fake_discord(rig.path(2), c.script);
        ASSERT_TRUE(peer);
        rig.start();
        EXPECT_EQ(peer->line(), kHandshakeLine) << c.script;
        // Back to searching: after the wait the same endpoint is tried again.
        EXPECT_EQ(peer->line(), kHandshakeLine) << c.script;
        rig.stop();
        peer->kill();
        const std::string log = file_text(rig.log);
        // Only the beginning is compared, because the thread may have gone round a third time
        // before it was stopped. The same line twice shows that each failed handshake is logged.
        EXPECT_TRUE(log.starts_with(c.log + "\n" + c.log + "\n")) << c.script << ": " << log;
        EXPECT_TRUE(text_is_utf8(log));
        EXPECT_EQ(*rig.printed, "");
    }
}

TEST(DiscordThread, WithoutDiscordTheTenEndpointsAreTriedAfterEachWaitInSilence) {
    ZARN_SKIP_ON_WINDOWS("the fake Discord is a Linux program on a Unix socket");
    PresenceRig rig;
    rig.start();
    // This arrives while no Discord exists, so the thread has to keep it through the failed
    // searches until a handshake succeeds.
    rig.send(DiscordActivity{"Singleplayer", "Creative", 4});
    while (rig.wait_count() < 3) clock_sleep_millis(2);
    // Discord starts on the last of the ten names: the next search finds it.
    std::optional<FakeDiscord> peer = start_fake_discord(rig.path(9), "ready");
    ASSERT_TRUE(peer);
    EXPECT_EQ(peer->line(), kHandshakeLine);
    // The nonce is still 1: searches that find no endpoint use up no numbers.
    EXPECT_EQ(peer->line(), "FRAME 1 " + command_json(1, activity_json(
        R"("details":"Singleplayer","state":"Creative",)", 4)));
    rig.stop();
    {
        std::lock_guard lock(*rig.waits_mutex);
        // The thread asks for its full 15 seconds each time, even though the rig's replacement
        // waits for only 20 milliseconds.
        for (std::chrono::milliseconds asked : *rig.waits) EXPECT_EQ(asked, std::chrono::milliseconds(15000));
    }
    EXPECT_EQ(file_text(rig.log), "Discord: verbonden, status staat aan\n");
}

TEST(DiscordThread, ADiscordThatNeverAnswersHoldsOnlyThePresenceThread) {
    ZARN_SKIP_ON_WINDOWS("the fake Discord is a Linux program on a Unix socket");
    PresenceRig rig;
    std::optional<FakeDiscord> peer = start_fake_discord(rig.path(0), "silent");
    ASSERT_TRUE(peer);
    rig.start();
    EXPECT_EQ(peer->line(), kHandshakeLine);
    // The thread is stuck in its read; the game's hand-overs still return at once.
    DiscordPresence presence{rig.sender, std::nullopt};
    // Every round has a different start, so none is dropped as a repeat and all thousand are
    // really sent to a thread that is not receiving.
    for (uint64_t i = 0; i < 1000; ++i) discord_activity_update(presence, DiscordActivity{"In het hoofdmenu", "", i});
    // This handle holds a second copy of the sender. Both copies must go before the join in
    // stop(), or the channel would stay open and the thread would not end.
    presence = {};
    rig.sender.reset();
    // When Discord ends, the thread sees the closed channel at its next wait.
    peer->kill();
    rig.stop();
    // (A search racing the peer's end may meet its dying endpoint once more.)
    EXPECT_TRUE(file_text(rig.log).starts_with(std::string("Discord: handdruk mislukt: ") + kUnexpectedEofMessage + "\n"));
}

// The frame loop's side: started on the first refresh with the option on, a clear once
// when it is switched off, and the same thread when it comes back on.
TEST(DiscordFrameLoop, TheOptionStartsOneThreadAndSwitchingItOffClearsOnce) {
    constexpr uint64_t kSecond = 1'000'000'000;
    // The fake clock starts well above zero, so subtracting a second from it below cannot wrap the
    // unsigned value.
    uint64_t now = 100 * kSecond;
    uint64_t unix_now = 1700000000;
    int starts = 0;
    auto [sender, receiver] = channel_new<DiscordMessage>();
    FrameIo io;
    io.clock.now_nanos = [&] { return now; };
    // Sleeping and pausing only move the fake clock, the pause by a tenth of a millisecond, so
    // frame pacing takes no real time and a loop waiting for a deadline still reaches it.
    io.clock.sleep_nanos = [&](uint64_t nanos) { now += nanos; };
    io.clock.pause = [&] { now += 100'000; };
    io.pump_events = [](std::vector<WindowEvent>&) {};
    io.client_size = [] { return std::pair<uint32_t, uint32_t>(1280, 720); };
    io.draw_title_backdrop = [](uint32_t, uint32_t) {};
    io.present = [] {};
    io.set_title = [](std::string_view) {};
    io.save_options = [](const GameOptions&) {};
    io.start_presence = [&, sender = sender] {
        ++starts;
        return DiscordPresence{sender, std::nullopt};
    };
    io.unix_seconds = [&] { return unix_now; };
    FrameState state;
    state.stats_timer = now - kSecond;
    state.timing.previous_instant = now;

    // Runs three frames a second apart with the option as given. Both clocks advance before the
    // frame, so the very first one sees Unix time 1700000001.
    auto frames = [&](bool discord) {
        state.options.discord = discord;
        for (int i = 0; i < 3; ++i) {
            now += kSecond;
            unix_now += 1;
            ASSERT_EQ(frame_run(state, io), FrameEnd::Continue);
        }
    };
    frames(true);
    frames(false);
    frames(true);
    // Nine frames with the option on, off and on again start the thread once; the handle from the
    // first start is used again.
    EXPECT_EQ(starts, 1);
    std::vector<DiscordMessage> handed;
    while (auto message = receiver.poll()) handed.push_back(*message);
    const DiscordActivity menu{"In het hoofdmenu", "", 1700000001};
    // The second menu keeps the start 1700000001 although the clock has reached 1700000007 by
    // then, because its text did not change while the option was off.
    EXPECT_EQ(handed, (std::vector<DiscordMessage>{menu, std::nullopt, menu}));
}

// The whole game against the scripted server: once in the world, Discord shows the
// server's address and the game mode the server gave.
using DiscordGame = GameProcessTest;

TEST_F(DiscordGame, PlayingOnTheScriptedServerShowsItsAddressAndTheGameMode) {
    ZARN_SKIP_ON_WINDOWS("drives the window through X11 tools");
    ZARN_SKIP_WITHOUT_DISPLAY();
    ZARN_SKIP_WITHOUT_X_TOOLS();
    // The game is pointed at this folder through XDG_RUNTIME_DIR, so it finds the fake endpoint
    // and not that of a Discord running on the machine.
    const std::filesystem::path runtime = folder_ / "run";
    std::filesystem::create_directories(runtime);
    std::optional<FakeDiscord> discord = start_fake_discord((runtime / "discord-ipc-0").string(), "ready");
    ASSERT_TRUE(discord);
    std::optional<ScriptedPeer> server = start_peer(
        "python3", {test_source_path("/tests/tools/play_scenarios.py"), "play-world", "--seconds", "600", "--ticks", "100"});
    ASSERT_TRUE(server);
    const std::string address = "127.0.0.1:" + std::to_string(server->port);
    auto child = start_game({{"XDG_RUNTIME_DIR", runtime.string()}}, {"play", address, "tester"});
    ASSERT_TRUE(child.ok()) << child.error().message;
    const std::string window = x_wait_for_window(child->id, "Zarn Client");
    ASSERT_FALSE(window.empty()) << "no window appeared";

    EXPECT_EQ(discord->line(), kHandshakeLine);
    const std::string wanted = "\"details\":\"Speelt op " + address + "\",\"state\":\"Creative\",";
    std::string seen;
    // Other activities, such as the menu, may come before the one wanted, so lines are collected
    // until it appears. An empty line means the peer has ended, which keeps the loop from running
    // forever.
    for (std::string line = discord->line(); !line.empty(); line = discord->line()) {
        seen += line + "\n";
        if (line.find(wanted) != std::string::npos) break;
    }
    EXPECT_NE(seen.find(wanted), std::string::npos) << seen;
    // The pid must be that of the game process. The closing brace is part of the search so that a
    // longer number with the same first digits does not match.
    EXPECT_NE(seen.find("\"pid\":" + std::to_string(child->id) + "}"), std::string::npos) << seen;

    x_close_window(window);
    const ProcessOutput output = finish(*child);
    EXPECT_EQ(output.exit_code, 0) << output.err;
    // The log is read after finish() has waited for the game, when it can no longer change. The
    // connection message belongs in that file and must not appear on standard output.
    const std::string log = log_text();
    EXPECT_NE(log.find("Discord: verbonden, status staat aan\n"), std::string::npos) << log;
    EXPECT_EQ(output.out.find("Discord"), std::string::npos) << output.out;
}

}  // namespace
