/*
 * Feeds session events to the game handler and checks the messages that come out of the game
 * channel: their kinds, their order and their fields. The handler sends during the call itself, so
 * a test hands over its events first and then drains the channel on the same thread. State stays
 * in the handler between events (the dimension, the dimension types' data, the timelines, the
 * count of failed chunks), which makes the order of events part of each scenario. The last test
 * puts a real session in front of the handler, with a scripted server at the other end.
 */
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

#include "world/chunk_body_writer.h"
#include "net/session.h"
#include "net/session_stages.h"
#include "support/platform_skip.h"
#include "support/scripted_peer.h"
#include "client/session_forward.h"
#include "support/test_paths.h"

namespace {
namespace session_forward_test {

using chunk_writer::Bytes;

// A handler with the receiving end of its channel, and a scratch path for the chunk dump so that a
// test can read back what was written.
struct Recording {
    GameChannelReceiver receiver;
    GameEventHandler handler;
    ScratchFile dump;

    Recording() {
        // Named `receiver_end` because a binding called `receiver` would hide the member it is
        // moved into.
        auto [sender, receiver_end] = channel_new<GameMessage>();
        receiver = std::move(receiver_end);
        handler.game_channel = std::move(sender);
        handler.dump_path = dump.path.string();
    }

    // Takes what is queued now and leaves the channel empty, so a second call returns only what
    // later events sent.
    std::vector<GameMessage> drain() {
        std::vector<GameMessage> out;
        while (auto message = receiver.poll()) out.push_back(std::move(*message));
        return out;
    }
};

// The kinds alone, to compare a whole sequence at once with enumerators of Tag.
std::vector<size_t> tags(const std::vector<GameMessage>& messages) {
    std::vector<size_t> out;
    for (const GameMessage& m : messages) out.push_back(m.tag());
    return out;
}

// The readable lines in order, other kinds left out. A chat message gets "[chat] " in front, which
// tells it apart from a plain TextLine with the same words.
std::vector<std::string> text_lines(const std::vector<GameMessage>& messages) {
    std::vector<std::string> out;
    for (const GameMessage& m : messages)
        if (const auto* line = m.get<GameMessage::TextLine>()) out.push_back(line->text);
        else if (const auto* chat = m.get<GameMessage::ChatMessage>()) out.push_back("[chat] " + chat->body);
    return out;
}

// A Dimension event with type index 0; for tests where only the seed, the height and whether the
// type is known matter.
SessionEvent dimension_event(int64_t seed, bool known, int32_t min_y, int32_t height) {
    return SessionEvent::Dimension{seed, DimensionType{known, min_y, height}, 0, {}};
}

// Must follow the numbering of GameMessage::tag(), counted from 0: WorldJoined is 0, ChunkLoaded
// 1. A kind added in the middle there has to be added at the same place here, or every later name
// stands for the wrong message. Unscoped and based on size_t, so the names go straight into a
// vector<size_t>.
enum Tag : size_t {
    WorldJoined, ChunkLoaded, ChunkUnloaded, BlocksChanged, LightUpdate, TimeUpdate, EntityUpdate,
    LocalEntityId, Connected, PlayerPosition, GameModeChanged, Abilities, PermissionLevel, BiomesReceived,
    TextLine, Disconnected, LoggedIn, Health, Attributes, ContainerContent, ContainerSlot, InventorySlot, HeldSlot,
    BlockChangeAck, LevelEvent, BlockBreakProgress, WeatherLevel, SoundAt, EntitySound, StopSound, Particles,
    Explosion, DamageTypes, DamageEvent, EffectAdded, EffectRemoved, Experience, ActionBar, Title, Subtitle,
    TitleTimes, ClearTitles, TabList, EntityVariants, Death, CommandTree, CommandSuggestions, OpenContainer,
    CloseContainer, ContainerProperty, CursorItem, MerchantOffers, OpenBook, BlockEntityData, BlockEvent,
    ScoreboardChange, BossBarChange, ItemTags, RecipesAdded, RecipesRemoved, RecipeBookSettings, GhostRecipe,
    ServerFeatures, ChatMessage
};

// One handler gets 47 events and must send 45 messages: the login makes two, while
// ConfigurationDone, JoinedWorld and ChunkBatchDone make none. The fields are checked afterwards
// by position in that sequence.
TEST(GameHandler, EachEventBecomesItsMessages) {
    Recording r;
    std::vector<SessionEvent> events;
    events.push_back(SessionEvent::LoggedIn{Uuid{1, 2}, "Steve"});
    // This and the next event leave no message; the world is announced by the Dimension event
    // further on.
    events.push_back(SessionEvent::ConfigurationDone{3});
    events.push_back(SessionEvent::JoinedWorld{std::string("minecraft:overworld"), true, 1});
    events.push_back(SessionEvent::GameMode{1});
    events.push_back(SessionEvent::PlayerEntityId{17});
    events.push_back(dimension_event(-2, true, -64, 384));
    events.push_back(SessionEvent::ChunkUnload{5, -3});
    events.push_back(SessionEvent::BlockChanges{{{1, 2, 3, 4}, {5, 6, 7, 70000}}});
    events.push_back(SessionEvent::LightData{{9, 8, 7}});
    events.push_back(SessionEvent::WorldTime{6000, 0.5f});
    events.push_back(SessionEvent::PlayerPosition{1.5, 64, -2.5, 90, 10});
    events.push_back(SessionEvent::Abilities{true, false});
    events.push_back(SessionEvent::PermissionLevel{4});
    events.push_back(SessionEvent::Biomes{});
    events.push_back(SessionEvent::Chat{"hallo"});
    // The literal is split because "c" is a hex digit: written in one piece, the escape \xa7 would
    // run on into the text. The two bytes are the UTF-8 section sign.
    events.push_back(SessionEvent::Notice{"\xc2\xa7" "cLet op"});
    // No message either: the game channel hears nothing of finished batches.
    events.push_back(SessionEvent::ChunkBatchDone{2});
    events.push_back(SessionEvent::Health{20, 20, 5});
    events.push_back(SessionEvent::Entity{});
    // What the HUD shows goes on in the order it came.
    events.push_back(SessionEvent::Title{"kop"});
    events.push_back(SessionEvent::Experience{0.5f, 3, 40});
    events.push_back(SessionEvent::Attributes{{{23, 40.0}}});
    events.push_back(SessionEvent::ContainerContent{0, 4, std::vector<ItemStack>(2), ItemStack{}});
    events.push_back(SessionEvent::ContainerSlot{0, 5, 36, ItemStack{}});
    events.push_back(SessionEvent::InventorySlot{40, ItemStack{}});
    events.push_back(SessionEvent::HeldSlot{3});
    events.push_back(SessionEvent::BlockChangeAck{9});
    events.push_back(SessionEvent::LevelEvent{1000, BlockPosition{1, 2, 3}, 0});
    events.push_back(SessionEvent::RainLevel{0.25f});
    // Far out of range on purpose; it must arrive as 1.0, see message 27.
    events.push_back(SessionEvent::ThunderLevel{1e9f});
    events.push_back(SessionEvent::Sound{SoundAtPosition{"ambient.cave", 1, 2, 3, 1, 1, 8}});
    events.push_back(SessionEvent::EntitySound{SoundAtEntity{"entity.cow.ambient", 4, 1, 1, 6}});
    events.push_back(SessionEvent::StopSound{3, std::nullopt});
    events.push_back(SessionEvent::Particles{});
    events.push_back(SessionEvent::Explosion{});
    events.push_back(SessionEvent::DamageTypes{{"hurt", "burning"}});
    events.push_back(SessionEvent::DamageEvent{4, 1});
    events.push_back(SessionEvent::OpenContainer{3, 2, "Kist"});
    events.push_back(SessionEvent::ContainerProperty{3, 1, -2});
    events.push_back(SessionEvent::CursorItem{item_stack_of(7, 2)});
    events.push_back(SessionEvent::MerchantOffers{3, std::vector<MerchantOffer>(2), 4, 50, true, false});
    events.push_back(SessionEvent::CloseContainer{3});
    events.push_back(SessionEvent::OpenBook{1});
    events.push_back(SessionEvent::CommandTree{});
    // The global struct needs its "::" here, since the Tag enumerator of the same name hides it in
    // this namespace.
    events.push_back(SessionEvent::CommandSuggestions{::CommandSuggestions{7, 1, 3, {"gamemode"}}});
    events.push_back(SessionEvent::BlockEntityData{BlockPosition{4, 5, 6}, 7, JsonValue("bord")});
    events.push_back(SessionEvent::BlockEvent{BlockPosition{4, 5, 6}, 1, 2, 99});
    // The events are moved from; only the messages may be looked at after this.
    for (SessionEvent& event : events) game_on_session_event(r.handler, std::move(event));

    const std::vector<GameMessage> messages = r.drain();
    const std::vector<size_t> expected = {LoggedIn, TextLine, GameModeChanged, LocalEntityId, WorldJoined,
                                          ChunkUnloaded, BlocksChanged, LightUpdate, TimeUpdate, PlayerPosition,
                                          Abilities, PermissionLevel, BiomesReceived, ChatMessage, TextLine, Health,
                                          EntityUpdate, Title, Experience, Attributes, ContainerContent,
                                          ContainerSlot, InventorySlot, HeldSlot, BlockChangeAck, LevelEvent,
                                          WeatherLevel, WeatherLevel, SoundAt, EntitySound, StopSound, Particles,
                                          Explosion, DamageTypes, DamageEvent, OpenContainer, ContainerProperty,
                                          CursorItem, MerchantOffers, CloseContainer, OpenBook, CommandTree,
                                          CommandSuggestions, BlockEntityData, BlockEvent};
    // Stops the test on any difference, because the lines below rely on it: they index by
    // position, and get() for another kind gives a null pointer that they would dereference.
    ASSERT_EQ(tags(messages), expected);
    // Counted from the back: of 45 messages this is number 43, the one before the BlockEvent.
    const auto* block_data = messages[messages.size() - 2].get<GameMessage::BlockEntityData>();
    EXPECT_EQ(block_data->position, (BlockPosition{4, 5, 6}));
    EXPECT_EQ(block_data->data, JsonValue("bord"));
    const auto* block_event = messages.back().get<GameMessage::BlockEvent>();
    // Action and parameter are small neighbouring numbers, given different values so that a swap
    // shows.
    EXPECT_EQ(std::tie(block_event->action, block_event->parameter), std::make_tuple(uint8_t(1), uint8_t(2)));
    EXPECT_EQ(messages[messages.size() - 3].get<GameMessage::CommandSuggestions>()->reply.matches,
              (std::vector<std::string>{"gamemode"}));
    // Position 35 in `expected`, counted from 0. Adding an event earlier in the list moves this
    // and the following indices.
    const auto* opened = messages[35].get<GameMessage::OpenContainer>();
    EXPECT_EQ(std::tie(opened->window_id, opened->menu_type, opened->title), std::make_tuple(3, 2, std::string("Kist")));
    // The sign has to survive the trip.
    EXPECT_EQ(messages[36].get<GameMessage::ContainerProperty>()->value, -2);
    EXPECT_EQ(messages[37].get<GameMessage::CursorItem>()->item.count, 2);
    const auto* offers = messages[38].get<GameMessage::MerchantOffers>();
    EXPECT_EQ(std::tie(offers->level, offers->experience, offers->show_progress), std::make_tuple(4, 50, true));
    EXPECT_EQ(offers->offers.size(), 2u);
    EXPECT_EQ(messages[40].get<GameMessage::OpenBook>()->hand, 1);
    EXPECT_EQ(messages[0].get<GameMessage::LoggedIn>()->name, "Steve");
    // The login line is made by the handler from the name. Chat travels as its own kind, and the
    // notice keeps its formatting code.
    EXPECT_EQ(text_lines(messages), (std::vector<std::string>{"Ingelogd als Steve", "[chat] hallo", "\xc2\xa7" "cLet op"}));
    EXPECT_EQ(messages[2].get<GameMessage::GameModeChanged>()->game_mode, 1);
    EXPECT_EQ(messages[3].get<GameMessage::LocalEntityId>()->entity_id, 17);
    const auto* joined = messages[4].get<GameMessage::WorldJoined>();
    // The signed seed -2 keeps its 64 bits as an unsigned number: 2^64 - 2.
    EXPECT_EQ(joined->hashed_seed, UINT64_MAX - 1);
    EXPECT_EQ(joined->dimension, (DimensionHeight{-64, 384}));
    // Besides sending the height the handler keeps it, since later chunks are decoded against it.
    EXPECT_EQ(r.handler.dimension, (DimensionHeight{-64, 384}));
    EXPECT_EQ(messages[5].get<GameMessage::ChunkUnloaded>()->chunk_z, -3);
    EXPECT_EQ(messages[6].get<GameMessage::BlocksChanged>()->changes.size(), 2u);
    EXPECT_EQ(messages[7].get<GameMessage::LightUpdate>()->body, (Bytes{9, 8, 7}));
    EXPECT_EQ(messages[8].get<GameMessage::TimeUpdate>()->time, 6000);
    EXPECT_EQ(messages[9].get<GameMessage::PlayerPosition>()->yaw, 90.0f);
    EXPECT_TRUE(messages[10].get<GameMessage::Abilities>()->may_fly);
    EXPECT_EQ(messages[11].get<GameMessage::PermissionLevel>()->level, 4);
    // The third number of the event, 5; the first two are both 20 and would not show a mix-up
    // between them.
    EXPECT_EQ(messages[15].get<GameMessage::Health>()->saturation, 5.0f);
    EXPECT_EQ(messages[17].get<GameMessage::Title>()->text, "kop");
    EXPECT_EQ(messages[18].get<GameMessage::Experience>()->level, 3);
    EXPECT_EQ(messages[19].get<GameMessage::Attributes>()->attributes.at(0).value, 40.0);
    EXPECT_EQ(messages[20].get<GameMessage::ContainerContent>()->items.size(), 2u);
    EXPECT_EQ(messages[21].get<GameMessage::ContainerSlot>()->slot, 36);
    EXPECT_EQ(messages[22].get<GameMessage::InventorySlot>()->slot, 40);
    EXPECT_EQ(messages[23].get<GameMessage::HeldSlot>()->slot, 3);
    EXPECT_EQ(messages[24].get<GameMessage::BlockChangeAck>()->sequence, 9);
    EXPECT_EQ(messages[25].get<GameMessage::LevelEvent>()->event_type, 1000);
    EXPECT_EQ(messages[25].get<GameMessage::LevelEvent>()->position.z, 3);
    // Rain and thunder share one message kind; only this flag separates them.
    EXPECT_FALSE(messages[26].get<GameMessage::WeatherLevel>()->thunder);
    EXPECT_EQ(messages[26].get<GameMessage::WeatherLevel>()->level, 0.25f);
    EXPECT_TRUE(messages[27].get<GameMessage::WeatherLevel>()->thunder);
    // 1e9 was cut down to the top of the range, while the rain's 0.25 above passed unchanged.
    EXPECT_EQ(messages[27].get<GameMessage::WeatherLevel>()->level, 1.0f);
    EXPECT_EQ(messages[28].get<GameMessage::SoundAt>()->sound.category, 8);
    EXPECT_EQ(messages[29].get<GameMessage::EntitySound>()->sound.entity_id, 4);
    EXPECT_EQ(messages[30].get<GameMessage::StopSound>()->category, 3);
    EXPECT_EQ(messages[33].get<GameMessage::DamageTypes>()->names.at(1), "burning");
    EXPECT_EQ(messages[34].get<GameMessage::DamageEvent>()->damage_type, 1);

    // A dimension type without a usable height leaves the handler without a dimension.
    game_on_session_event(r.handler, dimension_event(1, false, 0, 0));
    EXPECT_EQ(r.handler.dimension, std::nullopt);
    // The world is still announced, only without a height. The earlier drain emptied the channel,
    // so this message is the first.
    EXPECT_EQ(r.drain()[0].get<GameMessage::WorldJoined>()->dimension, std::nullopt);
}

// Five events about recipes and item tags, each giving one message with its contents intact and in
// the same order.
TEST(GameHandler, RecipeBookNewsIsForwardedWhole) {
    Recording r;
    RecipeAdditions additions;
    additions.replace = true;
    RecipeBookEntry entry;
    entry.display_id = 12;
    entry.group = 3;
    // The entry is moved in; its group is read back from the message below.
    additions.entries.emplace_back(std::move(entry), 1);
    SessionEvent::RecipeBookSettings settings;
    // One flag set away from both ends, so that a shifted or reversed copy is noticed.
    settings.flags[5] = true;
    game_on_session_event(r.handler, SessionEvent::ItemTags{{{"planks", {1, 2}}}});
    game_on_session_event(r.handler, SessionEvent::RecipesAdded{std::move(additions)});
    game_on_session_event(r.handler, SessionEvent::RecipesRemoved{{4, 5}});
    game_on_session_event(r.handler, settings);
    game_on_session_event(r.handler, SessionEvent::PlaceGhostRecipe{RecipeDisplay{}, 9});
    const std::vector<GameMessage> messages = r.drain();
    ASSERT_EQ(tags(messages), (std::vector<size_t>{ItemTags, RecipesAdded, RecipesRemoved, RecipeBookSettings, GhostRecipe}));
    EXPECT_EQ(messages[0].get<GameMessage::ItemTags>()->tags.at("planks"), (std::vector<int32_t>{1, 2}));
    const RecipeAdditions& added = messages[1].get<GameMessage::RecipesAdded>()->additions;
    EXPECT_TRUE(added.replace);
    ASSERT_EQ(added.entries.size(), 1u);
    EXPECT_EQ(added.entries[0].first.group, 3);
    EXPECT_EQ(messages[2].get<GameMessage::RecipesRemoved>()->display_ids, (std::vector<int32_t>{4, 5}));
    // Points into `messages`, which has to stay alive while the flags are read. The range below
    // takes all eight.
    const bool* flags = messages[3].get<GameMessage::RecipeBookSettings>()->flags;
    EXPECT_EQ(std::vector<bool>(flags, flags + 8), (std::vector<bool>{0, 0, 0, 0, 0, 1, 0, 0}));
    EXPECT_EQ(messages[4].get<GameMessage::GhostRecipe>()->container_id, 9);
}

// The type registry and the timelines arrive before any world. The handler holds on to them and
// adds them to each WorldJoined: the data picked by the event's type index, the timelines in full.
TEST(GameHandler, AWorldCarriesItsDimensionTypesDataAndTheServersTimelines) {
    Recording r;
    DimensionTypeRegistry types;
    types.types = {DimensionType{true, -64, 384}, DimensionType{true, 0, 256}};
    // Type 0 has an empty value and type 1 an object, so the checks can tell which of the two was
    // picked.
    types.data = {JsonValue{}, json_parse(R"({"attributes":{"visual/sky_color":"#ff0000"}})").value()};
    Timeline day;
    day.period_ticks = 24000;
    // Passed as a copy: `types` is still needed for the events and the comparison below.
    game_on_session_event(r.handler, SessionEvent{SessionEvent::DimensionTypes{types}});
    game_on_session_event(r.handler, SessionEvent{SessionEvent::Timelines{{day}}});
    EXPECT_TRUE(r.drain().empty()) << "kept for the worlds, not sent";
    // With two types, 1 has data and 0 has none, while 2 lies just past the end and -1 before the
    // start. The last two must give the empty value too, not a read outside the list.
    for (const int32_t index : {1, 0, 2, -1}) {
        // The height comes from type 0 each time, so the index alone decides which data goes
        // along.
        game_on_session_event(r.handler, SessionEvent::Dimension{5, types.types[0], index, {}});
        const std::vector<GameMessage> out = r.drain();
        ASSERT_EQ(out.size(), 1u);
        const auto* joined = out[0].get<GameMessage::WorldJoined>();
        ASSERT_NE(joined, nullptr);
        // Both sides are compared as booleans: equal data is required for index 1 and forbidden
        // for the others.
        EXPECT_EQ(joined->dimension_data == types.data[1], index == 1) << index;
        // as_object() gives null for a value that is not an object, which is how the empty data
        // shows.
        EXPECT_EQ(joined->dimension_data.as_object() == nullptr, index != 1) << index;
        // The timelines do not depend on the index; a world of an unknown type gets them as well.
        ASSERT_EQ(joined->timelines.size(), 1u);
        EXPECT_EQ(joined->timelines[0].period_ticks, 24000);
    }
}

// The height of the latest Dimension event says how many sections of 16 blocks a chunk must hold:
// 256 / 16 = 16, 384 / 16 = 24. The same body can thus be right in one world and too short in the
// next.
TEST(GameHandler, ChunksDecodeWithTheCurrentDimension) {
    Recording r;
    // Before any dimension event: no expected count, 16 sections give min section 0.
    game_on_session_event(r.handler, SessionEvent::ChunkData{chunk_writer::chunk_body(2, 3, chunk_writer::uniform_sections(16, 1))});
    // After a respawn into a 256-high dimension, 16 sections are exactly right.
    game_on_session_event(r.handler, dimension_event(0, true, 0, 256));
    game_on_session_event(r.handler, SessionEvent::ChunkData{chunk_writer::chunk_body(4, 5, chunk_writer::uniform_sections(16, 2))});
    // Into the overworld: 16 sections are too few.
    game_on_session_event(r.handler, dimension_event(0, true, -64, 384));
    game_on_session_event(r.handler, SessionEvent::ChunkData{chunk_writer::chunk_body(6, 7, chunk_writer::uniform_sections(16, 3))});
    // The same position as the chunk that just failed, now with all 24 sections: one failure does
    // not stop the next chunk from loading.
    game_on_session_event(r.handler, SessionEvent::ChunkData{chunk_writer::chunk_body(6, 7, chunk_writer::uniform_sections(24, 3))});
    const std::vector<GameMessage> messages = r.drain();
    // The TextLine in fifth place is the report on the 16-section chunk in the 384-high world; the
    // chunk itself gives no ChunkLoaded.
    ASSERT_EQ(tags(messages),
              (std::vector<size_t>{ChunkLoaded, WorldJoined, ChunkLoaded, WorldJoined, TextLine, ChunkLoaded}));
    const Chunk& first = messages[0].get<GameMessage::ChunkLoaded>()->chunk;
    EXPECT_EQ(first.x, 2);
    EXPECT_EQ(first.min_section, 0);
    EXPECT_EQ(messages[2].get<GameMessage::ChunkLoaded>()->chunk.sections.size(), 16u);
    // The lowest section follows from the dimension: -64 / 16 = -4.
    EXPECT_EQ(messages[5].get<GameMessage::ChunkLoaded>()->chunk.min_section, -4);
}

// Five chunks fail: one of three bytes, then four with 20 sections where 24 are needed. The first
// three get a line, the first alone is dumped, and all five are counted.
TEST(GameHandler, UndecodableChunksAreReportedThreeTimesAndDumpedOnce) {
    Recording r;
    // Sent before any dimension, so its line says None, and unlike the later bodies, so the dump
    // shows which chunk was kept.
    const Bytes first = {1, 2, 3};
    game_on_session_event(r.handler, SessionEvent::ChunkData{first});
    game_on_session_event(r.handler, dimension_event(0, true, -64, 384));
    for (int i = 0; i < 4; ++i)
        game_on_session_event(r.handler, SessionEvent::ChunkData{chunk_writer::chunk_body(0, 0, chunk_writer::uniform_sections(20, 1))});
    // This also drops the WorldJoined message between the first two reports.
    const std::vector<std::string> lines = text_lines(r.drain());
    // Taken from the writer, so the byte count in the expected line follows its format.
    const size_t size = chunk_writer::chunk_body(0, 0, chunk_writer::uniform_sections(20, 1)).size();
    const std::string overworld = "Chunk niet te lezen: pakket is korter dan verwacht (dimensie Some((-64, 384)), " +
                                  std::to_string(size) + " bytes)";
    EXPECT_EQ(lines, (std::vector<std::string>{
                         "Chunk niet te lezen: pakket is korter dan verwacht (dimensie None, 3 bytes)", overworld,
                         overworld}));
    // The counter goes on after the lines have stopped.
    EXPECT_EQ(r.handler.chunk_failures, 5u);
    // Binary, so that no byte is changed on the way in.
    std::ifstream dump(r.dump.path, std::ios::binary);
    // The extra parentheses around the first iterator keep this from being read as a function
    // declaration.
    const Bytes written((std::istreambuf_iterator<char>(dump)), std::istreambuf_iterator<char>());
    // Four later failures have not overwritten or lengthened the dump.
    EXPECT_EQ(written, first);
}

// With the receiver gone the handler has nobody to report to. The one-byte chunk could not be
// decoded, yet it is neither counted nor dumped.
TEST(GameHandler, ClosedChannelKeepsNothing) {
    Recording r;
    r.receiver.close();
    game_on_session_event(r.handler, SessionEvent::LoggedIn{Uuid{}, "Alex"});
    game_on_session_event(r.handler, dimension_event(0, true, -64, 384));
    game_on_session_event(r.handler, SessionEvent::ChunkData{{1}});
    EXPECT_EQ(r.handler.chunk_failures, 0u);
    EXPECT_FALSE(std::filesystem::exists(r.dump.path));
}

// The wording on its own: a missing dimension prints as None, a present one as Some((lowest y,
// height)), and the byte count comes last, 0 included.
TEST(GameHandler, ChunkFailureLine) {
    EXPECT_EQ(chunk_failure_line("x", std::nullopt, 0), "Chunk niet te lezen: x (dimensie None, 0 bytes)");
    EXPECT_EQ(chunk_failure_line("chunk bevat geen secties", DimensionHeight{0, 256}, 12),
              "Chunk niet te lezen: chunk bevat geen secties (dimensie Some((0, 256)), 12 bytes)");
}

// A whole session against the scripted play server: the game handler sees what the
// session reports and the game channel gets the messages in packet order.
TEST(GameHandler, RecordedPlaySession) {
    ZARN_SKIP_ON_WINDOWS("starts python3 (the scripted play server)");
    auto [sender, receiver] = channel_new<GameMessage>();
    GameSessionHandler handler(sender);
    ScratchFile dump;
    // The session handler wraps the same kind of handler as the tests above in `state`, so its
    // dump path and counter are reached through there.
    handler.state.dump_path = dump.path.string();
    ScratchFile record;
    std::optional<ScriptedPeer> peer = start_peer(
        "python3", {test_source_path("/tests/tools/play_scenarios.py"), "play", "--seconds", "20", "--record",
                    record.path.string()});
    ASSERT_TRUE(peer);
    // Runs the session on this thread and returns when it has ended. Its messages wait in the
    // channel meanwhile and are read afterwards.
    const Result<std::string> end = session_run("127.0.0.1", peer->port, "tester", handler, session_default_stages(),
                                                std::make_shared<ClientSettings>());
    // The server process is waited for before any check can leave the test.
    peer->wait();
    ASSERT_TRUE(end.ok()) << end.error().message;
    std::vector<GameMessage> messages;
    while (auto message = receiver.poll()) messages.push_back(std::move(*message));

    std::vector<size_t> seen = tags(messages);
    // The join: game mode, the local entity id, then the dimension event and the world.
    const std::vector<size_t> join_messages = {GameModeChanged, LocalEntityId, WorldJoined};
    // Looks for the three as an unbroken run: messages may come before or after them, but none in
    // between.
    const auto join = std::search(seen.begin(), seen.end(), join_messages.begin(), join_messages.end());
    EXPECT_NE(join, seen.end()) << testing::PrintToString(seen);
    // Once for the whole session, although two worlds are joined.
    EXPECT_EQ(std::count(seen.begin(), seen.end(), Connected), 1);
    EXPECT_EQ(std::count(seen.begin(), seen.end(), WorldJoined), 2);  // join and respawn
    const std::vector<std::string> lines = text_lines(messages);
    ASSERT_GE(lines.size(), 3u);
    EXPECT_EQ(lines[0], "Ingelogd als tester");
    // The scenario's two chunk packets carry no sections.
    EXPECT_TRUE(lines[1].starts_with("Chunk niet te lezen: ")) << lines[1];
    // The second failure still gets its own line, being within the limit of three.
    EXPECT_TRUE(lines[2].starts_with("Chunk niet te lezen: ")) << lines[2];
    EXPECT_TRUE(std::filesystem::exists(dump.path));
    // Equal to the number of chunk packets in the scenario: each one failed and was counted once.
    EXPECT_EQ(handler.state.chunk_failures, 2u);
}

}  // namespace session_forward_test
}  // namespace
