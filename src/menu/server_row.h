// What one row of the server list shows for its address's ping state: the status
// icon's sprite, the status text and the player count. Drawing places them.
#pragma once

#include <cstdint>
#include <optional>
#include <string>

#include "menu/server_ping.h"

struct ServerRowView {
    std::string icon;         // the sprite's full name, "server_list/..."
    std::string status_text;  // empty for none; wrapped to at most two lines when drawn
    std::string players;      // right-aligned "online/max"; empty for none
    bool operator==(const ServerRowView&) const = default;
};

// The bars of a compatible answer: 5 below 150 ms down to 1 from 1000 ms.
uint32_t ping_bars(uint64_t latency_ms);

// `state` is the address's entry in the ping map, nothing when it has none; the
// pinging animation advances every 100 ms from the state's start.
ServerRowView server_row_view(const PingState* state, uint64_t now_nanos);
