// The serverbound play senders: every sender's exact packets, the in-play check (a
// checking sender is silent outside the play phase, the others send anyway), the
// chat and creative-slot rules, movement with a pending teleport, the right click's
// sequence counter and arm swing, and the bodies compared with the npm
// minecraft-protocol serializer's own encoding.
//
// The senders write through a real ConnWriter on a loopback socket (play_send_rig.h).
#include <gtest/gtest.h>

#include <atomic>
#include <cstdio>
#include <filesystem>
#include <functional>
#include <map>
#include <string>
#include <thread>
#include <vector>

#include "foundation/json.h"
#include "platform/clock.h"
#include "platform/socket.h"
#include "support/platform_skip.h"
#include "support/wire_ids.h"
#include "play_send_rig.h"
#include "net/play_send.h"
#include "net/conn.h"
#include "net/packet_buffer.h"
#include "net/session.h"
#include "net/session_config.h"
#include "net/session_login.h"
#include "support/test_paths.h"

namespace {

using namespace play_send_rig;

// InPlay marks calls that must send nothing while the in_play flag is off. Always marks the calls
// that get the bare ConnWriter, which send whatever the flag says.
enum class Check { InPlay, Always };

// The id is a plain number and the body excludes it, so a change of either in a sender shows up
// here.
struct ExpectedPacket {
    int32_t id;
    Bytes body;
};

// One call and the packets it must put on the wire, in order. An empty list means that the call
// sends nothing and still reports success, as a blank chat line does.
struct SenderCase {
    const char* name;
    Check check;
    std::function<Result<void>(SenderRig&)> call;
    std::vector<ExpectedPacket> expected;
};

// The empty flag is cleared even for a count of 0, so the creative-slot row with count 0 tests the
// count and not the flag. ItemStack{} serves as the flagged empty stack.
ItemStack stack(uint32_t item_id, int32_t count) {
    ItemStack item;
    item.empty = false;
    item.item_id = item_id;
    item.count = count;
    return item;
}

// Gives the length prefix and the text, for rows whose text is too long or too plain to spell out
// in hex.
Bytes string_body(const std::string& text) {
    PacketBuffer buffer;
    packet_write_string(buffer, text);
    return buffer.bytes;
}

// Built on first use and shared by three tests, so the rows must not depend on or leave behind
// state in the rig. Adjacent hex strings join into one; the gaps mark the fields. Numbers without
// a fixed width are VarInts: 300 is 2 * 128 + 44, low group first with the continue bit, so ac 02.
const std::vector<SenderCase>& sender_cases() {
    static const std::vector<SenderCase> cases = {
        {"attack", Check::InPlay, [](SenderRig& r) { return send_attack(r.sender, 300); }, {{1, from_hex("ac02")}}},
        {"change game mode", Check::InPlay, [](SenderRig& r) { return send_change_game_mode(r.sender, 1); },
         {{5, from_hex("01")}}},
        {"command with blanks around it", Check::InPlay,
         [](SenderRig& r) { return send_chat(r.sender, " \t/gamemode creative \u3000"); },
         {{7, string_body("gamemode creative")}}},
        {"a lone slash", Check::InPlay, [](SenderRig& r) { return send_chat(r.sender, "/"); }, {{7, from_hex("00")}}},
        {"blank chat line", Check::InPlay, [](SenderRig& r) { return send_chat(r.sender, " \t \u00a0 "); }, {}},
        {"empty chat line", Check::InPlay, [](SenderRig& r) { return send_chat(r.sender, ""); }, {}},
        {"command of 300 letters keeps 256 with the slash", Check::InPlay,
         [](SenderRig& r) { return send_chat(r.sender, "/" + std::string(299, 'x')); },
         {{7, string_body(std::string(255, 'x'))}}},
        {"respawn", Check::InPlay, [](SenderRig& r) { return send_respawn(r.sender); }, {{12, from_hex("00")}}},
        {"suggestion request keeps the text as given", Check::InPlay,
         [](SenderRig& r) { return send_command_suggestion_request(r.sender, 1, " /tp"); },
         {{15, from_hex("0104202f7470")}}},
        {"suggestion request cut to 32500 characters", Check::InPlay,
         [](SenderRig& r) { return send_command_suggestion_request(r.sender, 7, std::string(40000, 'a')); },
         {{15, [] {
               // The braces make one byte, the request number 7, and not a buffer of seven bytes.
               Bytes body{7};
               Bytes text = string_body(std::string(32500, 'a'));
               body.insert(body.end(), text.begin(), text.end());
               return body;
           }()}}},
        {"container button", Check::Always, [](SenderRig& r) { return send_container_button(*r.sender.conn_writer, 2, 3); },
         {{17, from_hex("0203")}}},
        {"container click with an empty changed slot", Check::InPlay,
         [](SenderRig& r) {
             // In a click a filled slot is a 1, the item id, the count and two zero counts for its
             // patch: 812 = 6 * 128 + 44 gives 01 ac06 40 00 00. An empty slot is a single 0. The
             // creative packet differs: there the count comes first and stands in for the presence
             // flag.
             const std::vector<ChangedSlot> changed = {{3, stack(812, 64)}, {4, ItemStack{}}};
             return send_container_click(r.sender, 0, 1, 5, 0, 0, changed, stack(1, 2));
         },
         // window 0, state 1, slot 5, button 0, mode 0, 2 changed: slot 3 = 812 x64,
         // slot 4 empty; carried 1 x2.
         {{18, from_hex("00" "01" "0005" "00" "00" "02" "0003" "01ac06400000" "0004" "00" "0101020000")}}},
        {"container click, negative ids and slot -999", Check::InPlay,
         [](SenderRig& r) { return send_container_click(r.sender, -1, 70000, -999, 255, 4, {}, ItemStack{}); },
         {{18, from_hex("ffffffff0f" "f0a204" "fc19" "ff" "04" "00" "00")}}},
        {"close container", Check::InPlay, [](SenderRig& r) { return send_close_container(r.sender, 5); },
         {{19, from_hex("05")}}},
        {"place recipe", Check::Always, [](SenderRig& r) { return send_place_recipe(*r.sender.conn_writer, 1, 300, true); },
         {{39, from_hex("01ac0201")}}},
        {"player action, face -Y, x -1 y 64 z 1", Check::InPlay,
         [](SenderRig& r) { return send_player_action(r.sender, PlayerActionCode::StartDigging, BlockPosition{-1, 64, 1}, 2, 7); },
         {{41, from_hex("00" "ffffffc000001040" "00" "07")}}},
        {"player action, face above 5 counts as +Z", Check::InPlay,
         [](SenderRig& r) { return send_player_action(r.sender, PlayerActionCode::ReleaseUseItem, BlockPosition{0, 0, 0}, 9, 0); },
         {{41, from_hex("06" "0000000000000000" "03" "00")}}},
        {"player action, extreme coordinates", Check::InPlay,
         [](SenderRig& r) { return send_player_action(r.sender, PlayerActionCode::AbortDigging, BlockPosition{33554431, -2048, -33554432}, 0, 300); },
         // x 0x1FFFFFF, z 0x2000000, y 0x800
         {{41, from_hex("02" "7fffffe000000800" "04" "ac02")}}},
        {"player command", Check::InPlay, [](SenderRig& r) { return send_player_command(r.sender, 42, 1); },
         {{42, from_hex("2a0100")}}},
        {"player input", Check::InPlay,
         [](SenderRig& r) {
             // One bit per key: forward 0x01, jump 0x10 and sprint 0x40 add up to 0x51.
             PlayerInput input;
             input.forward = input.jump = input.sprint = true;
             return send_player_input(r.sender, input);
         },
         {{43, from_hex("51")}}},
        {"player input, every key", Check::InPlay,
         [](SenderRig& r) { return send_player_input(r.sender, PlayerInput{true, true, true, true, true, true, true}); },
         {{43, from_hex("7f")}}},
        {"recipe book settings", Check::Always,
         [](SenderRig& r) { return send_recipe_book_settings(*r.sender.conn_writer, 2, true, false); },
         {{47, from_hex("020100")}}},
        {"select trade", Check::Always, [](SenderRig& r) { return send_select_trade(*r.sender.conn_writer, 3); },
         {{52, from_hex("03")}}},
        {"set held item", Check::InPlay, [](SenderRig& r) { return send_set_held_item(r.sender, 4); },
         {{54, from_hex("0004")}}},
        {"creative hotbar slot 8 is slot 44", Check::InPlay,
         [](SenderRig& r) { return send_creative_hotbar_slot(r.sender, 8, 812); }, {{57, from_hex("002c01ac060000")}}},
        {"creative slot, empty stack thrown out", Check::InPlay,
         [](SenderRig& r) { return send_creative_slot(r.sender, -1, ItemStack{}); }, {{57, from_hex("ffff00")}}},
        {"creative slot, count 0 is empty", Check::InPlay,
         [](SenderRig& r) { return send_creative_slot(r.sender, 9, stack(5, 0)); }, {{57, from_hex("000900")}}},
        {"creative slot, stack without a patch", Check::InPlay,
         [](SenderRig& r) { return send_creative_slot(r.sender, 36, stack(812, 64)); },
         {{57, from_hex("0024" "40" "ac06" "0000")}}},
        {"creative slot, patch rebuilt with lengths", Check::InPlay,
         [](SenderRig& r) {
             // Received components carry no length, sent ones do. So 03 05 becomes 03 01 05, and
             // 02 ac02 becomes 02 02 ac02, since 300 takes two bytes. The counts in front and the
             // removed type at the end stay as they are.
             ItemStack item = stack(812, 1);
             // added: damage 5, max damage 300; removed: type 4
             item.raw_patch = from_hex("0201" "0305" "02ac02" "04");
             return send_creative_slot(r.sender, 36, item);
         },
         {{57, from_hex("0024" "01" "ac06" "0201" "030105" "0202ac02" "04")}}},
        {"creative slot, unreadable component drops the patch", Check::InPlay,
         [](SenderRig& r) {
             // Without knowing the type, the sender cannot tell where the component ends. It then
             // sends the stack with an empty patch, 0000, and does not drop the whole packet.
             ItemStack item = stack(812, 1);
             item.raw_patch = from_hex("0100" "7a00");  // type 122 does not exist
             return send_creative_slot(r.sender, 36, item);
         },
         {{57, from_hex("0024" "01" "ac06" "0000")}}},
        {"use item", Check::InPlay, [](SenderRig& r) { return send_use_item(r.sender, 5, 90.0f, -45.0f); },
         {{67, from_hex("00" "05" "42b40000" "c2340000")}}},
        {"movement, position and rotation, then tick end", Check::InPlay,
         [](SenderRig& r) {
             // The first two booleans become flag bits 1 and 2, here 02. The third says that the
             // position is to be sent and the fourth the rotation; together they choose the
             // packet: both give 31, position alone 30, rotation alone 32, neither 33. The tick
             // end, 13, follows in each case.
             return send_movement(r.handles, MovementUpdate{1.5, 64, -2.25, 90.0f, -12.5f, false, true, true, true});
         },
         {{31, from_hex("3ff8000000000000" "4050000000000000" "c002000000000000" "42b40000" "c1480000" "02")},
          {13, {}}}},
        {"movement, position only", Check::InPlay,
         [](SenderRig& r) {
             // The rotation is filled in but its boolean is off, so yaw and pitch must not appear
             // in the body.
             return send_movement(r.handles, MovementUpdate{1.5, 64, -2.25, 90.0f, -12.5f, true, false, true, false});
         },
         {{30, from_hex("3ff8000000000000" "4050000000000000" "c002000000000000" "01")}, {13, {}}}},
        {"movement, rotation only", Check::InPlay,
         [](SenderRig& r) {
             // The position is filled in but not marked to be sent, so the body holds two floats
             // and the flags, 03 for both bits.
             return send_movement(r.handles, MovementUpdate{1.5, 64, -2.25, 90.0f, -12.5f, true, true, false, true});
         },
         {{32, from_hex("42b40000" "c1480000" "03")}, {13, {}}}},
        {"movement, flags only", Check::InPlay,
         [](SenderRig& r) { return send_movement(r.handles, MovementUpdate{0, 0, 0, 0, 0, true, false, false, false}); },
         {{33, from_hex("01")}, {13, {}}}},
        {"movement without an update", Check::InPlay,
         [](SenderRig& r) { return send_movement(r.handles, std::nullopt); }, {{13, {}}}},
        {"movement while a teleport waits", Check::InPlay,
         [](SenderRig& r) {
             // A count above 0 means a teleport is still pending. The movement is then held back
             // although it carries a position and a rotation, but the tick end still goes out.
             r.handles.pending_teleports->store(1);
             Result<void> result =
                 send_movement(r.handles, MovementUpdate{1, 2, 3, 4, 5, true, false, true, true});
             // The rig is shared by the rows, so the count must go back to 0 or a later movement
             // on it would be held back too. The result is kept first so the reset cannot be
             // skipped by the return.
             r.handles.pending_teleports->store(0);
             return result;
         },
         {{13, {}}}},
    };
    return cases;
}

// The size check comes first because the loop indexes both lists. A failed ASSERT leaves only this
// helper, so the calling test goes on with its next row. Bodies are compared as hex to make a
// mismatch readable.
void expect_packets(const std::vector<ReceivedPacket>& got, const std::vector<ExpectedPacket>& expected,
                    const std::string& name) {
    ASSERT_EQ(got.size(), expected.size()) << name;
    for (size_t i = 0; i < got.size(); ++i) {
        EXPECT_EQ(got[i].id, expected[i].id) << name << " packet " << i;
        EXPECT_EQ(to_hex(got[i].body), to_hex(expected[i].body)) << name << " packet " << i;
    }
}

TEST(PlaySend, EverySenderInPlay) {
    // A new rig is already in play: no flag is set here, yet the InPlay rows expect their packets.
    SenderRig rig = SenderRig::make();
    for (const SenderCase& row : sender_cases()) {
        Result<void> result = row.call(rig);
        EXPECT_TRUE(result.ok()) << row.name;
        // Calling sent() after each row reads up to the marker, so a surplus packet is blamed on
        // the row that sent it and does not leak into the next.
        expect_packets(rig.sent(), row.expected, row.name);
    }
}

TEST(PlaySend, OutsideThePlayPhaseOnlyTheUncheckedSendersSend) {
    SenderRig rig = SenderRig::make();
    rig.handles.in_play->store(false);  // a reconfiguration
    // The same rows and calls as in play. For InPlay rows the expected list becomes empty, but the
    // result must still be ok: being silent is not an error.
    for (const SenderCase& row : sender_cases()) {
        Result<void> result = row.call(rig);
        EXPECT_TRUE(result.ok()) << row.name;
        expect_packets(rig.sent(), row.check == Check::Always ? row.expected : std::vector<ExpectedPacket>{},
                       row.name);
    }
}

// After the player has left, a checking sender must not even try the closed socket:
// a try would come back as an error.
TEST(PlaySend, AfterShutdownCheckingSendersAreSilent) {
    SenderRig rig = SenderRig::make();
    // Shutting down through the sender also clears the flag seen through the handles, because the
    // two share it. From here on sent() is of no use, since its marker could no longer be written,
    // so the test looks at the results alone.
    conn_shutdown(rig.sender);
    EXPECT_FALSE(rig.handles.in_play->load());
    for (const SenderCase& row : sender_cases()) {
        // These rows do not look at the flag and would return the error of the closed connection.
        if (row.check == Check::Always) continue;
        Result<void> result = row.call(rig);
        EXPECT_TRUE(result.ok()) << row.name;
    }
    EXPECT_FALSE(send_select_trade(*rig.sender.conn_writer, 1).ok());  // the unchecked one does try
}

// The session ends play by clearing the flag and then sending its acknowledgement; a
// sender that read the flag before that and wrote after it would put a play packet into
// the configuration phase, where the server kicks. A sender swings without pause while
// the session ends and resumes play over and over: every acknowledgement must be followed
// at once by the packet the session sends next, never by a swing. A sender that checks
// the flag outside the lock put a swing there within these rounds in every try.
TEST(PlaySend, NoPlayPacketFollowsTheAcknowledgementThatEndsPlay) {
    SenderRig rig = SenderRig::make();
    // The ids of the acknowledgement and of the session's next packet must differ from each other,
    // from a swing (46) and from the marker (127), or the order could not be told from the list of
    // ids. The second one is 126.
    const int32_t ack = wire::play_sb("configuration_acknowledged");
    const int32_t resumed = kMarkerId - 1;
    std::atomic<bool> stop{false};
    std::thread swinger([&] {
        while (!stop.load()) (void)send_arm_swing(rig.sender);
    });
    std::vector<int32_t> ids;
    // Reading runs alongside the rounds, because tens of thousands of unread packets could fill
    // the socket buffers and block the writers. The thread alone touches ids until it is joined,
    // so the list needs no lock.
    std::thread reader([&] {
        for (;;) {
            Result<ReceivedPacket> packet = conn_read_packet(rig.server);
            // A read error also ends the thread; the count of acknowledgements at the end then
            // comes out too low and the test fails.
            if (!packet.ok() || packet->id == kMarkerId) return;
            ids.push_back(packet->id);
        }
    });
    constexpr int kRounds = 20000;
    for (int round = 0; round < kRounds; ++round) {
        // The order is the point of the test. A swing may still arrive between this store and the
        // acknowledgement, but none may come after the acknowledgement until the flag is set
        // again, which happens only after the second packet has been sent.
        rig.handles.in_play->store(false);
        ASSERT_TRUE(conn_send_packet(*rig.handles.conn_writer, ack, {}).ok());
        ASSERT_TRUE(conn_send_packet(*rig.handles.conn_writer, resumed, {}).ok());
        rig.handles.in_play->store(true);
    }
    // The swinger is joined before the marker is sent, so no swing can come after it. The reader
    // stops at the marker and is joined last; after that ids is complete.
    stop.store(true);
    swinger.join();
    ASSERT_TRUE(conn_send_packet(*rig.handles.conn_writer, kMarkerId, {}).ok());
    reader.join();
    int acknowledgements = 0;
    // Swings before an acknowledgement and after the packet that resumes play are allowed, so
    // other ids are skipped and only the direct successor of each acknowledgement is checked.
    for (size_t i = 0; i < ids.size(); ++i) {
        if (ids[i] != ack) continue;
        ++acknowledgements;
        ASSERT_LT(i + 1, ids.size());
        ASSERT_EQ(ids[i + 1], resumed) << "packet " << ids[i + 1] << " after acknowledgement " << acknowledgements;
    }
    // Shows that the loop saw each round; with an empty list the checks above would pass without
    // testing anything.
    EXPECT_EQ(acknowledgements, kRounds);
}

TEST(PlaySend, ChatMessageFields) {
    SenderRig rig = SenderRig::make();
    // The typed line and the message expected in the packet, after blanks and line ends are
    // trimmed from both ends and the rest is cut to 256 characters.
    struct Row {
        std::string line;
        std::string message;
    };
    // The cut counts whole characters, not bytes or UTF-16 units: 257 four-byte characters lose
    // just one and leave 1024 bytes. A slash makes a command only at the start, so one further on
    // stays in a chat message with id 9.
    const std::vector<Row> rows = {
        {"hallo", "hallo"},
        {"  hallo wereld \r\n", "hallo wereld"},
        {std::string(300, 'a'), std::string(256, 'a')},
        // 300 two-byte letters: 256 characters are 512 bytes.
        {[] { std::string s; for (int i = 0; i < 300; ++i) s += "\xc3\xa9"; return s; }(),
         [] { std::string s; for (int i = 0; i < 256; ++i) s += "\xc3\xa9"; return s; }()},
        // Four-byte characters count once each.
        {[] { std::string s; for (int i = 0; i < 257; ++i) s += "\xf0\x9f\x98\x80"; return s; }(),
         [] { std::string s; for (int i = 0; i < 256; ++i) s += "\xf0\x9f\x98\x80"; return s; }()},
        {"x /not a command", "x /not a command"},
    };
    for (const Row& row : rows) {
        // The packet carries the time in milliseconds. The clock is read before and after the call
        // and divided the same way, so the timestamp must lie between the two, ends included.
        const uint64_t before = clock_unix_nanos() / 1000000;
        ASSERT_TRUE(send_chat(rig.sender, row.line).ok());
        const uint64_t after = clock_unix_nanos() / 1000000;
        std::vector<ReceivedPacket> got = rig.sent();
        ASSERT_EQ(got.size(), 1u) << row.line;
        EXPECT_EQ(got[0].id, 9);
        PacketReader reader = packet_reader(got[0].body);
        // The limit of 1024 leaves room for the longest row, 256 characters of 4 bytes.
        EXPECT_EQ(MUST(packet_read_string(reader, 1024)), row.message);
        const uint64_t timestamp = static_cast<uint64_t>(MUST(packet_read_i64(reader)));
        EXPECT_GE(timestamp, before);
        EXPECT_LE(timestamp, after);
        // salt 0, unsigned, no acknowledgements (count 0, 20-bit set 0), checksum 0
        EXPECT_EQ(to_hex(Bytes(reader.position, reader.position + reader.remaining)), "0000000000000000" "00" "00" "000000" "00");
    }
}

TEST(PlaySend, ClientInformationStoresTheViewDistanceInAnyPhase) {
    SenderRig rig = SenderRig::make();
    // The settings the session's owner handed in: the next login announces them.
    const ClientSettings& settings = *rig.handles.settings;
    // Outside play the packet is held back but the value must be stored all the same; otherwise a
    // view distance changed during a reconfiguration would be lost to the next login.
    rig.handles.in_play->store(false);
    EXPECT_TRUE(send_client_information(rig.sender, 5).ok());
    EXPECT_EQ(settings.view_distance.load(), 5);
    EXPECT_TRUE(rig.sent().empty());
    rig.handles.in_play->store(true);
    EXPECT_TRUE(send_client_information(rig.sender, 9).ok());
    EXPECT_EQ(settings.view_distance.load(), 9);
    // Back in play the same call both stores and sends; 9 differs from the earlier 5, so an old
    // value would be noticed.
    expect_packets(rig.sent(), {{14, build_client_information(9)}}, "client information");
    // The owner's next login (a reconnect) announces what the game set last.
    ASSERT_TRUE(send_configuration_greeting(*rig.handles.conn_writer, settings).ok());
    std::vector<ReceivedPacket> greeting = rig.sent();
    ASSERT_EQ(greeting.size(), 2u);  // the client information, then our brand
    // The greeting belongs to the configuration phase, where the packet has its own id, so it is
    // looked up in that table. The body has the same layout in both phases.
    EXPECT_EQ(greeting[0].id, wire::config_sb("client_information"));
    EXPECT_EQ(to_hex(greeting[0].body), to_hex(build_client_information(9)));
}

TEST(PlaySend, MovementStoresWhatItReports) {
    SenderRig rig = SenderRig::make();
    // Marked as position only: 1, 2, 3 are stored, and the rotation comes from the next call. That
    // one is marked as rotation only, so its 7, 8, 9 must not replace the position.
    ASSERT_TRUE(send_movement(rig.handles, MovementUpdate{1, 2, 3, 10, 20, true, false, true, false}).ok());
    ASSERT_TRUE(send_movement(rig.handles, MovementUpdate{7, 8, 9, 30.5f, -40.25f, true, false, false, true}).ok());
    // With teleports pending the third movement is not sent and so must not be stored either; a
    // 100 or a 50 below would mean that it was.
    rig.handles.pending_teleports->store(2);
    ASSERT_TRUE(send_movement(rig.handles, MovementUpdate{100, 100, 100, 50, 50, true, false, true, true}).ok());
    (void)rig.sent();
    // The position and rotation are shared and guarded by their own mutex, so they are read under
    // it as one consistent set.
    std::lock_guard<std::mutex> guard(rig.handles.sent_position->lock);
    EXPECT_EQ(rig.handles.sent_position->x, 1);
    EXPECT_EQ(rig.handles.sent_position->y, 2);
    EXPECT_EQ(rig.handles.sent_position->z, 3);
    // 30.5 and -40.25 have an exact binary form, so comparing for equality is fine even if the
    // number types differ.
    EXPECT_EQ(rig.handles.sent_position->yaw, 30.5);
    EXPECT_EQ(rig.handles.sent_position->pitch, -40.25);
}

TEST(PlaySend, CreativePatchRebuild) {
    struct Row {
        // The expected text is nullopt where the patch must be refused as a whole; a partly
        // rebuilt patch is never the expected result.
        const char* name;
        const char* received;
        std::optional<std::string> rebuilt;
    };
    // A patch is two counts, added and removed, then the added components and the removed types.
    // Type 7a is 122, refused in either list. The bytes 81 70 are 1 + 112 * 128 = 14337, over the
    // limit of 4096, and ffffffff0f is -1.
    const std::vector<Row> rows = {
        {"nothing added or removed", "0000", "0000"},
        {"one damage", "0100" "0305", "0100" "030105"},
        {"removed only", "0002" "0304", "0002" "0304"},
        {"unknown type", "0100" "7a00", std::nullopt},
        {"negative type", "0100" "ffffffff0f", std::nullopt},
        {"component cut short", "0100" "02", std::nullopt},
        {"removed type out of range", "0001" "7a", std::nullopt},
        {"added count over 4096", "817000", std::nullopt},
        {"negative count", "ffffffff0f00", std::nullopt},
        {"counts missing", "", std::nullopt},
    };
    for (const Row& row : rows) {
        std::optional<Bytes> got = creative_patch_from_received(from_hex(row.received));
        // Stops on a row where only one side has a value, so the expected text can be read below
        // whenever a patch was returned.
        ASSERT_EQ(got.has_value(), row.rebuilt.has_value()) << row.name;
        if (got) {
            EXPECT_EQ(to_hex(*got), *row.rebuilt) << row.name;
        }
    }
}

TEST(PlaySend, FacesAndPositions) {
    // Indexed by the game's face number. The game orders its faces X, Y, Z and the protocol Y, Z,
    // X, negative side first in each pair, so 0 (-X) becomes 4 and 2 (-Y) becomes 0. Numbers above
    // 5 all give 3, which is +Z.
    const uint8_t expected[] = {4, 5, 0, 1, 2, 3, 3, 3};
    for (uint8_t face = 0; face < 8; ++face) EXPECT_EQ(protocol_face(face), expected[face]) << int(face);
    EXPECT_EQ(protocol_face(255), 3);
    // x takes the top 26 bits, z the next 26 and y the low 12. Here x = -1 fills the top bits with
    // ones, z = 1 gives 0x1000 and y = 64 gives 0x40.
    EXPECT_EQ(pack_block_position(BlockPosition{-1, 64, 1}), 0xFFFFFFC000001040ull);
    // Unpacking gives every in-range position back.
    for (BlockPosition p : {BlockPosition{-33554432, -2048, 33554431}, BlockPosition{12345, -64, -98765}}) {
        // The first position has x and y at their lowest and z at its highest value, so it fails
        // if unpacking does not extend the sign of each field.
        EXPECT_EQ(unpack_block_position(pack_block_position(p)), p);
    }
}

// The right click, with the sequence counter and the arm swing it leaves behind.
TEST(PlaySend, UseItemOnBlock) {
    SenderRig rig = SenderRig::make();
    RaycastHit block{true, 10, 70, -5, 3, 0.5f, 1.0f, 0.25f};  // face +Y is protocol face 1
    // Hand 0, the packed position, face 1, the hit point 0.5, 1.0, 0.25 as floats and two false
    // flags. In the position, x = 10 and z = -5 share the middle digits, and y = 70 is the closing
    // 46. The sequence number is left off because it differs per row.
    const Bytes use_on_block = from_hex("00" "000002bfffffb046" "01" "3f000000" "3f800000" "3e800000" "00" "00");

    // What goes in, the swing before the click, and what must come out: the counter, whether the
    // returned hit is a block hit, the swing afterwards and the packets in order.
    struct Row {
        const char* name;
        UseRequest request;
        HandSwing swing_before;
        uint32_t sequence_after;
        bool hit;
        HandSwing swing_after;
        std::vector<ExpectedPacket> expected;
    };
    // Appends the number as a single byte, which equals its VarInt only below 128; the rows here
    // stay at 6 and 7.
    auto with_sequence = [](Bytes body, uint8_t sequence) {
        body.push_back(sequence);
        return body;
    };
    // The counter starts at 5 and is raised before use, so a block takes 6 and an item used after
    // it 7. An entity wins over the block: no number is used and no block hit is returned. Without
    // a block hit or an entity only the item packet goes out, without a swing. A swing at time 2
    // goes on while one at -1 or 3 is set to -1, but the swing packet is sent either way.
    const std::vector<Row> rows = {
        {"entity", UseRequest{block, true, 42, true, true, 90, -45}, {}, 5, false, {-1, true},
         {{26, from_hex("2a000001")}, {46, {}}}},
        {"block", UseRequest{block, false, 0, false, false, 90, -45}, {}, 6, true, {-1, true},
         {{66, with_sequence(use_on_block, 6)}, {46, {}}}},
        {"block and item", UseRequest{block, false, 0, false, true, 90, -45}, {}, 7, true, {-1, true},
         {{66, with_sequence(use_on_block, 6)}, {67, from_hex("00" "07" "42b40000" "c2340000")}, {46, {}}}},
        {"a swing just begun goes on", UseRequest{block, false, 0, false, false, 0, 0}, {2, true}, 6, true, {2, true},
         {{66, with_sequence(use_on_block, 6)}, {46, {}}}},
        {"a swing at -1 restarts", UseRequest{block, false, 0, false, false, 0, 0}, {-1, true}, 6, true, {-1, true},
         {{66, with_sequence(use_on_block, 6)}, {46, {}}}},
        {"a later swing restarts", UseRequest{block, false, 0, false, false, 0, 0}, {3, true}, 6, true, {-1, true},
         {{66, with_sequence(use_on_block, 6)}, {46, {}}}},
        {"nothing targeted", UseRequest{std::nullopt, false, 0, false, false, 90, -45}, {4, false}, 6, false, {4, false},
         {{67, from_hex("00" "06" "42b40000" "c2340000")}}},
        {"a target without a hit", UseRequest{RaycastHit{}, false, 0, false, false, 90, -45}, {}, 6, false, {},
         {{67, from_hex("00" "06" "42b40000" "c2340000")}}},
    };
    for (const Row& row : rows) {
        // Each row gets its own counter and a copy of its swing, since the call changes both
        // through references.
        uint32_t sequence = 5;
        HandSwing swing = row.swing_before;
        RaycastHit result = send_use_item_on_block(rig.sender, sequence, row.request, swing);
        EXPECT_EQ(result.hit, row.hit) << row.name;
        EXPECT_EQ(sequence, row.sequence_after) << row.name;
        EXPECT_EQ(swing.time, row.swing_after.time) << row.name;
        EXPECT_EQ(swing.swinging, row.swing_after.swinging) << row.name;
        expect_packets(rig.sent(), row.expected, row.name);
    }

    // Out of play: the counter and the swing move, nothing goes out.
    rig.handles.in_play->store(false);
    // Expected to reach 7 as in the row with block and item: a click out of play still uses up two
    // numbers, one for each packet it would have sent.
    uint32_t sequence = 5;
    HandSwing swing;
    RaycastHit result = send_use_item_on_block(rig.sender, sequence, UseRequest{block, false, 0, false, true, 0, 0}, swing);
    EXPECT_TRUE(result.hit);
    EXPECT_EQ(sequence, 7u);
    EXPECT_TRUE(swing.swinging);
    EXPECT_TRUE(rig.sent().empty());

    // Without a connection nothing at all happens.
    sequence = 5;
    // The call above changed the counter and the swing, so both are reset; otherwise the checks
    // could not show that this call leaves them alone.
    swing = HandSwing{};
    result = send_use_item_on_block(std::nullopt, sequence, UseRequest{block, false, 0, false, true, 0, 0}, swing);
    EXPECT_FALSE(result.hit);
    EXPECT_EQ(sequence, 5u);
    EXPECT_FALSE(swing.swinging);
}

// The bodies of the npm minecraft-protocol serializer (26.1 layouts, which match 777
// for these packets) against ours.
TEST(PlaySend, SameBytesAsMinecraftProtocol) {
    // Node and the installed package are needed to produce the reference, so the test is skipped
    // and does not fail where they are not available.
    ZARN_SKIP_ON_WINDOWS("starts node");
    if (!std::filesystem::exists(test_source_path("/tests/peers/node_modules/minecraft-protocol")))
        GTEST_SKIP() << "tests/peers/node_modules is missing; run `npm ci` in tests/peers";
    const std::string command = "node '" + test_source_path("/tests/tools/play_send_reference.js") + "'";
    FILE* pipe = popen(command.c_str(), "r");
    ASSERT_NE(pipe, nullptr);
    std::map<std::string, std::string> reference;
    char line[4096];
    // The script prints one JSON object per line, with a name and the body in hex. The buffer must
    // hold a whole line, because each piece that fgets returns is parsed by itself.
    while (std::fgets(line, sizeof line, pipe)) {
        JsonValue value = MUST(json_parse(line));
        reference[*json_get(value, "name")->as_string()] = *json_get(value, "hex")->as_string();
    }
    // A script that stops halfway has already filled part of the map; its exit status is checked
    // so that this is reported here and not as a name that is not found.
    ASSERT_EQ(pclose(pipe), 0);

    SenderRig rig = SenderRig::make();
    // Returns the first packet's body only, so a movement is compared without the tick end behind
    // it. sent() still reads everything up to the marker, which keeps the rest out of the next
    // row. The text for an empty result can never equal a hex string.
    auto ours = [&rig](const std::function<Result<void>(SenderRig&)>& call) {
        EXPECT_TRUE(call(rig).ok());
        std::vector<ReceivedPacket> got = rig.sent();
        return got.empty() ? std::string("(nothing sent)") : to_hex(got[0].body);
    };
    // Each name must be one the script prints. Only bodies are compared here; the packet ids are
    // checked by the tests above.
    const std::vector<std::pair<std::string, std::function<Result<void>(SenderRig&)>>> calls = {
        {"attack", [](SenderRig& r) { return send_attack(r.sender, 300); }},
        {"change_game_mode", [](SenderRig& r) { return send_change_game_mode(r.sender, 1); }},
        {"chat_command", [](SenderRig& r) { return send_chat(r.sender, "/gamemode creative"); }},
        {"respawn", [](SenderRig& r) { return send_respawn(r.sender); }},
        {"suggestion", [](SenderRig& r) { return send_command_suggestion_request(r.sender, 1, " /tp"); }},
        {"container_button", [](SenderRig& r) { return send_container_button(*r.sender.conn_writer, 2, 3); }},
        {"container_click",
         [](SenderRig& r) {
             const std::vector<ChangedSlot> changed = {{3, stack(812, 64)}, {4, ItemStack{}}};
             return send_container_click(r.sender, 0, 1, 5, 0, 0, changed, stack(1, 2));
         }},
        {"close_container", [](SenderRig& r) { return send_close_container(r.sender, 5); }},
        {"interact",
         [](SenderRig& r) {
             // Throwaway state that the click needs. The call returns a hit and not a Result, so
             // the lambda reports success itself and a failure shows in the bytes.
             uint32_t sequence = 0;
             HandSwing swing;
             (void)send_use_item_on_block(r.sender, sequence, UseRequest{std::nullopt, true, 42, true, false, 0, 0}, swing);
             return Result<void>{};
         }},
        {"move_position",
         [](SenderRig& r) { return send_movement(r.handles, MovementUpdate{1.5, 64, -2.25, 0, 0, true, false, true, false}); }},
        {"move_position_rotation",
         [](SenderRig& r) {
             return send_movement(r.handles, MovementUpdate{1.5, 64, -2.25, 90, -12.5f, false, true, true, true});
         }},
        {"move_rotation",
         [](SenderRig& r) { return send_movement(r.handles, MovementUpdate{0, 0, 0, 90, -12.5f, true, true, false, true}); }},
        {"move_flags",
         [](SenderRig& r) { return send_movement(r.handles, MovementUpdate{0, 0, 0, 0, 0, true, false, false, false}); }},
        {"tick_end", [](SenderRig& r) {
             // The tick end follows the movement; send it alone by hand for this row.
             return conn_send_packet(*r.sender.conn_writer, wire::play_sb("client_tick_end"), {});
         }},
        {"place_recipe", [](SenderRig& r) { return send_place_recipe(*r.sender.conn_writer, 1, 300, true); }},
        {"player_action", [](SenderRig& r) { return send_player_action(r.sender, PlayerActionCode::StartDigging, BlockPosition{-1, 64, 1}, 2, 7); }},
        {"player_command", [](SenderRig& r) { return send_player_command(r.sender, 42, 1); }},
        {"player_input",
         [](SenderRig& r) { return send_player_input(r.sender, PlayerInput{true, false, false, false, true, false, true}); }},
        {"recipe_book_settings", [](SenderRig& r) { return send_recipe_book_settings(*r.sender.conn_writer, 2, true, false); }},
        {"select_trade", [](SenderRig& r) { return send_select_trade(*r.sender.conn_writer, 3); }},
        {"set_held_item", [](SenderRig& r) { return send_set_held_item(r.sender, 4); }},
        {"creative_hotbar_slot", [](SenderRig& r) { return send_creative_hotbar_slot(r.sender, 8, 812); }},
        {"creative_slot_empty", [](SenderRig& r) { return send_creative_slot(r.sender, -1, ItemStack{}); }},
        {"use_item_on_block",
         [](SenderRig& r) {
             // The counter is raised before it is sent, so the packet carries 9.
             uint32_t sequence = 8;
             HandSwing swing;
             (void)send_use_item_on_block(r.sender, sequence,
                                          UseRequest{RaycastHit{true, 10, 70, -5, 3, 0.5f, 1.0f, 0.25f}, false, 0,
                                                     false, false, 0, 0},
                                          swing);
             return Result<void>{};
         }},
        {"use_item", [](SenderRig& r) { return send_use_item(r.sender, 5, 90, -45); }},
    };
    for (const auto& [name, call] : calls) {
        // The name is checked first because operator[] adds an empty string for an unknown one,
        // and that would match a packet with an empty body.
        ASSERT_TRUE(reference.count(name)) << name;
        EXPECT_EQ(ours(call), reference[name]) << name;
    }

    // The chat message carries the clock; the reference was made with timestamp 0.
    ASSERT_TRUE(send_chat(rig.sender, "hallo").ok());
    std::vector<ReceivedPacket> got = rig.sent();
    ASSERT_FALSE(got.empty());
    Bytes body = got[0].body;
    // The body starts with a length byte and the 5 letters of "hallo", so the 8 timestamp bytes
    // are 6 to 13. At least 14 bytes must be there before they are set to 0; the remaining fields
    // are compared as sent.
    ASSERT_GE(body.size(), 14u);
    std::fill(body.begin() + 6, body.begin() + 14, 0);
    EXPECT_EQ(to_hex(body), reference["chat_message"]);
}

}  // namespace
