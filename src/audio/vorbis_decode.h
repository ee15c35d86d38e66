// Decoding the audio packets of an open Vorbis stream into samples, one list per channel.
//
// Every packet returns the samples of its block that are final once the previous
// block's tail has been added: from the start of its left slope up to the start of its
// right slope. The first packet returns what lies past its centre up to its right
// slope, which is nothing unless a long block is followed by a short one.
#pragma once

#include "audio/vorbis_stream.h"

#include <cstdint>
#include <optional>
#include <span>
#include <vector>

using VorbisPcm = std::vector<std::vector<float>>;  // per channel, all of one length

// The next packet's samples, or none at the end of the stream. Packets that do not
// decode are passed over; the last page's granule position cuts the end.
std::optional<VorbisPcm> vorbis_decode_next(VorbisStream& stream);

// One packet; none when it is not a decodable audio packet.
std::optional<VorbisPcm> vorbis_decode_packet(VorbisStream& stream, std::span<const uint8_t> packet);

// Writes the floor curve from x0 up to x1 - 1 (within the curve).
void vorbis_render_line(int32_t x0, int32_t y0, int32_t x1, int32_t y1, std::span<float> curve);

// Adds one residue's decoded values into the vectors not flagged; `kind` is 0 or 1 (a
// kind-2 residue arrives as kind 1 over the interleaved vector). A decoding failure
// stops it, keeping what was added.
void vorbis_decode_residue(const Residue& residue, const std::vector<Codebook>& books, BitReader& reader,
                           std::span<float* const> vectors, std::span<const uint8_t> do_not_decode, uint64_t size,
                           uint32_t kind);
