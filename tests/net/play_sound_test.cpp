// Sounds, explosions and level particles: names by id or written out, positions in
// eighths, the optional parts of an explosion.
#include "net/play_sound.h"

#include <gtest/gtest.h>

#include "play_test_bytes.h"
#include "net/sound_events.h"

namespace {
namespace play_sound_test {

// Runs decode_sound over the test bytes from their start. The form has to be passed in because the
// bytes after the name differ between the two packets and carry nothing that tells them apart.
Result<DecodedSound> decode(const TestBytes& b, SoundForm form) {
    PacketReader reader = packet_reader(b.bytes);
    return decode_sound(reader, form);
}

Result<ExplosionData> explode(const TestBytes& b) {
    PacketReader reader = packet_reader(b.bytes);
    return decode_explosion(reader);
}

// Explosion up to and including the particle: centre, radius 2, block count, no knockback,
// particle "block" with state 77.
TestBytes explosion_head() {
    // The part before the particle is 33 bytes: three doubles, radius, block count and a zero
    // knockback flag. Particle id 1 then reads one VarInt option, the state. Callers append what
    // follows, beginning with the sound holder.
    TestBytes b;
    b.f64(1).f64(2).f64(3).f32(2).i32(10).u8(0).varint(1).varint(77);
    return b;
}

TEST(PlaySound, NamesByIdOrWrittenOut) {
    struct Case {
        const char* what;
        TestBytes holder;
        std::string name;
    };
    // A holder of 0 means the name is written out, followed by a flag byte and, if that is 1, a
    // float range. Any other value n stands for event n - 1, so 1058 gives event 1057 and 1991
    // gives the last one, 1990. Ids outside the list, negative ones included, still decode, but
    // with an empty name. A "minecraft:" prefix is dropped, while other namespaces stay in the
    // name.
    const Case cases[] = {
        {"id 1058 is event 1057", TestBytes().varint(1058), sound_event_name(1057).value()},
        {"first event", TestBytes().varint(1), "entity.allay.ambient_with_item"},
        {"last event", TestBytes().varint(1991), sound_event_name(1990).value()},
        {"past the list", TestBytes().varint(1992), ""},
        {"far past the list", TestBytes().varint(0x7FFFFFFF), ""},
        {"negative", TestBytes().varint(-5), ""},
        {"inline with range", TestBytes().varint(0).string("minecraft:zarn.toeter").u8(1).f32(16), "zarn.toeter"},
        {"inline without range", TestBytes().varint(0).string("zarn:toeter").u8(0), "zarn:toeter"},
        {"inline, only the prefix", TestBytes().varint(0).string("minecraft:").u8(0), ""},
    };
    for (const Case& c : cases) {
        // The holder is copied because each case is used twice, with a different tail appended for
        // each form.
        TestBytes at_position = c.holder;
        // After the holder come category, x, y and z as integers in eighths, volume, pitch and a
        // 64-bit value that no expectation looks at. So 17 becomes 17 / 8 = 2.125 and -8 becomes
        // -1.
        at_position.varint(4).i32(17).i32(-8).i32(0x7FFFFFFF).f32(0.5f).f32(1.5f).i64(99);
        Result<DecodedSound> sound = decode(at_position, SoundForm::AtPosition);
        ASSERT_TRUE(sound) << c.what << ": " << sound.error().message;
        const SoundAtPosition& s = std::get<SoundAtPosition>(sound.value());
        EXPECT_EQ(s.name, c.name) << c.what;
        EXPECT_EQ(s.category, 4);
        EXPECT_EQ(s.x, 2.125);
        EXPECT_EQ(s.y, -1.0);
        // The largest coordinate, 2147483647 / 8, is exact only in double; a float would round it
        // to 268435456.
        EXPECT_EQ(s.z, 268435455.875);
        EXPECT_EQ(s.volume, 0.5f);
        EXPECT_EQ(s.pitch, 1.5f);

        TestBytes at_entity = c.holder;
        // This form has an entity id in place of the three coordinates, and the id may be
        // negative.
        at_entity.varint(10).varint(-7).f32(2).f32(0.25f);
        Result<DecodedSound> entity_sound = decode(at_entity, SoundForm::AtEntity);
        ASSERT_TRUE(entity_sound) << c.what << ": " << entity_sound.error().message;
        const SoundAtEntity& e = std::get<SoundAtEntity>(entity_sound.value());
        EXPECT_EQ(e.name, c.name) << c.what;
        EXPECT_EQ(e.category, 10);
        EXPECT_EQ(e.entity_id, -7);
        EXPECT_EQ(e.volume, 2.0f);
        EXPECT_EQ(e.pitch, 0.25f);
    }
}

TEST(PlaySound, CutShortFails) {
    TestBytes full;
    full.varint(0).string("a").u8(1).f32(1).varint(0).i32(0).i32(0).i32(0).f32(1).f32(1);
    // The longest prefix lacks just the last byte of the pitch, so a sound packet gets none of the
    // leniency that the end of an explosion has.
    for (size_t cut = 0; cut < full.bytes.size(); ++cut) {
        TestBytes part;
        part.bytes.assign(full.bytes.begin(), full.bytes.begin() + static_cast<long>(cut));
        EXPECT_FALSE(decode(part, SoundForm::AtPosition)) << cut;
    }
    TestBytes long_name;
    long_name.varint(0).varint(32768);
    long_name.bytes.resize(long_name.bytes.size() + 32768, 'a');
    EXPECT_FALSE(decode(long_name, SoundForm::AtEntity));
}

TEST(PlayExplosion, OptionalPartsAndTheFinalFlag) {
    struct Case {
        const char* what;
        TestBytes tail;  // after the particle
        // nullopt means that the explosion reports no sound at all.
        std::optional<std::string> sound;
    };
    const std::string music = sound_event_name(1057).value();
    // Once the sound is read, the rest may be missing or unreadable without failing the packet.
    // Only a final flag that is actually reached and is 0 removes the sound. With a count of 1025
    // the list is given up, so the 0 behind it does not act as the flag. An id past the list gives
    // nullopt here, not the empty name that decode_sound returns. In the two-entry case each entry
    // is a particle with its options, two floats and a VarInt; the second is dust, whose colour
    // and size must be consumed for the flag to be found.
    const Case cases[] = {
        {"flag true", TestBytes().varint(1058).varint(0).u8(1), music},
        {"flag false", TestBytes().varint(1058).varint(0).u8(0), std::nullopt},
        {"ends after the block-particle count", TestBytes().varint(1058).varint(0), music},
        {"ends after the sound", TestBytes().varint(1058), music},
        {"block particles, then false",
         TestBytes().varint(1058).varint(2).varint(3).f32(1).f32(2).varint(1).varint(21).i32(0xFF).f32(1).f32(0).f32(0).varint(9).u8(0),
         std::nullopt},
        {"block-particle list cut short", TestBytes().varint(1058).varint(2).varint(3).f32(1), music},
        {"block-particle count over 1024", TestBytes().varint(1058).varint(1025).u8(0), music},
        {"id without a name", TestBytes().varint(1992).varint(0).u8(1), std::nullopt},
        {"inline name", TestBytes().varint(0).string("minecraft:entity.generic.explode").u8(0).varint(0).u8(1),
         "entity.generic.explode"},
    };
    for (const Case& c : cases) {
        TestBytes body = explosion_head();
        body.raw(c.tail.bytes);
        Result<ExplosionData> e = explode(body);
        ASSERT_TRUE(e) << c.what << ": " << e.error().message;
        EXPECT_EQ(e->sound, c.sound) << c.what;
        EXPECT_EQ(e->x, 1.0);
        EXPECT_EQ(e->z, 3.0);
        EXPECT_EQ(e->radius, 2.0f);
        EXPECT_FALSE(e->knockback);
        ASSERT_TRUE(e->particle);
        EXPECT_EQ(e->particle->name, "block");
        EXPECT_EQ(e->particle->options, (ParticleOptions{ParticleOptions::Block{77}}));
    }
}

TEST(PlayExplosion, KnockbackAndUnknownParticle) {
    TestBytes b;
    b.f64(-1.5).f64(64).f64(1e6).f32(0.5f).i32(0).u8(1).f64(0.25).f64(-2).f64(3);
    // Holder 1 is event 0. The last byte sits where the block-particle count belongs, so it reads
    // as a count of 1 with no entry behind it, and the sound is kept.
    b.varint(128).varint(1).u8(1);  // a particle past the list has no options to read
    Result<ExplosionData> e = explode(b);
    ASSERT_TRUE(e) << e.error().message;
    ASSERT_TRUE(e->knockback);
    EXPECT_EQ(e->knockback->x, 0.25);
    EXPECT_EQ(e->knockback->y, -2.0);
    EXPECT_EQ(e->knockback->z, 3.0);
    ASSERT_TRUE(e->particle);
    EXPECT_EQ(e->particle->name, "");
    EXPECT_EQ(e->sound, sound_event_name(0));
}

TEST(PlayExplosion, TheFixedPartIsRequired) {
    TestBytes full = explosion_head();
    full.varint(1);
    // 24 bytes of centre, 4 of radius, 4 of block count and the knockback flag make 33. The loop
    // includes 33 itself: there the fixed part is whole, but the sound is still missing.
    size_t fixed = 8 * 3 + 4 + 4 + 1;
    for (size_t cut = 0; cut <= fixed; ++cut) {
        TestBytes part;
        part.bytes.assign(full.bytes.begin(), full.bytes.begin() + static_cast<long>(cut));
        EXPECT_FALSE(explode(part)) << cut;
    }
    // A missing particle is absorbed, but the sound after it is still needed.
    TestBytes no_sound = explosion_head();
    Result<ExplosionData> e = explode(no_sound);
    ASSERT_FALSE(e);
    // The exact wording is compared, so changing the reader's end-of-data message breaks this
    // test.
    EXPECT_EQ(e.error().message, "failed to fill whole buffer");
}

TEST(PlayParticles, FieldsKeptAsSent) {
    TestBytes b;
    b.varint(21).i32(0xFF0000).f32(1.5f).u8(1).u8(0).f64(0.5).f64(-64).f64(1e7);
    // The six values are compared as raw 32-bit patterns, so extremes such as INT32_MIN must come
    // through without conversion.
    for (int32_t v : {1, -2, 0x3F800000, 0x7FFFFFFF, INT32_MIN, 0}) b.i32(v);
    b.varint(1000).varint(-1);
    PacketReader reader = packet_reader(b.bytes);
    Result<LevelParticles> p = decode_particles(reader);
    ASSERT_TRUE(p) << p.error().message;
    EXPECT_EQ(p->particle.name, "dust");
    EXPECT_EQ(p->particle.options, (ParticleOptions{ParticleOptions::Dust{0xFF0000, 1.5f}}));
    EXPECT_EQ(p->x, 0.5);
    EXPECT_EQ(p->y, -64.0);
    EXPECT_EQ(p->z, 1e7);
    const int32_t values[6] = {1, -2, 0x3F800000, 0x7FFFFFFF, INT32_MIN, 0};
    for (int i = 0; i < 6; ++i) EXPECT_EQ(p->values[i], values[i]) << i;
    EXPECT_EQ(p->count, 1000);
    EXPECT_EQ(p->extra, -1);

    for (size_t cut = 0; cut < b.bytes.size(); ++cut) {
        // This reader views the same bytes with a shorter length. Unlike an explosion, a particle
        // packet has no optional tail, so every shorter prefix must fail.
        PacketReader part{b.bytes.data(), cut};
        EXPECT_FALSE(decode_particles(part)) << cut;
    }
}

// Built field by field in the order of the 26.3 level-particles layout: particle
// (type 59 trail: target x, y, z f64, colour i32, duration VarInt), longDistance,
// alwaysShow, x, y, z f64, offsetX/Y/Z f32, x/y/zMaxSpeed f32, amount VarInt,
// randomizationType VarInt (2: alternative_with_speed).
TEST(PlayParticles, ReadsTheFieldsInTheOrderOfThe26_3Layout) {
    TestBytes b;
    // Of the trail options only the colour is kept; the target and the duration must still be
    // consumed, or every later field would shift.
    b.varint(59).f64(1).f64(2).f64(3).i32(0x00FF00).varint(40);
    b.boolean(true).boolean(false);
    b.f64(10.5).f64(70).f64(-3.25);
    for (float v : {0.25f, 0.5f, 1.0f, 0.0f, 2.0f, -1.0f}) b.f32(v);
    b.varint(16).varint(2);
    PacketReader reader = packet_reader(b.bytes);
    Result<LevelParticles> p = decode_particles(reader);
    ASSERT_TRUE(p) << p.error().message;
    EXPECT_EQ(reader.remaining, 0u);
    EXPECT_EQ(p->particle.name, "trail");
    EXPECT_EQ(p->particle.options, (ParticleOptions{ParticleOptions::Color{0x00FF00}}));
    EXPECT_EQ(p->x, 10.5);
    EXPECT_EQ(p->y, 70.0);
    EXPECT_EQ(p->z, -3.25);
    // These are the IEEE 754 bits of the floats written above, for example 0.25f as 0x3E800000.
    // The cast is there because 0xBF800000, the bits of -1.0f, does not fit in a positive int32_t.
    const int32_t values[6] = {0x3E800000, 0x3F000000, 0x3F800000, 0, 0x40000000, static_cast<int32_t>(0xBF800000)};
    for (int i = 0; i < 6; ++i) EXPECT_EQ(p->values[i], values[i]) << i;
    EXPECT_EQ(p->count, 16);
    EXPECT_EQ(p->extra, 2);
}

TEST(PlayParticles, UnknownTypeHasNoOptions) {
    TestBytes b;
    // Id 200 is followed directly by the two flag bytes. If any byte were taken as an option, the
    // last of the six values would no longer be 5.
    b.varint(200).u8(0).u8(0).f64(0).f64(0).f64(0);
    for (int i = 0; i < 6; ++i) b.i32(i);
    b.varint(1).varint(0);
    PacketReader reader = packet_reader(b.bytes);
    Result<LevelParticles> p = decode_particles(reader);
    ASSERT_TRUE(p) << p.error().message;
    EXPECT_EQ(p->particle.name, "");
    EXPECT_EQ(p->values[5], 5);
    EXPECT_EQ(reader.remaining, 0u);
}

}  // namespace play_sound_test
}  // namespace
