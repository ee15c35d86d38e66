// The world around the player as the game thread keeps it: the weather levels, the
// server's sounds and stops, particle bursts, explosions and damage, and the rain that
// falls around the player (against an independent script of Java's generator).
#include <gtest/gtest.h>

#include <algorithm>
#include <bit>
#include <cmath>
#include <limits>
#include <sstream>

#include "client/game_drain.h"
#include "client/game_contexts.h"
#include "client/block_effects.h"
#include "client/game_tick.h"
#include "client/local_player_step.h"
#include "client/rain.h"
#include "client/session_forward.h"
#include "client/session_world.h"
#include "client/world_effects_frame.h"
#include "gamedata/block_list.h"
#include "support/platform_skip.h"
#include "support/script_lines.h"
#include "world/world_fixture.h"

namespace {
namespace living_world_test {

// Feeds game messages, or direct calls to a single step, into a small hand-built GameState and
// checks what comes out: recorded sound requests and stops, live particles, and plain fields such
// as the rain level or the player's motion. LivingWorld is the shared fixture: its constructor
// swaps the sound callbacks for recorders, and its helpers lay stone floors and place the player.
// A test builds the world first, then applies a message or runs a step, then reads the recorders.
// Cases in a table mostly get a fresh LivingWorld, so particles and sounds of one row cannot leak
// into the next. The rain tests also need rain_prepare before rain_tick_step, since the step works
// from the prepared frame.
constexpr float kNaN = std::numeric_limits<float>::quiet_NaN();

// The values double as indices into the table's state arrays, so their order has to match the
// lines given to living_table. The two campfire entries are states of one block that differ only
// in "lit".
enum LivingState : uint16_t { Air, Stone, Lava, Campfire, CampfireLit };

std::shared_ptr<const BlockStateTable> living_table() {
    auto table = std::make_shared<BlockStateTable>();
    const std::vector<BlockListLine> lines = {
        {Air, "air", {}},
        {Stone, "stone", {}},
        {Lava, "lava", {{"level", "0"}}},
        {Campfire, "campfire", {{"lit", "false"}}},
        {CampfireLit, "campfire", {{"lit", "true"}}},
    };
    block_table_apply_lines(*table, lines);
    block_table_add_base_entries(*table);
    // Set after the base entries are added, because these lines index into arrays that must
    // already hold the states.
    table->states[Stone].collision_shape = 1;
    table->states[Stone].render_kind = RenderKind::OpaqueCube;
    // A campfire's low box: drops land on its top.
    table->shapes.push_back({ModelBox{0, 0, 0, 1, 0.4375f, 1}});
    // Shape 2 is the box pushed just above, which holds only while the base entries leave exactly
    // two shapes in front of it. Another shape pushed earlier would give the campfires the wrong
    // box and shift the heights the rain and fragment tests expect.
    table->states[Campfire].collision_shape = table->states[CampfireLit].collision_shape = 2;
    table->state_outline_shape[Campfire] = table->state_outline_shape[CampfireLit] = 2;
    // Only stone and the unlit campfire get a particle texture here; they are the two blocks the
    // break tests expect fragments from.
    table->state_particle[Stone] = ParticleTexture{5, 0};
    table->state_particle[Campfire] = ParticleTexture{6, 0};
    return table;
}

// A game over the small table whose sounds are recorded, with rain and smoke sprites.
struct LivingWorld {
    GameState game = game_state_new(living_table(), ChannelSender<MeshJob>(), "tester");
    std::vector<SoundRequest> sounds;
    std::vector<uint8_t> stops;

    // The callbacks capture this, so a LivingWorld must stay where it was built: a copy or a move
    // would leave them writing into the old object's vectors.
    LivingWorld() {
        game.sounds.play_event = [this](const SoundRequest& request) { sounds.push_back(request); };
        game.sounds.stop_category = [this](uint8_t category) { stops.push_back(category); };
        // The sprite numbers differ so that a test can tell from a particle's texture index which
        // kind was spawned: 1 for rain, 2 for smoke, 3 for flame.
        game.particles = particles_new({{"rain", {1}}, {"smoke", {2}}, {"flame", {3}}});
        game.biomes = {BiomeEntry{}};  // temperate, with rain
    }

    // Applies the message at once on the calling thread, without the channel that
    // drain_game_events empties, so its effects can be checked on the next line.
    void apply(GameMessage message) { apply_game_message(game, std::move(message)); }

    // Columns of the given chunks: stone up to y 63, and `top` at y 63 where given.
    void floor(int32_t chunk_x, int32_t chunk_z, uint16_t top = Stone, std::optional<int32_t> roof_y = {}) {
        // The column starts at section -4, which is y -64. Seven sections of 16 reach up to y 47,
        // and the loop below fills y 48 to 62 cell by cell, leaving y 63 for the chosen top block.
        Chunk chunk = world_fixture::chunk_of(chunk_x, chunk_z, -4, 24);
        std::fill_n(chunk.sections.begin(), 7, world_fixture::uniform(Stone));
        for (int32_t x = 0; x < 16; ++x) {
            for (int32_t z = 0; z < 16; ++z) {
                for (int32_t y = 48; y < 63; ++y) world_fixture::set_cell(chunk, x, y, z, Stone);
                world_fixture::set_cell(chunk, x, 63, z, top);
                // The roof is a single layer, so its upper face, where rain lands, is at roof_y +
                // 1.
                if (roof_y) world_fixture::set_cell(chunk, x, *roof_y, z, Stone);
            }
        }
        world_insert_chunk(game.world, std::move(chunk));
    }

    // Previous and current position are set alike, so the player counts as standing still and no
    // movement is seen between the two.
    void place_player(double x, double y, double z) {
        game.player.x = game.player.prev_x = x;
        game.player.y = game.player.prev_y = y;
        game.player.z = game.player.prev_z = z;
    }
};

// Builds a flame burst in the form the server's message has: six raw 32-bit values, the offset in
// 0 to 2 and the speed in 3 to 5, with the spread mode in extra. The floats are stored by their
// bits; a numeric conversion would turn 0.5 into 0.
LevelParticles burst(double x, double y, double z, std::array<float, 3> offset, std::array<float, 3> speed,
                     int32_t count, int32_t mode) {
    LevelParticles out;
    out.particle.name = "flame";
    out.x = x, out.y = y, out.z = z;
    for (size_t axis = 0; axis < 3; ++axis) {
        out.values[axis] = std::bit_cast<int32_t>(offset[axis]);
        out.values[axis + 3] = std::bit_cast<int32_t>(speed[axis]);
    }
    out.count = count;
    out.extra = mode;
    return out;
}

// The floor, the camera and a full rain level stay the same for the three rows, so only the
// spawned flag and the sky light can decide whether rain is built.
TEST(Weather, RainIsBuiltOnlyForASpawnedPlayerInADimensionWithSkyLight) {
    LivingWorld w;
    w.floor(0, 0);
    w.place_player(8.5, 64, 8.5);
    w.game.rain_level = 1.0f;
    const FrameCamera camera{8.5, 65.6, 8.5, 0, 0, 70};
    const struct {
        const char* name;
        bool spawned;
        bool sky_light;
        bool rain;
    } cases[] = {{"the overworld", true, true, true},
                 {"not yet placed", false, true, false},
                 {"no sky light (the Nether)", true, false, false}};
    for (const auto& c : cases) {
        w.game.spawned = c.spawned;
        w.game.environment.has_skylight = c.sky_light;
        // A new renderer for each case, so vertices left from the rainy first row cannot hide a
        // failure in the dry ones.
        WorldRenderer r;
        world_effects_frame(r, world_effects_sources_of(w.game), camera, 0.0f);
        EXPECT_EQ(r.rain_vertex_count > 0, c.rain) << c.name;
        EXPECT_EQ(r.weather_vertices.empty(), !c.rain) << c.name;
    }
}

// A value that is not a number compares false with both bounds, so it needs its own handling to
// end up as 0. Infinity is still ordered and becomes 1 like any other large value.
TEST(Weather, LevelsAreKeptWithinZeroToOne) {
    const struct {
        float sent, kept;
    } cases[] = {{0.5f, 0.5f}, {1e9f, 1.0f}, {-1.0f, 0.0f}, {kNaN, 0.0f}, {std::numeric_limits<float>::infinity(), 1.0f}};
    for (const auto& c : cases) {
        // Through the network thread's handler, as the server's values arrive.
        auto [sender, receiver] = channel_new<GameMessage>();
        GameEventHandler handler{sender, std::nullopt, 0, "", {}, {}};
        game_on_session_event(handler, SessionEvent::RainLevel{c.sent});
        game_on_session_event(handler, SessionEvent::ThunderLevel{c.sent});
        LivingWorld w;
        w.game.game_events = std::move(receiver);
        drain_game_events(w.game);
        EXPECT_EQ(w.game.rain_level, c.kept) << c.sent;
        EXPECT_EQ(w.game.thunder_level, c.kept) << c.sent;
        // The rain count stays bounded whatever was sent.
        EXPECT_LE(rain_frame(0, w.game.rain_level).count, 99);
    }
}

TEST(Weather, ARespawnIntoAnotherDimensionLeavesNothingOfTheOldWorldBehind) {
    int32_t world_stops = 0;  // outlives the game, whose last world stops its sounds too
    LivingWorld w;
    // Starts from the callbacks the fixture installed, so category stops are still recorded, and
    // adds a counter for the world stop. The test can then tell the two kinds of stop apart.
    GameSounds sounds = w.game.sounds;
    sounds.stop_world = [&world_stops] { ++world_stops; };
    game_state_set_sounds(w.game, sounds);
    // The effect below names entity 7, so the local id has to be set first for it to count as the
    // player's own.
    w.game.entities.local_player_id = 7;
    w.apply(GameMessage{GameMessage::WeatherLevel{false, 1.0f}});
    w.apply(GameMessage{GameMessage::WeatherLevel{true, 1.0f}});
    w.apply(GameMessage{GameMessage::EffectAdded{7, 16, 0, 400, 0}});
    w.apply(GameMessage{GameMessage::BlockBreakProgress{12, BlockPosition{1, 64, 1}, 3}});
    w.apply(GameMessage{GameMessage::Particles{burst(0, 64, 0, {1, 1, 1}, {0, 0, 0}, 30, 0)}});
    w.game.sky_flash_ticks = 3;
    // Makes sure there is something to clear; without these checks the empty lists after the
    // respawn would prove nothing.
    ASSERT_FALSE(w.game.particles.particles.empty());
    ASSERT_FALSE(w.game.effects.empty());
    ASSERT_FALSE(w.game.mining.breakers.empty());

    // The nether's height range: another dimension.
    w.apply(GameMessage{GameMessage::WorldJoined{0, DimensionHeight{0, 256}, {}, {}, {}}});
    EXPECT_EQ(w.game.rain_level, 0.0f);
    EXPECT_EQ(w.game.thunder_level, 0.0f);
    EXPECT_EQ(w.game.sky_flash_ticks, 0);
    EXPECT_TRUE(w.game.particles.particles.empty());
    EXPECT_TRUE(w.game.effects.empty());
    EXPECT_TRUE(w.game.mining.breakers.empty());
    EXPECT_EQ(world_stops, 1);
    EXPECT_TRUE(w.stops.empty());  // not every voice: the music and the menu's sounds play on
}

// Six messages go in and five sounds come out. Categories 11 and -1 are outside the known range
// and fall back to 0, and the sound of entity 12, which the store does not hold, is dropped.
TEST(ServerSounds, PlayAtTheirPlaceInTheSourcesCategory) {
    LivingWorld w;
    w.game.entities.local_player_id = 7;
    w.game.entities.entities[9].pos = Vec3d{1, 2, 3};
    // The local player has no entry in the entity store here, so the sound bound to id 7 can take
    // its place only from the player's own position.
    w.place_player(10, 64, -5);
    w.apply(GameMessage{GameMessage::SoundAt{SoundAtPosition{"block.note_block.harp", 0.5, 1, 2, 0.8f, 1.2f, 4}}});
    w.apply(GameMessage{GameMessage::SoundAt{SoundAtPosition{"a", 0, 0, 0, 1, 1, 11}}});
    w.apply(GameMessage{GameMessage::SoundAt{SoundAtPosition{"b", 0, 0, 0, 1, 1, -1}}});
    w.apply(GameMessage{GameMessage::EntitySound{SoundAtEntity{"entity.cow.ambient", 9, 1, 1, 6}}});
    w.apply(GameMessage{GameMessage::EntitySound{SoundAtEntity{"entity.player.burp", 7, 1, 1, 7}}});
    w.apply(GameMessage{GameMessage::EntitySound{SoundAtEntity{"unknown.entity", 12, 1, 1, 6}}});
    const std::vector<SoundRequest> expected = {
        {"block.note_block.harp", Vec3d{0.5, 1, 2}, 0.8f, 1.2f, 4},
        {"a", Vec3d{0, 0, 0}, 1, 1, 0},
        {"b", Vec3d{0, 0, 0}, 1, 1, 0},
        {"entity.cow.ambient", Vec3d{1, 2, 3}, 1, 1, 6},
        {"entity.player.burp", Vec3d{10, 64, -5}, 1, 1, 7},
    };
    EXPECT_EQ(w.sounds, expected);
}

// With neither category nor name the recorder sees 255, the value that stands for every voice.
// Category 42 is out of range and becomes 0, the same fallback as for played sounds.
TEST(ServerSounds, AStopWithoutANameStopsItsCategoryOrEveryVoice) {
    const struct {
        std::optional<int32_t> category;
        std::optional<std::string> name;
        std::vector<uint8_t> stopped;
    } cases[] = {
        {std::nullopt, std::nullopt, {255}},
        {3, std::nullopt, {3}},
        {42, std::nullopt, {0}},
        {3, "weather.rain", {}},          // a named stop stops nothing
        {std::nullopt, "music.game", {}},
    };
    for (const auto& c : cases) {
        LivingWorld w;
        w.apply(GameMessage{GameMessage::StopSound{c.category, c.name}});
        EXPECT_EQ(w.stops, c.stopped) << c.category.value_or(-1) << " " << c.name.value_or("-");
    }
}

// A count of 0 is a special form that yields one particle, 5000 is cut to 2000, and negative
// counts yield none. The smallest int32 is included because negating it would overflow.
TEST(ParticleBursts, CountsAreBoundedAndTheSameBurstRepeatsItsPattern) {
    const struct {
        int32_t count;
        size_t particles;
    } cases[] = {{0, 1}, {5, 5}, {5000, 2000}, {-3, 0}, {std::numeric_limits<int32_t>::min(), 0}};
    for (const auto& c : cases)
        EXPECT_EQ(particle_burst(burst(1, 2, 3, {1, 1, 1}, {1, 1, 1}, c.count, 0)).size(), c.particles) << c.count;

    // Count 0: one particle at the position, moving at offset times speed.
    const std::vector<BurstParticle> one = particle_burst(burst(1, 2, 3, {0.5f, 2, -1}, {2, 3, 4}, 0, 0));
    EXPECT_EQ(one[0].position, (ParticleVec{1, 2, 3}));
    // Axis by axis: 0.5 * 2 = 1, 2 * 3 = 6 and -1 * 4 = -4. The position is left unscattered
    // although an offset is given, as the offset serves as the direction here.
    EXPECT_EQ(one[0].velocity, (ParticleVec{1, 6, -4}));

    // The pattern depends on the burst alone; another count gives another pattern.
    const LevelParticles same = burst(100.25, 70, -40.5, {2, 1, 2}, {0.1f, 0.1f, 0.1f}, 40, 0);
    const std::vector<BurstParticle> first = particle_burst(same), second = particle_burst(same);
    // Must stop the test on a mismatch, since the loop below indexes both lists by the first one's
    // size.
    ASSERT_EQ(first.size(), second.size());
    for (size_t i = 0; i < first.size(); ++i) EXPECT_EQ(first[i].position, second[i].position);
    EXPECT_NE(particle_burst(burst(100.25, 70, -40.5, {2, 1, 2}, {0.1f, 0.1f, 0.1f}, 41, 0))[0].position,
              first[0].position);
    // Spread mode 0 scatters around the position, to both sides.
    bool below = false, above = false;
    // The conditional picks which of the two flags to set, so both end up true only if particles
    // lie on either side of x 100.25.
    for (const BurstParticle& p : first) (p.position[0] < 100.25 ? below : above) = true;
    EXPECT_TRUE(below && above);
}

// Modes 1 and 2 share the box placement and differ in speed. In mode 1 each velocity component
// equals the given speed, while in mode 2 at least some are scaled down, which is what the scaled
// flag picks up.
TEST(ParticleBursts, ABoxSpreadStaysBetweenThePositionAndTheOffset) {
    const ParticleVec at{5, 60, -5};
    for (int32_t mode : {1, 2}) {
        const std::vector<BurstParticle> box = particle_burst(burst(5, 60, -5, {2, 0.5f, -3}, {0.3f, 0.3f, 0.3f}, 500, mode));
        ASSERT_EQ(box.size(), 500u);
        bool scaled = false;
        for (const BurstParticle& p : box) {
            EXPECT_GE(p.position[0], at[0]);
            EXPECT_LE(p.position[0], at[0] + 2);
            EXPECT_GE(p.position[1], at[1]);
            EXPECT_LE(p.position[1], at[1] + 0.5);
            EXPECT_LE(p.position[2], at[2]);  // a negative offset reaches the other way
            EXPECT_GE(p.position[2], at[2] - 3);
            for (double v : p.velocity) {
                EXPECT_GE(v, 0.0);
                // The bound is the float widened to double, slightly above the double 0.3.
                // Comparing with a plain 0.3 would reject particles moving at exactly full speed.
                EXPECT_LE(v, double(0.3f));
                if (v < double(0.3f)) scaled = true;
            }
        }
        EXPECT_EQ(scaled, mode == 2) << mode;
    }
}

// The offset is zero, so the three particles would sit exactly at the given x and the row tests
// that coordinate alone. 4e7 is finite and still refused, so checking for finite numbers would not
// be enough.
TEST(ParticleBursts, SpawnIntoTheWorldButNeverAtAnUnusablePlace) {
    const struct {
        double x;
        size_t spawned;
    } cases[] = {{0.5, 3}, {std::numeric_limits<double>::quiet_NaN(), 0},
                 {std::numeric_limits<double>::infinity(), 0}, {4e7, 0}};
    for (const auto& c : cases) {
        LivingWorld w;
        w.apply(GameMessage{GameMessage::Particles{burst(c.x, 64, 0, {0, 0, 0}, {0, 0, 0}, 3, 1)}});
        EXPECT_EQ(w.game.particles.particles.size(), c.spawned) << c.x;
    }
}

// The knockback is added to the motion rather than replacing it: 0.5 + 0.25 = 0.75 on x. The
// starting vx of 0.5 is there to show the difference.
TEST(Explosions, SoundParticleAndKnockback) {
    LivingWorld w;
    w.game.player.vx = 0.5;
    ExplosionData blast;
    blast.x = 1, blast.y = 2, blast.z = 3;
    blast.knockback = Knockback{0.25, 1, -1};
    blast.particle = ParticleData{"flame", {}};
    blast.sound = "entity.generic.explode";
    w.apply(GameMessage{GameMessage::Explosion{blast}});
    ASSERT_EQ(w.sounds.size(), 1u);
    EXPECT_EQ(w.sounds[0].event, "entity.generic.explode");
    EXPECT_EQ(w.sounds[0].volume, 4.0f);
    EXPECT_EQ(w.sounds[0].category, sound_category::kBlocks);
    // The pitch is random between 0.8 * 0.7 = 0.56 and 1.2 * 0.7 = 0.84; the small margin allows
    // for float rounding at the ends.
    EXPECT_GE(w.sounds[0].pitch, 0.8f * 0.7f - 1e-6f);
    EXPECT_LE(w.sounds[0].pitch, 1.2f * 0.7f + 1e-6f);
    EXPECT_EQ(w.game.particles.particles.size(), 1u);
    EXPECT_EQ(w.game.player.vx, 0.75);
    EXPECT_EQ(w.game.player.vy, 1.0);

    // A push that is not a number leaves the player's motion as it was.
    blast.knockback = Knockback{std::numeric_limits<double>::quiet_NaN(), 1, 1};
    blast.sound.reset();
    w.apply(GameMessage{GameMessage::Explosion{blast}});
    EXPECT_EQ(w.game.player.vx, 0.75);
    EXPECT_EQ(w.game.player.vz, -1.0);
}

// An event's type is an index into the list of names sent before it, so 1 means "poking" and gives
// the berry bush sound. An index outside the five names, such as 99 or -1, gives the plain hurt
// sound.
TEST(Damage, TheLocalPlayerHearsItsDamageTypeAndOthersOnlyFlinch) {
    const struct {
        int32_t type;
        const char* sound;
    } cases[] = {{0, "entity.player.hurt"},          {1, "entity.player.hurt_sweet_berry_bush"},
                 {2, "entity.player.hurt_on_fire"},  {3, "entity.player.hurt_drown"},
                 {4, "entity.player.hurt_freeze"},   {99, "entity.player.hurt"},
                 {-1, "entity.player.hurt"}};
    for (const auto& c : cases) {
        LivingWorld w;
        w.game.entities.local_player_id = 5;
        w.game.entities.entities[8] = Entity{};
        w.apply(GameMessage{GameMessage::DamageTypes{{"hurt", "poking", "burning", "drowning", "freezing"}}});
        // The event for another entity goes first, while the sound list is empty and hurt_time is
        // 0, so any leak onto the local player would show.
        w.apply(GameMessage{GameMessage::DamageEvent{8, c.type}});
        EXPECT_TRUE(w.game.entities.entities[8].hurt_at.has_value());
        EXPECT_TRUE(w.sounds.empty());
        EXPECT_EQ(w.game.hurt_time, 0);

        w.apply(GameMessage{GameMessage::DamageEvent{5, c.type}});
        ASSERT_EQ(w.sounds.size(), 1u);
        EXPECT_EQ(w.sounds[0].event, c.sound) << c.type;
        EXPECT_EQ(w.sounds[0].category, sound_category::kPlayer);
        EXPECT_GE(w.sounds[0].pitch, 0.8f);
        EXPECT_LE(w.sounds[0].pitch, 1.2f);
        EXPECT_EQ(w.game.hurt_time, 10);
    }
}

TEST(BlockEffects, BrokenAndStruckBlocksThrowFragmentsAndSound) {
    // Static, so the tables are built once and outlive the worlds that only hold a pointer to
    // them.
    static const GamedataTables tables = gamedata_init();
    const struct {
        int32_t event;
        BlockPosition cell;
        int32_t data;
        size_t fragments;
        const char* sound;
    } cases[] = {
        {2001, {100, 64, 100}, Stone, 64, "block.stone.break"},  // the state comes with the event: loaded or not
        {2001, {0, 63, 0}, Campfire, 4 * 2 * 4, "block.wood.break"},  // fragments over the low box only
        {2001, {0, 63, 0}, 65535, 0, nullptr},                        // past the table: nothing to show
        {2001, {0, 63, 0}, -5, 0, "?"},                               // air: its sound, if any, but no fragments
        {2019, {0, 63, 0}, 1, 1, nullptr},
        {2020, {0, 63, 0}, 99, 1, "block.stone.hit"},
        {2020, {100, 64, 100}, 1, 0, nullptr},  // a struck block out of the loaded world
    };
    for (const auto& c : cases) {
        LivingWorld w;
        w.game.tables = &tables;
        w.floor(0, 0);
        w.apply(GameMessage{GameMessage::LevelEvent{c.event, c.cell, c.data}});
        EXPECT_EQ(w.game.particles.particles.size(), c.fragments) << c.event << " " << c.data;
        if (!c.sound) {
            EXPECT_TRUE(w.sounds.empty()) << c.event << " " << c.data;
            continue;
        }
        // The "?" row leaves the sound open: whether one plays is not checked, only that no
        // fragments appear.
        if (std::string_view(c.sound) == "?") continue;
        ASSERT_EQ(w.sounds.size(), 1u) << c.event << " " << c.data;
        EXPECT_EQ(w.sounds[0].event, c.sound);
        EXPECT_EQ(w.sounds[0].position, (Vec3d{c.cell.x + 0.5, c.cell.y + 0.5, c.cell.z + 0.5}));
        EXPECT_EQ(w.sounds[0].category, sound_category::kBlocks);
    }
    // A fragment starts just outside the struck face, in the server's numbering.
    const struct {
        int32_t face;
        size_t axis;
        double value;
    } faces[] = {{0, 1, 62.9}, {1, 1, 64.1}, {2, 2, 2.9}, {3, 2, 4.1}, {4, 0, 2.9}, {5, 0, 4.1}, {-7, 0, 4.1}};
    for (const auto& f : faces) {
        LivingWorld w;
        w.floor(0, 0);
        block_hit_effects(block_effects_of(w.game), BlockPosition{3, 63, 3}, f.face, false);
        ASSERT_EQ(w.game.particles.particles.size(), 1u);
        EXPECT_NEAR(w.game.particles.particles[0].pos[f.axis], f.value, 1e-9) << f.face;
    }
}

// Eating takes 32 ticks. Nothing shows until 24 are left, then five crumbs come with a sound every
// fourth tick down to 4, and the last tick adds a final burst of 16. The loop runs 40 ticks so
// that anything shown after the end would be caught too.
TEST(LocalPlayer, EatingShowsCrumbsOnTheTicksItSounds) {
    LivingWorld w;
    w.game.particles.item_sprites.assign(4, ItemSprite{1, 9});  // the empty hand's item 0 among them
    w.game.hand.use_kind = ItemUseKind::Eat;
    w.game.hand.use_duration = w.game.hand.use_remaining = 32;
    std::vector<std::pair<int32_t, size_t>> crumbs;  // ticks left when it showed, and how many
    for (int tick = 0; tick < 40; ++tick) {
        // Read before the tick, which counts it down; read afterwards, the expected numbers would
        // be off by one.
        const int32_t remaining = w.game.hand.use_remaining;
        const size_t sounds_before = w.sounds.size();
        game_tick(w.game);
        if (w.sounds.size() == sounds_before) continue;
        // Spawned this tick, then aged once by the tick's own particle step.
        const size_t fresh = static_cast<size_t>(std::ranges::count_if(
            w.game.particles.particles, [](const LiveParticle& p) { return p.age == 1; }));
        crumbs.emplace_back(remaining, fresh);
        EXPECT_EQ(w.sounds.back().event, "entity.generic.eat");
    }
    const std::vector<std::pair<int32_t, size_t>> expected = {{24, 5}, {20, 5}, {16, 5}, {12, 5}, {8, 5}, {4, 5}, {1, 16}};
    EXPECT_EQ(crumbs, expected);
    EXPECT_EQ(w.game.hand.use_kind, ItemUseKind::None);
}

TEST(LocalPlayer, ARiderSitsOnItsVehiclesSeat) {
    const struct {
        const char* type;
        float height;
        double seat;
    } seats[] = {{"minecart", 0.7f, 0.1875},   {"chest_minecart", 0.7f, 0.1875}, {"oak_boat", 0.5625f, 0.1875},
                 {"bamboo_raft", 0.6f, 0.2},  {"pig", 0.9f, 0.86875},          {"zombie_horse", 1.6f, 1.31875},
                 {"camel", 2.375f, 2.375}};
    for (const auto& c : seats) EXPECT_NEAR(vehicle_seat_height(c.type, c.height), c.seat, 1e-6) << c.type;

    LivingWorld w;
    w.game.entities.local_player_id = 5;
    w.game.entities.entities[5].vehicle = 9;
    Entity& boat = w.game.entities.entities[9];
    boat.type_name = "oak_boat";
    boat.height = 0.5625f;
    boat.pos = Vec3d{3.5, 62.0, -7.25};
    w.game.player.vx = 0.3;
    game_tick(w.game);
    // The rider's feet go to the vehicle's y plus the seat, less 0.6 for the sitting player: 62 +
    // 0.1875 - 0.6 = 61.5875. The motion of 0.3 is cleared, so it cannot carry the player off the
    // seat.
    EXPECT_DOUBLE_EQ(w.game.player.y, 62.0 + 0.1875 - 0.6);
    EXPECT_EQ(w.game.player.x, 3.5);
    EXPECT_EQ(w.game.player.vx, 0.0);
    // A vehicle the store does not know leaves the player to its own physics.
    w.game.entities.entities[5].vehicle = 10;
    EXPECT_FALSE(riding_step(w.game));
}

// Distance walked counts 0.6 per block, and a step is due once it passes next_step_distance. That
// mark then moves to the next whole number above the distance: 1.2 gives 2, and 2.4 gives 3.
TEST(LocalPlayer, StepsSoundOncePerBlockOnGroundAndNeverInWater) {
    static const GamedataTables tables = gamedata_init();
    LivingWorld w;
    w.game.tables = &tables;
    w.floor(0, 0);
    w.place_player(2.5, 64, 2.5);
    w.game.player.on_ground = true;
    // Moves the player along x first and then passes the old position, as walk_step works out the
    // distance from the old place to the current one. z does not change, so x alone counts.
    const auto walk_to = [&w](double x) {
        const double before = w.game.player.x;
        w.game.player.x = x;
        walk_step(walk_context_of(w.game), before, w.game.player.z);
    };
    w.game.player.in_water = true;
    walk_to(4.5);  // 2 blocks, 1.2 walked, in water: no sound, the next step moves on
    EXPECT_TRUE(w.sounds.empty());
    EXPECT_EQ(w.game.walk.next_step_distance, 2.0f);
    w.game.player.in_water = false;
    walk_to(5.0);  // 1.5: not yet past the next step
    EXPECT_TRUE(w.sounds.empty());
    walk_to(6.5);  // 2.4
    ASSERT_EQ(w.sounds.size(), 1u);
    EXPECT_EQ(w.sounds[0].event, "block.stone.step");
    EXPECT_EQ(w.sounds[0].category, sound_category::kPlayer);
    EXPECT_EQ(w.game.walk.next_step_distance, 3.0f);
    // A jump to a place that is not a number walks nowhere.
    walk_to(std::numeric_limits<double>::quiet_NaN());
    // The distance must stay a number: once it became NaN, no later comparison with the next step
    // could succeed and the steps would fall silent.
    EXPECT_FLOAT_EQ(w.game.walk.moved_distance, 2.4f);
    EXPECT_EQ(w.sounds.size(), 1u);
}

TEST(Rain, AttemptsFollowTheSquareOfTheLevel) {
    const struct {
        float level;
        int32_t count;
    } cases[] = {{1.0f, 99}, {0.5f, 24}, {0.0f, 0}, {0.1f, 0}, {0.2f, 3}};
    for (const auto& c : cases) EXPECT_EQ(rain_frame(1234, c.level).count, c.count) << c.level;
    // The clock that is not a number starts where a clock of 0 does.
    EXPECT_EQ(rain_frame(std::numeric_limits<double>::quiet_NaN(), 1).seed, rain_frame(0, 1).seed);
    EXPECT_NE(rain_frame(1, 1).seed, rain_frame(0, 1).seed);
}

// The biome number indexes the list of three, so 7 is past its end and gives nothing, as does a
// missing biome. Biome 2 appears twice with only the height changed, which shows that y alone can
// turn its rain into snow.
TEST(Rain, WhatFallsWhereFollowsTheBiome) {
    std::vector<BiomeEntry> biomes(3);
    biomes[1].has_precipitation = false;
    biomes[2].temperature = 0.2f;  // cold enough for snow up high
    const struct {
        std::optional<uint8_t> biome;
        int32_t y;
        Precipitation falls;
    } cases[] = {
        {0, 64, Precipitation::Rain},  {1, 64, Precipitation::None}, {std::nullopt, 64, Precipitation::None},
        {7, 64, Precipitation::None},  {2, 80, Precipitation::Rain}, {2, 121, Precipitation::Snow},
    };
    for (const auto& c : cases) EXPECT_EQ(precipitation_at(biomes, c.biome, c.y), c.falls) << c.y;
}

// The script gives the columns and the in-block offsets of every attempt; the drops
// must land there on the stone floor (top y 64), and the attempts whose columns are
// not loaded must still use up their draws.
TEST(Rain, DropsLandWhereJavasGeneratorPutsThem) {
    ZARN_SKIP_ON_WINDOWS("runs python3");
    LivingWorld w;
    // Columns x -2..15 loaded; x 16..18 (offsets 18..20) are not.
    for (int32_t cz = -1; cz <= 1; ++cz) w.floor(-1, cz), w.floor(0, cz);
    w.place_player(8.5, 64, 8.5);
    w.game.rain_level = 1.0f;
    // The fraction is there on purpose: the script is given 4321, so the drops match only if the
    // clock is cut to a whole tick before it seeds the generator.
    w.game.animation_ticks = 4321.7;
    std::ostringstream skipped;
    for (int dx = 18; dx <= 20; ++dx)
        for (int dz = 0; dz <= 20; ++dz) skipped << dx << "," << dz << " ";
    const std::vector<std::string> lines = script_lines("rain_reference.py", "attempts", "4321 1.0\n" + skipped.str() + "\n");
    ASSERT_FALSE(lines.empty());
    ASSERT_EQ(lines[0], "99");

    std::vector<ParticleVec> expected;
    std::optional<int> sound_draw;
    for (size_t i = 1; i < lines.size(); ++i) {
        std::istringstream line(lines[i]);
        std::string first;
        line >> first;
        if (first == "sound") {
            int v = 0;
            line >> v;
            sound_draw = v;
            continue;
        }
        int dx = std::stoi(first), dz = 0;
        double rx = 0, rz = 0;
        line >> dz;
        // A skipped column's line has no offsets, so reading them fails and no drop is expected.
        // The column is the player's block 8, less the reach of 10, plus the offset: dx 0 lies at
        // x -2.
        if (line >> rx >> rz) expected.push_back(ParticleVec{8 - 10 + dx + rx, 64, 8 - 10 + dz + rz});
    }
    // Besides guarding against a script that gives nearly nothing, this keeps the size used as a
    // divisor below from being zero.
    ASSERT_GT(expected.size(), 50u);
    ASSERT_TRUE(sound_draw);

    // Two ticks of one frame try the same columns.
    w.game.rain_sound_timer = *sound_draw + 1;  // the first tick's sound plays
    rain_prepare(w.game, w.game.animation_ticks);
    rain_tick_step(w.game, w.game.biomes, w.game.blocks.get(), w.game.sounds);
    rain_tick_step(w.game, w.game.biomes, w.game.blocks.get(), w.game.sounds);
    const auto& live = w.game.particles.particles;
    ASSERT_EQ(live.size(), expected.size() * 2);
    // The second tick's drops follow the first's in the same order, so the index wraps around the
    // expected list. The positions can be compared closely because the rain step adds particles
    // without moving them.
    for (size_t i = 0; i < live.size(); ++i) {
        const ParticleVec& want = expected[i % expected.size()];
        for (size_t axis = 0; axis < 3; ++axis) EXPECT_NEAR(live[i].pos[axis], want[axis], 1e-9) << i;
    }
    // The first tick's sound reset the timer; the second tick's draw cannot be below 0.
    ASSERT_EQ(w.sounds.size(), 1u);
    EXPECT_EQ(w.sounds[0].event, "weather.rain");
    EXPECT_EQ(w.sounds[0].category, sound_category::kWeather);
    EXPECT_EQ(w.game.rain_sound_timer, 1);
}

// The drop height is the top of what it hits: 63 + 8/9 for lava, 63 + 0.4375 for either campfire,
// and 71 for the roof block at y 70. The unlit campfire shares the lit one's box but gives rain,
// so the smoke depends on the state and not on the shape.
TEST(Rain, HotSurfacesSmokeAndARoofMufflesTheSound) {
    const struct {
        uint16_t top;
        std::optional<int32_t> roof;
        const char* kind;
        double drop_y;
        const char* sound;
    } cases[] = {
        {Stone, std::nullopt, "rain", 64.0, "weather.rain"},
        {Lava, std::nullopt, "smoke", 63.0 + 8.0 / 9.0, "weather.rain"},
        {CampfireLit, std::nullopt, "smoke", 63.4375, "weather.rain"},
        {Campfire, std::nullopt, "rain", 63.4375, "weather.rain"},
        {Stone, 70, "rain", 71.0, "weather.rain.above"},
    };
    for (const auto& c : cases) {
        LivingWorld w;
        for (int32_t cx = -1; cx <= 0; ++cx)
            for (int32_t cz = -1; cz <= 0; ++cz) w.floor(cx, cz, c.top, c.roof);
        w.place_player(0.5, 64, 0.5);
        // Only the columns of the loaded chunks, all of them ten blocks around.
        w.game.rain_level = 1.0f;
        // High enough for the sound's draw to fall below it on the first tick, so one step is
        // enough to hear which sound is chosen.
        w.game.rain_sound_timer = 5;
        rain_prepare(w.game, w.game.animation_ticks);
        rain_tick_step(w.game, w.game.biomes, w.game.blocks.get(), w.game.sounds);
        ASSERT_FALSE(w.game.particles.particles.empty()) << c.kind;
        for (const LiveParticle& drop : w.game.particles.particles) EXPECT_NEAR(drop.pos[1], c.drop_y, 1e-6) << c.kind;
        // These are the sprite numbers the fixture gave to "rain" and "smoke".
        const uint16_t want_sprite = std::string_view(c.kind) == "rain" ? 1 : 2;
        EXPECT_EQ(w.game.particles.particles.front().texture.index, want_sprite) << c.kind;
        ASSERT_EQ(w.sounds.size(), 1u);
        EXPECT_EQ(w.sounds[0].event, c.sound);
    }
}

// Three dry situations share one world, and the final checks cover them together. rain_prepare
// runs again after each change, because otherwise the step would still use the frame made for the
// earlier level and position.
TEST(Rain, NothingFallsOutOfReachOrWhenDry) {
    LivingWorld w;
    for (int32_t cx = -1; cx <= 0; ++cx)
        for (int32_t cz = -1; cz <= 0; ++cz) w.floor(cx, cz);
    w.game.rain_level = 1.0f;
    // Eleven blocks above the floor's top: every column is out of reach.
    w.place_player(0.5, 75, 0.5);
    rain_prepare(w.game, w.game.animation_ticks);
    rain_tick_step(w.game, w.game.biomes, w.game.blocks.get(), w.game.sounds);
    EXPECT_TRUE(w.game.particles.particles.empty());
    // Dry weather, or a player nowhere, drops nothing.
    w.place_player(0.5, 64, 0.5);
    w.game.rain_level = 0;
    rain_prepare(w.game, w.game.animation_ticks);
    rain_tick_step(w.game, w.game.biomes, w.game.blocks.get(), w.game.sounds);
    w.game.rain_level = 1;
    // Besides the NaN, the two huge values are finite but fit no integer block coordinate, so they
    // have to be caught before any conversion; converting them directly would be undefined
    // behaviour.
    w.place_player(std::numeric_limits<double>::quiet_NaN(), 1e300, -1e300);
    rain_prepare(w.game, w.game.animation_ticks);
    rain_tick_step(w.game, w.game.biomes, w.game.blocks.get(), w.game.sounds);
    EXPECT_TRUE(w.game.particles.particles.empty());
    EXPECT_TRUE(w.sounds.empty());
}

}  // namespace living_world_test
}  // namespace
