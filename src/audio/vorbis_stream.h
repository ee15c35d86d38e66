// One open Ogg Vorbis file: its headers read, its setup decoded, its transform tables
// built, and the reader standing before the first audio packet.
#pragma once

#include "audio/ogg_reader.h"
#include "audio/vorbis_imdct.h"
#include "audio/vorbis_setup.h"
#include "base/error.h"

#include <array>
#include <cstdint>
#include <memory>
#include <optional>
#include <span>
#include <vector>

// The slopes of one block's window: its left slope [left_start, left_end) and its right
// slope [right_start, right_end), and the N window values.
struct VorbisWindow {
    uint64_t left_start = 0, left_end = 0, right_start = 0, right_end = 0;
    std::vector<float> values;
};

struct VorbisWindows {
    VorbisWindow short_window;
    std::array<VorbisWindow, 4> long_windows;  // by previous flag x 2 + next flag
};

// Working lists of one packet, kept between packets only so that their memory is reused.
struct VorbisScratch {
    std::vector<std::vector<float>> residues;  // per channel, N/2
    std::vector<float> interleaved;            // a kind-2 residue's vector
    std::vector<float> curve;                  // N/2
    std::vector<float> transform;              // N
    std::vector<float> imdct;                  // N, the transform's own working space
};

struct VorbisStream {
    OggReader ogg;
    VorbisSetup setup;
    uint64_t channels = 0;
    uint32_t rate = 0;
    std::array<uint64_t, 2> block_sizes{};  // short, long
    // Transform tables and windows depend only on the block sizes: they are made once
    // per process for each size and shared by every stream.
    std::array<std::shared_ptr<const ImdctPlan>, 2> plans;
    std::shared_ptr<const VorbisWindows> windows;
    VorbisScratch scratch;
    std::vector<std::vector<float>> tails;  // per channel, waiting to be overlapped
    uint64_t frames_out = 0;
    std::optional<bool> prev_blockflag;     // true: long
};

// The stream keeps the bytes.
Result<VorbisStream> vorbis_open_stream(std::vector<uint8_t> bytes);
// The bytes must outlive the stream (a whole-file decode).
Result<VorbisStream> vorbis_open_stream_borrowed(std::span<const uint8_t> bytes);
