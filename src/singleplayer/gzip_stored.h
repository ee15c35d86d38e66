// A gzip file whose DEFLATE body is stored, not compressed: the level.dat edit
// rewrites a small file once per run, where a plain copy costs nothing and any
// reader (the game, the server, gzip itself) reads it back.
#pragma once

#include <cstdint>
#include <span>
#include <vector>

// Header 1F 8B 08 00 00000000 00 FF, blocks of at most 65,535 bytes (the last one
// marked final; empty data is one empty final block), then CRC-32 and the size
// modulo 2^32, both little-endian.
std::vector<uint8_t> gzip_stored(std::span<const uint8_t> data);
