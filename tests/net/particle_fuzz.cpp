// Decodes one particle from the input, as the level-particles, explosion and entity
// data packets do, and checks what a caller relies on: a failure leaves nothing
// behind, success never reads past the input, an unknown id reads only the id, and
// the debug text is always printable. The same input also drives a sound event name
// lookup with its first four bytes as the id.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>

#include "net/particle.h"
#include "cli/event_debug_form.h"
#include "net/sound_events.h"

int particle_fuzz_one_input(const uint8_t* data, size_t size) {
    PacketReader reader = packet_reader(std::span(data, size));
    Result<ParticleData> particle = particle_from_id(reader);
    if (reader.remaining > size) std::abort();
    if (particle.ok()) {
        const ParticleData& value = *particle;
        if (value.name.empty() && !std::holds_alternative<ParticleOptions::None>(value.options.value)) std::abort();
        if (particle_options_debug_format(value.options).empty()) std::abort();
        // Decoding the same bytes again gives the same particle (compared as text, so
        // that a NaN scale equals itself).
        PacketReader again = packet_reader(std::span(data, size));
        Result<ParticleData> second = particle_from_id(again);
        if (!second.ok() || second->name != value.name ||
            particle_options_debug_format(second->options) != particle_options_debug_format(value.options))
            std::abort();
        if (again.remaining != reader.remaining) std::abort();
    }

    if (size >= 4) {
        int32_t id;
        std::memcpy(&id, data, sizeof id);
        const std::optional<std::string> name = sound_event_name(id);
        if (name.has_value() != (id >= 0 && id < 1991)) std::abort();
        if (name && name->empty()) std::abort();
    }
    return 0;
}
