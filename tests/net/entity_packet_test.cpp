// Entity packet decoders: which ids are claimed, every packet layout with its units
// (angles, packed velocity, 1/4096-block moves), the tolerant fields, the errors and
// counts over their bounds, that no prefix of a valid body can crash a decoder, and a
// cross-check against packets that the npm minecraft-protocol library encodes
// (tests/tools/entity_packets.js).
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <map>
#include <type_traits>
#include <cstring>
#include <functional>
#include <initializer_list>
#include <string>
#include <variant>
#include <vector>

#include "net/entity_packet.h"
#include "foundation/json.h"
#include "support/platform_skip.h"
#include "support/reference_run.h"
#include "net/packet_buffer.h"
#include "support/test_paths.h"

namespace {

using Bytes = std::vector<uint8_t>;

// A small body builder: each call appends one wire field.
struct Body {
    // Left public, because one test splices ready-made value bytes straight into it.
    PacketBuffer buffer;
    // Negative numbers go out in their unsigned 32-bit form and take five bytes.
    Body& varint(int32_t v) { packet_write_varint(buffer, static_cast<uint32_t>(v)); return *this; }
    Body& u8(uint8_t v) { packet_write_u8(buffer, v); return *this; }
    // Reuses the unsigned writer: the cast keeps the bit pattern, so -2048 goes out as F8 00.
    Body& i16(int16_t v) { packet_write_u16(buffer, static_cast<uint16_t>(v)); return *this; }
    Body& i32(int32_t v) { packet_write_i32(buffer, v); return *this; }
    Body& u64(uint64_t v) { packet_write_i64(buffer, v); return *this; }
    Body& f32(float v) { packet_write_f32(buffer, v); return *this; }
    Body& f64(double v) { packet_write_f64(buffer, v); return *this; }
    Body& boolean(bool v) { packet_write_bool(buffer, v); return *this; }
    Body& uuid(Uuid v) { packet_write_uuid(buffer, v); return *this; }
    Body& string(std::string_view v) { packet_write_string(buffer, v); return *this; }
    // Raw bytes without a length in front, for malformed input and fixed patterns.
    Body& bytes(std::initializer_list<uint8_t> v) {
        buffer.bytes.insert(buffer.bytes.end(), v.begin(), v.end());
        return *this;
    }
    // A network NBT string tag: the plainest text component.
    Body& nbt_text(std::string_view text) {
        // Type 8 is a string. The root tag carries no name in the network form, so the two-byte
        // length follows the type directly.
        u8(8);
        packet_write_u16(buffer, static_cast<uint16_t>(text.size()));
        buffer.bytes.insert(buffer.bytes.end(), text.begin(), text.end());
        return *this;
    }
    // A compound {"text": text, "color": colour}.
    Body& nbt_coloured(std::string_view text, std::string_view colour) {
        // Type 10 opens a compound. Unlike the root, its members do have names, so each is written
        // as type, name and value, and a zero byte closes the compound.
        u8(10);
        for (auto [key, value] : {std::pair{std::string_view("text"), text}, std::pair{std::string_view("color"), colour}}) {
            u8(8);
            packet_write_u16(buffer, static_cast<uint16_t>(key.size()));
            buffer.bytes.insert(buffer.bytes.end(), key.begin(), key.end());
            packet_write_u16(buffer, static_cast<uint16_t>(value.size()));
            buffer.bytes.insert(buffer.bytes.end(), value.begin(), value.end());
        }
        return u8(0);
    }
    // A stack without components: count, item id, no added and no removed components.
    Body& stack(int32_t item, int32_t count) { return varint(count).varint(item).varint(0).varint(0); }
    // A count of zero is the whole stack; no item id or component counts follow it.
    Body& empty_stack() { return varint(0); }
    // Returns a copy, so a half-built body can be kept and extended again, as the spawn and
    // position tests do.
    Bytes done() const { return buffer.bytes; }
};

// Turns "not an entity packet" into an error with a text of its own, so the helpers below need to
// handle only one kind of result and a test can still tell an unclaimed id from a decoder's
// refusal.
Result<EntityPacket> decode(int32_t id, const Bytes& body) {
    std::optional<Result<EntityPacket>> result = session_decode_entity_packet(id, body);
    if (!result) return invalid_data("(geen entity-pakket)");
    return std::move(*result);
}

template <class T>
T decode_as(int32_t id, const Bytes& body) {
    // ASSERT macros need a void function, so failures are added by hand and a default T is
    // returned. The caller's own checks still run after that, on default values.
    Result<EntityPacket> result = decode(id, body);
    if (!result) {
        ADD_FAILURE() << "packet " << id << ": " << result.error().message;
        return T{};
    }
    const T* value = std::get_if<T>(&result->value);
    // The packet decoded but gave another type; the index printed is the position in the packet
    // variant.
    if (!value) {
        ADD_FAILURE() << "packet " << id << " gave alternative " << result->value.index();
        return T{};
    }
    return *value;
}

std::string error_of(int32_t id, const Bytes& body) {
    Result<EntityPacket> result = decode(id, body);
    // A text that no test expects, so a packet that wrongly decodes fails the caller's comparison
    // of messages.
    if (result) return "(geslaagd)";
    // A VarInt or string cut short is the end of input; everything else is invalid data.
    ErrorKind expected = result.error().message == kUnexpectedEofMessage ? ErrorKind::UnexpectedEof : ErrorKind::InvalidData;
    // The kind is checked on each call, so tests that compare only the message cover it too.
    EXPECT_EQ(result.error().kind, expected) << result.error().message;
    return result.error().message;
}

// The value's payload when it has that kind; a test failure (and a default) otherwise.
template <class K>
const K& kind(const EntityDataValue& v) {
    // Static, because a reference to it is returned. On success the reference points into `v` and
    // is valid only as long as that value is.
    static const K fallback{};
    const K* k = std::get_if<K>(&v.value);
    if (!k) {
        ADD_FAILURE() << "kind " << v.value.index();
        return fallback;
    }
    return *k;
}

// The two halves differ in every digit, so swapping them would show.
constexpr Uuid kUuid{0x0123456789abcdefULL, 0xfedcba9876543210ULL};

}  // namespace

TEST(EntityPacketIds, OnlyTheEntityPacketsAreClaimed) {
    // The complete list: a newly supported packet has to be added here, or the loop below fails on
    // its id.
    const std::vector<int32_t> claimed = {1, 2, 35, 43, 54, 55, 57, 70, 71, 78, 85, 101, 102, 103, 104, 109, 127, 128};
    // The entity event stays with the play loop, which also reads permission levels from it.
    for (int32_t id = -5; id <= 300; id++) {
        // The loop starts below zero and runs well past the highest claimed id, so negative and
        // unknown numbers are covered as well.
        bool expected = std::find(claimed.begin(), claimed.end(), id) != claimed.end();
        EXPECT_EQ(is_entity_packet_id(id), expected) << id;
        // An empty body must not matter to an id that is not claimed.
        EXPECT_EQ(session_decode_entity_packet(id, {}).has_value(), expected) << id;
    }
}

TEST(EntityPacketUnits, AnglesAreSignedBytesInDegrees) {
    // The byte is read as signed and multiplied by 360 / 256 = 1.40625. So 0x7F is 127 steps, or
    // 178.59375 degrees, and 0x80 becomes -180 instead of 180.
    const std::pair<uint8_t, float> cases[] = {
        {0x00, 0.0f}, {0x40, 90.0f}, {0x80, -180.0f}, {0x7F, 178.59375f}, {0xC0, -90.0f}, {0xFF, -1.40625f},
    };
    // Exact comparison is fine: each of these products can be represented in a float without
    // rounding.
    for (auto [byte, degrees] : cases) EXPECT_EQ(angle_to_degrees(byte), degrees) << int(byte);
}

TEST(EntityPacketUnits, PackedVelocity) {
    // Builds the six bytes from three 15-bit components and a scale marker.
    auto packed = [](uint8_t markers, uint64_t qx, uint64_t qy, uint64_t qz) {
        // Three marker bits at the bottom and three times 15 bits above them make 48 bits, six
        // bytes in all.
        uint64_t w = markers | (qx << 3) | (qy << 18) | (qz << 33);
        Body b;
        // The byte order is mixed: the two lowest bytes go first, lowest one leading, and the
        // upper 32 bits follow as one big-endian number.
        b.u8(static_cast<uint8_t>(w)).u8(static_cast<uint8_t>(w >> 8)).i32(static_cast<int32_t>(w >> 16));
        return b;
    };
    struct Case {
        const char* what;
        Bytes bytes;
        Vec3d expected;
        // How many bytes the reader must take. The same bytes hold whatever comes next in a real
        // packet, so taking one too many would be an error even with a correct vector.
        size_t consumed;
    };
    // A component is (q * 2 / 32766 - 1) * scale, so 16383 gives 0, 32766 gives the full scale and
    // 0 its negative. The two low marker bits hold the scale's lowest part. The third announces a
    // VarInt that counts in steps of four: markers 7 with extension 1 give 3 + 4 = 7.
    const Case cases[] = {
        {"zero byte", Body().u8(0).u8(0x55).done(), {0, 0, 0}, 1},
        {"centre, max, min", packed(1, 16383, 32766, 0).done(), {0.0, 1.0, -1.0}, 6},
        {"32767 counts as 32766", packed(3, 32767, 16383, 16383).done(), {3.0, 0.0, 0.0}, 6},
        {"scale extension 3 + 4", packed(7, 32766, 0, 16383).varint(1).done(), {7.0, -7.0, 0.0}, 7},
        {"large extension", packed(4, 32766, 16383, 16383).varint(-1).done(), {4.0 * 4294967295.0, 0.0, 0.0}, 11},
    };
    for (const Case& c : cases) {
        PacketReader reader = packet_reader(c.bytes);
        Result<Vec3d> v = packet_read_lp_vec3(reader);
        ASSERT_TRUE(v) << c.what << ": " << v.error().message;
        EXPECT_EQ(*v, c.expected) << c.what;
        // A zero first byte ends the vector at once, leaving 0x55 unread. With an extension the
        // VarInt's own size is added: 6 + 1 and 6 + 5.
        EXPECT_EQ(c.bytes.size() - reader.remaining, c.consumed) << c.what;
    }
    // A quarter step: q = 24575 gives (24575 * 2 / 32766 - 1) * 2.
    Bytes quarter = packed(2, 24575, 16383, 16383).done();
    // Marker value 2 sets the scale to 2 without an extension.
    PacketReader reader = packet_reader(quarter);
    // This value does not come out round, so the comparison allows for a few units of rounding.
    EXPECT_DOUBLE_EQ(packet_read_lp_vec3(reader)->x, (24575.0 * 2.0 / 32766.0 - 1.0) * 2.0);
    // Cut short after the first byte, and inside the extension.
    for (const Bytes& cut : {Bytes{0x01, 0x00}, packed(4, 1, 1, 1).bytes({0x80}).done()}) {
        // The second input has all six bytes, but its extension is a lone 0x80, which promises a
        // byte that never comes.
        PacketReader r = packet_reader(cut);
        EXPECT_FALSE(packet_read_lp_vec3(r));
    }
}

TEST(EntityPacketUnits, FixedPointAndVarIntLists) {
    // Coordinates are in steps of 1/4096 block: -2048 is half a block back, and 1 is the smallest
    // possible move.
    EXPECT_EQ(fixed_to_vec3(4096, -2048, 1), (Vec3d{1.0, -0.5, 1.0 / 4096.0}));
    Bytes three = Body().varint(1).varint(-1).varint(300).done();
    PacketReader reader = packet_reader(three);
    Result<std::vector<int32_t>> values = collect_varints(reader, 3);
    ASSERT_TRUE(values);
    EXPECT_EQ(*values, (std::vector<int32_t>{1, -1, 300}));
    // The first call used up the reader, so it is set up again to ask for four values where only
    // three exist.
    reader = packet_reader(three);
    Result<std::vector<int32_t>> too_many = collect_varints(reader, 4);
    ASSERT_FALSE(too_many);
    EXPECT_EQ(too_many.error().message, "failed to fill whole buffer");
}

TEST(EntityPacketSpawn, FieldsInWireOrder) {
    // This builder stays unfinished on purpose: it is copied below to give the body with, without
    // and with a broken data value.
    Body b;
    // The closing zero byte is a complete packed velocity of zero, so the angles follow right
    // after it.
    b.varint(77).uuid(kUuid).varint(151).f64(1.5).f64(-64.0).f64(1e7).u8(0);
    b.u8(0x40).u8(0xC0).u8(0x80);  // pitch, yaw, head yaw
    Bytes head = b.done();
    Bytes full = Body(b).varint(12345).done();

    // The three angles differ from each other, so fields read in the wrong order would show: pitch
    // comes before yaw here.
    auto spawn = decode_as<EntityPacket::Spawn>(1, full);
    EXPECT_EQ(spawn.entity_id, 77);
    EXPECT_EQ(spawn.uuid, kUuid);
    EXPECT_EQ(spawn.entity_type, 151);
    EXPECT_EQ(spawn.x, 1.5);
    EXPECT_EQ(spawn.y, -64.0);
    EXPECT_EQ(spawn.z, 1e7);
    EXPECT_EQ(spawn.velocity_x, 0.0);
    EXPECT_EQ(spawn.pitch, 90.0f);
    EXPECT_EQ(spawn.yaw, -90.0f);
    EXPECT_EQ(spawn.head_yaw, -180.0f);
    EXPECT_EQ(spawn.data, 12345);

    // The data value may be missing or unreadable; the spawn stands.
    EXPECT_EQ(decode_as<EntityPacket::Spawn>(1, head).data, 0);
    // Five bytes that all announce another one make a VarInt that is too long. The decoder takes
    // that as 0 instead of refusing the spawn.
    EXPECT_EQ(decode_as<EntityPacket::Spawn>(1, Body(b).bytes({0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0x01}).done()).data, 0);
    // Anything before the data value is required.
    Bytes no_head_yaw(head.begin(), head.end() - 1);
    // A missing fixed-size field gives this text, while a VarInt cut short gives "failed to fill
    // whole buffer"; error_of expects a different error kind for each.
    EXPECT_EQ(error_of(1, no_head_yaw), "pakket is korter dan verwacht");
}

TEST(EntityPacketSwing, OnlyMainAndOffHand) {
    // Action 0 and action 3 give the same event, and the decoded packet does not record which of
    // the two it was.
    EXPECT_EQ(decode_as<EntityPacket::Swing>(2, Body().varint(9).u8(0).done()).entity_id, 9);
    EXPECT_EQ(decode_as<EntityPacket::Swing>(2, Body().varint(9).u8(3).done()).entity_id, 9);
    for (uint8_t action : {1, 2, 4, 5, 255}) {
        // Other actions are an error and not a missing value: the id is claimed, but nothing is
        // delivered for it.
        EXPECT_EQ(error_of(2, Body().varint(9).u8(action).done()), "andere animatie") << int(action);
    }
}

TEST(EntityPacketPositionSync, DirectPositionAndPaths) {
    // The VarInt after the entity id selects the form; 0 means that one position follows directly.
    auto direct = decode_as<EntityPacket::Teleport>(35, Body().varint(4).varint(0).f64(1).f64(2).f64(3).f32(45).f32(-10).done());
    EXPECT_EQ(direct.entity_id, 4);
    EXPECT_EQ((Vec3d{direct.x, direct.y, direct.z}), (Vec3d{1, 2, 3}));
    EXPECT_EQ(direct.yaw, 45.0f);
    EXPECT_EQ(direct.pitch, -10.0f);
    // The same type also carries the teleport packet, which does have flags; here they have to
    // stay zero, as the position is absolute.
    EXPECT_EQ(direct.relative_flags, 0u);

    Body path;
    // Form 1 is followed by a count and that many steps, each made of three doubles and a VarInt.
    path.varint(4).varint(1).varint(3);
    for (int step = 1; step <= 3; step++) path.f64(step).f64(step * 10).f64(step * 100).varint(step);
    auto last = decode_as<EntityPacket::Teleport>(35, Body(path).f32(1).f32(2).done());
    // Only the last step's position is kept, but all the earlier ones have to be read to get to it
    // and to the angles behind it.
    EXPECT_EQ((Vec3d{last.x, last.y, last.z}), (Vec3d{3, 30, 300}));
    EXPECT_EQ(last.relative_flags, 0u);

    // Without any step there is no position to report, so a count of zero is refused although it
    // is within bounds.
    EXPECT_EQ(error_of(35, Body().varint(4).varint(1).varint(0).f32(0).f32(0).done()), "pad zonder stappen");
    // The limit is 1024. The count is refused before any step is looked at, and the same goes for
    // a negative one.
    EXPECT_EQ(error_of(35, Body().varint(4).varint(2).varint(1025).done()), "ongeldig aantal in pakket");
    EXPECT_EQ(error_of(35, Body().varint(4).varint(2).varint(-1).done()), "ongeldig aantal in pakket");
    // 1024 announced steps and no bytes: fails at the first step without reserving.
    EXPECT_EQ(error_of(35, Body().varint(4).varint(2).varint(1024).done()), "pakket is korter dan verwacht");
}

TEST(EntityPacketHurt, DirectionIsOptional) {
    auto hurt = decode_as<EntityPacket::Hurt>(43, Body().varint(3).f32(-90.5f).done());
    float direction;
    // The direction is stored as the raw bits of the float, so the test copies the bytes back
    // instead of converting the number.
    std::memcpy(&direction, &hurt.direction_bits, 4);
    EXPECT_EQ(direction, -90.5f);
    EXPECT_EQ(decode_as<EntityPacket::Hurt>(43, Body().varint(3).done()).direction_bits, 0u);
    // Two bytes are too few for a float. That counts as no direction given, and not as an error.
    EXPECT_EQ(decode_as<EntityPacket::Hurt>(43, Body().varint(3).u8(1).u8(2).done()).direction_bits, 0u);
}

TEST(EntityPacketMove, StepsAreSummedInBlocks) {
    // Step word 1: n = 0, one triple.
    auto single = decode_as<EntityPacket::Move>(54, Body().varint(8).varint(1).i16(4096).i16(-2048).i16(1).done());
    EXPECT_EQ(single.entity_id, 8);
    EXPECT_EQ((Vec3d{single.dx, single.dy, single.dz}), (Vec3d{1.0, -0.5, 1.0 / 4096}));
    // Packet 54 carries no angles. The flag lets a user of the packet tell that apart from a real
    // rotation to zero.
    EXPECT_FALSE(single.has_rotation);
    EXPECT_EQ(single.yaw, 0.0f);

    // Step word 4: two steps, each with its unused VarInt.
    auto two = decode_as<EntityPacket::Move>(54, Body().varint(8).varint(4).varint(0).i16(4096).i16(32767).i16(-32768)
                                                     .varint(300).i16(4096).i16(32767).i16(-32768).done());
    // The steps add up to twice 32767 and twice -32768, both outside 16 bits, so the sum has to be
    // kept in a wider type. The ignored VarInts differ in size, so skipping a fixed single byte
    // would not do.
    EXPECT_EQ((Vec3d{two.dx, two.dy, two.dz}), (Vec3d{2.0, 65534.0 / 4096, -65536.0 / 4096}));

    // Packet 55 has the same layout with two angle bytes behind the steps, yaw first.
    auto rotated = decode_as<EntityPacket::Move>(55, Body().varint(8).varint(0).i16(0).i16(0).i16(0).u8(0x40).u8(0xC0).done());
    EXPECT_TRUE(rotated.has_rotation);
    EXPECT_EQ(rotated.yaw, 90.0f);
    EXPECT_EQ(rotated.pitch, -90.0f);

    // More steps than 7 bytes each could hold: refused before any step is read.
    EXPECT_EQ(error_of(54, Body().varint(8).varint(4).varint(0).i16(1).i16(1).i16(1).i16(0).done()), "te veel stappen");
    // A negative step word fails with the same text as one that is too large.
    EXPECT_EQ(error_of(54, Body().varint(8).varint(-1).done()), "te veel stappen");
    // The steps are complete but the second angle is missing, which fails the whole packet.
    EXPECT_EQ(error_of(55, Body().varint(8).varint(0).i16(0).i16(0).i16(0).u8(0x40).done()),
              "pakket is korter dan verwacht");
}

TEST(EntityPacketRotation, RotateAndHeadRotation) {
    // Three bytes follow the id and the first is not used for an angle: yaw is the 0x40 and pitch
    // the 0x80.
    auto rotate = decode_as<EntityPacket::Rotate>(57, Body().varint(5).u8(0x7F).u8(0x40).u8(0x80).done());
    EXPECT_EQ(rotate.entity_id, 5);
    EXPECT_EQ(rotate.yaw, 90.0f);
    EXPECT_EQ(rotate.pitch, -180.0f);
    // Although that first byte goes unused it still has to be there, so two bytes are too few.
    EXPECT_EQ(error_of(57, Body().varint(5).u8(0).u8(0).done()), "pakket is korter dan verwacht");
    // Entity ids can be negative and have to come through unchanged. The angle is 32 * 1.40625 =
    // 45.
    auto head = decode_as<EntityPacket::HeadRotation>(85, Body().varint(-7).u8(0x20).done());
    EXPECT_EQ(head.entity_id, -7);
    EXPECT_EQ(head.head_yaw, 45.0f);
}

TEST(EntityPacketSimple, LinkVelocityTakeItemTeleport) {
    // Both ids are fixed four-byte numbers here and not VarInts as in the other packets.
    auto link = decode_as<EntityPacket::Link>(102, Body().i32(-1).i32(0x12345678).done());
    EXPECT_EQ(link.entity_id, -1);
    EXPECT_EQ(link.other_entity_id, 0x12345678);

    auto velocity = decode_as<EntityPacket::Velocity>(103, Body().varint(2).u8(0).done());
    EXPECT_EQ((Vec3d{velocity.x, velocity.y, velocity.z}), (Vec3d{}));
    // A velocity has no optional form: even standing still takes its one zero byte.
    EXPECT_EQ(error_of(103, Body().varint(2).done()), "pakket is korter dan verwacht");

    auto taken = decode_as<EntityPacket::TakeItem>(127, Body().varint(10).varint(11).varint(64).done());
    EXPECT_EQ(taken.collected_id, 10);
    EXPECT_EQ(taken.collector_id, 11);
    EXPECT_EQ(taken.count, 64);
    // The count may be missing, and then it is 1. The two ids in front of it are required.
    EXPECT_EQ(decode_as<EntityPacket::TakeItem>(127, Body().varint(10).varint(11).done()).count, 1);

    // Three more doubles stand between the position and the angles. They are set to 9 here, and no
    // checked field may pick that value up.
    auto teleport = decode_as<EntityPacket::Teleport>(
        128, Body().varint(6).f64(-1.25).f64(70).f64(3e6).f64(9).f64(9).f64(9).f32(12.5f).f32(-3).i32(0x19).done());
    EXPECT_EQ(teleport.entity_id, 6);
    EXPECT_EQ((Vec3d{teleport.x, teleport.y, teleport.z}), (Vec3d{-1.25, 70, 3e6}));
    EXPECT_EQ(teleport.yaw, 12.5f);
    EXPECT_EQ(teleport.pitch, -3.0f);
    // 0x19 is 1 + 8 + 16, three separate bits, so this also ties the constants to their places in
    // the wire format.
    EXPECT_EQ(teleport.relative_flags, uint32_t{kTeleportRelativeX | kTeleportRelativeYaw | kTeleportRelativePitch});
    // Everything up to the flags is present. They are required, because without them a relative
    // position could not be told from an absolute one.
    EXPECT_EQ(error_of(128, Body().varint(6).f64(0).f64(0).f64(0).f64(0).f64(0).f64(0).f32(0).f32(0).done()),
              "pakket is korter dan verwacht");
}

TEST(EntityPacketLists, RemovalAndPassengersRespectTheirBounds) {
    // An empty list is valid, unlike the path without steps above.
    EXPECT_EQ(decode_as<EntityPacket::RemoveEntities>(78, Body().varint(0).done()).entity_ids.size(), 0u);
    EXPECT_EQ(decode_as<EntityPacket::RemoveEntities>(78, Body().varint(3).varint(1).varint(-2).varint(1 << 30).done()).entity_ids,
              (std::vector<int32_t>{1, -2, 1 << 30}));
    // The limit is 65536, one below the count used here.
    EXPECT_EQ(error_of(78, Body().varint(65537).done()), "ongeldig aantal in pakket");
    EXPECT_EQ(error_of(78, Body().varint(-1).done()), "ongeldig aantal in pakket");
    // A count within bounds but beyond the body fails as a whole.
    EXPECT_EQ(error_of(78, Body().varint(65536).varint(1).done()), "failed to fill whole buffer");

    // The vehicle comes first and the count covers only the passengers.
    auto riders = decode_as<EntityPacket::Passengers>(109, Body().varint(40).varint(2).varint(41).varint(42).done());
    EXPECT_EQ(riders.vehicle_id, 40);
    EXPECT_EQ(riders.passenger_ids, (std::vector<int32_t>{41, 42}));
    // Passengers have their own, lower limit of 1024; the vehicle id being fine does not save the
    // packet.
    EXPECT_EQ(error_of(109, Body().varint(40).varint(1025).done()), "ongeldig aantal in pakket");
}

TEST(EntityPacketEquipment, TopBitChainsEntries) {
    // The low seven bits are the slot and the top bit says that another entry follows: 0x85 is
    // slot 5 with more to come, 0x02 is slot 2 and the last.
    auto equipment = decode_as<EntityPacket::Equipment>(104, Body().varint(12).u8(0x85).stack(812, 1).u8(0x02).empty_stack().done());
    EXPECT_EQ(equipment.entity_id, 12);
    // An ASSERT, because the lines below index into the list.
    ASSERT_EQ(equipment.items.size(), 2u);
    EXPECT_EQ(equipment.items[0].slot, 5);
    EXPECT_FALSE(equipment.items[0].stack.empty);
    EXPECT_EQ(equipment.items[0].stack.item_id, 812u);
    EXPECT_EQ(equipment.items[1].slot, 2);
    // An empty stack is still delivered as an entry, so that a slot being cleared can be reported.
    EXPECT_TRUE(equipment.items[1].stack.empty);
    // The chain promises another entry that is not there: nothing is delivered.
    EXPECT_EQ(error_of(104, Body().varint(12).u8(0x80).stack(1, 1).done()), "pakket is korter dan verwacht");
}

// Synced data: one entry per serializer, checked by the kind it gives and its payload.
TEST(EntityPacketSetData, EverySerializer) {
    using V = EntityDataValue;
    // `value` holds only the bytes of the value itself; the loop below adds the index and the
    // serializer number in front.
    struct Case {
        int32_t serializer;
        Bytes value;
        std::function<void(const V&)> check;
    };
    // A position in 64 bits: x in the top 26, z in the next 26 and y in the low 12. The masks cut
    // negative numbers to their field, so that -64 becomes 0xFC0 and its sign bits do not spill
    // into z.
    const uint64_t packed = (uint64_t(uint32_t(-3) & 0x3FFFFFF) << 38) | (uint64_t(uint32_t(70000) & 0x3FFFFFF) << 12) |
                            (uint64_t(-64) & 0xFFF);
    // Optional values take two forms. Most have a boolean in front, while serializer 19 uses 0 for
    // "none" and otherwise the value plus one, so 5 decodes to 4. Values that are only stepped
    // over come back as Skipped and must still be read to their exact end.
    const std::vector<Case> cases = {
        {0, Body().u8(0xF0).done(), [&](const V& v) { EXPECT_EQ(kind<V::Byte>(v).value, 0xF0); }},
        {1, Body().varint(-5).done(), [&](const V& v) { EXPECT_EQ(kind<V::Int>(v).value, -5); }},
        {2, Body().bytes({0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0x01}).done(),
         [&](const V& v) { EXPECT_EQ(kind<V::Long>(v).value, -1); }},
        // The tenth byte ends a long even with its top bit set.
        {2, Body().bytes({0x80, 0x80, 0x80, 0x80, 0x80, 0x80, 0x80, 0x80, 0x80, 0x81}).done(),
         [&](const V& v) { EXPECT_EQ(kind<V::Long>(v).value, INT64_MIN); }},
        {3, Body().f32(0.25f).done(), [&](const V& v) { EXPECT_EQ(kind<V::Float>(v).value, 0.25f); }},
        {4, Body().string("Grumm").done(), [&](const V& v) { EXPECT_EQ(kind<V::String>(v).value, "Grumm"); }},
        {5, Body().nbt_coloured("Bob", "red").done(), [&](const V& v) { EXPECT_EQ(kind<V::Text>(v).value, "\u00a7r\u00a7cBob"); }},
        {6, Body().boolean(true).nbt_text("Dinnerbone").done(),
         [&](const V& v) { EXPECT_EQ(kind<V::OptionalText>(v).value, std::optional<std::string>("Dinnerbone")); }},
        {6, Body().boolean(false).done(), [&](const V& v) { EXPECT_FALSE(kind<V::OptionalText>(v).value); }},
        {7, Body().stack(812, 3).done(), [&](const V& v) {
             // The wire has the count before the item id, so two different numbers are used to
             // show a swap.
             EXPECT_EQ(kind<V::Item>(v).stack.item_id, 812u);
             EXPECT_EQ(kind<V::Item>(v).stack.count, 3);
         }},
        {8, Body().u8(2).done(), [&](const V& v) { EXPECT_TRUE(kind<V::Boolean>(v).value); }},
        {9, Body().f32(1).f32(-2).f32(3.5f).done(), [&](const V& v) {
             // Three different numbers, one negative, so that exchanged axes would be noticed.
             const auto& r = kind<V::Rotations>(v);
             EXPECT_EQ(r.x, 1.0f); EXPECT_EQ(r.y, -2.0f); EXPECT_EQ(r.z, 3.5f);
         }},
        {10, Body().u64(packed).done(),
         [&](const V& v) { EXPECT_EQ(kind<V::BlockPos>(v).position, (BlockPosition{-3, -64, 70000})); }},
        {11, Body().boolean(true).u64(packed).done(),
         [&](const V& v) { EXPECT_EQ(kind<V::OptionalBlockPos>(v).position, (BlockPosition{-3, -64, 70000})); }},
        {11, Body().boolean(false).done(), [&](const V& v) { EXPECT_FALSE(kind<V::OptionalBlockPos>(v).position); }},
        {12, Body().varint(4).done(), [&](const V& v) { EXPECT_EQ(kind<V::Direction>(v).value, 4); }},
        {13, Body().boolean(true).uuid(kUuid).done(), [&](const V& v) { EXPECT_EQ(kind<V::OptionalUuid>(v).uuid, kUuid); }},
        {13, Body().boolean(false).done(), [&](const V& v) { EXPECT_FALSE(kind<V::OptionalUuid>(v).uuid); }},
        {14, Body().varint(4464).done(), [&](const V& v) { EXPECT_EQ(kind<V::BlockState>(v).state, 4464); }},
        {15, Body().varint(0).done(), [&](const V& v) { EXPECT_EQ(kind<V::OptionalBlockState>(v).state, 0); }},
        {16, Body().varint(0).done(), [&](const V& v) { EXPECT_EQ(kind<V::Particle>(v).name, "angry_villager"); }},
        {17, Body().varint(2).varint(0).varint(0).done(), [&](const V& v) { EXPECT_TRUE(std::holds_alternative<V::Skipped>(v.value)); }},
        {18, Body().varint(2).varint(5).varint(3).done(), [&](const V& v) {
             // The same holds for these three VarInts, which nothing on the wire tells apart but
             // their order.
             const auto& d = kind<V::VillagerData>(v);
             EXPECT_EQ(d.type, 2); EXPECT_EQ(d.profession, 5); EXPECT_EQ(d.level, 3);
         }},
        {19, Body().varint(0).done(), [&](const V& v) { EXPECT_FALSE(kind<V::OptionalUnsignedInt>(v).value); }},
        {19, Body().varint(5).done(), [&](const V& v) { EXPECT_EQ(kind<V::OptionalUnsignedInt>(v).value, 4); }},
        {20, Body().varint(5).done(), [&](const V& v) { EXPECT_EQ(kind<V::Pose>(v).value, 5); }},
        {21, Body().varint(3).done(), [&](const V& v) { EXPECT_EQ(kind<V::RegistryId>(v).id, 3); }},
        {32, Body().varint(1).done(), [&](const V& v) { EXPECT_EQ(kind<V::RegistryId>(v).id, 1); }},
        {33, Body().boolean(true).string("minecraft:overworld").u64(packed).done(),
         [&](const V& v) { EXPECT_TRUE(std::holds_alternative<V::Skipped>(v.value)); }},
        {33, Body().boolean(false).done(), [&](const V& v) { EXPECT_TRUE(std::holds_alternative<V::Skipped>(v.value)); }},
        {34, Body().varint(3).done(), [&](const V& v) {
             // The number on the wire is one higher than the registry id, because 0 is taken for a
             // painting described in place.
             EXPECT_EQ(kind<V::PaintingVariant>(v).painting, (PaintingRef{PaintingRef::Registered{2}}));
         }},
        {34, Body().varint(0).varint(4).varint(2).string("minecraft:kebab").boolean(true).nbt_text("T").boolean(false).done(),
         [&](const V& v) {
             // After the 0 come width, height and asset name, then two optional texts. Those texts
             // are not part of the result but do have to be read, or the next entry would start in
             // the wrong place.
             EXPECT_EQ(kind<V::PaintingVariant>(v).painting, (PaintingRef{PaintingRef::Inline{4, 2, "minecraft:kebab"}}));
         }},
        {35, Body().varint(2).done(), [&](const V& v) { EXPECT_EQ(kind<V::EnumValue>(v).ordinal, 2); }},
        {38, Body().varint(1).done(), [&](const V& v) { EXPECT_EQ(kind<V::EnumValue>(v).ordinal, 1); }},
        {39, Body().f32(1).f32(2).f32(3).done(), [&](const V& v) {
             const auto& r = kind<V::Vector3>(v);
             EXPECT_EQ(r.x, 1.0f); EXPECT_EQ(r.y, 2.0f); EXPECT_EQ(r.z, 3.0f);
         }},
        {40, Body().f32(0).f32(0).f32(0.5f).f32(1).done(), [&](const V& v) {
             // Only z and w are checked; they are the last two of the four floats.
             const auto& q = kind<V::Quaternion>(v);
             EXPECT_EQ(q.z, 0.5f); EXPECT_EQ(q.w, 1.0f);
         }},
        {42, Body().varint(1).done(), [&](const V& v) { EXPECT_EQ(kind<V::EnumValue>(v).ordinal, 1); }},
        {43, Body().varint(7).done(), [&](const V& v) { EXPECT_EQ(kind<V::EnumValue>(v).ordinal, 7); }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE("serializer " + std::to_string(c.serializer));
        // Each value sits between two Byte entries, so a reader that takes too much or
        // too little shows in the entry after it.
        Body b;
        // Entity 31, then an entry with index 1, serializer 0 and value 0x11, then index 9 with
        // the serializer under test.
        b.varint(31).u8(1).varint(0).u8(0x11).u8(9).varint(c.serializer);
        b.buffer.bytes.insert(b.buffer.bytes.end(), c.value.begin(), c.value.end());
        // Index 2 holds another Byte, and 0xFF in the place of an index ends the list.
        b.u8(2).varint(0).u8(0x22).u8(0xFF);
        auto data = decode_as<EntityPacket::SetData>(101, b.done());
        EXPECT_EQ(data.entity_id, 31);
        // A value that fails to decode ends the list without an error, so a wrong size shows first
        // as a missing entry.
        ASSERT_EQ(data.values.size(), 3u);
        EXPECT_EQ(data.values[1].index, 9);
        c.check(data.values[1].value);
        EXPECT_EQ(data.values[2].index, 2);
        // Checked before the std::get below, which would throw on another kind.
        ASSERT_TRUE(std::holds_alternative<V::Byte>(data.values[2].value.value));
        EXPECT_EQ(std::get<V::Byte>(data.values[2].value.value).value, 0x22);
    }
}

TEST(EntityPacketSetData, AFailureEndsTheListQuietly) {
    // Fails the test if the packet as a whole is refused, so each call also checks that a bad
    // entry does not do that.
    auto entries = [](const Bytes& body) { return decode_as<EntityPacket::SetData>(101, body).values; };
    // Serializer ids without a serializer: 41, past the table, negative.
    for (int32_t id : {41, 44, 1000, -1}) {
        // The unknown entry comes first here, so nothing is left.
        EXPECT_TRUE(entries(Body().varint(1).u8(5).varint(id).u8(0).u8(0xFF).done()).empty()) << id;
        // Here a good entry comes first and is kept. What follows the bad one cannot be read,
        // since the size of an unknown value is not known.
        EXPECT_EQ(entries(Body().varint(1).u8(0).varint(1).varint(7).u8(5).varint(id).u8(0xFF).done()).size(), 1u) << id;
    }
    PacketReader reader = packet_reader(Bytes{0});
    Result<EntityDataValue> unknown = entity_data_read_value(reader, 41);
    ASSERT_FALSE(unknown);
    EXPECT_EQ(unknown.error().message, "onbekende soort entity-gegeven");

    // A valid entry followed by the end of the body; no entries at all; a value cut short.
    EXPECT_EQ(entries(Body().varint(1).u8(0).varint(1).varint(7).done()).size(), 1u);
    EXPECT_TRUE(entries(Body().varint(1).done()).empty());
    // The end marker comes first, so the valid entry after it is not looked at.
    EXPECT_TRUE(entries(Body().varint(1).u8(0xFF).u8(0).varint(1).varint(7).done()).empty());
    // The second entry is a float with one of its four bytes; the first entry survives.
    EXPECT_EQ(entries(Body().varint(1).u8(0).varint(0).u8(1).u8(1).varint(3).u8(0x3F).done()).size(), 1u);
    // A particle list over its bound, an item stack that does not decode, a bad string.
    EXPECT_TRUE(entries(Body().varint(1).u8(3).varint(17).varint(1025).done()).empty());
    EXPECT_TRUE(entries(Body().varint(1).u8(3).varint(7).varint(1).done()).empty());
    // The length itself is over the bound for texts, so it does not matter that none of the text
    // is there.
    EXPECT_TRUE(entries(Body().varint(1).u8(3).varint(4).varint(40000).done()).empty());
    // Only the entity id is required.
    EXPECT_EQ(error_of(101, Bytes{}), "failed to fill whole buffer");
}

TEST(EntityPacketPlayerInfo, AddPlayerKeepsTheLastTexturesProperty) {
    Body b;
    // The first byte says which fields each entry carries. With only this action set, an entry is
    // a uuid, a name and a counted list of properties.
    b.u8(kPlayerInfoAddPlayer).varint(1).uuid(kUuid).string("Notch").varint(3);
    // A property is a name, a value and a boolean that tells whether a signature follows. This one
    // is signed and the next two are not, so the reader has to handle both to find the third.
    b.string("textures").string("first").boolean(true).string("sig");
    b.string("other").string("x").boolean(false);
    b.string("textures").string("second").boolean(false);
    auto update = decode_as<EntityPacket::PlayerInfoUpdate>(71, b.done());
    ASSERT_EQ(update.entries.size(), 1u);
    const PlayerInfoEntry& e = update.entries[0];
    EXPECT_EQ(e.uuid, kUuid);
    EXPECT_EQ(e.name, std::optional<std::string>("Notch"));
    EXPECT_EQ(e.textures, std::optional<std::string>("second"));
    // Fields whose action is not in the first byte stay empty, so that an update can be told from
    // a value that happens to be zero or false.
    EXPECT_FALSE(e.game_mode);
    EXPECT_FALSE(e.listed);
    EXPECT_EQ(e.display_name_change, DisplayNameChange::NotGiven);
    EXPECT_FALSE(e.show_hat);

    // The property name is compared with case, so "Textures" does not count as one.
    auto no_textures = decode_as<EntityPacket::PlayerInfoUpdate>(
        71, Body().u8(1).varint(1).uuid(kUuid).string("Alex").varint(1).string("Textures").string("v").boolean(false).done());
    EXPECT_FALSE(no_textures.entries.at(0).textures);
}

// A textures property is kept whole up to the protocol's string bound; a megabyte of
// it fails the packet before anything of it is kept.
TEST(EntityPacketPlayerInfo, AMegabyteTexturesPropertyIsRefused) {
    // Everything but the value stays the same, so only its length decides the outcome.
    const auto with_textures = [](const std::string& value) {
        return Body().u8(kPlayerInfoAddPlayer).varint(1).uuid(kUuid).string("Notch").varint(1)
            .string("textures").string(value).boolean(false).done();
    };
    // Exactly the longest text allowed; one byte more is refused below.
    const std::string longest(32767, 'e');
    auto kept = decode_as<EntityPacket::PlayerInfoUpdate>(71, with_textures(longest));
    ASSERT_EQ(kept.entries.size(), 1u);
    EXPECT_EQ(kept.entries[0].textures, std::optional<std::string>(longest));
    EXPECT_EQ(error_of(71, with_textures(longest + "e")), "tekst heeft een ongeldige lengte");
    EXPECT_EQ(error_of(71, with_textures(std::string(1u << 20, 'e'))), "tekst heeft een ongeldige lengte");
}

TEST(EntityPacketPlayerInfo, EveryActionInBitOrder) {
    Body b;
    // All eight actions at once, for two players. The fields of an entry follow in the order of
    // their bits, lowest first.
    b.u8(0xFF).varint(2);
    // The two entries take opposite forms: where the first has an optional part, the second leaves
    // it out. A part that is skipped wrongly therefore shifts the second entry.
    for (int i = 0; i < 2; i++) {
        b.uuid(Uuid{uint64_t(i), 7}).string(i ? "B" : "A").varint(0);
        if (i == 0) {
            // The signed chat session: a uuid, a 64-bit number and two byte strings, each with its
            // length in front. None of it is in the result, but it has to be stepped over exactly.
            b.boolean(true).uuid(kUuid).u64(123).varint(3).bytes({1, 2, 3}).varint(2).bytes({4, 5});
        } else {
            b.boolean(false);
        }
        // Game mode, listed and latency. Latency needs two bytes as a VarInt, here 250 and 251.
        b.varint(3).boolean(i == 0).varint(250 + i);
        // The display name is optional within its own action, so the false of the second entry
        // means "remove it", not "unchanged".
        if (i == 0) b.boolean(true).nbt_coloured("Admin", "gold"); else b.boolean(false);
        // The list order may be negative, and the hat flag closes the entry.
        b.varint(-4 - i).boolean(i == 1);
    }
    auto update = decode_as<EntityPacket::PlayerInfoUpdate>(71, b.done());
    ASSERT_EQ(update.entries.size(), 2u);
    const PlayerInfoEntry& a = update.entries[0];
    const PlayerInfoEntry& second = update.entries[1];
    EXPECT_EQ(a.name, std::optional<std::string>("A"));
    EXPECT_EQ(a.game_mode, 3);
    EXPECT_EQ(a.listed, true);
    EXPECT_EQ(a.latency, 250);
    EXPECT_EQ(a.display_name_change, DisplayNameChange::Set);
    // The text starts with a reset code followed by the colour, written as section-sign codes:
    // gold is 6.
    EXPECT_EQ(a.display_name, "\u00a7r\u00a76Admin");
    EXPECT_EQ(a.list_order, -4);
    EXPECT_EQ(a.show_hat, false);
    EXPECT_EQ(second.uuid, (Uuid{1, 7}));
    EXPECT_EQ(second.listed, false);
    // Cleared differs from NotGiven: the first is an instruction to drop the name, the second
    // leaves it as it was.
    EXPECT_EQ(second.display_name_change, DisplayNameChange::Cleared);
    EXPECT_EQ(second.list_order, -5);
    EXPECT_EQ(second.show_hat, true);

    // Only the latency: everything else stays not given.
    auto latency = decode_as<EntityPacket::PlayerInfoUpdate>(71, Body().u8(kPlayerInfoLatency).varint(1).uuid(kUuid).varint(42).done());
    // `at` throws if the list is empty, so a failed decode cannot lead to a read outside it.
    EXPECT_EQ(latency.entries.at(0).latency, 42);
    EXPECT_FALSE(latency.entries.at(0).name);
    EXPECT_FALSE(latency.entries.at(0).list_order);
}

TEST(EntityPacketPlayerInfo, BoundsFailTheWholePacket) {
    // Each count is one above its limit: 65536 entries, 64 properties, and 512 and 4096 bytes for
    // the two parts of the chat session. Each body stops at the count it tests, so the bound has
    // to be checked before anything after it is read.
    const std::pair<const char*, Bytes> cases[] = {
        {"ongeldig aantal in pakket", Body().u8(0).varint(65537).done()},
        {"ongeldig aantal in pakket", Body().u8(1).varint(1).uuid(kUuid).string("A").varint(65).done()},
        {"tekst heeft een ongeldige lengte", Body().u8(1).varint(1).uuid(kUuid).string(std::string(65, 'a')).done()},
        {"ongeldig aantal in pakket", Body().u8(2).varint(1).uuid(kUuid).boolean(true).uuid(kUuid).u64(0).varint(513).done()},
        {"ongeldig aantal in pakket",
         Body().u8(2).varint(1).uuid(kUuid).boolean(true).uuid(kUuid).u64(0).varint(0).varint(4097).done()},
        // The second entry is cut short: the first is not delivered either.
        {"pakket is korter dan verwacht", Body().u8(4).varint(2).uuid(kUuid).varint(1).bytes({1, 2}).done()},
        // 65536 announced entries and a short body: fails without reserving for them.
        {"pakket is korter dan verwacht", Body().u8(0).varint(65536).done()},
    };
    for (const auto& [message, body] : cases) EXPECT_EQ(error_of(71, body), message);

    // Removal is just a count and that many uuids.
    auto removed = decode_as<EntityPacket::PlayerInfoRemove>(70, Body().varint(2).uuid(kUuid).uuid(Uuid{1, 2}).done());
    EXPECT_EQ(removed.uuids, (std::vector<Uuid>{kUuid, Uuid{1, 2}}));
    EXPECT_EQ(error_of(70, Body().varint(65537).done()), "ongeldig aantal in pakket");
    // The count is allowed but only one uuid is there, so it fails on the missing bytes and not on
    // the bound.
    EXPECT_EQ(error_of(70, Body().varint(65536).uuid(kUuid).done()), "pakket is korter dan verwacht");
}

// Every prefix of a valid body either decodes (the tolerant fields) or fails cleanly.
TEST(EntityPacketRobustness, EveryPrefixOfAValidBody) {
    // Bodies with many parts: nested lists, optional fields and texts. Cutting them at each
    // position reaches the middle of each kind of field.
    const std::vector<std::pair<int32_t, Bytes>> packets = {
        {1, Body().varint(1).uuid(kUuid).varint(2).f64(1).f64(2).f64(3).u8(7).u8(1).i32(5).varint(1).u8(1).u8(2).u8(3).varint(4).done()},
        {35, Body().varint(1).varint(1).varint(2).f64(1).f64(2).f64(3).varint(0).f64(1).f64(2).f64(3).varint(0).f32(1).f32(2).done()},
        {55, Body().varint(1).varint(4).varint(0).i16(1).i16(2).i16(3).varint(0).i16(1).i16(2).i16(3).u8(1).u8(2).done()},
        {71, Body().u8(0xFF).varint(1).uuid(kUuid).string("A").varint(1).string("textures").string("v").boolean(true).string("s")
                 .boolean(true).uuid(kUuid).u64(1).varint(1).u8(1).varint(1).u8(1).varint(1).boolean(true).varint(1)
                 .boolean(true).nbt_text("x").varint(1).boolean(true).done()},
        {101, Body().varint(1).u8(0).varint(34).varint(0).varint(1).varint(1).string("a").boolean(true).nbt_text("t")
                  .boolean(false).u8(1).varint(6).boolean(true).nbt_coloured("a", "red").u8(0xFF).done()},
        {104, Body().varint(1).u8(0x80).stack(5, 2).u8(0x01).stack(6, 1).done()},
        {128, Body().varint(1).f64(1).f64(2).f64(3).f64(4).f64(5).f64(6).f32(7).f32(8).i32(9).done()},
    };
    for (const auto& [id, body] : packets) {
        // The whole body has to decode first; if it did not, its prefixes would fail for the same
        // reason and prove little.
        ASSERT_TRUE(decode(id, body)) << id << ": " << decode(id, body).error().message;
        for (size_t n = 0; n < body.size(); n++) {
            // A copy of exactly n bytes in its own allocation, so a read past the end leaves the
            // buffer and memory checkers can see it.
            Bytes prefix(body.begin(), body.begin() + static_cast<std::ptrdiff_t>(n));
            Result<EntityPacket> result = decode(id, prefix);
            if (!result) {
                // Either outcome is fine, as long as the id is still recognised: which packets are
                // claimed must not depend on the body.
                EXPECT_NE(result.error().message, "(geen entity-pakket)");
            }
        }
    }
}

// ---- Cross-check against the npm minecraft-protocol encoder ----

namespace {

std::string hex_of(const Uuid& uuid) {
    // Two halves of 16 digits and the closing zero. The zero padding keeps the length at 32, so
    // {1, 7} gives fifteen zeros and a 1, then fifteen zeros and a 7.
    char text[33];
    std::snprintf(text, sizeof text, "%016llx%016llx", static_cast<unsigned long long>(uuid.most),
                  static_cast<unsigned long long>(uuid.least));
    return text;
}

Bytes bytes_of_hex(const std::string& hex) {
    Bytes out;
    // Two digits make one byte; a single digit left at the end would be dropped.
    for (size_t i = 0; i + 1 < hex.size(); i += 2) out.push_back(static_cast<uint8_t>(std::stoi(hex.substr(i, 2), nullptr, 16)));
    return out;
}

JsonValue optional_json(const auto& value) {
    // No value becomes JSON null, so "not given" stays different from zero, false or an empty
    // text.
    if (!value) return JsonValue();
    return JsonValue(*value);
}

// Flattens one entry to an array: the index, the name of the kind and then its fields in a fixed
// order. The script has to write its expectations in that same order, since arrays are compared
// element by element.
JsonValue data_value_json(uint8_t index, const EntityDataValue& value) {
    // Looked up by the variant's index, so this list has to keep the order of the alternatives in
    // EntityDataValue. A kind inserted there without one here would shift the names after it.
    static const char* const kKindNames[] = {
        "Byte", "Int", "Long", "Float", "String", "Text", "OptionalText", "Item", "Boolean",
        "Rotations", "BlockPos", "OptionalBlockPos", "Direction", "OptionalUuid", "BlockState",
        "OptionalBlockState", "Particle", "VillagerData", "OptionalUnsignedInt", "Pose",
        "RegistryId", "PaintingVariant", "Vector3", "Quaternion", "EnumValue", "Skipped",
    };
    JsonArray row;
    // emplace_back rather than moving temporaries in: g++ 12 sees the moved-from
    // variant as maybe uninitialised.
    auto add = [&](const auto& v) { row.emplace_back(v); };
    add(index);
    add(kKindNames[value.value.index()]);
    auto add_position = [&](const BlockPosition& p) { add(p.x), add(p.y), add(p.z); };
    using V = EntityDataValue;
    // Each kind adds its own fields. Skipped has no branch and adds nothing, so such an entry is
    // just its index and name.
    std::visit(
        [&]<class K>(const K& v) {
            if constexpr (std::is_same_v<K, V::Byte> || std::is_same_v<K, V::Int> || std::is_same_v<K, V::Long> ||
                          std::is_same_v<K, V::Float> || std::is_same_v<K, V::String> || std::is_same_v<K, V::Text> ||
                          std::is_same_v<K, V::Boolean> || std::is_same_v<K, V::Direction> || std::is_same_v<K, V::Pose>) {
                add(v.value);
            } else if constexpr (std::is_same_v<K, V::OptionalText> || std::is_same_v<K, V::OptionalUnsignedInt>) {
                add(optional_json(v.value));
            } else if constexpr (std::is_same_v<K, V::Item>) {
                // The comma joins both calls into the one statement of the else; with a semicolon
                // the count would be added for an empty stack as well.
                if (v.stack.empty) add("empty"); else add(v.stack.item_id), add(v.stack.count);
            } else if constexpr (std::is_same_v<K, V::Rotations> || std::is_same_v<K, V::Vector3>) {
                add(v.x), add(v.y), add(v.z);
            } else if constexpr (std::is_same_v<K, V::Quaternion>) {
                add(v.x), add(v.y), add(v.z), add(v.w);
            } else if constexpr (std::is_same_v<K, V::BlockPos>) {
                add_position(v.position);
            } else if constexpr (std::is_same_v<K, V::OptionalBlockPos>) {
                // One null stands for the whole position, so such a row is two elements shorter
                // than one with three coordinates.
                if (v.position) add_position(*v.position); else add(nullptr);
            } else if constexpr (std::is_same_v<K, V::OptionalUuid>) {
                if (v.uuid) add(hex_of(*v.uuid)); else add(nullptr);
            } else if constexpr (std::is_same_v<K, V::BlockState> || std::is_same_v<K, V::OptionalBlockState>) {
                add(v.state);
            } else if constexpr (std::is_same_v<K, V::Particle>) {
                add(v.name);
            } else if constexpr (std::is_same_v<K, V::VillagerData>) {
                add(v.type), add(v.profession), add(v.level);
            } else if constexpr (std::is_same_v<K, V::RegistryId>) {
                add(v.id);
            } else if constexpr (std::is_same_v<K, V::EnumValue>) {
                add(v.ordinal);
            } else if constexpr (std::is_same_v<K, V::PaintingVariant>) {
                // The name of the form goes first, because the fields after it differ: one id, or
                // width, height and asset name.
                if (auto r = std::get_if<PaintingRef::Registered>(&v.painting.value)) {
                    add("Registered"), add(r->id);
                } else {
                    const auto& i = std::get<PaintingRef::Inline>(v.painting.value);
                    add("Inline"), add(i.width), add(i.height), add(i.asset_id);
                }
            }
        },
        value.value);
    return row;
}

JsonValue player_entry_json(const PlayerInfoEntry& e) {
    // Indexed by the enum's number, so the order has to follow DisplayNameChange.
    static const char* const kChanges[] = {"NotGiven", "Cleared", "Set"};
    JsonObject o;
    o["uuid"] = hex_of(e.uuid);
    o["name"] = optional_json(e.name);
    o["textures"] = optional_json(e.textures);
    o["game_mode"] = optional_json(e.game_mode);
    o["listed"] = optional_json(e.listed);
    o["latency"] = optional_json(e.latency);
    o["display_change"] = kChanges[static_cast<int>(e.display_name_change)];
    // Written even when no name was set; the field before it tells whether the text means
    // anything.
    o["display_name"] = e.display_name;
    o["list_order"] = optional_json(e.list_order);
    o["show_hat"] = optional_json(e.show_hat);
    return o;
}

// The decoded packet in the shape entity_packets.js writes its expectations in.
JsonValue packet_json(const EntityPacket& packet) {
    JsonObject o;
    // Turns any list into a JSON array by applying `each` to its elements; `same` serves lists
    // whose elements are plain numbers.
    auto list = [](const auto& items, auto&& each) {
        JsonArray out;
        for (const auto& item : items) out.push_back(each(item));
        return JsonValue(std::move(out));
    };
    auto same = [](auto v) { return JsonValue(v); };
    // Picks the branch for the packet's type at compile time. A type without a branch leaves the
    // object empty, and the npm test then reports its first expected field as missing.
    std::visit(
        [&]<class P>(const P& p) {
            using E = EntityPacket;
            if constexpr (std::is_same_v<P, E::Spawn>) {
                o["kind"] = "Spawn", o["entity_id"] = p.entity_id, o["uuid"] = hex_of(p.uuid), o["entity_type"] = p.entity_type;
                o["x"] = p.x, o["y"] = p.y, o["z"] = p.z;
                o["velocity_x"] = p.velocity_x, o["velocity_y"] = p.velocity_y, o["velocity_z"] = p.velocity_z;
                o["yaw"] = p.yaw, o["pitch"] = p.pitch, o["head_yaw"] = p.head_yaw, o["data"] = p.data;
            } else if constexpr (std::is_same_v<P, E::SetData>) {
                o["kind"] = "SetData", o["entity_id"] = p.entity_id;
                o["values"] = list(p.values, [](const EntityDataEntry& e) { return data_value_json(e.index, e.value); });
            } else if constexpr (std::is_same_v<P, E::Equipment>) {
                o["kind"] = "Equipment", o["entity_id"] = p.entity_id;
                o["items"] = list(p.items, [](const EquipmentEntry& e) {
                    // An empty stack has no id or count worth comparing, so its row is the slot
                    // and the word "empty".
                    if (e.stack.empty) return JsonValue(JsonArray{e.slot, "empty"});
                    return JsonValue(JsonArray{e.slot, e.stack.item_id, e.stack.count});
                });
            } else if constexpr (std::is_same_v<P, E::Event>) {
                o["kind"] = "Event", o["entity_id"] = p.entity_id, o["status"] = p.status;
            } else if constexpr (std::is_same_v<P, E::Velocity>) {
                o["kind"] = "Velocity", o["entity_id"] = p.entity_id, o["x"] = p.x, o["y"] = p.y, o["z"] = p.z;
            } else if constexpr (std::is_same_v<P, E::TakeItem>) {
                o["kind"] = "TakeItem", o["collected_id"] = p.collected_id, o["collector_id"] = p.collector_id, o["count"] = p.count;
            } else if constexpr (std::is_same_v<P, E::Link>) {
                o["kind"] = "Link", o["entity_id"] = p.entity_id, o["other_entity_id"] = p.other_entity_id;
            } else if constexpr (std::is_same_v<P, E::Passengers>) {
                o["kind"] = "Passengers", o["vehicle_id"] = p.vehicle_id, o["passenger_ids"] = list(p.passenger_ids, same);
            } else if constexpr (std::is_same_v<P, E::Move>) {
                o["kind"] = "Move", o["entity_id"] = p.entity_id, o["dx"] = p.dx, o["dy"] = p.dy, o["dz"] = p.dz;
                o["has_rotation"] = p.has_rotation, o["yaw"] = p.yaw, o["pitch"] = p.pitch;
            } else if constexpr (std::is_same_v<P, E::Rotate>) {
                o["kind"] = "Rotate", o["entity_id"] = p.entity_id, o["yaw"] = p.yaw, o["pitch"] = p.pitch;
            } else if constexpr (std::is_same_v<P, E::HeadRotation>) {
                o["kind"] = "HeadRotation", o["entity_id"] = p.entity_id, o["head_yaw"] = p.head_yaw;
            } else if constexpr (std::is_same_v<P, E::Teleport>) {
                o["kind"] = "Teleport", o["entity_id"] = p.entity_id, o["x"] = p.x, o["y"] = p.y, o["z"] = p.z;
                o["yaw"] = p.yaw, o["pitch"] = p.pitch, o["relative_flags"] = p.relative_flags;
            } else if constexpr (std::is_same_v<P, E::RemoveEntities>) {
                o["kind"] = "RemoveEntities", o["entity_ids"] = list(p.entity_ids, same);
            } else if constexpr (std::is_same_v<P, E::Hurt>) {
                float direction;
                // The direction is kept as raw bits, so it is turned back into the float the
                // script knows before it is compared.
                std::memcpy(&direction, &p.direction_bits, 4);
                o["kind"] = "Hurt", o["entity_id"] = p.entity_id, o["direction"] = direction;
            } else if constexpr (std::is_same_v<P, E::Swing>) {
                o["kind"] = "Swing", o["entity_id"] = p.entity_id;
            } else if constexpr (std::is_same_v<P, E::PlayerInfoUpdate>) {
                // Entries go through the same function for every update; fields an update does not
                // carry become null.
                o["kind"] = "PlayerInfoUpdate", o["entries"] = list(p.entries, player_entry_json);
            } else if constexpr (std::is_same_v<P, E::PlayerInfoRemove>) {
                o["kind"] = "PlayerInfoRemove", o["uuids"] = list(p.uuids, hex_of);
            }
        },
        packet.value);
    return o;
}

// Used only for the text of a failure; the comparison itself is done on the parsed values.
std::string json_text(const JsonValue& value) {
    std::string out;
    json_write(value, out);
    return out;
}

}  // namespace

TEST(EntityPacketNpm, PacketsEncodedByMinecraftProtocolDecodeToTheSameValues) {
    ZARN_SKIP_ON_WINDOWS("starts node");
    ZARN_SKIP_WITHOUT_NPM_PEERS();
    // The single quotes let the shell accept a source path with spaces in it.
    const ReferenceRun run = reference_run("node '" + test_source_path("/tests/tools/entity_packets.js") + "'");
    // A script that stopped early could have written fewer packets, so its exit status is checked
    // before any output is used.
    ASSERT_EQ(run.status, 0) << "entity_packets.js failed";
    const std::string& output = run.output;

    // Counts the packets per name. The number goes into the trace, and how many names there are is
    // checked at the end, so a kind the script no longer writes is noticed.
    std::map<std::string, int> seen;
    size_t start = 0;
    while (start < output.size()) {
        size_t end = output.find('\n', start);
        // The last line may lack its newline; it then runs to the end of the output.
        if (end == std::string::npos) end = output.size();
        // Each line is a JSON object of its own with a name, a packet id, the body in hex and the
        // expected fields.
        Result<JsonValue> line = json_parse(std::string_view(output).substr(start, end - start));
        start = end + 1;
        ASSERT_TRUE(line) << line.error().message;
        // The reference points into `line`, which lives until the end of this pass.
        const JsonObject& row = *line->as_object();
        const std::string name = *row.find("name")->as_string();
        const int32_t id = static_cast<int32_t>(*row.find("id")->as_number());
        // The count is used before it goes up, so the first packet of a kind is number 0.
        SCOPED_TRACE(name + " #" + std::to_string(seen[name]++));
        Result<EntityPacket> decoded = decode(id, bytes_of_hex(*row.find("body")->as_string()));
        ASSERT_TRUE(decoded) << decoded.error().message;
        const JsonValue actual = packet_json(*decoded);
        // Only the fields the script lists are compared. A decoded field it does not mention
        // cannot fail the test, so a new field has to be added to the script to be covered.
        for (const JsonMember& member : *row.find("expect")->as_object()) {
            const JsonValue* got = actual.as_object()->find(member.key);
            // Checked before the value is used, as `find` gives a null pointer for a name the
            // decoded packet does not have.
            ASSERT_NE(got, nullptr) << member.key;
            EXPECT_EQ(*got, member.value) << member.key << ": decoded " << json_text(*got) << ", expected "
                                          << json_text(member.value);
        }
    }
    // Every kind of packet the script writes arrived.
    EXPECT_EQ(seen.size(), 14u);
}
