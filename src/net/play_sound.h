// Decoders of the play packets that make noise or smoke: sounds at a position or at
// an entity, explosions and level particles. Sound names come without
// "minecraft:"; particles are read with the built-in particle list.
#pragma once

#include <cstddef>
#include <optional>
#include <string>
#include <variant>

#include "base/error.h"
#include "foundation/packet_reader.h"
#include "net/play_types.h"

inline constexpr size_t kSoundNameMaxLength = 32767;
inline constexpr size_t kExplosionMaxBlockParticles = 1024;

// Which of the two sound packets a body belongs to.
enum class SoundForm { AtPosition, AtEntity };

using DecodedSound = std::variant<SoundAtPosition, SoundAtEntity>;

// A SoundAtPosition for SoundForm::AtPosition, a SoundAtEntity for
// SoundForm::AtEntity. A sound id the built-in list does not know gives the empty
// name; the rest of the packet is still read.
Result<DecodedSound> decode_sound(PacketReader& reader, SoundForm form);

// The particle and the trailing block-particle list are optional extras: a failure in
// either is absorbed and the explosion itself is still returned.
Result<ExplosionData> decode_explosion(PacketReader& reader);

Result<LevelParticles> decode_particles(PacketReader& reader);
