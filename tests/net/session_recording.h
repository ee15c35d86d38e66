// A handler that keeps every event, and a sender that keeps every packet, for the
// play-loop tests.
#pragma once

#include <cstdint>
#include <span>
#include <vector>

#include "net/session.h"

struct RecordingHandler final : SessionHandler {
    std::vector<SessionEvent> events;
    std::vector<SessionHandles> play_starts;

    void on_event(SessionEvent event) override { events.push_back(std::move(event)); }
    void on_play_start(SessionHandles handles) override { play_starts.push_back(std::move(handles)); }

    template <class T>
    std::vector<const T*> all() const {
        std::vector<const T*> found;
        for (const SessionEvent& event : events) {
            if (const T* value = event.get<T>()) found.push_back(value);
        }
        return found;
    }
    std::vector<size_t> tags() const {
        std::vector<size_t> out;
        for (const SessionEvent& event : events) out.push_back(event.tag());
        return out;
    }
};

struct SentPacket {
    int32_t id = 0;
    std::vector<uint8_t> body;
    friend bool operator==(const SentPacket&, const SentPacket&) = default;
};

// A play state whose sends land in `sent`, without the first-position pause.
inline PlayState recording_play_state(std::vector<SentPacket>& sent) {
    PlayState state;
    state.handles = session_new_handles(nullptr, std::make_shared<ClientSettings>());
    state.first_position_delay = std::chrono::milliseconds(0);
    state.send = [&sent](int32_t id, std::span<const uint8_t> body) -> Result<void> {
        sent.push_back(SentPacket{id, std::vector<uint8_t>(body.begin(), body.end())});
        return {};
    };
    return state;
}
