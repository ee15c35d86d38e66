// The values of one session that outlive the session's own use of them: what the game
// and the text-only client keep to send play packets and to follow the connection from
// another thread. Small on purpose: the game's files include this, not the events.
#pragma once

#include <atomic>
#include <memory>
#include <mutex>

#include "net/conn.h"
#include "net/session_shared.h"

// The position the client last told the server, in blocks and degrees.
struct SentPosition {
    std::mutex lock;  // held for one read or one write of all five values
    double x = 0, y = 0, z = 0, yaw = 0, pitch = 0;
};

// The values that outlive the session's own use of them, shared with whoever sends
// play packets from another thread. Each is reference-counted.
struct SessionHandles {
    std::shared_ptr<ConnWriter> conn_writer;
    std::shared_ptr<std::atomic<bool>> in_play;  // true while in the play phase
    std::shared_ptr<SentPosition> sent_position;
    // Server position packets answered and not yet applied by the game.
    std::shared_ptr<std::atomic<uint32_t>> pending_teleports;
    std::shared_ptr<CurrentDimension> dimension;  // kept by the join and respawn decoders
    std::shared_ptr<ServerBrand> server_brand;    // kept from the configuration on
    std::shared_ptr<ClientSettings> settings;     // the owner's; the game's sender changes them
    friend bool operator==(const SessionHandles&, const SessionHandles&) = default;
};

// The session's shared values around the owner's settings: in_play true, the rest zero
// or empty. The session makes them once the login has succeeded, so the configuration
// can keep the server brand in them; nobody else holds them before play starts.
SessionHandles session_new_handles(std::shared_ptr<ConnWriter> writer, std::shared_ptr<ClientSettings> settings);
