// Chunk-data packet bodies into Chunks, and the light data that chunk-data and
// light-update packets carry. The decoder runs on the network thread; it tolerates the
// server's exact section layout by trying several header sizes and two levels of
// strictness (the lenient one allows only zero padding after the sections), reports
// the first attempt's error when none fits, and delivers a chunk whose block entities
// or light cannot be read without light.
#pragma once

#include <cstdint>
#include <optional>
#include <span>
#include <vector>

#include "base/error.h"
#include "foundation/packet_reader.h"
#include "world/chunk.h"

inline constexpr size_t kMaxHeightmaps = 16;
inline constexpr size_t kMaxHeightmapLongs = 4096;
inline constexpr size_t kMaxSectionDataBytes = 0x800000;
inline constexpr size_t kMaxChunkBlockEntities = 0x10000;
inline constexpr size_t kMaxChunkSections = 256;
inline constexpr size_t kMaxLightMaskLongs = 64;
inline constexpr size_t kMaxLightArrays = 4096;

// A whole chunk-data body (everything after the packet id). With a known dimension the
// sections must fill its height.
Result<Chunk> chunk_decode_packet(std::span<const uint8_t> body, const std::optional<DimensionHeight>& dimension);

// The block entities, then the light, into the chunk being built.
Result<void> chunk_read_block_entities(PacketReader& reader, Chunk& chunk);

// The light data into one light entry per section; arrays replaced before an error stay.
// An array of full sky, or of no block light, leaves its entry without that array.
Result<void> chunk_read_light_data(PacketReader& reader, std::vector<SectionLight>& light, size_t section_count);

// A VarInt whose short read is "pakket is korter dan verwacht", like every other short
// read of these packets.
Result<int32_t> chunk_read_varint(PacketReader& reader);

// n big-endian 64-bit values.
Result<std::vector<int64_t>> packet_read_longs(PacketReader& reader, size_t n);
