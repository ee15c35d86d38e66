// Values one session keeps for whoever else holds its handles (the game's thread):
// the session's thread writes them as packets arrive, any thread may read them. One
// set belongs to each session, so sessions running side by side never share them.
#pragma once

#include <atomic>
#include <cstdint>
#include <mutex>
#include <string>

// The dimension the player is in; empty until the first join. The lock is held for
// one read or one write of the name.
struct CurrentDimension {
    mutable std::mutex lock;
    std::string name;
    std::atomic<uint8_t> flat_world{0};  // non-zero while the current world is a flat world
};

std::string current_dimension_get(const CurrentDimension& dimension);
void current_dimension_set(CurrentDimension& dimension, std::string name);

// The brand the server last sent on "minecraft:brand"; empty until then. The lock is
// held for one read or one write.
struct ServerBrand {
    mutable std::mutex lock;
    std::string name;
};

std::string server_brand(const ServerBrand& brand);
void set_server_brand(ServerBrand& brand, std::string name);
