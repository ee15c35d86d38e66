// The configuration phase packet by packet over a loopback connection: the server end
// is a plain Connection of our own that reads what the client answers. The whole
// exchange against an independent server is in session_login_test.cpp.
#include "net/session_config.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "foundation/lang.h"
#include "net/packet_buffer.h"
#include "registry_body.h"
#include "support/loopback_connections.h"
#include "support/wire_ids.h"

namespace {
namespace session_config_test {

using Bytes = std::vector<uint8_t>;

using Pair = LoopbackConnections;

Pair make_pair() { return loopback_connections(); }

struct RecordingHandler : SessionHandler {
    std::vector<SessionEvent> events;
    void on_event(SessionEvent event) override { events.push_back(std::move(event)); }
    void on_play_start(SessionHandles) override {}
};

// The text goes out with its length in front, so a body such as {5, 'a'} in the cases below is a
// string that promises five bytes and holds one.
Bytes string_bytes(std::string_view text) {
    PacketBuffer buffer;
    packet_write_string(buffer, text);
    return buffer.bytes;
}

Bytes concat(std::initializer_list<Bytes> parts) {
    Bytes out;
    for (const Bytes& part : parts) out.insert(out.end(), part.begin(), part.end());
    return out;
}

// Runs one packet through the routine's step.
struct Step {
    // Each Step has its own connection, run state, type list and brand, so a test that needs a
    // clean start makes a second Step instead of resetting this one.
    Pair pair = make_pair();
    RecordingHandler handler;
    ConfigurationRun run;
    std::vector<DimensionType> dimension_types;
    ServerBrand brand;

    // An empty result means the phase goes on; an outcome means this packet ended it. Answers go
    // out through the client's writer and wait at the server end until answer() reads them.
    std::optional<ConfigurationOutcome> handle(int32_t id, Bytes body) {
        ReceivedPacket packet{id, std::move(body)};
        return configuration_handle_packet(run, packet, *pair.client.writer, handler, dimension_types, brand);
    }
    // The next packet the client sent.
    ReceivedPacket answer() { return MUST(conn_read_packet(pair.server)); }
    // Proves nothing was sent before it: the marker must be the next packet.
    void expect_nothing_sent() {
        // The marker uses the same writer as the answers, so it lines up behind them: an answer
        // sent by mistake would be read first, with another id. Answers a test does expect must be
        // read with answer() before this call.
        ASSERT_TRUE(conn_send_packet(*pair.client.writer, 0x7F, {}).ok());
        EXPECT_EQ(answer().id, 0x7F);
    }
};

// One overworld entry whose element is JSON text: (-64, 384) gives {"min_y":-64,"height":384}.
Bytes dimension_registry(int32_t min_y, int32_t height) {
    return registry_body("minecraft:dimension_type",
                         {{"minecraft:overworld", "{\"min_y\":" + std::to_string(min_y) +
                                                      ",\"height\":" + std::to_string(height) + "}"}});
}

TEST(SessionConfigTest, ClientInformationCarriesTheSelectedLocale) {
    // These seven bytes stay the same in both expectations; only the locale in front of them and
    // the single byte that carries the argument change.
    const Bytes settings = {0x00, 0x01, 0x7F, 0x01, 0x00, 0x01, 0x00};  // chat .. particles
    EXPECT_EQ(build_client_information(12), concat({string_bytes("en_us"), {12}, settings}));
    // The selected code is shared by the whole process. It goes back to en_us at the end, because
    // the first expectation here, and any later test that builds this packet, counts on that
    // value.
    lang_set_selected_code("nl_nl");
    EXPECT_EQ(build_client_information(5), concat({string_bytes("nl_nl"), {5}, settings}));
    lang_set_selected_code("en_us");
}

TEST(SessionConfigTest, SmallAnswersEchoWhatTheServerSent) {
    Step step;
    EXPECT_FALSE(step.handle(wire::config_cb("keep_alive"), {1, 2, 3, 4, 5, 6, 7, 8}));
    ReceivedPacket keep_alive = step.answer();
    EXPECT_EQ(keep_alive.id, wire::config_sb("keep_alive"));
    EXPECT_EQ(keep_alive.body, (Bytes{1, 2, 3, 4, 5, 6, 7, 8}));

    // Four 0xFF bytes are -1 as a signed number, so a pong that lost the sign or the width on the
    // way would show up here.
    EXPECT_FALSE(step.handle(wire::config_cb("ping"), {0xFF, 0xFF, 0xFF, 0xFF}));
    ReceivedPacket pong = step.answer();
    EXPECT_EQ(pong.id, wire::config_sb("pong"));
    EXPECT_EQ(pong.body, (Bytes{0xFF, 0xFF, 0xFF, 0xFF}));

    // The key comes back followed by a single 0, the flag that says no cookie data follows.
    EXPECT_FALSE(step.handle(wire::config_cb("cookie_request"), string_bytes("zarn:k")));
    ReceivedPacket cookie = step.answer();
    EXPECT_EQ(cookie.id, wire::config_sb("cookie_response"));
    EXPECT_EQ(cookie.body, concat({string_bytes("zarn:k"), {0}}));

    // The same refusal in play goes out with the play id; the notice follows the answer.
    Bytes push = concat({Bytes(16, 0xAB), string_bytes("http://x"), string_bytes(""), {0, 0}});
    // The pushed body is a 16-byte id, the address, an empty hash and two zero bytes. Only the id
    // returns in the answer, followed by 1, the code for a declined pack.
    PacketReader reader = packet_reader(push);
    ASSERT_TRUE(decline_resource_pack(*step.pair.client.writer, 50, reader, step.handler).ok());
    ReceivedPacket declined = step.answer();
    EXPECT_EQ(declined.id, 50);
    EXPECT_EQ(declined.body, concat({Bytes(16, 0xAB), {1}}));
    // The keep-alive, ping and cookie steps above share this handler, so a count of one also shows
    // that they reported nothing.
    ASSERT_EQ(step.handler.events.size(), 1u);
    EXPECT_EQ(step.handler.events[0].get<SessionEvent::Notice>()->text, kResourcePackNotice);

    // Unknown ids are dropped without an answer.
    EXPECT_FALSE(step.handle(6, {}));
    EXPECT_FALSE(step.handle(200, {1, 2, 3}));
    step.expect_nothing_sent();
}

TEST(SessionConfigTest, ShortBodiesFailAndSendNothing) {
    // An empty message means that only the Failed end is checked, not the text.
    struct Case {
        int32_t id;
        Bytes body;
        const char* message;
    };
    // Each body stops inside a field: 7 of 8 keep-alive bytes, 1 of 4 ping bytes, 15 of 16 id
    // bytes, a cookie key that announces 5 bytes and holds 1, and a string tag with half of its
    // two-byte length.
    const Case cases[] = {
        {wire::config_cb("keep_alive"), {1, 2, 3, 4, 5, 6, 7}, "pakket is korter dan verwacht"},
        {wire::config_cb("ping"), {0xFF}, "pakket is korter dan verwacht"},
        {wire::config_cb("resource_pack_push"), Bytes(15, 0), "pakket is korter dan verwacht"},
        {wire::config_cb("cookie_request"), {5, 'a'}, kUnexpectedEofMessage},
        {wire::config_cb("disconnect"), {0x08, 0x00}, ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.id);
        // A new Step for each case keeps events and unread bytes of one case out of the checks of
        // the next.
        Step step;
        std::optional<ConfigurationOutcome> outcome = step.handle(c.id, c.body);
        ASSERT_TRUE(outcome);
        EXPECT_EQ(outcome->end, ConfigurationEnd::Failed);
        if (*c.message) {
            EXPECT_EQ(outcome->error.message, c.message);
        }
        step.expect_nothing_sent();
        EXPECT_TRUE(step.handler.events.empty());
    }
}

TEST(SessionConfigTest, CodeOfConductIsShownThenAccepted) {
    Step step;
    // The literal is split because a hex escape takes every hex digit after it: without the gap
    // the c of "cnu" would become part of \xA7. The two bytes are the UTF-8 section sign, which
    // must reach the notice unchanged.
    const std::string text = "Wees aardig \xC2\xA7" "cnu";
    EXPECT_FALSE(step.handle(wire::config_cb("code_of_conduct"), string_bytes(text)));
    ASSERT_EQ(step.handler.events.size(), 1u);
    EXPECT_EQ(step.handler.events[0].get<SessionEvent::Notice>()->text,
              "Gedragsregels van deze server (geaccepteerd):\n" + text);
    ReceivedPacket accept = step.answer();
    EXPECT_EQ(accept.id, wire::config_sb("accept_code_of_conduct"));
    EXPECT_TRUE(accept.body.empty());

    // One byte over the limit: refused before anything is shown or accepted.
    Step over;
    // The length check has to come before both the notice and the answer, so neither may exist
    // after a refusal.
    std::optional<ConfigurationOutcome> outcome =
        over.handle(wire::config_cb("code_of_conduct"), string_bytes(std::string(kCodeOfConductMax + 1, 'x')));
    ASSERT_TRUE(outcome);
    EXPECT_EQ(outcome->end, ConfigurationEnd::Failed);
    EXPECT_EQ(outcome->error.message, "tekst heeft een ongeldige lengte");
    EXPECT_TRUE(over.handler.events.empty());
    over.expect_nothing_sent();
    // The limit itself is still allowed: kCodeOfConductMax bytes pass where one more failed.
    EXPECT_FALSE(over.handle(wire::config_cb("code_of_conduct"), string_bytes(std::string(kCodeOfConductMax, 'x'))));
}

TEST(SessionConfigTest, DisconnectReasonIsPlainText) {
    Step step;
    // 0x08 is the NBT string type, without a name after it; 0x00 0x05 is the big-endian length and
    // the five letters follow. The reason is the bare string, without quotes or JSON.
    Bytes tag = {0x08, 0x00, 0x05, 'W', 'e', 'g', '!', '!'};
    std::optional<ConfigurationOutcome> outcome = step.handle(wire::config_cb("disconnect"), tag);
    ASSERT_TRUE(outcome);
    EXPECT_EQ(outcome->end, ConfigurationEnd::Disconnected);
    EXPECT_EQ(outcome->reason, "Weg!!");
}

TEST(SessionConfigTest, RegistriesReplaceTheDimensionTypesAndAreAllCounted) {
    Step step;
    // Height 16 differs from both registries sent below, so the list shows which packet wrote it
    // last.
    step.dimension_types = {DimensionType{true, 0, 16}};
    // A broken dimension-type registry leaves the session's list alone.
    Bytes broken = dimension_registry(-64, 384);
    // Three bytes less cuts into the only entry. The packet is dropped as a whole, yet the phase
    // goes on: handle returns no outcome.
    broken.resize(broken.size() - 3);
    EXPECT_FALSE(step.handle(wire::config_cb("registry_data"), broken));
    ASSERT_EQ(step.dimension_types.size(), 1u);
    EXPECT_EQ(step.dimension_types[0].height, 16);
    EXPECT_TRUE(step.handler.events.empty());

    // The second registry replaces the first instead of adding to it: one type remains, with 0 and
    // 256 rather than -64 and 384.
    EXPECT_FALSE(step.handle(wire::config_cb("registry_data"), dimension_registry(-64, 384)));
    EXPECT_FALSE(step.handle(wire::config_cb("registry_data"), dimension_registry(0, 256)));
    ASSERT_EQ(step.dimension_types.size(), 1u);
    EXPECT_EQ(step.dimension_types[0].min_y, 0);
    EXPECT_EQ(step.dimension_types[0].height, 256);

    // A registry with an unknown name and an empty body report no event and do not end the phase,
    // but both still count in the total below.
    EXPECT_FALSE(step.handle(wire::config_cb("registry_data"), registry_body("zarn:onbekend", {{"zarn:a", std::nullopt}})));
    EXPECT_FALSE(step.handle(wire::config_cb("registry_data"), {}));
    EXPECT_EQ(step.handler.events.size(), 2u);  // the two good dimension-type packets

    std::optional<ConfigurationOutcome> outcome = step.handle(wire::config_cb("finish_configuration"), {});
    ASSERT_TRUE(outcome);
    EXPECT_EQ(outcome->end, ConfigurationEnd::Finished);
    // This is the first packet read from the client in this test, so it also shows that none of
    // the registry packets drew an answer.
    EXPECT_EQ(step.answer().id, wire::config_sb("finish_configuration"));
    ASSERT_EQ(step.handler.events.size(), 3u);
    // Five packets: the broken one, the two good ones, the unknown registry and the empty body.
    EXPECT_EQ(step.handler.events[2].get<SessionEvent::ConfigurationDone>()->registry_packets, 5u);
}

TEST(SessionConfigTest, OnlyAReadableBrandReplacesTheKeptOne) {
    ServerBrand brand;
    shared_text_set(brand, "Paper");
    struct Case {
        Bytes body;
        const char* kept;
    };
    // The order matters, since all cases share one brand. The first four must leave "Paper" in
    // place: another channel, a value one byte too long, a value of 4 announced bytes with 1
    // present, and no value at all. The readable one comes last because it overwrites it.
    const Case cases[] = {
        {concat({string_bytes("minecraft:register"), string_bytes("Vanilla")}), "Paper"},
        {concat({string_bytes("minecraft:brand"), string_bytes(std::string(kPluginStringMax + 1, 'b'))}), "Paper"},
        {concat({string_bytes("minecraft:brand"), {4, 'a'}}), "Paper"},
        {string_bytes("minecraft:brand"), "Paper"},
        {concat({string_bytes("minecraft:brand"), string_bytes("Vanilla")}), "Vanilla"},
    };
    for (const Case& c : cases) {
        store_server_brand(brand, c.body);
        EXPECT_EQ(shared_text_get(brand), c.kept);
    }
    Step step;
    // The same payload through the packet step: it lands in the Step's own brand, without an
    // outcome or an answer.
    EXPECT_FALSE(step.handle(wire::config_cb("custom_payload"), concat({string_bytes("minecraft:brand"), string_bytes("Fabric")})));
    EXPECT_EQ(shared_text_get(step.brand), "Fabric");
    EXPECT_EQ(shared_text_get(brand), "Vanilla");  // another session's brand is its own
    step.expect_nothing_sent();
}

TEST(SessionConfigTest, WholeRunEndsOnAFrameError) {
    Pair pair = make_pair();
    RecordingHandler handler;
    std::vector<DimensionType> types;
    ServerBrand brand;
    // Both the keep-alive and the bad frame wait in the socket before the client starts, so one
    // thread can play both ends.
    ASSERT_TRUE(conn_send_packet(*pair.server.writer, wire::config_cb("keep_alive"), Bytes(8, 7)).ok());
    // A frame length of zero is never valid.
    Bytes zero = {0};
    ASSERT_TRUE(socket_send_all(pair.server.writer->socket, zero).ok());
    ConfigurationOutcome outcome = session_configure(pair.client, *pair.client.writer, handler, types, brand);
    EXPECT_EQ(outcome.end, ConfigurationEnd::Failed);
    EXPECT_EQ(outcome.error.kind, ErrorKind::InvalidData);
    // The keep-alive in front of the bad frame was still handled: its answer left before the run
    // failed.
    EXPECT_EQ(conn_read_packet(pair.server)->id, wire::config_sb("keep_alive"));
}

TEST(SessionConfigTest, UpdateTagsReportTheItemTagsAndABrokenBodyNothing) {
    Step step;
    PacketBuffer body;
    // Two registries: block with logs = {40}, then item with planks = {13, 300}. The block part
    // has to be read through correctly to reach the item part behind it.
    packet_write_varint(body, 2);
    packet_write_string(body, "minecraft:block");
    packet_write_varint(body, 1);
    packet_write_string(body, "minecraft:logs");
    packet_write_varint(body, 1);
    packet_write_varint(body, 40);
    packet_write_string(body, "minecraft:item");
    packet_write_varint(body, 1);
    packet_write_string(body, "minecraft:planks");
    packet_write_varint(body, 2);
    packet_write_varint(body, 13);
    packet_write_varint(body, 300);
    EXPECT_FALSE(step.handle(wire::config_cb("update_tags"), body.bytes));
    ASSERT_EQ(step.handler.events.size(), 1u);
    // Only the item registry is reported, and its tag names lose the "minecraft:" prefix: the key
    // is "planks".
    const SessionEvent::ItemTags* tags = step.handler.events[0].get<SessionEvent::ItemTags>();
    ASSERT_TRUE(tags);
    ASSERT_EQ(tags->tags.size(), 1u);
    EXPECT_EQ(tags->tags.at("planks"), (std::vector<int32_t>{13, 300}));

    // Cut inside the last id: dropped without a word, and the phase goes on.
    Bytes cut = body.bytes;
    // 300 is the varint 0xAC 0x02. Without the last byte, 0xAC still announces another one, so the
    // body ends in the middle of a number.
    cut.pop_back();
    EXPECT_FALSE(step.handle(wire::config_cb("update_tags"), cut));
    // Still the one event from the whole body: planks with only 13 read must not be reported as a
    // smaller tag.
    EXPECT_EQ(step.handler.events.size(), 1u);
    step.expect_nothing_sent();
}

}  // namespace session_config_test
}  // namespace
