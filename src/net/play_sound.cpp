#include "net/play_sound.h"

#include <utility>

#include "net/particle.h"
#include "net/namespaced_name.h"
#include "net/sound_events.h"

namespace {

// A sound event by protocol id (the id plus one on the wire), or 0 and the event
// written out: its name and an optional fixed range, which the client does not use.
// Nothing for an id the built-in list does not know.
Result<std::optional<std::string>> read_sound_holder(PacketReader& reader) {
    int32_t id = TRY(packet_read_varint(reader));
    if (id != 0) {
        if (id < 0) return std::optional<std::string>();
        return sound_event_name(id - 1);
    }
    std::string name = TRY(packet_read_string(reader, kSoundNameMaxLength));
    if (TRY(packet_read_u8(reader)) != 0) TRY(packet_read_f32(reader));  // fixed range
    return std::optional<std::string>(std::string(strip_minecraft_prefix(name)));
}

// Eighths of a block on the wire.
double eighths(int32_t value) { return static_cast<double>(value) * 0.125; }

// The block-particle list and the flag after it; servers that send neither, or a
// list the client cannot read, still get their sound played.
bool explosion_sound_wanted(PacketReader& reader) {
    Result<size_t> count = packet_read_count(reader, kExplosionMaxBlockParticles);
    if (!count) return true;
    for (size_t i = 0; i < count.value(); ++i) {
        if (!particle_from_id(reader)) return true;
        if (!packet_read_f32(reader)) return true;  // scaling
        if (!packet_read_f32(reader)) return true;  // speed
        if (!packet_read_varint(reader)) return true;  // weight
    }
    return packet_read_bool(reader).value_or(true);
}

}  // namespace

Result<DecodedSound> decode_sound(PacketReader& reader, SoundForm form) {
    std::string name = TRY(read_sound_holder(reader)).value_or(std::string());
    int32_t category = TRY(packet_read_varint(reader));
    if (form == SoundForm::AtEntity) {
        SoundAtEntity sound;
        sound.name = std::move(name);
        sound.category = category;
        sound.entity_id = TRY(packet_read_varint(reader));
        sound.volume = TRY(packet_read_f32(reader));
        sound.pitch = TRY(packet_read_f32(reader));
        return DecodedSound(std::move(sound));
    }
    SoundAtPosition sound;
    sound.name = std::move(name);
    sound.category = category;
    sound.x = eighths(TRY(packet_read_i32(reader)));
    sound.y = eighths(TRY(packet_read_i32(reader)));
    sound.z = eighths(TRY(packet_read_i32(reader)));
    sound.volume = TRY(packet_read_f32(reader));
    sound.pitch = TRY(packet_read_f32(reader));
    return DecodedSound(std::move(sound));
}

Result<ExplosionData> decode_explosion(PacketReader& reader) {
    ExplosionData explosion;
    explosion.x = TRY(packet_read_f64(reader));
    explosion.y = TRY(packet_read_f64(reader));
    explosion.z = TRY(packet_read_f64(reader));
    explosion.radius = TRY(packet_read_f32(reader));
    TRY(packet_read_i32(reader));  // block count
    if (TRY(packet_read_u8(reader)) != 0) {
        Knockback knockback;
        knockback.x = TRY(packet_read_f64(reader));
        knockback.y = TRY(packet_read_f64(reader));
        knockback.z = TRY(packet_read_f64(reader));
        explosion.knockback = knockback;
    }
    if (Result<ParticleData> particle = particle_from_id(reader)) explosion.particle = std::move(particle).value();
    std::optional<std::string> sound = TRY(read_sound_holder(reader));
    if (explosion_sound_wanted(reader)) explosion.sound = std::move(sound);
    return explosion;
}

Result<LevelParticles> decode_particles(PacketReader& reader) {
    LevelParticles particles;
    particles.particle = TRY(particle_from_id(reader));
    TRY(packet_read_bytes(reader, 2));  // long distance, always show
    particles.x = TRY(packet_read_f64(reader));
    particles.y = TRY(packet_read_f64(reader));
    particles.z = TRY(packet_read_f64(reader));
    for (int32_t& value : particles.values) value = TRY(packet_read_i32(reader));
    particles.count = TRY(packet_read_varint(reader));
    particles.extra = TRY(packet_read_varint(reader));
    return particles;
}
