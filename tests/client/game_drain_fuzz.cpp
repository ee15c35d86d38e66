// The game thread's side of a connection over random sequences: game-channel messages
// of every kind with hostile values (NaN and huge positions, any game-mode byte, chunks
// anywhere), mixed with the connection's own steps (leave, reconnect, cancel, a new
// connect, respawn) and ticks. Nothing crashes, the state stays consistent: a spawned
// player is in a world, and after a disconnect nothing is connected.
#include <bit>
#include <cmath>
#include <cstdio>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <limits>
#include <span>

#include "client/connection.h"
#include "client/game_contexts.h"
#include "client/camera_step.h"
#include "client/frame_environment.h"
#include "client/game_drain.h"
#include "client/game_state.h"
#include "client/game_log.h"
#include "client/game_tick.h"
#include "client/rain.h"
#include "client/session_forward.h"
#include "menu/menu_screen.h"

namespace {

// Unlike assert, this check stays in when NDEBUG is defined. The abort makes a broken rule end the
// run just as a crash would, and the printed line tells which check it was.
void agree_at(bool condition, int line) {
    if (condition) return;
    std::fprintf(stderr, "game_drain_fuzz.cpp:%d does not hold\n", line);
    std::abort();
}
// This has to be a macro so that __LINE__ is the line of the check itself and not one inside a
// helper. The condition is evaluated in every build, so a call with side effects may stand inside
// it.
#define agree(condition) agree_at((condition), __LINE__)

// A reader that turns the fuzz bytes into values, front to back. It holds a view and not a copy,
// so the caller's buffer must outlive it.
struct DrainInput {
    std::span<const uint8_t> rest;

    // At the end of the input this gives 0 and moves nothing, so the builders below need no length
    // checks: a message begun on the last byte is completed with zeros.
    uint8_t byte() {
        if (rest.empty()) return 0;
        const uint8_t b = rest[0];
        rest = rest.subspan(1);
        return b;
    }
    // The byte is taken as signed: 100 stays 100 and 200 becomes -56, so the range is -128 to 127.
    int32_t small() { return static_cast<int8_t>(byte()); }
    // The first byte picks the kind. Remainders 4 and 5 read a second byte for an ordinary value
    // from -96 to 95.25. An exhausted input gives 0 and therefore NaN.
    double coordinate() {
        switch (byte() % 6) {
            case 0: return std::numeric_limits<double>::quiet_NaN();
            case 1: return std::numeric_limits<double>::infinity();
            case 2: return 1e300;
            case 3: return -3.1e7;
            default: return small() * 0.75;
        }
    }
    // Four bytes, the highest first, become the bits of the float, so every pattern can occur, NaN
    // and the infinities included. The bytes 3F 80 00 00 give 1.0.
    float raw_float() {
        uint32_t bits = 0;
        for (int i = 0; i < 4; ++i) bits = (bits << 8) | byte();
        return std::bit_cast<float>(bits);
    }
    // 255 is kept for NaN. The others run from -960 to 945 degrees in steps of 7.5, more than two
    // full turns either way, so code that wraps angles gets work to do.
    float angle() {
        const uint8_t b = byte();
        if (b == 255) return std::numeric_limits<float>::quiet_NaN();
        return (b - 128) * 7.5f;
    }
};

float some_float(DrainInput& in) { return in.raw_float(); }

// The remainder keeps its sign, so x and z run from -3 to 3 and min_section from -7 to 7. So few
// positions make later messages hit the same chunks again. Each section gets one biome entry,
// which keeps the two lists equally long; a chunk with no sections is possible too.
Chunk some_chunk(DrainInput& in) {
    Chunk chunk;
    chunk.x = in.small() % 4;
    chunk.z = in.small() % 4;
    chunk.min_section = in.small() % 8;
    const size_t sections = in.byte() % 5;
    for (size_t i = 0; i < sections; ++i) {
        ChunkSection section;
        section.uniform = static_cast<uint16_t>(in.byte());
        chunk.sections.push_back(section);
        chunk.biomes.push_back(BiomeCells{});
    }
    return chunk;
}

GameMessage some_message(DrainInput& in, const SessionHandles& handles) {
    using M = GameMessage;
    // Remainders 0 to 43 have a case of their own and 44 falls to the default, the disconnect.
    // That is five of the 256 byte values, so most sequences get some way before the connection
    // closes.
    switch (in.byte() % 45) {
        case 0: {
            std::optional<DimensionHeight> range;
            // The lowest y is a multiple of 16 from -2048 to 2032 and the height one from 0 to
            // 384, so a world without any height occurs as well. Braces evaluate from left to
            // right, which fixes the order in which the bytes are used.
            if (in.byte() & 1) range = DimensionHeight{in.small() * 16, (in.byte() % 25) * 16};
            // Now and then a dimension type whose sky comes from odd attribute values.
            JsonValue data;
            if (in.byte() & 1) {
                // The text is valid JSON with doubtful colours: the bytes for -5 and 7 give a
                // plain number -5 for the sky and the string "#7" for the fog.
                const std::string text = "{\"attributes\":{\"visual/sky_color\":" + std::to_string(in.small()) +
                                         ",\"visual/fog_color\":\"#" + std::to_string(in.byte()) + "\"}}";
                if (auto parsed = json_parse(text)) data = std::move(parsed).value();
            }
            return M{M::WorldJoined{0, range, std::move(data), {}, {}}};
        }
        case 1: return M{M::ChunkLoaded{some_chunk(in)}};
        // The same range of -3 to 3 as in some_chunk, so an unload can name a loaded chunk as well
        // as one that was not there.
        case 2: return M{M::ChunkUnloaded{in.small() % 4, in.small() % 4}};
        case 3: {
            std::vector<BlockChange> changes;
            // Up to three changes. x and z reach from -128 to 127, which is chunks -8 to 7, while
            // loaded chunks lie within -3 to 3, so many changes fall outside the loaded world. y
            // runs from -384 to 381, and the new state can be negative.
            for (int i = in.byte() % 4; i > 0; --i)
                changes.push_back(BlockChange{in.small(), in.small() * 3, in.small(), in.small()});
            return M{M::BlocksChanged{std::move(changes)}};
        }
        // The parentheses choose the constructor with a count and a value: zero to eight copies of
        // one byte. With braces it would be a list of two bytes.
        case 4: return M{M::LightUpdate{std::vector<uint8_t>(in.byte() % 9, in.byte())}};
        case 5: return M{M::TimeUpdate{in.small() * 1000, in.angle()}};
        case 6: {
            EntityPacket packet;
            if (in.byte() & 1) {
                // The multiplication repeats the byte in all four places: 0x42 becomes 0x42424242.
                // The field carries the bits of a float, so 0xFF gives a NaN direction.
                packet.value = EntityPacket::Hurt{in.small(), in.byte() * 0x01010101u};
            } else {
                EntityPacket::Spawn spawn{};
                // Ids come from the same 256 values as LocalEntityId below, so the player's own
                // entity and existing ones are hit now and then.
                spawn.entity_id = in.small();
                spawn.entity_type = in.small() * 2;
                spawn.x = in.coordinate(), spawn.y = in.coordinate(), spawn.z = in.coordinate();
                packet.value = spawn;
            }
            return M{M::EntityUpdate{std::move(packet)}};
        }
        case 7: return M{M::LocalEntityId{in.small()}};
        // Every Connected carries the same handles, so successive sessions in one input share
        // their counters.
        case 8: return M{M::Connected{handles}};
        case 9: {
            const double x = in.coordinate(), y = in.coordinate(), z = in.coordinate();
            return M{M::PlayerPosition{x, y, z, in.angle(), in.angle()}};
        }
        // The whole byte goes in unchecked; bringing values above 3 back into range is the drain's
        // work.
        case 10: return M{M::GameModeChanged{in.byte()}};
        case 11: return M{M::Abilities{(in.byte() & 1) != 0, (in.byte() & 1) != 0}};
        case 12: return M{M::PermissionLevel{in.byte()}};
        case 13: return M{M::BiomesReceived{std::vector<BiomeEntry>(in.byte() % 3)}};
        case 14:
            if (in.byte() & 1) return M{M::ChatMessage{"gg"}};
            return M{M::TextLine{"hallo"}};
        case 15: return M{M::LoggedIn{"tester"}};
        case 16: return M{M::ContainerContent{in.small() % 2, in.small(), std::vector<ItemStack>(in.byte()), {}}};
        case 17: return M{M::ContainerSlot{in.small() % 2, in.small(), static_cast<int16_t>(in.small()), {}}};
        case 18: return M{M::InventorySlot{in.small(), {}}};
        case 19: return M{M::HeldSlot{in.small()}};
        case 20: return M{M::BlockChangeAck{in.small()}};
        // The raw float passes through weather_level_clamped before it enters the message, so the
        // drain meets levels as that function leaves them.
        case 21: return M{M::WeatherLevel{(in.byte() & 1) != 0, weather_level_clamped(some_float(in))}};
        case 22: return M{M::SoundAt{SoundAtPosition{"a", in.coordinate(), in.coordinate(), in.coordinate(),
                                                     some_float(in), some_float(in), in.small()}}};
        case 23: return M{M::EntitySound{SoundAtEntity{"b", in.small(), some_float(in), some_float(in), in.small()}}};
        case 24: {
            std::optional<int32_t> category;
            if (in.byte() & 1) category = in.small();
            return M{M::StopSound{category, (in.byte() & 1) ? std::optional<std::string>("c") : std::nullopt}};
        }
        case 25: {
            LevelParticles burst;
            burst.particle.name = (in.byte() & 1) ? "flame" : "rain";
            burst.x = in.coordinate(), burst.y = in.coordinate(), burst.z = in.coordinate();
            for (int32_t& value : burst.values) value = std::bit_cast<int32_t>(some_float(in));
            // From -5120 to 5080, so negative counts and very large bursts both occur.
            burst.count = in.small() * 40;
            burst.extra = in.small() % 4;
            return M{M::Particles{burst}};
        }
        case 26: {
            ExplosionData blast;
            blast.x = in.coordinate(), blast.y = in.coordinate(), blast.z = in.coordinate();
            if (in.byte() & 1) blast.knockback = Knockback{in.coordinate(), in.coordinate(), in.coordinate()};
            if (in.byte() & 1) blast.particle = ParticleData{"flame", {}};
            if (in.byte() & 1) blast.sound = "entity.generic.explode";
            return M{M::Explosion{blast}};
        }
        case 27: return M{M::DamageTypes{std::vector<std::string>(in.byte() % 4, "burning")}};
        case 28: return M{M::DamageEvent{in.small(), in.small()}};
        // Container ids run from -2 to 2 here and in the close, property and merchant messages, so
        // these can meet the container that is open or miss it.
        case 29: return M{M::OpenContainer{in.small() % 3, in.small() % 28, "Kist"}};
        case 30: return M{M::CloseContainer{in.small() % 3}};
        case 31: return M{M::ContainerProperty{in.small() % 3, static_cast<int16_t>(in.small()), static_cast<int16_t>(in.small())}};
        case 32: return M{M::CursorItem{item_stack_of(in.byte() % 4, in.small())}};
        case 33: return M{M::MerchantOffers{in.small() % 3, std::vector<MerchantOffer>(in.byte() % 12), in.small(), in.small(), true, false}};
        case 34: return M{M::OpenBook{in.small()}};
        case 35: return M{M::BlockEntityData{BlockPosition{in.small(), in.small(), in.small()}, JsonValue(in.small())}};
        case 36: return M{M::BlockEvent{BlockPosition{in.small(), in.small(), in.small()}, in.byte(), in.byte()}};
        case 37: {
            using SE = ScoreboardEvent;
            // "tester" is the name the game state is made with below, so scores and teams concern
            // both the player and a stranger.
            const std::string holder = (in.byte() & 1) ? "tester" : "b";
            switch (in.byte() % 5) {
                case 0: return M{M::ScoreboardChange{{SE::Objective{"o", static_cast<uint8_t>(in.byte() % 3), "O", {}}}}};
                // An empty objective name is one of the two choices, and the display slot runs
                // from -19 to 19.
                case 1: return M{M::ScoreboardChange{{SE::Display{in.small() % 20, (in.byte() & 1) ? "o" : ""}}}};
                case 2: return M{M::ScoreboardChange{{SE::Score{holder, "o", in.small(), {}, {}}}}};
                case 3: return M{M::ScoreboardChange{{SE::Reset{holder, {}}}}};
                default:
                    return M{M::ScoreboardChange{{SE::Team{"t", static_cast<uint8_t>(in.byte() % 6),
                                                           TeamParams{"<", ">", in.small()}, {holder}}}}};
            }
        }
        case 38: {
            // There are three possible ids, so a progress message can meet a bar that was added
            // before, or one that was not.
            const Uuid id{in.byte() % 3u, 0};
            if (in.byte() & 1) return M{M::BossBarChange{id, {BossBarEvent::Add{"bar", some_float(in), in.small(), in.small(), 0}}}};
            return M{M::BossBarChange{id, {BossBarEvent::Progress{some_float(in)}}}};
        }
        // The tag name is the one the recipe ingredients below refer to, so a recipe can be looked
        // at with the tag known, changed or absent.
        case 39: return M{M::ItemTags{{{"planks", {in.small() % 4, in.small()}}}}};
        case 40: {
            RecipeAdditions additions;
            additions.replace = (in.byte() & 1) != 0;
            for (int n = in.byte() % 3; n > 0; --n) {
                RecipeBookEntry entry;
                // Ids from -7 to 7, the same as RecipesRemoved draws from, so removals can hit
                // recipes that were added and additions can repeat an id.
                entry.display_id = in.small() % 8;
                entry.category = in.small() % 11;
                if (in.byte() & 1) entry.group = in.small() % 3;
                if (in.byte() & 1) {
                    entry.ingredients = std::vector<IdSet>{IdSet{IdSet::Ids{{in.small() % 4}}}, IdSet{IdSet::Tag{"planks"}}};
                }
                RecipeDisplay::Shaped shaped;
                // A negative remainder wraps in the cast: -1 becomes 4294967295. The ingredient
                // list gets zero to nine entries regardless, so width times height need not match
                // its length.
                shaped.width = static_cast<uint32_t>(in.small() % 4), shaped.height = static_cast<uint32_t>(in.small() % 4);
                shaped.ingredients.resize(in.byte() % 10);
                shaped.result = SlotDisplay{SlotDisplay::Item{in.small() % 4}};
                // Without this bit the entry keeps its default display; the bytes for the shaped
                // one have been used either way.
                if (in.byte() & 1) entry.display.value = std::move(shaped);
                additions.entries.emplace_back(std::move(entry), 0);
            }
            return M{M::RecipesAdded{std::move(additions)}};
        }
        case 41: return M{M::RecipesRemoved{{in.small() % 8}}};
        case 42: {
            M::RecipeBookSettings settings;
            for (bool& flag : settings.flags) flag = (in.byte() & 1) != 0;
            return M{settings};
        }
        case 43: return M{M::GhostRecipe{RecipeDisplay{}, in.small() % 3}};
        // One text has the prefix that is cut off for the menu's message, the other is shown as it
        // is.
        default: return M{M::Disconnected{(in.byte() & 1) ? "Verbinding gesloten door de server: bye" : "x"}};
    }
}

}  // namespace

// Each input gets its own game state, so nothing but the log redirection carries over from one
// input to the next.
int game_drain_fuzz_one_input(const uint8_t* data, size_t size) {
    // The initializer of a static runs on the first call alone, so the log is redirected once per
    // process.
    static const bool quiet = [] {
        game_log_redirect({});
        return true;
    }();
    (void)quiet;
    DrainInput in{std::span<const uint8_t>(data, size)};
    GameState game = game_state_new(nullptr, ChannelSender<MeshJob>(), "tester");
    std::vector<GameChannelSender> senders;
    // Stands in for the network thread: the game gets the receiving end, and the sending end stays
    // here. senders.back() is therefore the newest session's, and it is the one the steps below
    // write to.
    game.start_session = [&senders](const std::string&, uint16_t, const std::string&) {
        auto [sender, receiver] = channel_new<GameMessage>();
        senders.push_back(std::move(sender));
        return StartedSession{std::move(receiver), std::make_shared<ConnectionShutdown>()};
    };
    // Handles without a socket: every send is skipped, the counters still count.
    SessionHandles handles = session_new_handles(nullptr, std::make_shared<ClientSettings>());
    handles.in_play->store(false);
    // This must come before the loop, because the first message step already uses senders.back().
    start_connection(game, "127.0.0.1", 25565);

    // The limit of 512 bounds the time one input takes. A step begun on the last bytes still
    // finishes, with zeros for what it lacks.
    for (int steps = 0; !in.rest.empty() && steps < 512; ++steps) {
        // Half of the values are message steps, 4 is an action of the interface, 5 a menu request,
        // and 6 and 7 a frame with ticks.
        const uint8_t op = in.byte() % 8;
        if (op < 4) {
            // Several messages, then the drain, as in one frame.
            bool closed = false;
            for (int n = 1 + in.byte() % 4; n > 0 && !closed; --n) {
                GameMessage message = some_message(in, handles);
                // A session's closing message is its last: the thread ends after it.
                closed = message.get<GameMessage::Disconnected>() != nullptr && senders.back().is_open();
                // A disconnect built after the sender was already reset does not count as closed:
                // it cannot reach the game, so the strict check after the drain would have nothing
                // to stand on.
                senders.back().send(std::move(message));
                if (closed) senders.back().reset();
            }
            // In one step out of eight the sender goes away after the queued messages, without a
            // Disconnected of its own, so the drain also meets a channel that ends with no reason
            // given.
            if (in.byte() % 8 == 0) senders.back().reset();
            drain_game_events(game);
            // The reverse need not hold: between a respawn and its first position the player is in
            // the game but not spawned.
            if (game.spawned) agree(game.in_game);
            if (closed) agree(!game.play_sender && !game.spawned && !game.in_game && !game.connection);
        } else if (op == 4) {
            const uint8_t codes[] = {UiAction::kLeave, UiAction::kReconnect, UiAction::kRespawn, UiAction::kReturnToGame};
            // The result tells that the action was handled, which must be so for each of these
            // four codes.
            agree(lifecycle_ui_action(game, UiAction{codes[in.byte() % 4], 0}));
            // The action may have ended the session. A new one gives the next message step an open
            // channel again.
            if (senders.empty() || !senders.back().is_open()) start_connection(game, "127.0.0.1", 25565);
        } else if (op == 5) {
            if (in.byte() & 1) {
                game.menu_requests.push_back(MenuRequest{MenuRequest::CancelConnect{}});
            } else {
                // One address with a port and one whose port is not a number, for the path where
                // the address is refused.
                game.menu_requests.push_back(MenuRequest{MenuRequest::Connect{(in.byte() & 1) ? "a:1" : "a:x"}});
            }
            agree(lifecycle_menu_requests(game));
            if (senders.empty() || !senders.back().is_open()) start_connection(game, "127.0.0.1", 25565);
        } else {
            // Since C++17 the right side of an assignment is evaluated first, so the first byte
            // says whether the key is down and the second which key it is.
            game.input.held_keys[in.byte()] = (in.byte() & 1) != 0;
            game.mouse_grabbed = (in.byte() & 1) != 0;
            movement_input_step(game, *game.server_rules, *game.screens);
            // Now and then a clock and a weather nobody would choose, then the ticks.
            if (in.byte() % 4 == 0) game.animation_ticks = in.coordinate();
            rain_prepare(game, game.animation_ticks);
            // The clock may be NaN or 1e300 here, and the count must still come out between 0 and
            // 99.
            agree(game.rain_count >= 0 && game.rain_count <= 99);
            // Zero, one or two ticks, so a frame without a tick in between is covered as well.
            for (int n = in.byte() % 3; n > 0; --n) game_tick(game);
            // The frame after the ticks: the camera in any view, the day and the sky.
            game.perspective = in.byte() % 3;
            game.freelook_active = (in.byte() & 1) != 0;
            game.yaw = in.angle(), game.pitch = in.angle();
            // Both can be NaN, negative or huge. The first declarator is complete before the
            // second starts, so partial takes the earlier four bytes.
            const float partial = some_float(in), delta = some_float(in);
            camera_frame_step(game.camera, camera_placing_of(game), partial);
            view_frame_step(game.camera, view_easing_of(game), partial, delta, 70);
            day_time_step(game, delta);
            const FrameEnvironment environment = frame_environment_sample(environment_sampling_of(game), partial);
            // NaN is what may not reach the view. Infinity passes this check.
            agree(!std::isnan(game.camera.view.x) && !std::isnan(game.camera.view.y) &&
                  !std::isnan(game.camera.view.z));
            (void)environment;
        }
    }
    return 0;
}

// The files compiled after this one in its batch have an agree of their own.
#undef agree
