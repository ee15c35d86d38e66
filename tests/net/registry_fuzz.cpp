// Registry-data bodies: the first byte picks the reader (dimension types, timelines,
// biomes, damage types, variants; any other value runs all five in the configuration
// phase's order), the rest is the body. Whatever decodes is also pushed through the
// environment parser, as the game does on a dimension change. The seeds are real
// bodies from tests/tools/registry_packets.js with the selector byte in front.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <span>

#include "net/biome.h"
#include "net/registry.h"

namespace {

void check_dimensions(std::span<const uint8_t> body) {
    Result<std::optional<DimensionTypeRegistry>> result = registry_read_dimension_types(body);
    if (!result.ok() || !result->has_value()) return;
    const DimensionTypeRegistry& registry = **result;
    if (registry.types.size() != registry.data.size()) abort();
    for (size_t i = 0; i < registry.types.size(); ++i) {
        const DimensionType& type = registry.types[i];
        if (type.known && (type.height < kDimensionMinHeight || type.height > kDimensionMaxHeight ||
                           type.min_y < kDimensionLowestMinY || type.min_y + type.height > kDimensionTopLimit)) {
            abort();
        }
        DimensionEnvironment environment = environment_parse_attributes(registry.data[i], {});
        (void)environment;
    }
}

void check_timelines(std::span<const uint8_t> body) {
    Result<std::optional<std::vector<Timeline>>> result = registry_read_timelines(body);
    if (!result.ok() || !result->has_value()) return;
    for (const Timeline& timeline : **result) {
        for (const auto& [name, track] : timeline.tracks) {
            if (track.keyframes.empty()) abort();
            for (size_t i = 1; i < track.keyframes.size(); ++i) {
                if (track.keyframes[i - 1].ticks > track.keyframes[i].ticks) abort();
            }
        }
    }
    DimensionEnvironment environment = environment_parse_attributes(JsonValue(), **result);
    (void)environment;
}

void check_biomes(std::span<const uint8_t> body) {
    Result<std::optional<std::vector<BiomeEntry>>> result = registry_read_biomes(body);
    if (!result.ok() || !result->has_value()) return;
    for (const BiomeEntry& biome : **result) {
        for (const auto& [name, value] : biome.visual_attributes) {
            if (name.rfind("visual/", 0) != 0) abort();
        }
    }
}

void check_damage_types(std::span<const uint8_t> body) {
    Result<std::optional<std::vector<std::string>>> result = registry_read_damage_types(body);
    (void)result;
}

void check_variants(std::span<const uint8_t> body) {
    Result<std::optional<VariantRegistry>> result = registry_read_variants(body);
    (void)result;
}

}  // namespace

int registry_fuzz_one_input(const uint8_t* data, size_t size) {
    if (size == 0) return 0;
    std::span<const uint8_t> body(data + 1, size - 1);
    switch (data[0]) {
        case 0: check_dimensions(body); break;
        case 1: check_timelines(body); break;
        case 2: check_biomes(body); break;
        case 3: check_damage_types(body); break;
        case 4: check_variants(body); break;
        default:
            check_dimensions(body);
            check_timelines(body);
            check_biomes(body);
            check_damage_types(body);
            check_variants(body);
            break;
    }
    return 0;
}
